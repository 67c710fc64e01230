// Tokens and privileges, and the system's shutdown: each process's token
// holds the privileges an interactive user has (SeShutdownPrivilege,
// disabled); a shutdown is asked for and recorded, and the machine runs on.
#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "internal.h"
#include "shutdownsim.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// LookupPrivilegeValueA hands out Luid as the LowPart of a LUID, and AdjustTokenPrivileges gets it
// back in the same place.
struct Privilege {
  const char *Name;
  DWORD Luid;
};
const Privilege kPrivileges[] = {
    {"SeLoadDriverPrivilege", 10}, {"SeSystemtimePrivilege", 12}, {"SeBackupPrivilege", 17},
    {"SeRestorePrivilege", 18},    {"SeShutdownPrivilege", 19},   {"SeDebugPrivilege", 20},
    {"SeRemoteShutdownPrivilege", 24},
};

// Turns a LUID back into the name the tokens are keyed by. Null means a LUID outside the table,
// which AdjustTokenPrivileges treats like a privilege the token does not hold.
const char *PrivilegeNamed(DWORD luid) {
  for (auto &p : kPrivileges)
    if (p.Luid == luid) return p.Name;
  return nullptr;
}

// Enabled stays a subset of Held: AdjustTokenPrivileges enables held names only, and
// RevokePrivilege erases from both sets.
struct Token {
  std::set<std::string> Held{"SeShutdownPrivilege"};
  std::set<std::string> Enabled;
  std::vector<PrivilegeChange> Changes;
};

struct TokenHandle {
  PEPROCESS Process;
  // The mask asked for at OpenProcessToken; it is tested later, when the handle is used.
  DWORD Access;
};

struct SecurityState {
  std::string Mark;
  std::map<PEPROCESS, Token> Tokens;
  // The process is part of the key because handle values belong to one process's table.
  std::map<std::pair<PEPROCESS, HANDLE>, TokenHandle> Handles;
  std::vector<ShutdownRequest> Requests;
  // Each entry fails one OpenProcessToken call and is then removed. A null process matches
  // whichever process calls next.
  std::vector<std::pair<PEPROCESS, DWORD>> OpenFaults;
  DWORD Refusal = ERROR_SUCCESS;
};

// The state lasts as long as S().Mark stays the same. After a change of mark, the next call throws
// away tokens, handles, requests and faults, so a reference obtained here must not be kept across
// such a change.
SecurityState &Z() {
  static SecurityState *state = nullptr;
  if (state == nullptr || state->Mark != S().Mark) {
    delete state;
    state = new SecurityState;
    state->Mark = S().Mark;
  }
  return *state;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Shutting down needs the caller's SeShutdownPrivilege enabled.
DWORD Request(ShutdownRequest r, bool needsPrivilege = true) {
  r.Process = PsGetCurrentProcess();
  r.Time = ntsim::Now();
  // The order of the tests decides the error: a missing privilege comes before Refusal, and
  // Refusal before an earlier shutdown. A process that never opened its token gets a default one
  // here, with the privilege held but not enabled, and so is refused.
  if (needsPrivilege && !Z().Tokens[r.Process].Enabled.count("SeShutdownPrivilege"))
    r.Error = ERROR_PRIVILEGE_NOT_HELD;
  else if (Z().Refusal != ERROR_SUCCESS)
    r.Error = Z().Refusal;
  else {
    r.Error = ERROR_SUCCESS;
    // Refused requests do not block later ones. If the first lacks the privilege and the second is
    // accepted, the third gets ERROR_SHUTDOWN_IN_PROGRESS.
    for (auto &earlier : Z().Requests)
      if (earlier.Error == ERROR_SUCCESS) r.Error = ERROR_SHUTDOWN_IN_PROGRESS;
  }
  // Refused requests are recorded as well, with their error. The push must follow the loop above,
  // or an accepted request would find itself there.
  Z().Requests.push_back(r);
  return r.Error;
}

}  // namespace

namespace win32sim {

bool PrivilegeEnabled(PEPROCESS process, const std::string &name) {
  return Z().Tokens[process].Enabled.count(name) != 0;
}

std::vector<PrivilegeChange> PrivilegeChanges(PEPROCESS process) {
  return Z().Tokens[process].Changes;
}

// Handles already open see the loss at once, since they name the process and not a copy of its
// token. Nothing is added to Changes.
void RevokePrivilege(PEPROCESS process, const std::string &name) {
  Token &t = Z().Tokens[process];
  t.Held.erase(name);
  t.Enabled.erase(name);
}

std::vector<ShutdownRequest> ShutdownRequests() { return Z().Requests; }

void FailOpenProcessToken(PEPROCESS process, DWORD error) {
  Z().OpenFaults.push_back({process, error});
}

// Stays in force for later requests until ERROR_SUCCESS is passed or the state is reset.
void RefuseShutdown(DWORD error) { Z().Refusal = error; }

}  // namespace win32sim

