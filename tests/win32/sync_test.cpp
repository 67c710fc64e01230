// kernel32's critical sections, taken again by their holder while other
// threads wait in turn, and their misuse; and the failures a test injects
// into the creation of events and threads and into waits.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

using ::testing::ElementsAre;

// ---- Critical sections -------------------------------------------------------------------------

TEST_F(Win32Test, CriticalSectionIsTakenAgainByItsHolderAndOthersWaitTheirTurn) {
  PEPROCESS p = Program();
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EXPECT_EQ(cs.LockCount, -1);
  std::vector<std::string> order;
  BOOL triedWhileHeld = -1;
  PETHREAD holder = win32sim::StartThread(p, [&]() -> DWORD {
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "its holder may always";
    EXPECT_EQ(cs.RecursionCount, 3);
    EXPECT_EQ(cs.OwningThread, reinterpret_cast<HANDLE>(ULONG_PTR(GetCurrentThreadId())));
    order.push_back("holder in");
    Sleep(10);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    Sleep(10);
    order.push_back("holder out");
    LeaveCriticalSection(&cs);
    return 0;
  }, "holder");
  ntsim::RunUntilIdle();
  std::vector<PETHREAD> waiters;
  for (const char *name : {"first", "second"}) {
    waiters.push_back(win32sim::StartThread(p, [&, name]() -> DWORD {
      EnterCriticalSection(&cs);
      order.push_back(std::string(name) + " in");
      Sleep(5);
      LeaveCriticalSection(&cs);
      return 0;
    }, name));
  }
  waiters.push_back(win32sim::StartThread(p, [&]() -> DWORD {
    triedWhileHeld = TryEnterCriticalSection(&cs);
    return 0;
  }));
  waiters.push_back(holder);
  ASSERT_TRUE(ntsim::RunUntil(
      [&] { return std::all_of(waiters.begin(), waiters.end(), ntsim::ThreadEnded); },
      ntsim::Ms(1000)));
  EXPECT_EQ(triedWhileHeld, FALSE);
  EXPECT_THAT(order, ElementsAre("holder in", "holder out", "first in", "second in"));
  EXPECT_EQ(cs.LockCount, -1);
  EXPECT_EQ(cs.OwningThread, nullptr);
  // The test's own thread drives the machine while it waits.
  PETHREAD late = win32sim::StartThread(p, [&]() -> DWORD {
    EnterCriticalSection(&cs);
    Sleep(20);
    LeaveCriticalSection(&cs);
    return 0;
  });
  ntsim::RunUntilIdle();
  LONGLONG before = ntsim::Now();
  EnterCriticalSection(&cs);
  EXPECT_EQ(ntsim::Now() - before, ntsim::Ms(20));
  EXPECT_TRUE(ntsim::ThreadEnded(late));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

TEST_F(Win32Test, CriticalSectionLeftOrDeletedByAThreadThatDoesNotHoldItIsReported) {
  PEPROCESS p = Program();
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  bool release = false;
  PETHREAD holder = win32sim::StartThread(p, [&]() -> DWORD {
    EnterCriticalSection(&cs);
    while (!release) Sleep(1);
    LeaveCriticalSection(&cs);
    return 0;
  });
  ntsim::RunUntilIdle();
  LeaveCriticalSection(&cs);
  ExpectViolation(win32sim::rule::kLeaveNotOwned);
  EXPECT_EQ(cs.RecursionCount, 1) << "the holder keeps it";
  DeleteCriticalSection(&cs);
  ExpectViolation(win32sim::rule::kDeleteHeld);
  release = true;
  ASSERT_TRUE(ntsim::RunUntil([&] { return ntsim::ThreadEnded(holder); }, ntsim::Ms(100)));
  DeleteCriticalSection(&cs);
}

// ---- Injected failures -------------------------------------------------------------------------

DWORD WINAPI Nothing(LPVOID) { return 0; }

TEST_F(Win32Test, InjectedFailuresHitTheNthCallOfTheirProgramOnly) {
  PEPROCESS p = Program(), other = Program("other.exe");
  win32sim::FailCall(p, win32sim::CallFault::CreateEvent, 2, ERROR_NO_SYSTEM_RESOURCES);
  win32sim::FailCall(p, win32sim::CallFault::CreateThread, 1);
  win32sim::FailCall(nullptr, win32sim::CallFault::Wait, 1, ERROR_INVALID_HANDLE);
  {
    ntsim::ScopedProcess as(other);
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(e, nullptr) << "another program's call does not count";
    SetLastError(kUntouched);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED) << "a fault for any program";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0) << "once";
    CloseHandle(e);
  }
  ntsim::ScopedProcess as(p);
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(first, nullptr);
  SetLastError(kUntouched);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SYSTEM_RESOURCES));
  HANDLE third = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(third, nullptr);
  SetLastError(kUntouched);
  EXPECT_EQ(CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  HANDLE thread = CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  win32sim::FailCall(p, win32sim::CallFault::Wait, 1);
  win32sim::ClearCallFaults();
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  for (HANDLE h : {first, third, thread}) CloseHandle(h);
}

}  // namespace
}  // namespace w32test
