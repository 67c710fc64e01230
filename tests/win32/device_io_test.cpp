// Device I/O through kernel32: opening a device by its Win32 name, device
// control on synchronous and overlapped handles, their results and errors,
// and cancellation.
#include <cstring>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// ---- Opening ---------------------------------------------------------------------------------

struct OpenCase {
  const char *Name;
  const char *Path;
  DWORD Disposition;
  NTSTATUS CreateStatus;  // the driver's answer to the create request
  DWORD Error;            // GetLastError after the call
  bool Opened;
  bool Reached;  // whether the driver saw the create request
};

// One open per case; the suite's name generator turns Name into the test's suffix, so each Name
// must be unique and made of letters, digits or underscores.
class OpenTest : public Win32Test, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, MapsTheWin32NameAndReportsTheOutcome) {
  const OpenCase &c = GetParam();
  ntsim::ScopedProcess as(Program());
  drv_.CreateStatus = c.CreateStatus;
  // Primed so that a call that never sets the last error shows up as kUntouched, not as a value
  // left by earlier code.
  SetLastError(kUntouched);
  HANDLE h = CreateFileA(c.Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, c.Disposition, 0, nullptr);
  EXPECT_EQ(GetLastError(), c.Error);
  // Read before the handle is closed, so the log can hold nothing but the create request. A name
  // or disposition turned down above the driver leaves it empty.
  EXPECT_EQ(drv_.What(), c.Reached ? std::vector<std::string>{"create"} : std::vector<std::string>{});
  if (!c.Opened) {
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    // A failed open gives no handle to close. When the driver refuses, the check above has already
    // shown that no cleanup or close follows its create.
    return;
  }
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "cleanup", "close"}));
}

