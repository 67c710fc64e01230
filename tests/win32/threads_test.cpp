// kernel32's threads, waits, events, sleeping, handles, the last error and
// the version each process reports.
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// ---- Threads ----------------------------------------------------------------------------------

struct ChildSeen {
  // Filled in by Child and checked by the test once the thread has run. The tests keep it on their
  // own stack, so it has to outlive the thread that writes to it.
  DWORD ProcessId = 0;
  DWORD ThreadId = 0;
  PETHREAD Thread = nullptr;
  // Chosen before the thread starts: true sends Child out through ExitThread, false through its
  // return.
  bool ExitsEarly = false;
  bool RanPastExit = false;
};

// Records the thread's identity as seen from inside, then ends with 7 through ExitThread or with
// 42 by returning. RanPastExit turns true if ExitThread ever comes back to its caller.
DWORD WINAPI Child(LPVOID parameter) {
  auto *seen = static_cast<ChildSeen *>(parameter);
  seen->ProcessId = GetCurrentProcessId();
  seen->ThreadId = GetCurrentThreadId();
  seen->Thread = ntsim::CurrentThread();
  if (seen->ExitsEarly) {
    ExitThread(7);
    seen->RanPastExit = true;
  }
  return 42;
}

// Code is the exit code for the way out that ExitsEarly picks, and has to match the 7 and 42
// written in Child.
struct ExitCase {
  const char *Name;
  bool ExitsEarly;
  DWORD Code;
};

class CreateThreadTest : public Win32Test, public ::testing::WithParamInterface<ExitCase> {};

