// kernel32's threads and processes, waits, events and handles (the creation
// of events and mutexes, named or not, is in named.cpp).
#include <algorithm>
#include <vector>

#include "kernel32.h"

using namespace win32sim::impl;
using Kind = _EPROCESS::HandleEntry::Kind;

namespace {

// The kernel takes a negative interval as relative to now and a positive one as an absolute time.
// The cast comes before the minus sign because negating an unsigned DWORD would wrap. INFINITE has
// no meaning here; callers handle it themselves.
LARGE_INTEGER RelativeMs(DWORD ms) {
  LARGE_INTEGER interval;
  interval.QuadPart = -LONGLONG(ms) * ntsim::kUnitsPerMs;
  return interval;
}

// Turns the kernel's wait status into the Win32 result, keeping the index of the object: with a
// count of 3, STATUS_WAIT_0 + 2 becomes WAIT_OBJECT_0 + 2. A timeout is an ordinary result and
// leaves the last error alone; only a status outside all these ranges sets it.
DWORD WaitResult(NTSTATUS status, DWORD count) {
  if (status >= STATUS_WAIT_0 && status < NTSTATUS(STATUS_WAIT_0 + count))
    return WAIT_OBJECT_0 + DWORD(status - STATUS_WAIT_0);
  if (status >= STATUS_ABANDONED_WAIT_0 && status < NTSTATUS(STATUS_ABANDONED_WAIT_0 + count))
    return WAIT_ABANDONED_0 + DWORD(status - STATUS_ABANDONED_WAIT_0);
  if (status == STATUS_TIMEOUT) return WAIT_TIMEOUT;
  SetLastErrorFromStatus(status);
  return WAIT_FAILED;
}

}  // namespace

namespace win32sim::impl {

// The value the body returns becomes the thread's exit status, so returning from a start routine
// ends the thread just as ExitThread does. A process already ending gets no new thread, and the
// caller must expect null.
PETHREAD StartWin32Thread(PEPROCESS process, std::function<DWORD()> body, const std::string &name) {
  if (ntsim::ProcessEnding(process)) return nullptr;
  return ntsim::StartThread(
      process, [body = std::move(body)] { ntsim::EndCurrentThread(NTSTATUS(body())); }, name);
}

}  // namespace win32sim::impl

namespace win32sim {

// Only threads given a priority have an entry; the others report normal.
int ThreadPriority(PETHREAD thread) {
  auto &priorities = S().Priorities;
  auto it = priorities.find(thread);
  return it == priorities.end() ? THREAD_PRIORITY_NORMAL : it->second;
}

}  // namespace win32sim