// In C++ escapes "\\\\.\\TESTDEV" is the name \\.\TESTDEV. OPEN_ALWAYS succeeds and still sets
// ERROR_ALREADY_EXISTS, so a nonzero last error is no sign of failure. Disposition 0 is below the
// lowest valid value, CREATE_NEW (1), and fails before the driver is asked. DriverRefuses is the
// one failure that reaches the driver, whose status then becomes the Win32 error.
INSTANTIATE_TEST_SUITE_P(
    Names, OpenTest,
    ::testing::Values(
        OpenCase{"DotPrefixIsTheDosDevice", "\\\\.\\TESTDEV", OPEN_EXISTING, STATUS_SUCCESS,
                 ERROR_SUCCESS, true, true},
        OpenCase{"NameIsCaseInsensitive", "\\\\.\\testdev", OPEN_EXISTING, STATUS_SUCCESS,
                 ERROR_SUCCESS, true, true},
        OpenCase{"OpenAlwaysReportsAnExistingObject", "\\\\.\\TESTDEV", OPEN_ALWAYS,
                 STATUS_SUCCESS, ERROR_ALREADY_EXISTS, true, true},
        OpenCase{"UnknownDevice", "\\\\.\\NOSUCHDEV", OPEN_EXISTING, STATUS_SUCCESS,
                 ERROR_FILE_NOT_FOUND, false, false},
        OpenCase{"BareNameIsAFileNotTheDevice", "TESTDEV", OPEN_EXISTING, STATUS_SUCCESS,
                 ERROR_FILE_NOT_FOUND, false, false},
        OpenCase{"DrivePathIsAFile", "C:\\TESTDEV", OPEN_EXISTING, STATUS_SUCCESS,
                 ERROR_FILE_NOT_FOUND, false, false},
        OpenCase{"BadDisposition", "\\\\.\\TESTDEV", 0, STATUS_SUCCESS, ERROR_INVALID_PARAMETER,
                 false, false},
        OpenCase{"DriverRefuses", "\\\\.\\TESTDEV", OPEN_EXISTING, STATUS_ACCESS_DENIED,
                 ERROR_ACCESS_DENIED, false, true}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Blocking calls ----------------------------------------------------------------------------

// One caller of DeviceIoControl on a thread of its own, with what it got.
struct Call {
  // Neither TRUE nor FALSE, so a call that has not returned cannot match either expectation.
  BOOL Returned = -1;
  DWORD Error = kUntouched;
  DWORD Bytes = kUntouched;
  std::vector<BYTE> Out = std::vector<BYTE>(8, kCallerFill);
  PETHREAD Thread = nullptr;
};

// The thread writes its results through the pointer, so the Call must outlive the thread. The last
// error belongs to the thread that made the call, which is why it is read there, straight after
// DeviceIoControl. The name is what the driver's log shows for the request.
void Start(PEPROCESS process, HANDLE h, Call *call, const char *name) {
  call->Thread = win32sim::StartThread(process, [h, call]() -> DWORD {
    call->Returned = DeviceIoControl(h, kIoctlHold, nullptr, 0, call->Out.data(),
                                     DWORD(call->Out.size()), &call->Bytes, nullptr);
    call->Error = GetLastError();
    return 0;
  }, name);
}

// The expected buffer after a transfer: the driver's bytes first, the caller's fill behind them.
// Filled(6) is six driver bytes and two untouched ones; Filled(0) is a buffer nobody wrote. The
// first argument must not exceed the total, or memset runs past the vector.
std::vector<BYTE> Filled(size_t driver, size_t total = 8) {
  std::vector<BYTE> v(total, kCallerFill);
  std::memset(v.data(), kDriverFill, driver);
  return v;
}

TEST_F(Win32Test, SynchronousCallBlocksAndASecondCallOnTheHandleWaitsItsTurn) {
  PEPROCESS p = Program();
  HANDLE h = nullptr;
  {
    // Handle values mean something only within their process, so the open runs in the same process
    // that the calling threads start in.
    ntsim::ScopedProcess as(p);
    h = Open();
  }
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Call first, second;
  Start(p, h, &first, "first");
  // Letting the first thread run until it blocks settles which request reaches the driver first;
  // everything below relies on that order.
  ntsim::RunUntilIdle();
  Start(p, h, &second, "second");
  ntsim::RunUntilIdle();
  EXPECT_FALSE(ntsim::ThreadEnded(first.Thread));
  EXPECT_FALSE(ntsim::ThreadEnded(second.Thread));
  ASSERT_EQ(drv_.Queue.size(), 1u) << "the second request must wait behind the first";

  ASSERT_TRUE(drv_.CompleteHeld(STATUS_SUCCESS, 6));
  ntsim::RunUntilIdle();
  EXPECT_TRUE(ntsim::ThreadEnded(first.Thread));
  EXPECT_EQ(first.Returned, TRUE);
  EXPECT_EQ(first.Bytes, 6u);
  EXPECT_EQ(first.Out, Filled(6));
  EXPECT_FALSE(ntsim::ThreadEnded(second.Thread));
  // Completing the first request lets the second through, so the queue is back to one entry, now
  // from the other thread.
  ASSERT_EQ(drv_.Queue.size(), 1u);
  EXPECT_EQ(drv_.Log.back().Thread, "second");

  // An error copies nothing, however many bytes the driver claims.
  ASSERT_TRUE(drv_.CompleteHeld(STATUS_INVALID_PARAMETER, 8));
  // Nothing is left to hold the second thread once its request is completed, so it can be joined
  // instead of run until idle.
  ntsim::JoinThread(second.Thread);
  EXPECT_EQ(second.Returned, FALSE);
  EXPECT_EQ(second.Error, DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(second.Bytes, 0u);
  EXPECT_EQ(second.Out, Filled(0));
  ntsim::ScopedProcess as(p);
  EXPECT_TRUE(CloseHandle(h));
}

// kernel32 then waits on the file object itself.
TEST_F(Win32Test, OverlappedHandleUsedWithoutOverlappedBlocksToo) {
  PEPROCESS p = Program();
  HANDLE h = nullptr;
  {
    ntsim::ScopedProcess as(p);
    h = Open(FILE_FLAG_OVERLAPPED);
  }
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Call call;
  Start(p, h, &call, "caller");
  ntsim::RunUntilIdle();
  // Still inside the call: with no OVERLAPPED to report through, the caller must not be sent back
  // with ERROR_IO_PENDING.
  EXPECT_FALSE(ntsim::ThreadEnded(call.Thread));
  ASSERT_TRUE(drv_.CompleteHeld(STATUS_SUCCESS, 2));
  ntsim::JoinThread(call.Thread);
  EXPECT_EQ(call.Returned, TRUE);
  EXPECT_EQ(call.Bytes, 2u);
  EXPECT_EQ(call.Out, Filled(2));
  ntsim::ScopedProcess as(p);
  EXPECT_TRUE(CloseHandle(h));
}

// ---- Overlapped calls ---------------------------------------------------------------------------

class OverlappedTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    p_ = Program();
    // Held for the whole test, not just for a block, so that the calls in the test body and the
    // closes in TearDown run in the process that owns the handles.
    as_ = std::make_unique<ntsim::ScopedProcess>(p_);
    h_ = Open(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h_, INVALID_HANDLE_VALUE);
    // Manual reset, so a wait does not use up the signal: one thread can wait for the result and
    // another can still find the event set afterwards.
    ov_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  // The handles go first, while the process is still current; the scope is dropped before the
  // fixture takes down what it stands on.
  void TearDown() override {
    EXPECT_TRUE(CloseHandle(ov_.hEvent));
    EXPECT_TRUE(CloseHandle(h_));
    as_.reset();
    Win32Test::TearDown();
  }
  // Every call shares the one OVERLAPPED and buffer, so a request must be complete before the next
  // is issued.
  BOOL Issue(DWORD code, DWORD *bytes) {
    return DeviceIoControl(h_, code, nullptr, 0, out_.data(), DWORD(out_.size()), bytes, &ov_);
  }

  PEPROCESS p_ = nullptr;
  std::unique_ptr<ntsim::ScopedProcess> as_;
  HANDLE h_ = nullptr;
  OVERLAPPED ov_{};
  std::vector<BYTE> out_ = std::vector<BYTE>(8, kCallerFill);
};

TEST_F(OverlappedTest, PendingCallReturnsAtOnceAndCompletesThroughTheEvent) {
  DWORD bytes = kUntouched;
  EXPECT_EQ(Issue(kIoctlHold, &bytes), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
  EXPECT_EQ(bytes, kUntouched) << "a pending call's count comes from GetOverlappedResult";
  EXPECT_FALSE(Signalled(ov_.hEvent));
  DWORD n = kUntouched;
  // Asking without waiting tells "not finished" apart from "failed": both return FALSE, and the
  // last error decides.
  EXPECT_EQ(GetOverlappedResult(h_, &ov_, &n, FALSE), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_INCOMPLETE));

  // Another thread of the program waits for the result.
  struct {
    BOOL Returned = -1;
    DWORD Bytes = kUntouched;
  } waiter;
  // The lambda works on the test's own locals by reference, so the thread has to be joined before
  // they go out of scope.
  PETHREAD t = win32sim::StartThread(p_, [&]() -> DWORD {
    waiter.Returned = GetOverlappedResult(h_, &ov_, &waiter.Bytes, TRUE);
    return 0;
  });
  ntsim::RunUntilIdle();
  EXPECT_FALSE(ntsim::ThreadEnded(t));

  ASSERT_TRUE(drv_.CompleteHeld(STATUS_SUCCESS, 5));
  ntsim::JoinThread(t);
  EXPECT_EQ(waiter.Returned, TRUE);
  EXPECT_EQ(waiter.Bytes, 5u);
  EXPECT_TRUE(Signalled(ov_.hEvent));
  // The outcome can be read again after the waiter has had it, since it stays in the OVERLAPPED
  // and the event stays set.
  EXPECT_EQ(GetOverlappedResult(h_, &ov_, &n, FALSE), TRUE);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(out_, Filled(5));
}

TEST_F(OverlappedTest, CallCompletedAtOnceReturnsTrueAndSetsTheEvent) {
  drv_.ReplyInformation = 3;
  DWORD bytes = kUntouched;
  // Unlike a held request, this one is finished before the call returns, so the count arrives
  // through the call's own argument. The event is set all the same, so code that waits on it
  // regardless does not hang.
  EXPECT_EQ(Issue(kIoctlReply, &bytes), TRUE);
  EXPECT_EQ(bytes, 3u);
  EXPECT_TRUE(Signalled(ov_.hEvent));
  EXPECT_EQ(out_, Filled(3));
}

// ---- The status of a completed request, as each kind of call reports it ---------------------------

constexpr NTSTATUS kDeviceBusy = NTSTATUS(0x80000011L);
constexpr NTSTATUS kIoTimeout = NTSTATUS(0xC00000B5L);
// The top two bits are the severity: 0xC is an error, while the 0x8 of kDeviceBusy is a warning.
// ERROR_MR_MID_NOT_FOUND is what a status with no Win32 counterpart turns into.
constexpr NTSTATUS kUnknownError = NTSTATUS(0xC0001234L);

// For a success the Error column is not compared; the test then expects the last error to be left
// alone.
struct StatusCase {
  const char *Name;
  NTSTATUS Status;
  DWORD Error;  // GetLastError when the call fails
};

// Warnings still carry data; errors carry none.
const StatusCase kStatuses[] = {
    {"Success", STATUS_SUCCESS, ERROR_SUCCESS},
    {"BufferTooSmall", STATUS_BUFFER_TOO_SMALL, ERROR_INSUFFICIENT_BUFFER},
    {"InvalidParameter", STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    {"AccessDenied", STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {"NotSupported", STATUS_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
    {"Cancelled", STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
    {"InvalidDeviceRequest", STATUS_INVALID_DEVICE_REQUEST, ERROR_INVALID_FUNCTION},
    {"ObjectNameNotFound", STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    {"Unsuccessful", STATUS_UNSUCCESSFUL, ERROR_GEN_FAILURE},
    {"DeviceNotReady", STATUS_DEVICE_NOT_READY, ERROR_NOT_READY},
    {"InsufficientResources", STATUS_INSUFFICIENT_RESOURCES, ERROR_NO_SYSTEM_RESOURCES},
    {"IoTimeout", kIoTimeout, ERROR_SEM_TIMEOUT},
    {"UnknownError", kUnknownError, ERROR_MR_MID_NOT_FOUND},
    {"BufferOverflowWarning", STATUS_BUFFER_OVERFLOW, ERROR_MORE_DATA},
    {"DeviceBusyWarning", kDeviceBusy, ERROR_BUSY},
};

// The three ways a status gets back to the caller: from a blocking call, from an overlapped call
// finished on the spot, and from GetOverlappedResult after the call was left pending.
enum class Path { Synchronous, OverlappedAtOnce, OverlappedLater };

std::string PathName(Path path) {
  switch (path) {
    case Path::Synchronous: return "Synchronous";
    case Path::OverlappedAtOnce: return "OverlappedAtOnce";
    default: return "OverlappedLater";
  }
}

class StatusTest : public Win32Test,
                   public ::testing::WithParamInterface<std::tuple<StatusCase, Path>> {};

TEST_P(StatusTest, ResultErrorAndByteCountFollowTheStatus) {
  const auto &[c, path] = GetParam();
  constexpr ULONG_PTR kClaimed = 6;  // what the driver puts in Information, even on an error
  // Not the same question as success. STATUS_BUFFER_OVERFLOW (0x80000005) is a warning: NT_SUCCESS
  // is false, so the call returns FALSE with ERROR_MORE_DATA, but NT_ERROR is false too, so the 6
  // bytes and their count are still delivered.
  const bool carriesData = !NT_ERROR(c.Status);
  ntsim::ScopedProcess as(Program());
  HANDLE h = Open(path == Path::Synchronous ? 0 : FILE_FLAG_OVERLAPPED);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<BYTE> out(8, kCallerFill);
  DWORD bytes = kUntouched;
  drv_.ReplyStatus = c.Status;
  drv_.ReplyInformation = kClaimed;
  OVERLAPPED ov{};
  ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Comes after the open and the event's creation, since those calls may set the last error
  // themselves.
  SetLastError(kUntouched);

  BOOL result;
  if (path == Path::OverlappedLater) {
    // The count pointer may be null here because an OVERLAPPED is given; the count is fetched
    // later.
    ASSERT_EQ(DeviceIoControl(h, kIoctlHold, nullptr, 0, out.data(), 8, nullptr, &ov), FALSE);
    ASSERT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    ASSERT_TRUE(drv_.CompleteHeld(c.Status, kClaimed));
    // Clears away ERROR_IO_PENDING from the issuing call. Without this a success, which leaves the
    // last error alone, would appear to report it.
    SetLastError(kUntouched);
    // The request is already complete, so asking to wait does not block the test's only thread.
    result = GetOverlappedResult(h, &ov, &bytes, TRUE);
  } else {
    result = DeviceIoControl(h, kIoctlReply, nullptr, 0, out.data(), 8, &bytes,
                             path == Path::Synchronous ? nullptr : &ov);
  }
  EXPECT_EQ(result, NT_SUCCESS(c.Status) ? TRUE : FALSE);
  EXPECT_EQ(GetLastError(), NT_SUCCESS(c.Status) ? kUntouched : c.Error);
  EXPECT_EQ(bytes, carriesData ? kClaimed : 0u);
  EXPECT_EQ(out, Filled(carriesData ? kClaimed : 0));
  EXPECT_TRUE(CloseHandle(ov.hEvent));
  EXPECT_TRUE(CloseHandle(h));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusTest,
    ::testing::Combine(::testing::ValuesIn(kStatuses),
                       ::testing::Values(Path::Synchronous, Path::OverlappedAtOnce,
                                         Path::OverlappedLater)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).Name) + "_" + PathName(std::get<1>(info.param));
    });

TEST_F(Win32Test, CallOnAHandleThatIsNoFileFailsWithInvalidHandle) {
  ntsim::ScopedProcess as(Program());
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD bytes = kUntouched;
  // One handle is valid but names an event, the other names no file at all. Both are refused
  // before a request is made, as the empty log shows, and the count is set to 0 even so.
  for (HANDLE h : {event, INVALID_HANDLE_VALUE}) {
    EXPECT_EQ(DeviceIoControl(h, kIoctlReply, nullptr, 0, nullptr, 0, &bytes, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(bytes, 0u);
  }
  EXPECT_TRUE(drv_.Log.empty());
  EXPECT_TRUE(CloseHandle(event));
}

// ---- Cancellation ----------------------------------------------------------------------------------

// An overlapped request with its own event, kept outside any thread's stack.
struct Pending {
  OVERLAPPED Ov{};
  std::vector<BYTE> Out = std::vector<BYTE>(4, kCallerFill);
  // The event is made on first use, in the process current at that time, and kept for later
  // requests. Ov and Out must stay in place until the request completes. A failed ASSERT leaves
  // this method only, not the test that called it.
  void Issue(HANDLE h, DWORD code = kIoctlHold) {
    if (Ov.hEvent == nullptr) Ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(DeviceIoControl(h, code, nullptr, 0, Out.data(), 4, nullptr, &Ov), FALSE);
    ASSERT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
  }
  // The result as GetOverlappedResult reports it without waiting: the error, or 0.
  DWORD Result(HANDLE h) {
    // The count is needed for the call but dropped; a request still held gives
    // ERROR_IO_INCOMPLETE.
    DWORD n = kUntouched;
    return GetOverlappedResult(h, &Ov, &n, FALSE) ? ERROR_SUCCESS : GetLastError();
  }
};

TEST_F(Win32Test, CancelIoCancelsOnlyTheCallersRequestsOnThatHandle) {
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  HANDLE h = Open(FILE_FLAG_OVERLAPPED), other = Open(FILE_FLAG_OVERLAPPED);
  // Four requests differ in thread and handle: two from this thread on h, one from this thread on
  // the other handle, and one from another thread on h. CancelIo(h) may touch just the first two.
  Pending mine1, mine2, onOther, otherThread;
  mine1.Issue(h);
  mine2.Issue(h);
  onOther.Issue(other);
  // The other thread stays until released: its end would cancel its request.
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  PETHREAD t = win32sim::StartThread(p, [&]() -> DWORD {
    otherThread.Issue(h);
    WaitForSingleObject(release, INFINITE);
    return 0;
  });
  ntsim::RunUntilIdle();
  ASSERT_EQ(drv_.Queue.size(), 4u);

  EXPECT_TRUE(CancelIo(h));
  // Two opens, four held requests, then exactly two cancels.
  EXPECT_EQ(drv_.What(), (std::vector<std::string>{"create", "create", "hold", "hold", "hold",
                                                    "hold", "cancel", "cancel"}));
  EXPECT_EQ(mine1.Result(h), DWORD(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(mine2.Result(h), DWORD(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(mine1.Out, std::vector<BYTE>(4, kCallerFill));
  EXPECT_EQ(onOther.Result(other), DWORD(ERROR_IO_INCOMPLETE));
  EXPECT_EQ(otherThread.Result(h), DWORD(ERROR_IO_INCOMPLETE));

  // Finishes the two survivors; the loop ends when nothing is held any more. This must precede the
  // release, so that the other thread has no request left to cancel when it ends.
  while (drv_.CompleteHeld(STATUS_SUCCESS, 4)) {
  }
  EXPECT_EQ(onOther.Result(other), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(otherThread.Result(h), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(SetEvent(release));
  ntsim::JoinThread(t);
  EXPECT_EQ(CancelIo(INVALID_HANDLE_VALUE), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // The other thread's event is closed here too, since handles belong to the process and not to
  // the thread that made them.
  for (HANDLE x : {mine1.Ov.hEvent, mine2.Ov.hEvent, onOther.Ov.hEvent, otherThread.Ov.hEvent,
                   release, h, other})
    EXPECT_TRUE(CloseHandle(x));
}

struct ThreadEndCase {
  const char *Name;
  bool CallsExitThread;  // or returns from its start routine
};

class ThreadEndTest : public Win32Test, public ::testing::WithParamInterface<ThreadEndCase> {};

// Notes in the driver's log when the thread's frame is unwound.
struct FrameGuard {
  TestDriver *Driver;
  // Writes to the same log as the driver, so the place of "unwound" relative to "cancel" shows
  // which came first.
  ~FrameGuard() { Driver->Log.push_back({"unwound", "", nullptr}); }
};

TEST_P(ThreadEndTest, EndingThreadCancelsItsOwnRequestsOnly) {
  const bool exitThread = GetParam().CallsExitThread;
  PEPROCESS p = Program();
  ntsim::ScopedProcess as(p);
  HANDLE h = Open(FILE_FLAG_OVERLAPPED);
  // Both live in the test's frame, so their status blocks and buffers are still there after the
  // thread has ended.
  Pending ending, staying;
  staying.Issue(h);
  bool ranPastExit = false;
  PETHREAD t = win32sim::StartThread(p, [&]() -> DWORD {
    FrameGuard guard{&drv_};
    ending.Issue(h);
    if (exitThread) {
      ExitThread(9);
      ranPastExit = true;
    }
    // The same code as the ExitThread branch, so one check of the exit code serves both cases.
    return 9;
  });
  ntsim::JoinThread(t);
  EXPECT_FALSE(ranPastExit);
  // ExitThread cancels while the stack, where status blocks may be, still stands.
  const std::vector<std::string> cancelFirst{"create", "hold", "hold", "cancel", "unwound"};
  // On a plain return the lambda's locals are destroyed first, and the requests are cancelled only
  // once the start routine is over.
  const std::vector<std::string> unwoundFirst{"create", "hold", "hold", "unwound", "cancel"};
  EXPECT_EQ(drv_.What(), exitThread ? cancelFirst : unwoundFirst);
  EXPECT_EQ(win32sim::ThreadExitCode(t), 9u);
  EXPECT_EQ(ending.Result(h), DWORD(ERROR_OPERATION_ABORTED));
  // This request came from the test's own thread, so the other thread's end leaves it pending on
  // the same handle.
  EXPECT_EQ(staying.Result(h), DWORD(ERROR_IO_INCOMPLETE));
  ASSERT_TRUE(drv_.CompleteHeld(STATUS_SUCCESS, 4));
  EXPECT_EQ(staying.Result(h), DWORD(ERROR_SUCCESS));
  for (HANDLE x : {ending.Ov.hEvent, staying.Ov.hEvent, h}) EXPECT_TRUE(CloseHandle(x));
}

INSTANTIATE_TEST_SUITE_P(How, ThreadEndTest,
                         ::testing::Values(ThreadEndCase{"ExitThread", true},
                                           ThreadEndCase{"Returns", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace w32test
