// What the Win32 layer's sources share: the layer's state for the kernel
// now booted, the last error and the mapping of kernel status to Win32 errors.
//
// The layer runs inside the simulated kernel's library boundary: it calls
// the native services where Windows' user mode would, and the kernel's
// internals where no native service exists here (thread creation, the
// registry store).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "core.h"
#include "ntnative.h"
#include "win32sim.h"

namespace win32sim::impl {

struct KeyHandle {
  std::string Path;  // the kernel's path; the key is looked up anew at each call
  REGSAM Access;
  PEPROCESS Owner;
};

// The layer's state for one boot. Processes and threads of the kernel live
// until it shuts down, so they may key it.
struct State {
  std::string Mark;
  std::unordered_map<PETHREAD, DWORD> LastError;
  std::unordered_map<PETHREAD, int> Priorities;  // those set; the rest are normal
  std::map<ULONG, KeyHandle> Keys;
  ULONG NextKey = 4;
};
State &S();

DWORD ErrorFromStatus(NTSTATUS status);
// As kernel32 reports a failed native service.
void SetLastErrorFromStatus(NTSTATUS status);

// A Win32 thread of `process`, whose body's value is its exit code; null
// once the process is ending.
PETHREAD StartWin32Thread(PEPROCESS process, std::function<DWORD()> body, const std::string &name);
void CloseKeysOf(PEPROCESS process);
// user32's exports by name, for the loader's "USER32.DLL"; a test may have
// removed some (win32sim::RemoveUser32Export).
const std::map<std::string, void *> &User32Exports();
[[noreturn]] void Fatal(const char *call, const char *why);
// An injected failure of `point` for the calling process falls due now
// (faults.cpp); `error` is what the call reports.
bool TakeCallFault(CallFault point, DWORD *error);
// filesystem.cpp: a name that is not "\\.\", "\\?\" or a share is a file
// of the simulated disk.
bool IsDiskPath(const std::string &name);
HANDLE OpenDiskFile(LPCSTR lpFileName, DWORD access, DWORD disposition);
// True when `h` was an open file of the disk, now closed.
bool CloseDiskHandle(HANDLE h);

}  // namespace win32sim::impl
