// The shell's folder browser (SHBrowseForFolderA) as a scripted user
// answers it, and the shell library's DllGetVersion.
#include <shlobj.h>

#include <cstring>

#include "browsesim.h"
#include "kernel32.h"
#include "shell.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

struct BrowseState {
  std::string Mark;
  std::optional<BrowserPick> Pick;
  std::vector<BrowserCall> Calls;
  DWORD Major = 4, Minor = 72;
};

BrowseState &B() {
  static BrowseState *state = nullptr;
  if (state == nullptr || state->Mark != S().Mark) {
    delete state;
    state = new BrowseState;
    state->Mark = S().Mark;
  }
  return *state;
}

}  // namespace

namespace win32sim {

void ScriptFolderBrowser(std::optional<BrowserPick> pick) { B().Pick = std::move(pick); }
std::vector<BrowserCall> FolderBrowserCalls() { return B().Calls; }
void SetShellVersion(DWORD major, DWORD minor) {
  B().Major = major;
  B().Minor = minor;
}

}  // namespace win32sim

namespace win32sim::impl {

HRESULT CALLBACK ShellDllGetVersion(DLLVERSIONINFO *info) {
  if (info == nullptr || info->cbSize != sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  info->dwMajorVersion = B().Major;
  info->dwMinorVersion = B().Minor;
  info->dwBuildNumber = 0;
  info->dwPlatformID = 1;
  return S_OK;
}

}  // namespace win32sim::impl

extern "C" {

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
  if (lpbi == nullptr) return nullptr;
  BrowserCall call{lpbi->hwndOwner, {}, lpbi->lpszTitle ? lpbi->lpszTitle : "", lpbi->ulFlags};
  if (lpbi->pidlRoot != nullptr) {
    auto size = ShellBlockSize(lpbi->pidlRoot);
    auto root = ReadIdList(lpbi->pidlRoot, size ? *size : 0x10000);
    if (root) call.Root = *root;
  }
  B().Calls.push_back(call);
  const std::optional<BrowserPick> &pick = B().Pick;
  if (!pick || pick->List.size() < 2) return nullptr;
  void *block = ShellAlloc(pick->List.size());
  if (block == nullptr) return nullptr;
  std::memcpy(block, pick->List.data(), pick->List.size());
  if (lpbi->pszDisplayName != nullptr) {
    size_t n = std::min(pick->Name.size(), size_t(MAX_PATH - 1));
    std::memcpy(lpbi->pszDisplayName, pick->Name.data(), n);
    lpbi->pszDisplayName[n] = 0;
  }
  return static_cast<LPITEMIDLIST>(block);
}

}  // extern "C"