extern "C" {

// ---- Threads and processes ----------------------------------------------------------------

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
  UNREFERENCED_PARAMETER(lpThreadAttributes);
  UNREFERENCED_PARAMETER(dwStackSize);
  if (lpStartAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Nothing resumes a suspended thread yet.
  if (dwCreationFlags != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  DWORD injected = ERROR_SUCCESS;
  // Asked only after the arguments have passed, so an invalid call still reports its own error and
  // not the injected one.
  if (TakeCallFault(win32sim::CallFault::CreateThread, &injected)) {
    SetLastError(injected);
    return nullptr;
  }
  PEPROCESS process = PsGetCurrentProcess();
  // The start address and parameter are captured by value, since the thread may run after this
  // call has returned and its arguments are gone.
  PETHREAD thread = StartWin32Thread(
      process, [lpStartAddress, lpParameter] { return lpStartAddress(lpParameter); },
      process->ImageName + " thread");
  if (thread == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);  // as for STATUS_PROCESS_IS_TERMINATING
    return nullptr;
  }
  if (lpThreadId) *lpThreadId = ntsim::ThreadId(thread);
  return ntsim::detail::InsertHandle(process, Kind::Thread, thread);
}

// Kept for the thread and reported, not scheduled by: ready threads still
// get the one processor in the order they became ready.
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  _EPROCESS::HandleEntry entry;
  // The handle is checked before the priority, so a call with both wrong reports
  // ERROR_INVALID_HANDLE. The type test matters because entry.Object is cast to a thread below.
  if (!ntsim::detail::LookupHandle(ntsim::detail::HandleTableFor(hThread), hThread, &entry) ||
      entry.Type != Kind::Thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (nPriority < THREAD_PRIORITY_LOWEST || nPriority > THREAD_PRIORITY_HIGHEST) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  S().Priorities[static_cast<PETHREAD>(entry.Object)] = nPriority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  _EPROCESS::HandleEntry entry;
  if (!ntsim::detail::LookupHandle(ntsim::detail::HandleTableFor(hThread), hThread, &entry) ||
      entry.Type != Kind::Thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    // This value lies outside the range SetThreadPriority accepts, so it cannot be mistaken for a
    // stored priority.
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return win32sim::ThreadPriority(static_cast<PETHREAD>(entry.Object));
}

VOID WINAPI ExitThread(DWORD dwExitCode) {
  // An adopted thread belongs to the test and not to a program, so ending it would take the test
  // down with it; Fatal aborts with a message instead.
  if (ntsim::CurrentThread()->Adopted) Fatal("ExitThread", "the test's own thread cannot end");
  ntsim::EndCurrentThread(NTSTATUS(dwExitCode));
}

VOID WINAPI ExitProcess(UINT uExitCode) {
  PEPROCESS process = PsGetCurrentProcess();
  if (ntsim::CurrentThread()->Adopted || process == ntsim::SystemProcess())
    Fatal("ExitProcess", "call it from a thread of a user program");
  // The other threads end first; then the libraries hear of it on this one.
  DetachAtExit(process);
  // This has to come before the termination, which is not expected to return to this thread.
  CloseKeysOf(process);
  ntsim::TerminateProcessOf(process, NTSTATUS(uExitCode));
  // Reached only if the termination came back, which means the calling thread survived it.
  Fatal("ExitProcess", "the calling thread is not one of the process's own");
}

DWORD WINAPI GetCurrentThreadId(VOID) { return ntsim::ThreadId(ntsim::CurrentThread()); }

DWORD WINAPI GetCurrentProcessId(VOID) { return ntsim::ProcessId(PsGetCurrentProcess()); }

VOID WINAPI Sleep(DWORD dwMilliseconds) {
  // The processor is given up only by waiting, and a zero wait does not
  // wait: Sleep(0) yields explicitly, as it does on Windows.
  if (dwMilliseconds == 0) {
    ntsim::YieldToReadyThreads();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    // Nothing else knows of this local event, so it is never set, and a wait without a timeout
    // lasts until the thread is ended.
    KEVENT never;
    KeInitializeEvent(&never, NotificationEvent, FALSE);
    KeWaitForSingleObject(&never, UserRequest, UserMode, FALSE, nullptr);
    return;
  }
  LARGE_INTEGER interval = RelativeMs(dwMilliseconds);
  KeDelayExecutionThread(UserMode, FALSE, &interval);
}

// ---- Waits, events and handles ----------------------------------------------------------------

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, CONST HANDLE *lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  DWORD injected = ERROR_SUCCESS;
  if (TakeCallFault(win32sim::CallFault::Wait, &injected)) {
    SetLastError(injected);
    return WAIT_FAILED;
  }
  std::vector<HANDLE> handles(lpHandles, lpHandles + nCount);
  // Waiting for all of them asks for each object once.
  if (bWaitAll) {
    // A second copy is sorted so that equal handles become neighbours: A, B, A sorts to A, A, B
    // and is refused. The order in handles must stay the caller's, because the result is an index
    // into it.
    std::vector<HANDLE> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
  }
  // A timeout of 0 gives an interval of 0, which tests the objects without blocking. For INFINITE
  // the value is computed but not used: the kernel gets a null pointer, meaning no limit.
  LARGE_INTEGER timeout = RelativeMs(dwMilliseconds);
  NTSTATUS status =
      NtWaitForMultipleObjects(nCount, handles.data(), bWaitAll ? WaitAll : WaitAny, FALSE,
                               dwMilliseconds == INFINITE ? nullptr : &timeout);
  return WaitResult(status, nCount);
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  // Going through the call for several objects gives the same injected faults and error mapping.
  // With one handle the index is 0, so success is plain WAIT_OBJECT_0.
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  NTSTATUS status = NtSetEvent(hEvent, nullptr);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  NTSTATUS status = NtResetEvent(hEvent, nullptr);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  // Disk handles are tried first; a handle that CloseDiskHandle does not take goes on to the
  // kernel, whose status decides the last error.
  if (CloseDiskHandle(hObject)) return TRUE;
  NTSTATUS status = NtClose(hObject);
  if (NT_SUCCESS(status)) return TRUE;
  SetLastErrorFromStatus(status);
  return FALSE;
}

}  // extern "C"
