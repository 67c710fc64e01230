// win9xinstall's own operations behind its two custom actions.
#pragma once

#include <windows.h>

// driverrefresh's export.
using UpdateDriversProc = BOOL(WINAPI *)(HWND parent, LPCSTR infPath, DWORD mode,
                                         HWND progress, DWORD *reboot);

extern HINSTANCE g_module;

// 1 Windows 95, 2 Windows 98, 3 Windows ME, 0 anything else.
int GetWin9xVersion();

// Empties and removes the folder at `path` (files only; a subfolder keeps it
// in place). remove: whether it was removed; else whether it was made anew.
BOOL PrepareDriverFolder(const char *path, BOOL remove);

// Puts `fileName` from `redistFolder` into the system folder when neither
// the Windows folder nor the system folder has one.
BOOL CopyRedistDll(const char *fileName, const char *redistFolder);

// Deletes up to three Run values whose text names the agent.
void RemoveAgentRunValues(const char *agentName);

// The driver install (or uninstall) of the running system's package;
// 0 or ERROR_INSTALL_FAILURE.
UINT RunDriverUpdate(UpdateDriversProc entry, DWORD *reboot, const char *mediaRoot,
                     const char *installFolder, BOOL uninstall, HWND progress);

// The same behind the progress window (dialog 101).
UINT RunWithProgressDialog(UpdateDriversProc entry, DWORD *reboot, const char *mediaRoot,
                           const char *installFolder, BOOL uninstall, HWND parent);

constexpr int IDD_PROGRESS = 101;
constexpr int IDC_PROGRESS = 1000;
