// The control surface of the shell's folder browser and of the shell
// library's version: what the user picks in the next browser, what the
// browser was asked, and the version DllGetVersion reports. System code
// never includes it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace win32sim {

// The user's pick in the next folder browsers: an item's list bytes (its
// terminator included) and the display name shown for it; none cancels.
struct BrowserPick {
  std::vector<BYTE> List;
  std::string Name;
};
void ScriptFolderBrowser(std::optional<BrowserPick> pick);

struct BrowserCall {
  HWND Owner;
  std::vector<BYTE> Root;  // empty for the desktop
  std::string Title;
  UINT Flags;
};
std::vector<BrowserCall> FolderBrowserCalls();

// The version shell32's DllGetVersion reports (4.72 unless set).
void SetShellVersion(DWORD major, DWORD minor);

}  // namespace win32sim
