// The library's driver link on its own: capture reads through each slot's
// handle, blocking inside the call on the NT family and waited for on the
// slot's event on Windows 9x, with the event that cannot be made and the
// wait that fails; and the device ids of the slots.
#include <gmock/gmock.h>

#include <cstring>
#include <memory>

#include "tactodriver.h"
#include "touchpad_fixture.h"

namespace tptest {
namespace {

constexpr DeviceId kUsb1 = 0x00040005;

FeedSample Sample(USHORT x, USHORT y, USHORT z) {
  FeedSample s{};
  s.X = x;
  s.Y = y;
  s.Z = z;
  return s;
}

// The 9x device as the library's reads see it: a capture read is held
// until the test completes it, or answered at once.
struct FakeTacto {
  bool HoldReads = true;
  std::vector<FeedSample> Answer;
  std::vector<win32sim::VxdRequest> Reads;
  std::vector<ULONG> Cancelled;

  win32sim::VxdDevice Device() {
    win32sim::VxdDevice d;
    d.Control = [this](const win32sim::VxdRequest &r, DWORD *bytes) -> DWORD {
      if (r.Service != 7 || r.InSize < 4) return ERROR_INVALID_FUNCTION;
      Reads.push_back(r);
      if (HoldReads) return ERROR_IO_PENDING;
      *bytes = DWORD(Answer.size() * sizeof(FeedSample));
      if (*bytes != 0) std::memcpy(r.OutBuffer, Answer.data(), *bytes);
      return ERROR_SUCCESS;
    };
    d.Cancelled = [this](const win32sim::VxdRequest &r) { Cancelled.push_back(r.Id); };
    return d;
  }
  // Answers the held read with `samples`.
  static bool Complete(const win32sim::VxdRequest &r, const std::vector<FeedSample> &samples) {
    // The caller's buffer is written only while the read is under way.
    bool pending = false;
    for (auto &p : win32sim::PendingVxdRequests()) pending = pending || p.Id == r.Id;
    if (!pending) return false;
    DWORD bytes = DWORD(samples.size() * sizeof(FeedSample));
    if (bytes != 0) std::memcpy(r.OutBuffer, samples.data(), bytes);
    return win32sim::CompleteVxdRequest(r.Id, ERROR_SUCCESS, bytes);
  }
};

class DriverLinkTest : public TouchpadTest {
 protected:
  void TearDown() override {
    if (driver_) {
      ntsim::ScopedProcess as(process_);
      driver_.reset();
    }
    TouchpadTest::TearDown();
  }
  // A driver object of a program of `version`, not opened: the reads open
  // their own handles.
  CTactoDriver &Driver(const win32sim::Version &version) {
    process_ = Client(version);
    ntsim::ScopedProcess as(process_);
    driver_ = std::make_unique<CTactoDriver>();
    return *driver_;
  }
  // ReadPackets on a thread of the program, which may block in it.
  struct Read {
    PETHREAD Thread = nullptr;
    WORD Count = 0xFFFF;
    FeedSample Buffer[20];
  };
  std::unique_ptr<Read> StartRead(DeviceId id, WORD maximum = 20) {
    auto read = std::make_unique<Read>();
    Read *r = read.get();
    std::memset(r->Buffer, 0xEE, sizeof r->Buffer);
    r->Thread = Thread(process_, [this, r, id, maximum] {
      r->Count = driver_->ReadPackets(id, r->Buffer, maximum);
    }, "reader");
    ntsim::RunUntilIdle();
    return read;
  }
  std::vector<win32sim::FileOpen> Opens(const char *path) {
    std::vector<win32sim::FileOpen> out;
    for (auto &o : win32sim::FileOpens(process_))
      if (o.Name == path) out.push_back(o);
    return out;
  }

