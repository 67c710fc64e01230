// The end of a user program: its threads end first, their requests are
// cancelled (or waited for), and only then are its handles closed.
#include <set>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// Shared between the main thread, which fills in File before it creates the worker, and the
// worker, which fills in the rest.
struct Worker {
  HANDLE File = nullptr;
  PETHREAD Thread = nullptr;
  BOOL Returned = -1;  // never set: the call does not return
};

DWORD WINAPI BlockOnDevice(LPVOID parameter) {
  auto *w = static_cast<Worker *>(parameter);
  // Stored before the blocking call, because nothing after that call runs when the process ends.
  // The test needs the thread later to read its exit code.
  w->Thread = ntsim::CurrentThread();
  DWORD bytes;
  // There is no OVERLAPPED and the handle was opened without the overlapped flag, so the thread
  // stays in this call until the request completes.
  w->Returned = DeviceIoControl(w->File, kIoctlHold, nullptr, 0, nullptr, 0, &bytes, nullptr);
  return 0;
}

struct ExitCase {
  const char *Name;
  bool FromInside;  // ExitProcess from the main thread, or ended from outside
};

class ProcessExitTest : public Win32Test, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ProcessExitTest, RequestsAreCancelledBeforeAnyHandleCloses) {
  const bool inside = GetParam().FromInside;
  PEPROCESS p = Program();
  PEPROCESS watcher = Program("watcher.exe", "S-1-5-21-2000");
  // The handle lives in the watcher's table, so it does not count among p's handles and stays
  // valid after p has ended.
  HANDLE toProgram = win32sim::OpenProcessHandle(watcher, p);
  DWORD watched = kUntouched;
  // This thread wakes only when p is signalled as ended, which shows that a wait from another
  // program is satisfied too.
  win32sim::StartThread(watcher, [&]() -> DWORD {
    watched = WaitForSingleObject(toProgram, INFINITE);
    return 0;
  }, "watcher");

  Worker worker;
  OVERLAPPED ov{};  // off the threads' stacks, to look at afterwards
  bool ranPastExit = false;
  PETHREAD main = win32sim::StartMain(p, [&]() -> int {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tactra", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    worker.File = Open();
    CreateThread(nullptr, 0, BlockOnDevice, &worker, 0, nullptr);
    // Giving way here fixes the log's order as create, hold, create, hold. Without it the second
    // open could come before the worker's request.
    Sleep(0);  // the worker blocks in the driver
    HANDLE file = Open(FILE_FLAG_OVERLAPPED);
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DeviceIoControl(file, kIoctlHold, nullptr, 0, nullptr, 0, nullptr, &ov);
    // The result is dropped on purpose: only the end of the process can close this handle, and the
    // handle count at the end shows that it did.
    win32sim::OpenProcessHandle(p, watcher);
    if (inside) ExitProcess(7);
    Sleep(INFINITE);
    // Reached only if ExitProcess returned or the endless sleep ended, neither of which may
    // happen.
    ranPastExit = true;
    return 0;
  });
  ntsim::RunUntilIdle();
  // With ExitProcess the program has already ended by now, so the state with both requests pending
  // can be looked at only when the end comes from outside.
  if (!inside) {
    ASSERT_EQ(drv_.Queue.size(), 2u);
    EXPECT_FALSE(win32sim::ProcessEnded(p));
    EXPECT_EQ(win32sim::ProcessExitCode(p), DWORD(STILL_ACTIVE));
    win32sim::TerminateProcessOf(p, 7);
    ntsim::RunUntilIdle();
  }

  // Both cancels come before the first cleanup. A cleanup between them would mean that a handle
  // was closed while a request was still pending.
  EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "hold", "create", "hold", "cancel",
                                                    "cancel", "cleanup", "close", "cleanup",
                                                    "close"}));
  ASSERT_EQ(drv_.Log.size(), 10u);
  // Entries 4 and 5 are the cancels, 0 and 2 the creates. They are compared as sets because either
  // request may be cancelled first.
  std::set<PFILE_OBJECT> cancelled{drv_.Log[4].File, drv_.Log[5].File};
  EXPECT_EQ(cancelled, (std::set<PFILE_OBJECT>{drv_.Log[0].File, drv_.Log[2].File}));
  // Each cleanup is followed by the close of the same file, while which of the two files goes
  // first is left open.
  EXPECT_EQ(drv_.Log[6].File, drv_.Log[7].File);
  EXPECT_EQ(drv_.Log[8].File, drv_.Log[9].File);
  // The cancelled request still writes its status to the OVERLAPPED, although no thread of the
  // program is left to read it.
  EXPECT_EQ(NTSTATUS(ov.Internal), STATUS_CANCELLED);
  EXPECT_EQ(worker.Returned, -1);
  EXPECT_FALSE(ranPastExit);

  EXPECT_TRUE(win32sim::ProcessEnded(p));
  EXPECT_EQ(win32sim::ProcessExitCode(p), 7u);
  // Both threads take the exit code of the process, including the worker that was stopped inside
  // the driver.
  EXPECT_EQ(win32sim::ThreadExitCode(main), 7u);
  ASSERT_NE(worker.Thread, nullptr);
  EXPECT_EQ(win32sim::ThreadExitCode(worker.Thread), 7u);
  // Files, events, threads and processes alike; and its registry keys.
  EXPECT_EQ(ntsim::HandleCount(p), 0u);
  EXPECT_TRUE(win32sim::OpenKeys(p).empty());
  EXPECT_EQ(watched, WAIT_OBJECT_0);
  EXPECT_EQ(win32sim::StartThread(p, [] { return DWORD(0); }), nullptr);
}

