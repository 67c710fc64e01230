// The control surface of tokens and shutdown: which privileges a process's
// token has enabled and how they changed, every request to shut the system
// down (none stops the simulated machine), and failures a test injects.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

// Every token holds SeShutdownPrivilege, disabled, as an interactive user's does.
bool PrivilegeEnabled(PEPROCESS process, const std::string &name);
struct PrivilegeChange {
  std::string Name;
  bool Enabled;
  LONGLONG Time;
};
std::vector<PrivilegeChange> PrivilegeChanges(PEPROCESS process);
// The token no longer holds the privilege: enabling it is not assigned.
void RevokePrivilege(PEPROCESS process, const std::string &name);

struct ShutdownRequest {
  std::string Call;     // "InitiateSystemShutdownA" or "ExitWindowsEx"
  std::string Machine;  // empty for the local computer
  std::string Message;
  DWORD Timeout;
  bool ForceAppsClosed;
  bool Reboot;
  UINT Flags;  // ExitWindowsEx's
  PEPROCESS Process;
  LONGLONG Time;
  DWORD Error;  // ERROR_SUCCESS when the system took it
};
std::vector<ShutdownRequest> ShutdownRequests();

// The next OpenProcessToken of `process` (null: any) fails with `error`.
void FailOpenProcessToken(PEPROCESS process, DWORD error = ERROR_ACCESS_DENIED);
// Every shutdown request fails with `error` until cleared (ERROR_SUCCESS).
void RefuseShutdown(DWORD error);

}  // namespace win32sim