  PEPROCESS process_ = nullptr;
  std::unique_ptr<CTactoDriver> driver_;
};

// ---- Windows 9x: overlapped reads on the slot's event --------------------------------------------

class Win9xReadTest : public DriverLinkTest {
 protected:
  void SetUp() override {
    DriverLinkTest::SetUp();
    win32sim::RegisterVxd("TACTO", vxd_.Device());
    Driver(win32sim::kWindows98);
  }
  FakeTacto vxd_;
};

TEST_F(Win9xReadTest, HeldReadReturnsItsSamplesWhenTheDeviceCompletesIt) {
  auto read = StartRead(kUsb1);
  EXPECT_FALSE(Ended(read->Thread)) << "the reader waits on the slot's event";
  auto opens = Opens("\\\\.\\TACTO.VXD");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].Access, DWORD(GENERIC_READ));
  EXPECT_EQ(opens[0].Flags, DWORD(FILE_FLAG_OVERLAPPED));
  ASSERT_EQ(vxd_.Reads.size(), 1u);
  const auto &r = vxd_.Reads[0];
  EXPECT_TRUE(r.Overlapped);
  EXPECT_EQ(r.InSize, 4u);
  EXPECT_EQ(static_cast<const USHORT *>(r.InBuffer)[0], SLOT_USB1);
  EXPECT_EQ(static_cast<const USHORT *>(r.InBuffer)[1], CAPTURE_READ);
  EXPECT_EQ(r.OutSize, 20 * sizeof(FeedSample));

  ASSERT_TRUE(FakeTacto::Complete(r, {Sample(100, 200, 30), Sample(101, 201, 31), Sample(102, 202, 0)}));
  ASSERT_TRUE(RunUntil([&] { return Ended(read->Thread); }));
  EXPECT_EQ(read->Count, 3);
  EXPECT_EQ(read->Buffer[1].X, 101);
  EXPECT_EQ(read->Buffer[2].Y, 202);

  // The slot's handle and event serve the next read too.
  read = StartRead(kUsb1);
  EXPECT_EQ(Opens("\\\\.\\TACTO.VXD").size(), 1u);
  ASSERT_EQ(vxd_.Reads.size(), 2u);
  // Part of a sample is no sample.
  ASSERT_TRUE(win32sim::CompleteVxdRequest(vxd_.Reads[1].Id, ERROR_SUCCESS, 12));
  ASSERT_TRUE(RunUntil([&] { return Ended(read->Thread); }));
  EXPECT_EQ(read->Count, 1);
}

TEST_F(Win9xReadTest, ReadAnsweredAtOnceReturnsWithoutWaiting) {
  vxd_.HoldReads = false;
  vxd_.Answer = {Sample(7, 8, 9), Sample(10, 11, 12)};
  // A wait would fail: none is made.
  win32sim::FailCall(process_, win32sim::CallFault::Wait, 1, ERROR_INVALID_HANDLE);
  auto read = StartRead(kUsb1);
  ASSERT_TRUE(Ended(read->Thread));
  EXPECT_EQ(read->Count, 2);
  EXPECT_EQ(read->Buffer[1].Z, 12);
  ntsim::ScopedProcess as(process_);
  HANDLE set = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(set, 0), WAIT_FAILED) << "the injected failure is still due";
  CloseHandle(set);
}

TEST_F(Win9xReadTest, NoSamplesAskedOpensTheSlotButSendsNothing) {
  auto read = StartRead(kUsb1, 0);
  ASSERT_TRUE(Ended(read->Thread));
  EXPECT_EQ(read->Count, 0);
  EXPECT_EQ(Opens("\\\\.\\TACTO.VXD").size(), 1u);
  EXPECT_TRUE(vxd_.Reads.empty());
  read = StartRead(kUsb1);
  EXPECT_EQ(Opens("\\\\.\\TACTO.VXD").size(), 1u) << "opened once";
  EXPECT_EQ(vxd_.Reads.size(), 1u);
  FakeTacto::Complete(vxd_.Reads[0], {});
  RunUntil([&] { return Ended(read->Thread); });
}

