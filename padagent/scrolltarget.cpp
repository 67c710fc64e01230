/*
 * The window a region's rolls go to: the roll message of the wheel-support
 * convention, or in Explorer windows line and page scrolling and the
 * library's data zoom. A roll step is one wheel notch (120); a positive
 * delta from the driver (the finger moving down) gives negative steps.
 */
#include "padagent.h"

#include <tactoapi.h>

#include <string.h>

#define ROLL_STEP 120
/* Above this many lines a notch is a page. */
#define PAGE_LINES 1000
/* Bounds a roll's passes: no driver delta comes near it. */
#define MAX_ROLL_PASSES (0x7FFFFFFF / ROLL_STEP)

ScrollTarget::ScrollTarget(UINT rollMessage)
    : m_accumulator(0), m_rollMessage(rollMessage), m_target(NULL), m_mode(SCROLL_MODE_WHEEL), m_explorer(FALSE)
{
}

BOOL ScrollTarget::Bind(HWND window, int mode, BOOL scrollBarFound)
{
    if (window == NULL)
        return FALSE;
    m_target = window;
    m_accumulator = 0;
    m_mode = mode;
    m_explorer = IsExplorer(scrollBarFound);
    return TRUE;
}

void ScrollTarget::Unbind()
{
    m_target = NULL;
}

/* The Explorer's own window, and its folder window when it shows a bar. */
BOOL ScrollTarget::IsExplorer(BOOL scrollBarFound)
{
    char name[50];
    name[0] = 0;
    if (m_target == NULL || GetClassNameA(m_target, name, sizeof(name)) == 0)
        return FALSE;
    if (strcmp(name, "ExploreWClass") == 0)
        return TRUE;
    return strcmp(name, "CabinetWClass") == 0 && scrollBarFound;
}

static LONGLONG Magnitude(LONGLONG value)
{
    return value < 0 ? -value : value;
}

int ScrollTarget::Roll(int delta, int threshold)
{
    if (m_target == NULL)
        return 0;
    LONGLONG sum = (LONGLONG)m_accumulator + delta;
    if (sum > 0x7FFFFFFF)
        sum = 0x7FFFFFFF;
    if (sum < -0x7FFFFFFF)
        sum = -0x7FFFFFFF;
    m_accumulator = (int)sum;
    if (Magnitude(sum) <= threshold)
        return 0;
    /* One pass per threshold beyond it, at least one; with threshold 0
     * exactly one, the accumulator kept. */
    LONGLONG passes = 1;
    if (threshold > 0) {
        passes = (Magnitude(sum) - threshold + threshold - 1) / threshold;
        if (passes > MAX_ROLL_PASSES)
            passes = MAX_ROLL_PASSES;
        m_accumulator = (int)(sum < 0 ? sum + passes * threshold : sum - passes * threshold);
    }
    int steps = (int)(sum < 0 ? passes * ROLL_STEP : -passes * ROLL_STEP);
    POINT p = {0, 0};
    GetCursorPos(&p);
    if (m_mode == SCROLL_MODE_PREVNEXT)
        return steps;
    int direction = sum >= 0 ? 1 : 0;
    if (m_explorer && m_mode == SCROLL_MODE_WHEEL) {
        SendVScrollLines(p.x, p.y, direction);
        return steps;
    }
    if (m_explorer && m_mode == SCROLL_MODE_DATAZOOM) {
        DataZoomExplorer(p, direction, m_target);
        return steps;
    }
    PostMessageA(m_target, m_rollMessage, (WPARAM)steps, MAKELPARAM(p.x, p.y));
    return steps;
}

/* One call per roll, whatever its step count. */
void ScrollTarget::SendVScrollLines(int x, int y, int direction)
{
    POINT p = {x, y};
    HWND w = WindowFromPoint(p);
    if (w == NULL)
        return;
    UINT32 lines = g_agent.WheelLines;
    if (lines > PAGE_LINES) {
        SendMessageA(w, WM_VSCROLL, direction == 1 ? SB_PAGEDOWN : SB_PAGEUP, 0);
        return;
    }
    for (UINT32 i = 0; i < lines; i++)
        SendMessageA(w, WM_VSCROLL, direction, 0);
}
