// The control surface: user programs' processes, their threads and their end.
#include "internal.h"

namespace win32sim {

using namespace impl;

// The version is set before the process is handed out, so threads started in it later find it in
// place.
PEPROCESS NewProcess(const std::string &imageName, const std::string &userSid,
                     const Version &version) {
  PEPROCESS process = ntsim::CreateProcess(imageName, userSid);
  SetVersion(process, version);
  return process;
}

PETHREAD StartThread(PEPROCESS process, std::function<DWORD()> body, const std::string &name) {
  return StartWin32Thread(process, std::move(body), name);
}

PETHREAD StartMain(PEPROCESS process, std::function<int()> main, const std::string &name) {
  return StartWin32Thread(
      process,
      [main = std::move(main)]() -> DWORD {
        // The result of main ends the whole process, other threads included. ExitProcess does not
        // return, so the lambda needs no return statement.
        int code = main();
        ExitProcess(UINT(code));
      },
      name);
}

void TerminateProcessOf(PEPROCESS process, UINT exitCode) {
  CloseKeysOf(process);
  // The cast keeps all 32 bits and ProcessExitCode casts back, so 0xC0000005 is read as it was
  // given.
  ntsim::TerminateProcessOf(process, NTSTATUS(exitCode));
}

bool ProcessEnded(PEPROCESS process) { return ntsim::ProcessEnded(process); }

DWORD ProcessExitCode(PEPROCESS process) {
  // STILL_ACTIVE is 259, so a process that exits with 259 looks as if it were running; use
  // ProcessEnded to be sure.
  return ntsim::ProcessEnded(process) ? DWORD(ntsim::ProcessExitStatus(process)) : STILL_ACTIVE;
}

DWORD ThreadExitCode(PETHREAD thread) {
  if (!ntsim::ThreadEnded(thread)) return STILL_ACTIVE;
  // Terminated threads never finish their own exit: their process's end is theirs.
  if (thread->Parked) return DWORD(ntsim::ProcessExitStatus(thread->Process));
  return DWORD(thread->ExitStatus);
}

// The handle goes into the holder's table, so it has meaning only in that process.
HANDLE OpenProcessHandle(PEPROCESS holder, PEPROCESS target) {
  return ntsim::detail::InsertHandle(holder, _EPROCESS::HandleEntry::Kind::Process, target);
}

}  // namespace win32sim
