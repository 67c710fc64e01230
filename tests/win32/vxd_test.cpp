// Windows 9x virtual devices: a 9x program opens "\\.\NAME.VXD" and reaches
// the device a test registers, which gets the caller's own service numbers
// and buffers; a request completes at once, later (overlapped, or with its
// caller blocked), or is cancelled with its handle, its thread or its program.
#include <cstring>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// A device that records what reaches it and answers as the test says.
struct FakeVxd {
  // Entries are "what session [service]"; tests compare the whole vector, so the order of
  // callbacks is checked as well as their number.
  std::vector<std::string> Log;  // "open 1", "control 1 6", "close 1", "cancel 1 9"
  // Keeps a copy of each request, whatever the reply, so that a test can still use its Id after
  // the request has completed or been cancelled.
  std::vector<win32sim::VxdRequest> Requests;
  DWORD OpenReply = ERROR_SUCCESS;
  // With ERROR_IO_PENDING the request stays outstanding until CompleteVxdRequest or a cancellation
  // ends it.
  DWORD Reply = ERROR_SUCCESS;
  std::vector<BYTE> Answer;  // written to the out buffer of an answered request

  // The callbacks capture this object's address, so it must stay in place for as long as the
  // simulator can call them. They read OpenReply, Reply and Answer at the time of the call, which
  // lets a test change its answers after SetUp has registered the device.
  win32sim::VxdDevice Device() {
    win32sim::VxdDevice d;
    d.Open = [this](ULONG session, PEPROCESS) {
      Log.push_back("open " + std::to_string(session));
      return OpenReply;
    };
    d.Control = [this](const win32sim::VxdRequest &r, DWORD *bytes) {
      Log.push_back("control " + std::to_string(r.Session) + " " + std::to_string(r.Service));
      Requests.push_back(r);
      // Only a successful reply writes the buffer and the byte count; a failing or pending one
      // leaves both as they came in.
      if (Reply == ERROR_SUCCESS) {
        std::memcpy(r.OutBuffer, Answer.data(), Answer.size());
        *bytes = DWORD(Answer.size());
      }
      return Reply;
    };
    d.Close = [this](ULONG session) { Log.push_back("close " + std::to_string(session)); };
    d.Cancelled = [this](const win32sim::VxdRequest &r) {
      Log.push_back("cancel " + std::to_string(r.Session) + " " + std::to_string(r.Service));
    };
    return d;
  }
};

// Registers the fake device under its bare name and makes a Windows 98 process for the tests.
// Neither makes that process current: a test enters it with ScopedProcess or starts a thread in it
// before it calls OpenVxd, because the version of the calling program decides whether the name
// resolves.
class VxdTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    win32sim::RegisterVxd("TACTO", vxd_.Device());
    p98_ = Program("agent.exe", kUser, win32sim::kWindows98);
  }
  static HANDLE OpenVxd(DWORD flags = 0, const char *name = "\\\\.\\TACTO.VXD") {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
  }
  FakeVxd vxd_;
  PEPROCESS p98_ = nullptr;
};

// ---- Opening ----------------------------------------------------------------------------------

struct OpenCase {
  const char *Name;
  win32sim::Version Version;
  const char *Path;
  DWORD Disposition;
  DWORD OpenReply;
  // Doubles as the expected last error, so a successful open must set it to ERROR_SUCCESS and not
  // leave the old value.
  DWORD Error;  // ERROR_SUCCESS when it opens
  // Whether the device's Open callback runs. It is true for a refusal too, since the device itself
  // gives that answer.
  bool Reached;
};

class VxdOpenTest : public VxdTest, public ::testing::WithParamInterface<OpenCase> {};