INSTANTIATE_TEST_SUITE_P(How, ProcessExitTest,
                         ::testing::Values(ExitCase{"ExitProcess", true},
                                           ExitCase{"TerminatedFromOutside", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Win32Test, MainReturningEndsTheProgramWithItsValue) {
  PEPROCESS p = Program();
  // The handle is made in the system process, since the wait and the close below are not done as
  // the program.
  HANDLE toProgram = win32sim::OpenProcessHandle(ntsim::SystemProcess(), p);
  PETHREAD main = win32sim::StartMain(p, [] { return 3; });
  ntsim::RunUntilIdle();
  EXPECT_TRUE(ntsim::ThreadEnded(main));
  EXPECT_TRUE(win32sim::ProcessEnded(p));
  EXPECT_EQ(win32sim::ProcessExitCode(p), 3u);
  // A timeout of zero only asks for the state, so the process must already be signalled.
  EXPECT_EQ(WaitForSingleObject(toProgram, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(toProgram));
}

struct StuckCase {
  const char *Name;
  bool DriverCompletes;  // after a second; otherwise the rundown gives up after five minutes
};

class StuckRequestTest : public Win32Test, public ::testing::WithParamInterface<StuckCase> {};

// A request its driver cannot cancel keeps the program's handles open.
TEST_P(StuckRequestTest, HandlesCloseOnlyOnceTheRequestCompletesOrTimeIsUp) {
  PEPROCESS p = Program();
  // Kept outside the main function because the driver completes the request after the program's
  // thread is gone.
  OVERLAPPED ov{};
  win32sim::StartMain(p, [&]() -> int {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DeviceIoControl(h, kIoctlHoldNoCancel, nullptr, 0, nullptr, 0, nullptr, &ov);
    Sleep(INFINITE);
    return 0;
  });
  ntsim::RunUntilIdle();
  win32sim::TerminateProcessOf(p, 1);
  ntsim::RunUntilIdle();
  // A second after the termination there is no cancel, cleanup or close in the log, and the
  // process does not count as ended yet.
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "hold"}));
  EXPECT_FALSE(win32sim::ProcessEnded(p));
  EXPECT_EQ(win32sim::StartThread(p, [] { return DWORD(0); }), nullptr)
      << "an ending process starts no thread";

  if (GetParam().DriverCompletes) {
    ASSERT_TRUE(drv_.CompleteHeld(STATUS_SUCCESS, 0));
    // The ending process gets a little simulated time to notice the completion before the log is
    // read.
    ntsim::Advance(ntsim::Ms(100));
    EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "hold", "cleanup", "close"}));
  } else {
    // Together with the second above this is 301 seconds, just past the limit of 300. The handle
    // is then closed, which gives the cleanup, but the close has to wait for the last reference.
    ntsim::Advance(ntsim::Ms(5 * 60 * 1000));
    // The request still holds its reference to the file object.
    EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "hold", "cleanup"}));
    ASSERT_TRUE(drv_.CompleteHeld(STATUS_SUCCESS, 0));
    EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "hold", "cleanup", "close"}));
  }
  EXPECT_TRUE(win32sim::ProcessEnded(p));
  EXPECT_EQ(win32sim::ProcessExitCode(p), 1u);
  EXPECT_EQ(ntsim::HandleCount(p), 0u);
  // In both cases the request ends with the driver's own status, not with STATUS_CANCELLED, even
  // when it completes after the process has ended.
  EXPECT_EQ(NTSTATUS(ov.Internal), STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StuckRequestTest,
                         ::testing::Values(StuckCase{"DriverCompletes", true},
                                           StuckCase{"TimeIsUp", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace w32test