TEST_F(Win9xReadTest, AFailedOpenIsTriedAgainAtTheNextRead) {
  win32sim::FailOpen(process_, "\\\\.\\TACTO.VXD", 1);
  auto read = StartRead(kUsb1);
  ASSERT_TRUE(Ended(read->Thread));
  EXPECT_EQ(read->Count, 0);
  EXPECT_TRUE(vxd_.Reads.empty());
  read = StartRead(kUsb1);
  EXPECT_EQ(Opens("\\\\.\\TACTO.VXD").size(), 2u);
  ASSERT_EQ(vxd_.Reads.size(), 1u);
  FakeTacto::Complete(vxd_.Reads[0], {Sample(1, 2, 3)});
  ASSERT_TRUE(RunUntil([&] { return Ended(read->Thread); }));
  EXPECT_EQ(read->Count, 1);
}

// An event that could not be made is no event: no read goes out without
// one, and the next read makes it.
TEST_F(Win9xReadTest, WithoutTheSlotsEventNoReadIsMadeAndTheNextReadMakesIt) {
  win32sim::FailCall(process_, win32sim::CallFault::CreateEvent, 1);
  auto read = StartRead(kUsb1);
  ASSERT_TRUE(Ended(read->Thread));
  EXPECT_EQ(read->Count, 0);
  EXPECT_TRUE(vxd_.Reads.empty());
  EXPECT_TRUE(win32sim::PendingVxdRequests().empty());

  read = StartRead(kUsb1);
  EXPECT_FALSE(Ended(read->Thread));
  ASSERT_EQ(vxd_.Reads.size(), 1u);
  FakeTacto::Complete(vxd_.Reads[0], {Sample(5, 6, 7)});
  ASSERT_TRUE(RunUntil([&] { return Ended(read->Thread); }));
  EXPECT_EQ(read->Count, 1);
}

// A wait that fails leaves no read under way on the reader's buffer: the
// read is cancelled and has ended when ReadPackets returns.
TEST_F(Win9xReadTest, AFailedWaitCancelsTheReadAndWaitsForItsEnd) {
  win32sim::FailCall(process_, win32sim::CallFault::Wait, 1, ERROR_INVALID_HANDLE);
  bool pendingAtReturn = true;
  Read result;
  std::memset(result.Buffer, 0xEE, sizeof result.Buffer);
  PETHREAD reader = Thread(process_, [&] {
    result.Count = driver_->ReadPackets(kUsb1, result.Buffer, 20);
    pendingAtReturn = !win32sim::PendingVxdRequests().empty();
  }, "reader");
  ASSERT_TRUE(RunUntil([&] { return Ended(reader); }));
  EXPECT_EQ(result.Count, 0);
  EXPECT_FALSE(pendingAtReturn);
  ASSERT_EQ(vxd_.Reads.size(), 1u);
  EXPECT_THAT(vxd_.Cancelled, ::testing::ElementsAre(vxd_.Reads[0].Id));
  EXPECT_FALSE(FakeTacto::Complete(vxd_.Reads[0], {Sample(1, 1, 1)})) << "nothing left to complete";
  EXPECT_EQ(result.Buffer[0].X, 0xEEEE);
}

// ---- NT family: a read blocks inside the call --------------------------------------------------

class NtReadTest : public DriverLinkTest {
 protected:
  void SetUp() override {
    DriverLinkTest::SetUp();
    ASSERT_TRUE(Plug(SLOT_USB1, Kind::Pad));
    Driver(win32sim::kWindows2000);
    ntsim::ScopedProcess as(process_);
    ASSERT_TRUE(driver_->OpenDriver());
  }
  void Send(USHORT x, USHORT y, UCHAR z) {
    padport::Packet p;
    p.X = x;
    p.Y = y;
    p.Z = z;
    Port(SLOT_USB1)->Send(Device(SLOT_USB1), p);
    ntsim::RunUntilIdle();
  }
  BOOL Capture(WORD command) {
    ntsim::ScopedProcess as(process_);
    return driver_->CaptureCommand(kUsb1, command);
  }
};

