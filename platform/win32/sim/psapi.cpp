// OpenProcess and the process status calls: a program finds another by the
// file name of its first module, as PSAPI.DLL lets it.
#include <psapi.h>

#include <cstring>

#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;
using Kind = _EPROCESS::HandleEntry::Kind;

namespace {

struct OpenFaultEntry {
  PEPROCESS Target;
  DWORD Access;
  DWORD Error;
};

struct PsapiState {
  std::string Mark;
  std::vector<OpenFaultEntry> Faults;
};

PsapiState &Ps() {
  static PsapiState *state = nullptr;
  const std::string &mark = K().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new PsapiState;
    state->Mark = mark;
  }
  return *state;
}

PEPROCESS LiveProcess(DWORD id) {
  for (PEPROCESS p : ntsim::Processes())
    if (ntsim::ProcessId(p) == id && !ntsim::ProcessEnded(p)) return p;
  return nullptr;
}

PEPROCESS ProcessOfHandle(HANDLE h) {
  if (h == GetCurrentProcess()) return PsGetCurrentProcess();
  _EPROCESS::HandleEntry entry;
  if (!ntsim::detail::LookupHandle(ntsim::detail::HandleTableFor(h), h, &entry) ||
      entry.Type != Kind::Process)
    return nullptr;
  return static_cast<PEPROCESS>(entry.Object);
}

}  // namespace

namespace win32sim {

void FailOpenProcess(PEPROCESS target, DWORD access, DWORD error) {
  Ps().Faults.push_back({target, access, error});
}

void ClearOpenProcessFaults() { Ps().Faults.clear(); }

}  // namespace win32sim

extern "C" {

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  (void)bInheritHandle;
  PEPROCESS target = LiveProcess(dwProcessId);
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The system's own process is not a user program's to open.
  if (target == ntsim::SystemProcess()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  for (auto &f : Ps().Faults)
    if ((f.Target == nullptr || f.Target == target) && (f.Access & dwDesiredAccess)) {
      SetLastError(f.Error);
      return nullptr;
    }
  return OpenProcessHandle(PsGetCurrentProcess(), target);
}

BOOL WINAPI EnumProcesses(DWORD *lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
  if (lpidProcess == nullptr || lpcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD n = 0;
  for (PEPROCESS p : ntsim::Processes()) {
    if (ntsim::ProcessEnded(p)) continue;
    if ((n + 1) * sizeof(DWORD) > cb) break;
    lpidProcess[n++] = ntsim::ProcessId(p);
  }
  *lpcbNeeded = n * sizeof(DWORD);
  return TRUE;
}

BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE *lphModule, DWORD cb, LPDWORD lpcbNeeded) {
  PEPROCESS process = ProcessOfHandle(hProcess);
  if (process == nullptr || lpcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (ntsim::ProcessEnded(process)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
  }
  std::vector<LoadedModule> modules = LoadedModules(process);
  DWORD room = lphModule ? cb / sizeof(HMODULE) : 0;
  for (DWORD i = 0; i < room && i < modules.size(); ++i) lphModule[i] = modules[i].Handle;
  *lpcbNeeded = DWORD(modules.size() * sizeof(HMODULE));
  return TRUE;
}

DWORD WINAPI GetModuleBaseNameA(HANDLE hProcess, HMODULE hModule, LPSTR lpBaseName, DWORD nSize) {
  PEPROCESS process = ProcessOfHandle(hProcess);
  if (process == nullptr || lpBaseName == nullptr || nSize == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::vector<LoadedModule> modules = LoadedModules(process);
  for (auto &m : modules) {
    if (hModule != nullptr && m.Handle != hModule) continue;
    std::string name = FileNameOf(m.Path.empty() ? m.FileName : m.Path);
    DWORD n = DWORD(std::min<size_t>(name.size(), nSize - 1));
    std::memcpy(lpBaseName, name.data(), n);
    lpBaseName[n] = 0;
    return n;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

}  // extern "C"