// A parent thread inside the simulated process creates the child and waits for it. The child's id
// is then compared from three sides: what CreateThread reported, what the child read itself, and
// what the kernel's thread object says.
TEST_P(CreateThreadTest, NewThreadRunsInTheCallersProcessAndEndsWithItsCode) {
  PEPROCESS p = Program();
  ChildSeen seen;
  seen.ExitsEarly = GetParam().ExitsEarly;
  // WAIT_OBJECT_0 is 0, so waited starts at another value; a wait that did not run cannot pass for
  // a successful one.
  DWORD reportedId = 0, waited = kUntouched;
  PETHREAD parent = win32sim::StartThread(p, [&]() -> DWORD {
    HANDLE h = CreateThread(nullptr, 0, Child, &seen, 0, &reportedId);
    waited = WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    return 0;
  });
  // Joining the parent covers the child too, because the parent returns after its unlimited wait
  // on the child. From here on seen is complete.
  ntsim::JoinThread(parent);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(seen.ProcessId, ntsim::ProcessId(p));
  EXPECT_EQ(seen.ThreadId, reportedId);
  // Fatal, since the checks below hand this pointer on to read the id and the exit code.
  ASSERT_NE(seen.Thread, nullptr);
  EXPECT_EQ(ntsim::ThreadId(seen.Thread), reportedId);
  EXPECT_NE(reportedId, ntsim::ThreadId(parent));
  EXPECT_FALSE(seen.RanPastExit);
  EXPECT_EQ(win32sim::ThreadExitCode(seen.Thread), GetParam().Code);
  EXPECT_EQ(win32sim::ThreadExitCode(parent), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ends, CreateThreadTest,
                         ::testing::Values(ExitCase{"ByReturning", false, 42},
                                           ExitCase{"ByExitThread", true, 7}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, CreateThreadRefusesWhatItCannotDo) {
  ntsim::ScopedProcess as(Program());
  // A marker, so that the error read next is known to come from the refused call.
  SetLastError(kUntouched);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Nothing could resume a suspended thread.
  EXPECT_EQ(CreateThread(nullptr, 0, Child, nullptr, 0x4, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

// Kept and reported; a thread whose priority was never set is normal.
TEST_F(Win32Test, ThreadPriorityIsKeptPerThread) {
  // Makes the test body act as a caller inside the program, so that the handles below belong to
  // that process.
  ntsim::ScopedProcess as(Program());
  ChildSeen seen;
  HANDLE thread = CreateThread(nullptr, 0, Child, &seen, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ABOVE_NORMAL);
  SetLastError(kUntouched);
  // The named levels near normal end at THREAD_PRIORITY_HIGHEST, which is 2, and the next valid
  // one is 15, so 3 is refused. The later check on the thread shows that the refused value did not
  // replace ABOVE_NORMAL.
  EXPECT_FALSE(SetThreadPriority(thread, 3));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Child fills in seen.Thread, so the thread has to run before the pointer is used.
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::ThreadPriority(seen.Thread), THREAD_PRIORITY_ABOVE_NORMAL);
  // A valid handle to the wrong kind of object is refused with the same error as a handle that
  // does not exist.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(SetThreadPriority(event, THREAD_PRIORITY_HIGHEST)) << "not a thread";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
  CloseHandle(event);
  CloseHandle(thread);
}

// ---- Pointer probes ---------------------------------------------------------------------------

TEST_F(Win32Test, PointerProbesFindUnmappedReadOnlyAndNullRanges) {
  const size_t page = 4096;
  // Three pages in a row: the first stays writable, the second becomes read-only and the third
  // loses all access. Their being adjacent is what lets a range straddle two kinds of protection.
  auto *base = static_cast<BYTE *>(
      mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(base, MAP_FAILED);
  mprotect(base + page, page, PROT_READ);
  mprotect(base + 2 * page, page, PROT_NONE);
  struct Case {
    const char *Name;
    void *At;
    UINT_PTR Size;
    // TRUE means the range is bad, the reverse of the usual Win32 success value.
    BOOL BadRead, BadWrite;
  };
  // The straddling cases start two bytes before a boundary: four bytes from base + 4094 put two on
  // the writable page and two on the read-only one, so reading passes and writing does not. A size
  // of zero touches no byte and passes even at null or on the page without access.
  for (const Case &c : {Case{"writable", base, page, FALSE, FALSE},
                        Case{"read-only", base + page, 4, FALSE, TRUE},
                        Case{"across into read-only", base + page - 2, 4, FALSE, TRUE},
                        Case{"no access", base + 2 * page, 4, TRUE, TRUE},
                        Case{"across into no access", base + 2 * page - 2, 4, TRUE, TRUE},
                        Case{"null", nullptr, 4, TRUE, TRUE},
                        Case{"null, no bytes", nullptr, 0, FALSE, FALSE},
                        Case{"no access, no bytes", base + 2 * page, 0, FALSE, FALSE}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsBadReadPtr(c.At, c.Size), c.BadRead);
    EXPECT_EQ(IsBadWritePtr(c.At, c.Size), c.BadWrite);
  }
  munmap(base, 3 * page);
}

// ---- Waits and sleeping in virtual time ---------------------------------------------------------

DWORD WINAPI Sleeper(LPVOID) {
  // The expected times in the wait test are worked out from these 50 ms, and the handle test
  // advances by the same amount to let the thread finish.
  Sleep(50);
  return 0;
}

// The child sleeps from 0 to 50 ms. The first wait gives up at 20, the second returns when the
// child ends at 50, the third polls the ended thread, and the parent's own Sleep(30) ends at 80.
TEST_F(Win32Test, WaitsAndSleepsTakeVirtualTime) {
  PEPROCESS p = Program();
  struct Step {
    DWORD Result;
    LONGLONG At;
  };
  std::vector<Step> steps;
  LONGLONG start = ntsim::Now();
  PETHREAD t = win32sim::StartThread(p, [&]() -> DWORD {
    HANDLE h = CreateThread(nullptr, 0, Sleeper, nullptr, 0, nullptr);
    steps.push_back({WaitForSingleObject(h, 20), ntsim::Now() - start});
    steps.push_back({WaitForSingleObject(h, INFINITE), ntsim::Now() - start});
    steps.push_back({WaitForSingleObject(h, 0), ntsim::Now() - start});
    Sleep(30);
    steps.push_back({WAIT_OBJECT_0, ntsim::Now() - start});
    CloseHandle(h);
    return 0;
  });
  // The 200 ms leave room beyond the 80 that the thread needs, and a thread that is stuck shows up
  // in the next check instead of hanging the test.
  ntsim::Advance(ntsim::Ms(200));
  ASSERT_TRUE(ntsim::ThreadEnded(t));
  // Fatal, because the checks below index all four steps.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].Result, DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(steps[0].At, ntsim::Ms(20));
  EXPECT_EQ(steps[1].Result, WAIT_OBJECT_0);
  EXPECT_EQ(steps[1].At, ntsim::Ms(50));
  EXPECT_EQ(steps[2].Result, WAIT_OBJECT_0) << "an ended thread stays signalled";
  EXPECT_EQ(steps[3].At, ntsim::Ms(80));
}

// The poller starts first, finds the flag unset, counts one round and yields. The setter then
// runs, and the poller sees the flag when it resumes, hence exactly one round.
TEST_F(Win32Test, SleepZeroLetsReadyThreadsRun) {
  PEPROCESS p = Program();
  bool flag = false;
  int rounds = 0;
  win32sim::StartThread(p, [&]() -> DWORD {
    // The limit of 100 ends the loop even if Sleep(0) hands the processor to nobody.
    while (!flag && rounds < 100) {
      ++rounds;
      Sleep(0);
    }
    return 0;
  }, "poller");
  win32sim::StartThread(p, [&]() -> DWORD {
    flag = true;
    return 0;
  }, "setter");
  ntsim::RunUntilIdle();
  EXPECT_TRUE(flag);
  EXPECT_EQ(rounds, 1);
  // With nobody else ready, it returns at once and takes no time.
  LONGLONG before = ntsim::Now();
  Sleep(0);
  EXPECT_EQ(ntsim::Now(), before);
}

// SetAfter needs one entry for each entry of Events, as the test reads both with the same index.
struct MultiCase {
  const char *Name;
  std::vector<std::pair<BOOL, BOOL>> Events;  // manual reset, initially set
  BOOL WaitAll;
  DWORD Result;
  std::vector<bool> SetAfter;  // which events are still set after the wait
};

class WaitMultipleTest : public Win32Test, public ::testing::WithParamInterface<MultiCase> {};

TEST_P(WaitMultipleTest, SatisfiesAnyOrAllAndConsumesAutoResetEvents) {
  const MultiCase &c = GetParam();
  ntsim::ScopedProcess as(Program());
  std::vector<HANDLE> events;
  for (auto [manual, initial] : c.Events) events.push_back(CreateEventA(nullptr, manual, initial, nullptr));
  // With a timeout of 0 the wait is a poll, so an unmet condition comes back as WAIT_TIMEOUT
  // instead of blocking the test.
  EXPECT_EQ(WaitForMultipleObjects(DWORD(events.size()), events.data(), c.WaitAll, 0), c.Result);
  for (size_t i = 0; i < events.size(); ++i) {
    // Signalled is itself a wait and takes an auto-reset event that it finds set, so each event is
    // probed a single time before it is closed.
    EXPECT_EQ(Signalled(events[i]), c.SetAfter[i]) << "event " << i;
    EXPECT_TRUE(CloseHandle(events[i]));
  }
}

// Waiting for any returns the index of the first set event and consumes that one alone: in the
// first case events 1 and 2 are set, the result is WAIT_OBJECT_0 + 1, and event 2 is still set.
// Waiting for all consumes nothing until every event is set, so in the last case event 0 keeps its
// signal.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitMultipleTest,
    ::testing::Values(
        MultiCase{"AnyTakesTheFirstSet", {{TRUE, FALSE}, {FALSE, TRUE}, {FALSE, TRUE}}, FALSE,
                  WAIT_OBJECT_0 + 1, {false, false, true}},
        MultiCase{"AnyLeavesAManualEventSet", {{TRUE, TRUE}, {FALSE, TRUE}}, FALSE, WAIT_OBJECT_0,
                  {true, true}},
        MultiCase{"AnyTimesOutWhenNoneIsSet", {{TRUE, FALSE}, {FALSE, FALSE}}, FALSE, WAIT_TIMEOUT,
                  {false, false}},
        MultiCase{"AllConsumesEveryAutoEvent", {{FALSE, TRUE}, {TRUE, TRUE}, {FALSE, TRUE}}, TRUE,
                  WAIT_OBJECT_0, {false, true, false}},
        MultiCase{"AllTakesNothingWhileOneIsUnset", {{FALSE, TRUE}, {TRUE, FALSE}}, TRUE,
                  WAIT_TIMEOUT, {true, false}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, WaitOnBadArgumentsFails) {
  ntsim::ScopedProcess as(Program());
  HANDLE bogus = reinterpret_cast<HANDLE>(0x4440);
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // One handle repeated 65 times, so a single close at the end is enough. The event is
  // manual-reset and set from the start, so a successful wait does not use it up.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, CreateEventA(nullptr, TRUE, TRUE, nullptr));
  // These counts lie just outside the accepted range of 1 to 64. Exactly 64 passes below, even
  // with the handle repeated, because that call waits for any.
  for (DWORD count : {DWORD(0), DWORD(MAXIMUM_WAIT_OBJECTS + 1)}) {
    SetLastError(kUntouched);
    EXPECT_EQ(WaitForMultipleObjects(count, many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
  // Waiting for all of them may name each object once only.
  SetLastError(kUntouched);
  EXPECT_EQ(WaitForMultipleObjects(2, many.data(), TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(CloseHandle(many[0]));
}

// ---- Events ---------------------------------------------------------------------------------------

struct WakeCase {
  const char *Name;
  BOOL ManualReset;
  int WokenBySet;  // of two waiting threads
  // The state after the first SetEvent, once the woken threads have run.
  bool SetAfter;
};

class EventWakeTest : public Win32Test, public ::testing::WithParamInterface<WakeCase> {};

// Two threads block on one event. With auto-reset, the first SetEvent frees one thread and is used
// up, and the second frees the other. With manual reset, the first frees both and the event stays
// set.
TEST_P(EventWakeTest, SetEventWakesOneWaiterOrAll) {
  const WakeCase &c = GetParam();
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  HANDLE event = CreateEventA(nullptr, c.ManualReset, FALSE, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  int woken = 0;
  for (const char *name : {"waiter 1", "waiter 2"})
    win32sim::StartThread(p, [&]() -> DWORD {
      if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++woken;
      return 0;
    }, name);
  // Both threads have to reach their waits before the event is set; a count of 0 shows that
  // neither got past.
  ntsim::RunUntilIdle();
  EXPECT_EQ(woken, 0);
  EXPECT_TRUE(SetEvent(event));
  ntsim::RunUntilIdle();
  EXPECT_EQ(woken, c.WokenBySet);
  EXPECT_EQ(Signalled(event), c.SetAfter);
  // Let any waiter left go; a manual event is reset by hand.
  EXPECT_TRUE(SetEvent(event));
  ntsim::RunUntilIdle();
  EXPECT_EQ(woken, 2);
  // In the auto-reset case the remaining waiter has already used up the signal, so this resets an
  // event that is unset, which succeeds too.
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_FALSE(Signalled(event));
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(SetEvent(event), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventWakeTest,
                         ::testing::Values(WakeCase{"AutoReset", FALSE, 1, false},
                                           WakeCase{"ManualReset", TRUE, 2, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, EventStartsInItsInitialState) {
  ntsim::ScopedProcess as(Program());
  HANDLE set = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE unset = CreateEventA(nullptr, TRUE, FALSE, "Named");
  EXPECT_TRUE(Signalled(set));
  EXPECT_FALSE(Signalled(set)) << "the first wait took the auto-reset event";
  EXPECT_FALSE(Signalled(unset));
  EXPECT_TRUE(CloseHandle(set));
  EXPECT_TRUE(CloseHandle(unset));
}

// ---- The last error -------------------------------------------------------------------------------

TEST_F(Win32Test, LastErrorBelongsToEachThread) {
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  // Orders the threads so that other errors are set between a write and its read: the first thread
  // stores 5 and blocks, the second fails a close, reads its own error and sets this event, and
  // then the first reads its 5. The test's 1234 is written before RunUntilIdle and has to outlast
  // both.
  HANDLE turn = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD first = 0, second = 0;
  win32sim::StartThread(p, [&]() -> DWORD {
    SetLastError(5);
    WaitForSingleObject(turn, INFINITE);
    first = GetLastError();
    return 0;
  });
  win32sim::StartThread(p, [&]() -> DWORD {
    // A failing call sets this thread's error only.
    CloseHandle(INVALID_HANDLE_VALUE);
    second = GetLastError();
    SetEvent(turn);
    return 0;
  });
  SetLastError(1234);
  ntsim::RunUntilIdle();
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(second, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_TRUE(CloseHandle(turn));
}

// ---- Handles --------------------------------------------------------------------------------------

TEST_F(Win32Test, CloseHandleClosesEveryKindOnce) {
  PEPROCESS p = Program(), other = Program("other.exe");
  ntsim::ScopedProcess as(p);
  HANDLE file = Open();
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, Sleeper, nullptr, 0, nullptr);
  HANDLE process = win32sim::OpenProcessHandle(p, other);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The process handle counts in the table of p, which opened it, and not in that of the process
  // it names.
  ASSERT_EQ(ntsim::HandleCount(p), 4u);
  for (HANDLE h : {file, event, thread, process}) {
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(CloseHandle(h), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(ntsim::HandleCount(p), 0u);
  // One cleanup and one close: the second CloseHandle on the file did not reach the driver.
  EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "cleanup", "close"}));
  // The thread runs on without its handle.
  ntsim::Advance(ntsim::Ms(50));
}

// A handle value is looked up in the table of the calling process. The attempts from the other
// process fail, and the last close from the owner shows that they left its handle intact.
TEST_F(Win32Test, HandleOfOneProcessMeansNothingInAnother) {
  PEPROCESS p = Program(), other = Program("other.exe");
  HANDLE event = nullptr;
  {
    ntsim::ScopedProcess as(p);
    event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  }
  {
    ntsim::ScopedProcess as(other);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(SetEvent(event), FALSE);
    EXPECT_EQ(CloseHandle(event), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  ntsim::ScopedProcess as(p);
  EXPECT_TRUE(CloseHandle(event));
}

// ---- The version ----------------------------------------------------------------------------------

struct VersionCase {
  const char *Name;
  win32sim::Version Version;
  // Build is compared whole. On the Windows 9x rows its upper two bytes repeat the version:
  // 0x040A07CE starts with 4 and 10, like Major and Minor beside it.
  DWORD Platform, Major, Minor, Build;
};

class VersionTest : public Win32Test, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, EachProcessReportsItsOwnVersion) {
  const VersionCase &c = GetParam();
  PEPROCESS p = Program("old.exe", kUser, c.Version);
  PEPROCESS plain = ntsim::CreateProcess("plain.exe", kUser);  // never given a version
  OSVERSIONINFOA seen, seenPlain;
  for (auto [process, info] : {std::pair{p, &seen}, std::pair{plain, &seenPlain}}) {
    ntsim::ScopedProcess as(process);
    // The fill shows that the call writes each field checked below; an untouched szCSDVersion
    // would not compare equal to an empty string.
    std::memset(info, 0x5A, sizeof *info);
    info->dwOSVersionInfoSize = sizeof *info;
    EXPECT_TRUE(GetVersionExA(info));
  }
  EXPECT_EQ(seen.dwPlatformId, c.Platform);
  EXPECT_EQ(seen.dwMajorVersion, c.Major);
  EXPECT_EQ(seen.dwMinorVersion, c.Minor);
  EXPECT_EQ(seen.dwBuildNumber, c.Build);
  EXPECT_STREQ(seen.szCSDVersion, "");
  EXPECT_EQ(seenPlain.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(seenPlain.dwMajorVersion, 5u);
  EXPECT_EQ(seenPlain.dwMinorVersion, 0u);
  EXPECT_EQ(seenPlain.dwBuildNumber, 2195u);
  // The layers above read the same value from the kernel's process attributes.
  EXPECT_EQ(ntsim::GetProcessAttribute(p, win32sim::kPlatformIdAttribute), std::to_string(c.Platform));
  EXPECT_EQ(win32sim::IsWindows9x(p), c.Platform == VER_PLATFORM_WIN32_WINDOWS);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, VersionTest,
    ::testing::Values(
        VersionCase{"Windows2000", win32sim::kWindows2000, VER_PLATFORM_WIN32_NT, 5, 0, 2195},
        VersionCase{"WindowsNT4", win32sim::kWindowsNT4, VER_PLATFORM_WIN32_NT, 4, 0, 1381},
        VersionCase{"Windows95", win32sim::kWindows95, VER_PLATFORM_WIN32_WINDOWS, 4, 0,
                    0x040003B6},
        VersionCase{"Windows98", win32sim::kWindows98, VER_PLATFORM_WIN32_WINDOWS, 4, 10,
                    0x040A07CE},
        VersionCase{"WindowsMe", win32sim::kWindowsMe, VER_PLATFORM_WIN32_WINDOWS, 4, 90,
                    0x045A0BB8}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, VersionNeedsTheStructureSizeAndKeepsTheServicePack) {
  PEPROCESS p = Program();
  // A copy, so the shared constant keeps its own service pack. SetVersion then replaces the
  // Windows 2000 version that Program gave the process.
  win32sim::Version nt4 = win32sim::kWindowsNT4;
  nt4.ServicePack = "Service Pack 6";
  win32sim::SetVersion(p, nt4);
  ntsim::ScopedProcess as(p);
  OSVERSIONINFOA info;
  std::memset(&info, 0x5A, sizeof info);
  // One byte short is refused, and the major version still holding the fill shows that the refused
  // call left it alone. The same buffer is accepted once the size is right.
  info.dwOSVersionInfoSize = sizeof info - 1;
  EXPECT_EQ(GetVersionExA(&info), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(info.dwMajorVersion, 0x5A5A5A5Au);
  info.dwOSVersionInfoSize = sizeof info;
  EXPECT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwMajorVersion, 4u);
  EXPECT_STREQ(info.szCSDVersion, "Service Pack 6");
}

}  // namespace
}  // namespace w32test