TEST_F(NtReadTest, ReadBlocksUntilTheDriverHasSamplesAndCloseEndsItEmpty) {
  testsupport::DriverSpy spy;
  ASSERT_TRUE(Capture(CAPTURE_OPEN));
  ASSERT_TRUE(Capture(CAPTURE_START));
  auto read = StartRead(kUsb1);
  EXPECT_FALSE(Ended(read->Thread)) << "held by the driver";
  auto opens = Opens("\\\\.\\TACTRA");
  ASSERT_EQ(opens.size(), 2u) << "the main handle, then the slot's";
  EXPECT_EQ(opens[1].Access, DWORD(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(opens[1].Flags, 0u) << "a synchronous handle";
  ASSERT_EQ(spy.Of(IOCTL_PAD_CAPTURE, CAPTURE_READ).size(), 1u);
  EXPECT_EQ(spy.Of(IOCTL_PAD_CAPTURE, CAPTURE_READ)[0].Word0, SLOT_USB1);
  EXPECT_EQ(spy.Of(IOCTL_PAD_CAPTURE, CAPTURE_READ)[0].Thread, read->Thread);

  Send(300, 400, 40);
  ASSERT_TRUE(Ended(read->Thread));
  ASSERT_EQ(read->Count, 1);
  EXPECT_EQ(read->Buffer[0].X, 300);
  EXPECT_EQ(read->Buffer[0].Y, 400);
  EXPECT_EQ(read->Buffer[0].Z, 40);

  // The capture's close on the main handle ends a held read with nothing.
  read = StartRead(kUsb1);
  EXPECT_FALSE(Ended(read->Thread));
  ASSERT_TRUE(Capture(CAPTURE_STOP));
  ASSERT_TRUE(Capture(CAPTURE_CLOSE));
  ASSERT_TRUE(RunUntil([&] { return Ended(read->Thread); }));
  EXPECT_EQ(read->Count, 0);
}

TEST_F(NtReadTest, ReadOfAClosedCaptureFails) {
  auto read = StartRead(kUsb1);
  ASSERT_TRUE(Ended(read->Thread));
  EXPECT_EQ(read->Count, 0);
  // And no slot read is made for a device id that names none.
  read = StartRead(DEVICEID_NONE);
  EXPECT_EQ(read->Count, 0);
  EXPECT_EQ(Opens("\\\\.\\TACTRA").size(), 2u);
}

// ---- Device ids -------------------------------------------------------------------------------

TEST(DeviceIdTest, EverySlotHasItsBusAndNothingElseIsADevice) {
  const DeviceId ids[MAX_DEVICE_SLOTS] = {0x00020000, 0x00010001, 0x00010002, 0x00010003, 0x00010004,
                                          0x00040005, 0x00040006, 0x00040007, 0x00040008, 0x00040009,
                                          0x0004000A, 0x0004000B, 0x0004000C};
  for (int slot = 0; slot < 256; ++slot) {
    DeviceId expected = slot < MAX_DEVICE_SLOTS ? ids[slot] : DEVICEID_NONE;
    EXPECT_EQ(DeviceIdOfSlot(BYTE(slot)), expected) << "slot " << slot;
    if (slot < MAX_DEVICE_SLOTS) {
      EXPECT_EQ(SlotOfDeviceId(expected), slot);
    }
  }
  // Only the low byte names the slot.
  EXPECT_EQ(SlotOfDeviceId(0x00000005), 5);
  EXPECT_EQ(SlotOfDeviceId(0x12340A07), 7);
  for (BYTE kind = 0; kind < 10; ++kind)
    EXPECT_EQ(TypeOfKind(kind), kind == 1 ? 1u : kind == 2 ? 2u : 0u) << "kind " << int(kind);
}

}  // namespace
}  // namespace tptest