// Opens one path as a program of the given Windows version, then checks the handle, the last error
// and which device heard of it. In the DeviceRefuses case the log holds "open 1" although the
// handle is invalid, so Reached and success are checked separately.
TEST_P(VxdOpenTest, OnlyA9xProgramReachesTheVirtualDevice) {
  const OpenCase &c = GetParam();
  vxd_.OpenReply = c.OpenReply;
  ntsim::ScopedProcess as(Program("agent.exe", kUser, c.Version));
  // A marker that is neither success nor an expected error, so the check below proves that
  // CreateFileA set the value itself.
  SetLastError(kUntouched);
  HANDLE h = CreateFileA(c.Path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.Disposition,
                         FILE_FLAG_OVERLAPPED, nullptr);
  EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.Error == ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), c.Error);
  EXPECT_EQ(vxd_.Log.empty(), !c.Reached);
  EXPECT_TRUE(drv_.Log.empty()) << "the NT device is not the 9x device";
  if (h == INVALID_HANDLE_VALUE) return;
  EXPECT_TRUE(CloseHandle(h));
  // The first open gets session 1, and closing its only handle ends that same session.
  EXPECT_EQ(vxd_.Log, (std::vector<std::string>{"open 1", "close 1"}));
}

// The names vary in case, in the .VXD suffix and in the disposition, and all of these reach the
// device registered as "TACTO". The NT programs get ERROR_FILE_NOT_FOUND for the same names, and a
// 9x program gets it for the NT driver's TESTDEV.
INSTANTIATE_TEST_SUITE_P(
    Names, VxdOpenTest,
    ::testing::Values(OpenCase{"VxdFile", win32sim::kWindows98, "\\\\.\\TACTO.VXD", OPEN_EXISTING,
                               ERROR_SUCCESS, ERROR_SUCCESS, true},
                      OpenCase{"DeviceName", win32sim::kWindowsMe, "\\\\.\\tacto", OPEN_EXISTING,
                               ERROR_SUCCESS, ERROR_SUCCESS, true},
                      OpenCase{"AnyCaseNoDisposition", win32sim::kWindows95, "\\\\.\\Tacto.Vxd", 0,
                               ERROR_SUCCESS, ERROR_SUCCESS, true},
                      OpenCase{"DeviceRefuses", win32sim::kWindows98, "\\\\.\\TACTO.VXD",
                               OPEN_EXISTING, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, true},
                      OpenCase{"NotRegistered", win32sim::kWindows98, "\\\\.\\OTHER.VXD",
                               OPEN_EXISTING, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, false},
                      OpenCase{"NoNtDevicesOn9x", win32sim::kWindows98, "\\\\.\\TESTDEV",
                               OPEN_EXISTING, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, false},
                      OpenCase{"Windows2000", win32sim::kWindows2000, "\\\\.\\TACTO.VXD",
                               OPEN_EXISTING, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, false},
                      OpenCase{"WindowsNT4", win32sim::kWindowsNT4, "\\\\.\\TACTO", OPEN_EXISTING,
                               ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(VxdTest, InjectedOpenFaultAppliesToTheVirtualDevice) {
  // With 2 as the count, the first open succeeds and the second fails. The fault is given in lower
  // case while OpenVxd uses upper case, so the match must ignore case.
  win32sim::FailOpen(p98_, "\\\\.\\tacto.vxd", 2);
  ntsim::ScopedProcess as(p98_);
  HANDLE first = OpenVxd(), second = OpenVxd();
  EXPECT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  // There is no "open 2": the injected fault takes effect before the device is asked.
  EXPECT_EQ(vxd_.Log, (std::vector<std::string>{"open 1"}));
  CloseHandle(first);
}

// ---- Requests ---------------------------------------------------------------------------------

TEST_F(VxdTest, SynchronousRequestGetsTheCallersServiceAndBuffers) {
  ntsim::ScopedProcess as(p98_);
  HANDLE h = OpenVxd();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BYTE in[3] = {1, 2, 3};
  BYTE out[8];
  // The fill shows how far the answer reaches: four bytes are written, and the fifth must still be
  // kCallerFill.
  std::memset(out, kCallerFill, sizeof out);
  vxd_.Answer = {9, 8, 7, 6};
  DWORD bytes = kUntouched;
  EXPECT_TRUE(DeviceIoControl(h, 6, in, sizeof in, out, sizeof out, &bytes, nullptr));
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{9, 8, 7, 6, kCallerFill}));
  ASSERT_EQ(vxd_.Requests.size(), 1u);
  const win32sim::VxdRequest &r = vxd_.Requests[0];
  EXPECT_EQ(r.Service, 6u);
  // This compares addresses, not contents: the device is given the caller's own buffers and no
  // copy of them.
  EXPECT_EQ(r.InBuffer, in);
  EXPECT_EQ(r.InSize, 3u);
  EXPECT_EQ(r.OutBuffer, out);
  EXPECT_EQ(r.OutSize, 8u);
  EXPECT_FALSE(r.Overlapped);
  EXPECT_EQ(r.Process, p98_);

  vxd_.Reply = ERROR_INVALID_PARAMETER;
  // Set again so that the zero expected below can only come from the failed call, not from the
  // earlier request.
  bytes = kUntouched;
  EXPECT_FALSE(DeviceIoControl(h, 2, nullptr, 0, out, sizeof out, &bytes, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(bytes, 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(VxdTest, OverlappedRequestCompletesLaterThroughItsEvent) {
  ntsim::ScopedProcess as(p98_);
  HANDLE h = OpenVxd(FILE_FLAG_OVERLAPPED);
  OVERLAPPED ov{};
  // A manual-reset event that starts signalled; otherwise the check after the request could not
  // tell a reset from an event that was never set.
  ov.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  BYTE out[8] = {};
  vxd_.Reply = ERROR_IO_PENDING;
  DWORD bytes = kUntouched;
  EXPECT_FALSE(DeviceIoControl(h, 9, nullptr, 0, out, sizeof out, &bytes, &ov));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
  EXPECT_FALSE(Signalled(ov.hEvent)) << "the event is reset as the request goes out";
  // Asking without waiting while the request is outstanding gives ERROR_IO_INCOMPLETE and leaves
  // the request pending.
  EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_INCOMPLETE));
  auto pending = win32sim::PendingVxdRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].Overlapped);

  // The device answers later, as a peer's thread would.
  std::memcpy(pending[0].OutBuffer, "\x05\x06", 2);
  // The byte count passed here is what the caller later sees, both in InternalHigh and from
  // GetOverlappedResult.
  EXPECT_TRUE(win32sim::CompleteVxdRequest(pending[0].Id, ERROR_SUCCESS, 2));
  EXPECT_TRUE(Signalled(ov.hEvent));
  EXPECT_EQ(ov.InternalHigh, 2u);
  EXPECT_TRUE(GetOverlappedResult(h, &ov, &bytes, FALSE));
  EXPECT_EQ(bytes, 2u);
  EXPECT_EQ(out[1], 6);
  EXPECT_FALSE(win32sim::CompleteVxdRequest(pending[0].Id, ERROR_SUCCESS, 2)) << "only once";

  // A failure at completion is the caller's error.
  EXPECT_FALSE(DeviceIoControl(h, 9, nullptr, 0, out, sizeof out, &bytes, &ov));
  // The first request has left the pending list by now, so index 0 is the second one; at() throws
  // if the list is empty.
  EXPECT_TRUE(
      win32sim::CompleteVxdRequest(win32sim::PendingVxdRequests().at(0).Id, ERROR_GEN_FAILURE, 0));
  // Waiting is allowed here because the request has already completed, so the call returns at once
  // with the completion's error.
  EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(CloseHandle(ov.hEvent));
}

TEST_F(VxdTest, SynchronousCallerWaitsForALateAnswer) {
  vxd_.Reply = ERROR_IO_PENDING;
  // Neither TRUE nor FALSE, so a value of -1 after the first run shows that DeviceIoControl has
  // not returned.
  BOOL returned = -1;
  DWORD bytes = kUntouched;
  // The call blocks its caller, so it runs on a simulated thread and leaves the test free to
  // answer it. The thread writes to this function's locals, so it has to finish before the test
  // returns.
  win32sim::StartThread(p98_, [&]() -> DWORD {
    HANDLE h = OpenVxd();
    returned = DeviceIoControl(h, 1, nullptr, 0, nullptr, 0, &bytes, nullptr);
    CloseHandle(h);
    return 0;
  });
  ntsim::RunUntilIdle();
  EXPECT_EQ(returned, -1);
  ASSERT_EQ(win32sim::PendingVxdRequests().size(), 1u);
  EXPECT_FALSE(win32sim::PendingVxdRequests()[0].Overlapped);
  // Completing the request only makes the waiting thread able to go on; it returns from
  // DeviceIoControl during the next RunUntilIdle.
  EXPECT_TRUE(win32sim::CompleteVxdRequest(win32sim::PendingVxdRequests()[0].Id, ERROR_SUCCESS, 0));
  ntsim::RunUntilIdle();
  EXPECT_EQ(returned, TRUE);
  EXPECT_EQ(bytes, 0u);
}

struct CancelCase {
  const char *Name;
  enum class How { CloseHandle, CancelIo, ThreadEnds, ProgramEnds } Way;
  std::vector<std::string> Log;  // after the open and the request
};

class VxdCancelTest : public VxdTest, public ::testing::WithParamInterface<CancelCase> {};

// Leaves one overlapped request pending, ends it in one of four ways, and checks that the device
// was told, that the OVERLAPPED carries STATUS_CANCELLED and that a late completion is refused.
TEST_P(VxdCancelTest, PendingRequestIsCancelledAndTheDeviceToldSo) {
  using How = CancelCase::How;
  const CancelCase &c = GetParam();
  vxd_.Reply = ERROR_IO_PENDING;
  HANDLE h = nullptr;
  OVERLAPPED ov{};
  win32sim::StartThread(p98_, [&]() -> DWORD {
    h = OpenVxd(FILE_FLAG_OVERLAPPED);
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DeviceIoControl(h, 9, nullptr, 0, nullptr, 0, nullptr, &ov);
    if (c.Way == How::CloseHandle) CloseHandle(h);
    if (c.Way == How::CancelIo) CancelIo(h);
    // Returning ends the thread that issued the request, which is the event under test here. In
    // the other cases the thread sleeps on, so its end cannot be what cancelled the request.
    if (c.Way == How::ThreadEnds) return 0;
    Sleep(INFINITE);
    return 0;
  });
  ntsim::RunUntilIdle();
  if (c.Way == How::ProgramEnds) {
    win32sim::TerminateProcessOf(p98_, 0);
    ntsim::RunUntilIdle();
  }
  std::vector<std::string> expected = {"open 1", "control 1 9"};
  expected.insert(expected.end(), c.Log.begin(), c.Log.end());
  EXPECT_EQ(vxd_.Log, expected);
  // Internal holds the final NTSTATUS. The OVERLAPPED lives in this test's frame, so it can be
  // read even after the program has ended.
  EXPECT_EQ(NTSTATUS(ov.Internal), STATUS_CANCELLED);
  EXPECT_TRUE(win32sim::PendingVxdRequests().empty());
  ASSERT_EQ(vxd_.Requests.size(), 1u);
  EXPECT_FALSE(win32sim::CompleteVxdRequest(vxd_.Requests[0].Id, ERROR_SUCCESS, 0));
  // Only ProgramEnds has finished the process by now; the other three cases can still ask for the
  // result as the caller would, and get the Win32 form of the cancelled status.
  if (!win32sim::ProcessEnded(p98_)) {
    ntsim::ScopedProcess as(p98_);
    DWORD bytes;
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));
    // The sleeping thread refers to h and ov, so its process is ended before those locals go out
    // of scope.
    win32sim::TerminateProcessOf(p98_, 0);
    ntsim::RunUntilIdle();
  }
}

// The order of the two callbacks is part of the expectation: an explicit CloseHandle reports the
// close before the cancel, while the end of the program reports the cancel first. After CancelIo
// or the end of the thread the handle is still open, so no close is logged when the log is
// compared.
INSTANTIATE_TEST_SUITE_P(
    Ways, VxdCancelTest,
    ::testing::Values(
        // The device hears of the close first and may answer; what is left is cancelled.
        CancelCase{"CloseHandle", CancelCase::How::CloseHandle, {"close 1", "cancel 1 9"}},
        CancelCase{"CancelIo", CancelCase::How::CancelIo, {"cancel 1 9"}},
        CancelCase{"ThreadEnds", CancelCase::How::ThreadEnds, {"cancel 1 9"}},
        CancelCase{"ProgramEnds", CancelCase::How::ProgramEnds, {"cancel 1 9", "close 1"}}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace w32test
