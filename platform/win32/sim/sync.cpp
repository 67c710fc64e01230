// kernel32's critical sections: a lock of one process's threads that its
// holder may take again. The processor is held by one thread at a time, so
// the fields need no lock of their own; a thread that finds the section
// held waits on an event of the section's, set when the holder lets go.
#include <algorithm>
#include <vector>

#include "internal.h"

using namespace win32sim::impl;

namespace {

// What the section keeps beside its documented fields, behind LockSemaphore.
// A thread that ends while it holds the section or waits for it (its
// process's end terminates it) leaves it held or waited for by nobody.
struct SectionWait {
  KEVENT Free;
  PETHREAD Owner = nullptr;
  std::vector<PETHREAD> Waiting;

  bool Held() const { return Owner != nullptr && !ntsim::ThreadEnded(Owner); }
  size_t LiveWaiters() const {
    return size_t(std::count_if(Waiting.begin(), Waiting.end(),
                                [](PETHREAD t) { return !ntsim::ThreadEnded(t); }));
  }
};

// The test's own thread has no one to wake it; it drives the machine until
// the holder lets go, for at most this long.
constexpr LONGLONG kTestWaitLimit = ntsim::Ms(10 * 60 * 1000);

SectionWait *WaitOf(LPCRITICAL_SECTION cs, const char *call) {
  if (cs == nullptr || cs->LockSemaphore == nullptr)
    Fatal(call, "the critical section was never initialised");
  return static_cast<SectionWait *>(cs->LockSemaphore);
}

// A program's static destructors may delete a section after the kernel is gone.
HANDLE Me() {
  PETHREAD thread = ntsim::CurrentThread();
  return thread ? reinterpret_cast<HANDLE>(ULONG_PTR(ntsim::ThreadId(thread))) : nullptr;
}

void Take(LPCRITICAL_SECTION cs, SectionWait *wait) {
  cs->OwningThread = Me();
  cs->RecursionCount = 1;
  wait->Owner = ntsim::CurrentThread();
}

}  // namespace

extern "C" {

VOID WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  auto *wait = new SectionWait;
  KeInitializeEvent(&wait->Free, SynchronizationEvent, FALSE);
  lpCriticalSection->DebugInfo = nullptr;
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = nullptr;
  lpCriticalSection->LockSemaphore = wait;
  lpCriticalSection->SpinCount = 0;
}

VOID WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  SectionWait *wait = WaitOf(lpCriticalSection, "EnterCriticalSection");
  ++lpCriticalSection->LockCount;
  if (lpCriticalSection->OwningThread == Me()) {
    ++lpCriticalSection->RecursionCount;
    return;
  }
  while (lpCriticalSection->OwningThread != nullptr) {
    if (ntsim::CurrentThread()->Adopted) {
      if (!ntsim::RunUntil([lpCriticalSection] { return lpCriticalSection->OwningThread == nullptr; },
                           kTestWaitLimit))
        Fatal("EnterCriticalSection", "the test's thread waits for a section nobody lets go");
      continue;
    }
    PETHREAD self = ntsim::CurrentThread();
    wait->Waiting.push_back(self);
    KeWaitForSingleObject(&wait->Free, UserRequest, UserMode, FALSE, nullptr);
    wait->Waiting.erase(std::find(wait->Waiting.begin(), wait->Waiting.end(), self));
  }
  Take(lpCriticalSection, wait);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  SectionWait *wait = WaitOf(lpCriticalSection, "TryEnterCriticalSection");
  if (lpCriticalSection->OwningThread == Me()) {
    ++lpCriticalSection->LockCount;
    ++lpCriticalSection->RecursionCount;
    return TRUE;
  }
  if (lpCriticalSection->OwningThread != nullptr) return FALSE;
  ++lpCriticalSection->LockCount;
  Take(lpCriticalSection, wait);
  return TRUE;
}

VOID WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  SectionWait *wait = WaitOf(lpCriticalSection, "LeaveCriticalSection");
  if (lpCriticalSection->OwningThread != Me()) {
    ntsim::detail::Violate(win32sim::rule::kLeaveNotOwned,
                           "thread " + std::to_string(ULONG_PTR(Me())));
    return;
  }
  --lpCriticalSection->LockCount;
  if (--lpCriticalSection->RecursionCount > 0) return;
  lpCriticalSection->OwningThread = nullptr;
  wait->Owner = nullptr;
  if (wait->LiveWaiters() > 0) KeSetEvent(&wait->Free, IO_NO_INCREMENT, FALSE);
}

VOID WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  SectionWait *wait = WaitOf(lpCriticalSection, "DeleteCriticalSection");
  // Its holder may delete it on the way out; another live thread must not
  // hold it or wait for it.
  bool mine = wait->Owner == ntsim::CurrentThread();
  if ((wait->Held() && !mine) || wait->LiveWaiters() > 0) {
    ntsim::detail::Violate(win32sim::rule::kDeleteHeld,
                           "held by thread " +
                               std::to_string(ULONG_PTR(lpCriticalSection->OwningThread)) + ", " +
                               std::to_string(wait->LiveWaiters()) + " waiting");
    // Its waiters still wait on the event: it stays.
    return;
  }
  delete wait;
  lpCriticalSection->LockSemaphore = nullptr;
  lpCriticalSection->OwningThread = nullptr;
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
}

}  // extern "C"