extern "C" {

HANDLE WINAPI GetCurrentProcess(VOID) { return reinterpret_cast<HANDLE>(LONG_PTR(-1)); }

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (TokenHandle == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // Only the calling process's own token is reachable here.
  if (ProcessHandle != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE);
  PEPROCESS self = PsGetCurrentProcess();
  auto &faults = Z().OpenFaults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->first != nullptr && it->first != self) continue;
    // The error is copied out first because erase invalidates the iterator.
    DWORD error = it->second;
    faults.erase(it);
    return Fail(error);
  }
  // The token's handle is a kernel handle of the process's own table.
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (h == nullptr) return FALSE;
  // Creates the default token on the first open; a later open finds the existing one with its
  // enabled privileges intact.
  Z().Tokens[self];
  Z().Handles[{self, h}] = {self, DesiredAccess};
  *TokenHandle = h;
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
  if (lpName == nullptr || lpLuid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // Null and an empty string both mean the local machine, the only one known here.
  if (lpSystemName != nullptr && *lpSystemName != 0) return Fail(ERROR_INVALID_COMPUTERNAME);
  for (auto &p : kPrivileges) {
    if (lstrcmpiA(p.Name, lpName) != 0) continue;
    lpLuid->LowPart = p.Luid;
    lpLuid->HighPart = 0;
    return TRUE;
  }
  return Fail(ERROR_NO_SUCH_PRIVILEGE);
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges,
                                  PTOKEN_PRIVILEGES NewState, DWORD BufferLength,
                                  PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  PEPROCESS self = PsGetCurrentProcess();
  auto it = Z().Handles.find({self, TokenHandle});
  if (it == Z().Handles.end()) return Fail(ERROR_INVALID_HANDLE);
  if (!(it->second.Access & TOKEN_ADJUST_PRIVILEGES)) return Fail(ERROR_ACCESS_DENIED);
  Token &t = Z().Tokens[it->second.Process];
  if (DisableAllPrivileges) {
    // The log is written before the clear, which empties the set being walked. Held is untouched,
    // so the privileges can be enabled again.
    for (auto &name : t.Enabled) t.Changes.push_back({name, false, ntsim::Now()});
    t.Enabled.clear();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (NewState == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (PreviousState) {
    // Sized for the worst case, in which each entry changes: one privilege needs 4 + 12 = 16
    // bytes. The test comes before the loop, so a short buffer leaves the token as it was.
    DWORD needed = DWORD(sizeof(DWORD) + NewState->PrivilegeCount * sizeof(LUID_AND_ATTRIBUTES));
    if (ReturnLength) *ReturnLength = needed;
    if (BufferLength < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  bool all = true;
  DWORD reported = 0;
  for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES &p = NewState->Privileges[i];
    const char *name = PrivilegeNamed(p.Luid.LowPart);
    // A privilege that is not held is skipped, and the remaining entries are still applied.
    if (name == nullptr || !t.Held.count(name)) {
      all = false;
      continue;
    }
    bool was = t.Enabled.count(name) != 0;
    bool now = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    // Only entries whose state flips are reported, with their former attributes, so passing
    // PreviousState back as NewState undoes the call.
    if (PreviousState && was != now)
      PreviousState->Privileges[reported++] = {p.Luid, was ? DWORD(SE_PRIVILEGE_ENABLED) : 0};
    if (now)
      t.Enabled.insert(name);
    else
      t.Enabled.erase(name);
    t.Changes.push_back({name, now, ntsim::Now()});
  }
  if (PreviousState) PreviousState->PrivilegeCount = reported;
  // The call returns TRUE even when some entries were skipped; a caller learns of that only from
  // GetLastError.
  SetLastError(all ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL WINAPI InitiateSystemShutdownA(LPSTR lpMachineName, LPSTR lpMessage, DWORD dwTimeout,
                                    BOOL bForceAppsClosed, BOOL bRebootAfterShutdown) {
  ShutdownRequest r{};
  r.Call = "InitiateSystemShutdownA";
  r.Machine = lpMachineName ? lpMachineName : "";
  r.Message = lpMessage ? lpMessage : "";
  r.Timeout = dwTimeout;
  r.ForceAppsClosed = bForceAppsClosed != FALSE;
  r.Reboot = bRebootAfterShutdown != FALSE;
  DWORD error = Request(r);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReserved) {
  UNREFERENCED_PARAMETER(dwReserved);
  ShutdownRequest r{};
  r.Call = "ExitWindowsEx";
  r.Flags = uFlags;
  r.ForceAppsClosed = (uFlags & EWX_FORCE) != 0;
  r.Reboot = (uFlags & EWX_REBOOT) != 0;
  // EWX_LOGOFF is 0, so flags without a shutdown, reboot or power-off bit, such as EWX_FORCE
  // alone, ask for a logoff and skip the privilege test.
  DWORD error = Request(r, (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) != 0);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

}  // extern "C"
