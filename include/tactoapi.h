/*
 * The outside library the agent is linked against (TACTOAPI.dll): the
 * window that scrolls for it, AutoJump levels, and data zoom in Explorer
 * windows. Not part of this system.
 */
#ifndef TACTRA_TACTOAPI_H
#define TACTRA_TACTOAPI_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The agent window once the driver link runs; null before. */
extern HWND ghWndScroller;

/* -1 when the driver link is ready, then the level 0 to 3; returns the
 * library's answer. */
int WINAPI SetAutoJump(int level);

/* A data-zoom roll in an Explorer window: the cursor in screen
 * coordinates, 1 for a positive roll, else 0, and the window. */
int WINAPI DataZoomExplorer(POINT cursor, int direction, HWND target);

#ifdef __cplusplus
}
#endif

#endif
