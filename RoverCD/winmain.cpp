/*
 * RoverCD: a small audio-CD player, one instance at a time.
 */
#include <windows.h>

#include <commctrl.h>

#include "player.h"

HINSTANCE g_instance;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  UNREFERENCED_PARAMETER(previous);
  UNREFERENCED_PARAMETER(commandLine);
  UNREFERENCED_PARAMETER(show);
  g_instance = instance;
  // Kept for the process's life: its name is the running player.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "NimblediscMutex");
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return 1;
  InitCommonControls();
  DialogBoxParamA(instance, MAKEINTRESOURCE(IDD_PLAYER), GetDesktopWindow(), PlayerDialogProc, 0);
  return 1;
}
