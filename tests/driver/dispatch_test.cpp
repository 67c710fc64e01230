// The control device's requests: lengths and answers of every code, the
// five held kinds, cancellation and cleanup, the reload at the agent's first
// wait, and the state that belongs to the handle that set it.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "control_client.h"
#include "driver_fixture.h"
#include "native_io.h"

namespace {

using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::ControlClient;
using testsupport::DriverTest;
using testsupport::RecordOf;
using testsupport::SlotCommandBytes;
namespace reg = ntsim::registry;

// Each SID serves two ends: UserProcess() makes a process that runs as this user, and DeviceKey()
// names the user's registry settings. Two different users let a test tell whose settings a reload
// took.
constexpr const char *kAlice = "S-1-5-21-1001";
constexpr const char *kBob = "S-1-5-21-1002";

// The table starts without a device, and a test that needs one calls Pad().
// DeviceInfoFollowsTheTable relies on this, as it checks the empty table first.
class DispatchTest : public DriverTest {
 public:
  void SetUp() override {
    DriverTest::SetUp();
    alice_ = UserProcess(kAlice);
    bob_ = UserProcess(kBob);
  }
  // A RoverHeron on the PS/2 port.
  PadContext *Pad() {
    // The device arrives on the first call and later calls just look it up, so Pad() can be used
    // freely inside a test without counting another arrival. 0x0402 is the value that
    // IOCTL_PAD_GET_FIRMWARE must return later.
    if (ContextAt(0) == nullptr) pad_ = Arrive(0x8005, 0, 0x0402);
    return ContextAt(0);
  }
  PEPROCESS alice_ = nullptr;
  PEPROCESS bob_ = nullptr;
  // Stays null until Pad() has made the device arrive.
  padport::Device *pad_ = nullptr;
};

// ---- Lengths and answers ------------------------------------------------------------

struct LengthCase {
  const char *Name;
  ULONG Code;
  // LengthTest cuts this input to MinIn - 1 bytes or pads it with zeros, so its contents must be
  // valid by themselves. Otherwise a refusal could come from a bad value instead of the length.
  Bytes In;       // a well-formed input for slot 0
  ULONG MinIn;    // the least input the driver requires (0: not checked)
  ULONG MinOut;   // the least output (0: not checked)
  ULONG Returns;  // bytes of a successful answer
};

// Sets the length exactly, so it cuts as well as extends: a 4-byte command padded to 3 loses its
// last byte. The argument is taken by value, so the caller's bytes stay as they were.
Bytes Padded(Bytes b, size_t n) {
  b.resize(n, 0);
  return b;
}

// The table is built when the parameterised tests are registered, before any SetUp() has run, so
// the entries can't use a device or a process. They name slot 0, which the test body fills through
// Pad().
std::vector<LengthCase> LengthCases() {
  DeviceSettings settings{};
  settings.Acceleration = 3;
  SettingsWriteRequest write{};
  write.Settings = settings;
  // The write must be acceptable as a whole, because the driver refuses the record for one bad
  // value, as it does for acceleration 7. Its 64 bytes are the 2-byte slot followed by the 62
  // bytes that GetSettings returns.
  write.Settings.PointerSensitivity = 100;
  SoundRequest click{0, SOUND_CLICK, 0, 10};
  return {
      {"GetVersion", IOCTL_PAD_GET_VERSION, {}, 0, 2, 2},
      {"GetDeviceInfo", IOCTL_PAD_GET_DEVICE_INFO, {}, 0, 108, 108},
      {"GetFirmware", IOCTL_PAD_GET_FIRMWARE, SlotCommandBytes(0, 0), 0, 4, 4},
      {"GetSettings", IOCTL_PAD_GET_SETTINGS, SlotCommandBytes(0, 0), 2, 62, 62},
      {"SetSettings", IOCTL_PAD_SET_SETTINGS, BytesOf(write), 64, 0, 0},
      {"Reload", IOCTL_PAD_RELOAD, SlotCommandBytes(0, RELOAD_SHORTCUTS), 4, 0, 0},
      {"SetAcceleration", IOCTL_PAD_SET_ACCELERATION, SlotCommandBytes(0, 3), 4, 0, 0},
      {"RegionStatus", IOCTL_PAD_REGION_STATUS, SlotCommandBytes(0, 5), 4, 0, 0},
      {"Sound", IOCTL_PAD_SOUND, BytesOf(click), 8, 0, 0},
  };
}

class LengthTest : public DispatchTest, public ::testing::WithParamInterface<LengthCase> {};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LengthCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const LengthCase &c, std::ostream *os) { *os << c.Name; }

// One byte short of each minimum is too small; exactly the minimum and more succeed;
// a failure returns 0 bytes.
TEST_P(LengthTest, ShortLongAndExact) {
  const LengthCase &c = GetParam();
  Pad();
  ControlClient client(alice_, false);
  ASSERT_TRUE(client.Opened());
  ULONG okOut = c.MinOut ? c.MinOut : 0;
  Bytes out;
  // A minimum of 0 has to be skipped: MinIn is unsigned, so MinIn - 1 would wrap to a huge length
  // and Padded() would try to allocate it.
  if (c.MinIn) {
    EXPECT_EQ(client.Request(c.Code, Padded(c.In, c.MinIn - 1), okOut, &out), STATUS_BUFFER_TOO_SMALL);
    EXPECT_TRUE(out.empty());
  }
  // The same wrap applies to MinOut - 1. The input is sent whole here, so the short output buffer
  // is the sole reason for the refusal.
  if (c.MinOut) {
    EXPECT_EQ(client.Request(c.Code, c.In, c.MinOut - 1, &out), STATUS_BUFFER_TOO_SMALL);
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(client.Request(c.Code, c.In, okOut, &out), STATUS_SUCCESS);
  EXPECT_EQ(out.size(), c.Returns);
  // With 20 spare bytes on both sides the count must still be that of the record. GetSettings, for
  // example, returns 62 bytes into a buffer of 82.
  EXPECT_EQ(client.Request(c.Code, Padded(c.In, c.In.size() + 20), okOut + 20, &out), STATUS_SUCCESS);
  EXPECT_EQ(out.size(), c.Returns);
}

INSTANTIATE_TEST_SUITE_P(Codes, LengthTest, ::testing::ValuesIn(LengthCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// Each case has one thing wrong and is otherwise well formed, so the status shows which check
// refused it. The pad in slot 0 is needed, since cases such as reload command 3 must get past the
// slot check.
TEST_F(DispatchTest, AnswersToAbsentDevicesBadArgumentsAndUnknownCodes) {
  Pad();
  ControlClient client(alice_, false);
  Bytes out;
  struct Case {
    const char *What;
    ULONG Code;
    Bytes In;
    ULONG Out;
    NTSTATUS Status;
  };
  SettingsWriteRequest write{};
  // The acceleration is valid and slot 3 is empty, so the slot alone is at fault. badAccel is the
  // reverse: its slot stays 0, where the pad is, and its acceleration is out of range.
  write.Slot = 3;
  write.Settings.Acceleration = 1;
  SettingsWriteRequest badAccel{};
  badAccel.Settings.Acceleration = 7;
  // An empty slot isn't answered alike by all codes: firmware, settings, reload and acceleration
  // give STATUS_INVALID_PARAMETER, while gesture and capture give STATUS_ACCESS_DENIED. Clients
  // can see the difference, so keep it when checks are moved or shared.
  const Case cases[] = {
      {"firmware of an empty slot", IOCTL_PAD_GET_FIRMWARE, SlotCommandBytes(4, 0), 4, STATUS_INVALID_PARAMETER},
      {"settings of an empty slot", IOCTL_PAD_GET_SETTINGS, SlotCommandBytes(4, 0), 62, STATUS_INVALID_PARAMETER},
      {"settings of slot 13", IOCTL_PAD_GET_SETTINGS, SlotCommandBytes(13, 0), 62, STATUS_INVALID_PARAMETER},
      {"write to an empty slot", IOCTL_PAD_SET_SETTINGS, BytesOf(write), 0, STATUS_INVALID_PARAMETER},
      {"acceleration 7 written", IOCTL_PAD_SET_SETTINGS, BytesOf(badAccel), 0, STATUS_INVALID_PARAMETER},
      {"reload command 3", IOCTL_PAD_RELOAD, SlotCommandBytes(0, 3), 0, STATUS_INVALID_PARAMETER},
      {"reload of an empty slot", IOCTL_PAD_RELOAD, SlotCommandBytes(6, 2), 0, STATUS_INVALID_PARAMETER},
      {"acceleration type 7", IOCTL_PAD_SET_ACCELERATION, SlotCommandBytes(0, 7), 0, STATUS_INVALID_PARAMETER},
      {"acceleration of an empty slot", IOCTL_PAD_SET_ACCELERATION, SlotCommandBytes(2, 1), 0, STATUS_INVALID_PARAMETER},
      {"sound op 3", IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, 3, 0, 0}), 0, STATUS_INVALID_PARAMETER},
      {"event wait with no input", IOCTL_PAD_WAIT_EVENT, {}, 16, STATUS_BUFFER_TOO_SMALL},
      {"event wait with 3 bytes", IOCTL_PAD_WAIT_EVENT, {0, 0, 1}, 16, STATUS_BUFFER_TOO_SMALL},
      {"event wait op 2", IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, 2), 16, STATUS_INVALID_PARAMETER},
      {"event arm with 15 bytes out", IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 15, STATUS_BUFFER_TOO_SMALL},
      {"release wait with no input", IOCTL_PAD_WAIT_RELEASE, {}, 4, STATUS_BUFFER_TOO_SMALL},
      {"release wait op 2", IOCTL_PAD_WAIT_RELEASE, SlotCommandBytes(0, 2), 4, STATUS_INVALID_PARAMETER},
      {"release arm with 3 bytes out", IOCTL_PAD_WAIT_RELEASE, SlotCommandBytes(0, WAIT_ARM), 3, STATUS_BUFFER_TOO_SMALL},
      {"tap feedback mode 1", IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, 1, 0x1234, 0x600}), 18, STATUS_INVALID_PARAMETER},
      {"tap feedback with 17 bytes out", IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, 2, 0x1234, 0x600}), 17, STATUS_BUFFER_TOO_SMALL},
      {"tap feedback with 11 bytes in", IOCTL_PAD_TAP_FEEDBACK, Bytes(11, 0), 18, STATUS_BUFFER_TOO_SMALL},
      {"gesture with 4 bytes out", IOCTL_PAD_GESTURE, Bytes(16, 0), 4, STATUS_BUFFER_TOO_SMALL},
      {"gesture with 15 bytes in", IOCTL_PAD_GESTURE, Bytes(15, 0), 8, STATUS_BUFFER_TOO_SMALL},
      {"gesture of an empty slot", IOCTL_PAD_GESTURE, Padded({3, 0, GESTURE_QUERY, 0}, 16), 8, STATUS_ACCESS_DENIED},
      {"capture of an empty slot", IOCTL_PAD_CAPTURE, SlotCommandBytes(3, CAPTURE_OPEN), 0, STATUS_ACCESS_DENIED},
      {"hook from a user program", IOCTL_PAD_GET_HOOK, Padded({1, 0}, 12), 12, STATUS_ACCESS_DENIED},
      {"function 0x801", PAD_CTL_CODE(0x801), {}, 16, STATUS_INVALID_DEVICE_REQUEST},
      {"function 0x860", PAD_CTL_CODE(0x860), {}, 16, STATUS_INVALID_DEVICE_REQUEST},
      {"function 0x87F", PAD_CTL_CODE(0x87F), {}, 16, STATUS_INVALID_DEVICE_REQUEST},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(client.Request(c.Code, c.In, c.Out, &out), c.Status) << c.What;
    // A refused request must return no bytes, even where the output buffer was large enough for an
    // answer.
    EXPECT_TRUE(out.empty()) << c.What;
  }
  EXPECT_EQ(ULONG(Pad()->Settings->Acceleration), 3u);  // the refused write replaced nothing
}

// Follows one entry through empty, suspended, arrived again and removed. Pad() isn't called, so
// that the first answer shows a table no device has entered.
TEST_F(DispatchTest, DeviceInfoFollowsTheTable) {
  ControlClient client(alice_, false);
  Bytes out;
  ASSERT_EQ(client.Request(IOCTL_PAD_GET_DEVICE_INFO, {}, 108, &out), STATUS_SUCCESS);
  auto info = RecordOf<DeviceInfoBlock>(out);
  for (auto &e : info.Entries) {
    EXPECT_EQ(e.Present, 0u);
    EXPECT_EQ(e.Kind, 0);
    // A slot that was never used reports SLOT_NONE, whereas a removed device leaves its slot
    // number behind, as the end of this test shows. Present alone doesn't tell the two apart.
    EXPECT_EQ(e.Slot, SLOT_NONE);
    EXPECT_EQ(e.Status, 0);
    EXPECT_EQ(e.Model, 0);
  }
  EXPECT_EQ(info.Arrivals, 0);
  EXPECT_EQ(info.ActiveSlot, 0);

  // The last argument, 0x21, is the status the entry must show again after the suspended device
  // has come back.
  padport::Device *pad = Arrive(0x8106, 1, 0, 0x21);  // COM2
  Suspend(pad);
  ASSERT_EQ(client.Request(IOCTL_PAD_GET_DEVICE_INFO, {}, 108, &out), STATUS_SUCCESS);
  info = RecordOf<DeviceInfoBlock>(out);
  EXPECT_EQ(info.Entries[2].Present, 1u);  // a suspended device still counts as present
  EXPECT_EQ(info.Entries[2].Kind, 0);
  EXPECT_EQ(info.Entries[2].Slot, 2);
  EXPECT_EQ(info.Entries[2].Status, SLOT_STATUS_SUSPENDED);
  EXPECT_EQ(info.Entries[2].Model, PAD_MODEL_ROVERHERON);
  EXPECT_EQ(info.Arrivals, 1);
  EXPECT_EQ(info.ActiveSlot, 2);

  // The counter is set by hand to its 16-bit maximum, so one more arrival takes it from 0xFFFF to
  // 0. The arrival of a device that is already in the table counts as well.
  Control()->Table.Arrivals = 0xFFFF;
  ArriveAgain(pad);
  ASSERT_EQ(client.Request(IOCTL_PAD_GET_DEVICE_INFO, {}, 108, &out), STATUS_SUCCESS);
  info = RecordOf<DeviceInfoBlock>(out);
  EXPECT_EQ(info.Arrivals, 0);  // wraps
  EXPECT_EQ(info.Entries[2].Status, 0x21);

  Remove(pad);
  ASSERT_EQ(client.Request(IOCTL_PAD_GET_DEVICE_INFO, {}, 108, &out), STATUS_SUCCESS);
  info = RecordOf<DeviceInfoBlock>(out);
  EXPECT_EQ(info.Entries[2].Present, 0u);
  EXPECT_EQ(info.Entries[2].Slot, 2);  // the slot keeps its number
  EXPECT_EQ(info.Entries[2].Status, SLOT_STATUS_REMOVED);
}

// Follows a settings record from read to write and back, and checks that the live pad context
// changes along with the stored record.
TEST_F(DispatchTest, SettingsReadAndWrittenWhole) {
  PadContext *pad = Pad();
  ControlClient client(alice_, false);
  Bytes out;
  ASSERT_EQ(client.Request(IOCTL_PAD_GET_SETTINGS, SlotCommandBytes(0x0100, 0), 62, &out), STATUS_SUCCESS);
  auto record = RecordOf<DeviceSettings>(out);  // only the low byte of the slot counts
  EXPECT_EQ(record.SoundFlags, 0x1E04);
  record.PointerSensitivity = 275;
  record.Acceleration = 5;
  record.AccelerationRef = 0xDEADBEEF;  // reserved: ignored on input
  SettingsWriteRequest write{0, record};
  ASSERT_EQ(client.Request(IOCTL_PAD_SET_SETTINGS, BytesOf(write), 0), STATUS_SUCCESS);
  EXPECT_EQ(int(pad->Settings->PointerSensitivity), 275);
  // The record holds a number, while the context holds a pointer into AccelerationTables. A write
  // must change both, or the pad would go on with the old curve: type 5 selects
  // &AccelerationTables[5].
  EXPECT_EQ(pad->Acceleration, &AccelerationTables[5]);
  ASSERT_EQ(client.Request(IOCTL_PAD_GET_SETTINGS, SlotCommandBytes(0, 0), 62, &out), STATUS_SUCCESS);
  auto back = RecordOf<DeviceSettings>(out);
  // The 0xDEADBEEF sent in must not come back: the reserved field reads as 0 whatever a client
  // wrote there.
  EXPECT_EQ(back.AccelerationRef, 0u);
  EXPECT_EQ(back.Acceleration, 5u);

  ASSERT_EQ(client.Request(IOCTL_PAD_SET_ACCELERATION, SlotCommandBytes(0, 0), 0), STATUS_SUCCESS);
  // Type 0 means no table at all, so the pointer becomes null and not &AccelerationTables[0]. Code
  // that follows the pointer has to allow for that.
  EXPECT_EQ(pad->Acceleration, nullptr);
  EXPECT_EQ(ULONG(pad->Settings->Acceleration), 0u);

  ASSERT_EQ(client.Request(IOCTL_PAD_GET_FIRMWARE, SlotCommandBytes(0, 0), 4, &out), STATUS_SUCCESS);
  // The 4-byte answer has the layout of a SlotCommand, with the firmware version in the place of
  // the command. It is the 0x0402 that Pad() passed on arrival.
  EXPECT_EQ(RecordOf<SlotCommand>(out).Command, 0x0402);
}

// The reply codes fall into three groups: those that become the new region state, those that only
// make a sound, and the rest, which end the session by clearing both the state and the owner.
TEST_F(DispatchTest, RegionRepliesKeepSoundOrEndTheSession) {
  Pad();
  ControlClient client(alice_, false);
  // Pairs of the code sent and the state expected after it. In this group the state equals the
  // code.
  const std::pair<USHORT, ULONG> kept[] = {{2, 2}, {3, 3}, {7, 7}, {8, 8}, {12, 12}, {13, 13},
                                           {22, 22}, {23, 23}, {27, 27}, {28, 28}, {32, 32},
                                           {33, 33}, {36, 36}};
  for (auto [code, state] : kept) {
    // The owner is set again for each code, so that each round shows by itself that the code left
    // the owner alone.
    Control()->Agent.OwnerSlot = 0;
    ASSERT_EQ(client.Request(IOCTL_PAD_REGION_STATUS, SlotCommandBytes(0, code), 0), STATUS_SUCCESS);
    EXPECT_EQ(Control()->Agent.RegionState, state) << code;
    EXPECT_EQ(Control()->Agent.OwnerSlot, 0) << code;
  }
  // Most of these lie beside or between the kept codes, such as 1, 4 and 35, so a check by range
  // instead of by exact value would fail here. 1000 stands for values far outside.
  for (USHORT code : std::vector<USHORT>{0, 1, 4, 5, 10, 15, 25, 30, 35, 1000}) {
    // Both fields start with live values in each round. Otherwise the cleared state left by the
    // previous code would let a code that does nothing pass.
    Control()->Agent.RegionState = 2;
    Control()->Agent.OwnerSlot = 0;
    ASSERT_EQ(client.Request(IOCTL_PAD_REGION_STATUS, SlotCommandBytes(0, code), 0), STATUS_SUCCESS);
    EXPECT_EQ(Control()->Agent.RegionState, 0u) << code;
    EXPECT_EQ(Control()->Agent.OwnerSlot, OWNER_NONE) << code;
  }
  // The timeline is read by index below, so sounds from the earlier codes have to be gone first.
  ntsim::ClearSpeaker();
  Control()->Agent.RegionState = 12;
  for (USHORT code : std::vector<USHORT>{REGION_TICK, REGION_ENTER_TONE, REGION_LEAVE_TONE})
    ASSERT_EQ(client.Request(IOCTL_PAD_REGION_STATUS, SlotCommandBytes(0, code), 0), STATUS_SUCCESS);
  EXPECT_EQ(Control()->Agent.RegionState, 12u);  // sounds only
  auto sounds = ntsim::SpeakerTimeline();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].Type, ntsim::SpeakerSound::Kind::Click);
  EXPECT_EQ(sounds[0].Length(), ntsim::Us(60));
  // The speaker gets a whole-number divisor, so the pitch heard is not quite the one asked for.
  // 1193180 / 3080 gives 387, and 1193180 / 387 gives 3083 Hz. In the same way 3520 becomes
  // divisor 338 and 3530 Hz.
  EXPECT_EQ(sounds[1].Hz, 1193180u / (1193180u / 3080u));
  EXPECT_EQ(sounds[2].Hz, 1193180u / (1193180u / 3520u));
}

// Checks the same two sounds twice: as the exact order of port writes, and as the timeline that
// the simulated speaker makes of them.
TEST_F(DispatchTest, SoundRequestsDriveTheSpeakerPorts) {
  ControlClient client(alice_, false);
  ntsim::ClearSpeaker();
  ASSERT_EQ(client.Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_CLICK, 0, 500}), 0), STATUS_SUCCESS);
  ASSERT_EQ(client.Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_TONE, 440, 0}), 0), STATUS_SUCCESS);
  std::vector<std::pair<USHORT, UCHAR>> writes;
  for (auto &a : ntsim::PortTrace())
    if (a.Write) writes.emplace_back(a.Port, a.Value);
  // The checks below index up to writes[5], so a shorter trace has to stop the test here.
  ASSERT_GE(writes.size(), 6u);
  // A click raises bit 1 of port 0x61 without bit 0 and then clears both. A tone loads its divisor
  // first and sets both bits last, so it never starts with a stale divisor.
  EXPECT_EQ(writes[0], (std::pair<USHORT, UCHAR>{0x61, 0x02}));
  EXPECT_EQ(writes[1].first, 0x61);
  EXPECT_EQ(writes[1].second & 0x03, 0);
  EXPECT_EQ(writes[2], (std::pair<USHORT, UCHAR>{0x43, 0xB6}));
  // 1193180 / 440 is 2711 after truncation, or 0x0A97. The low byte 0x97 must go out before the
  // high byte 0x0A.
  EXPECT_EQ(writes[3], (std::pair<USHORT, UCHAR>{0x42, 2711 & 0xFF}));  // 1193180 / 440
  EXPECT_EQ(writes[4], (std::pair<USHORT, UCHAR>{0x42, 2711 >> 8}));
  EXPECT_EQ(writes[5].second & 0x03, 0x03);
  auto sounds = ntsim::SpeakerTimeline();
  ASSERT_EQ(sounds.size(), 2u);
  // The last field of a click request is its length in microseconds. For a tone the field before
  // it gives the pitch.
  EXPECT_EQ(sounds[0].Length(), ntsim::Us(500));
  EXPECT_EQ(sounds[1].Hz, 1193180u / 2711u);
  EXPECT_EQ(sounds[1].End, -1);  // plays on until packets count it down or 0 Hz stops it
  ASSERT_EQ(client.Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_TONE, 0, 0}), 0), STATUS_SUCCESS);
  EXPECT_NE(ntsim::SpeakerTimeline()[1].End, -1);
}

// The hook's address is for kernel-mode requests only.
TEST_F(DispatchTest, HookEntryForKernelClients) {
  PDEVICE_OBJECT control = ntsim::FindDevice("\\Device\\PADFILTER");
  struct Case {
    const char *What;
    USHORT Version;
    ULONG In, Out;
    NTSTATUS Status;
  };
  const Case cases[] = {
      {"well formed", 1, 12, 12, STATUS_SUCCESS},
      {"no buffer", 1, 0, 0, STATUS_INVALID_PARAMETER},
      {"11 bytes out", 1, 12, 11, STATUS_BUFFER_TOO_SMALL},
      {"version 2", 2, 12, 12, STATUS_NOT_SUPPORTED},
  };
  for (const Case &c : cases) {
    HookRequest request{};
    request.Version = c.Version;
    // These six bytes have no meaning to the test beyond coming back unchanged in the reply.
    std::memcpy(request.AsSent, "abcdef", 6);
    HookRequest reply{};
    // Starts at a value that no answer has, so a request that leaves the count unset fails both
    // the 12 and the 0 check below.
    ULONG_PTR bytes = 99;
    // Sent straight to the device object as a kernel-mode request, because ControlClient acts for
    // a user process and is refused with STATUS_ACCESS_DENIED. A length of 0 goes with a null
    // pointer.
    NTSTATUS status = peers::KernelDeviceControl(control, IOCTL_PAD_GET_HOOK, false,
                                                       c.In ? &request : nullptr, c.In,
                                                       c.Out ? &reply : nullptr, c.Out, &bytes);
    EXPECT_EQ(status, c.Status) << c.What;
    if (c.Status == STATUS_SUCCESS) {
      EXPECT_EQ(bytes, 12u);
      // The reply has 32 bits for the address, so the expected value is cut to the same width.
      EXPECT_EQ(reply.Entry, ULONG(ULONG_PTR(&PadHookEntry)));
      EXPECT_EQ(std::memcmp(reply.AsSent, "abcdef", 6), 0);
    } else {
      EXPECT_EQ(bytes, 0u) << c.What;
    }
  }
}

// ---- The five held kinds ------------------------------------------------------------

class HeldTest : public DispatchTest {
 public:
  // Starts the capture of the pad, so a read can be held.
  void OpenCapture(ControlClient &client) {
    // The order matters: CAPTURE_START is refused until the capture is open. A failed ASSERT
    // returns from this helper only, so the calling test carries on without a capture.
    ASSERT_EQ(client.Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_OPEN), 0), STATUS_SUCCESS);
    ASSERT_EQ(client.Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_START), 0), STATUS_SUCCESS);
  }
  // The GestureWait case runs this from Prepare, on the same client that then arms the wait.
  void BeginGesture(ControlClient &client) {
    Bytes out;
    ASSERT_EQ(client.Request(IOCTL_PAD_GESTURE, Padded({0, 0, GESTURE_BEGIN, 0}, 16), 8, &out), STATUS_SUCCESS);
  }
};

// Describes one kind of request that the driver holds, so that the HeldKindTest bodies can arm,
// complete and cancel every kind in the same way. Where a kind departs from the rest, those bodies
// branch on Code.
struct HeldKindCase {
  const char *Name;
  ULONG Code;
  // The input that makes the driver hold the request. A second one, sent while the first is held,
  // is answered at once.
  Bytes Arm;
  ULONG ArmOut;
  // Prepares the device for this kind, on the given client.
  std::function<void(HeldTest *, ControlClient &)> Prepare;
  // Completes the held request from inside the driver; the reply it gives.
  std::function<void(HeldTest *)> Complete;
  // The expected reply, byte for byte, except that the test leaves out the first four bytes for an
  // event wait.
  Bytes Reply;
  // The explicit cancel, and what it answers the held request with.
  Bytes Cancel;
  ULONG CancelOut;
  // Bytes returned by the held request, not by the cancel itself. It is 0 for four kinds and 8 for
  // a gesture wait, which still gets a full GestureReply.
  ULONG CancelledBytes;
  // Reads the side effects of a cancel through the cancel routine.
  std::function<void(HeldTest *)> AfterCancelRoutine;
};

void PrintTo(const HeldKindCase &c, std::ostream *os) { *os << c.Name; }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the value in the byte order of the host, so it gives little-endian bytes on a
// little-endian machine. Joining the pieces with Concat() leaves no padding: the tap-feedback
// reply is 2 + 4 * 4 = 18 bytes.
template <typename T>
Bytes Le(T v) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

// Builds the table at registration, so the lambdas take the running test as an argument instead of
// capturing one. They are called later, when a pad and a client exist.
std::vector<HeldKindCase> HeldKinds() {
  auto noPrep = [](HeldTest *, ControlClient &) {};
  return {
      {"EventWait", IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16, noPrep,
       [](HeldTest *t) { SendAgentEvent(t->Pad(), PADMSG_ACTION, 28, 0x04020407); },
       Concat({Le<USHORT>(0), Le<USHORT>(WAIT_ARM), Le<ULONG>(PADMSG_ACTION), Le<ULONG>(28), Le<ULONG>(0x04020407)}),
       SlotCommandBytes(0, WAIT_CANCEL), 16, 0,
       [](HeldTest *t) {
         // Cancelling the wait through its cancel routine ends the agent's session, so the next
         // arm counts as a first wait and reloads the settings. Closing the handle, by contrast,
         // leaves Connected at 1.
         EXPECT_EQ(t->Control()->Agent.Connected, 0u);
         EXPECT_EQ(t->Control()->Agent.RegionState, 0u);
         EXPECT_EQ(t->Control()->Agent.OwnerSlot, OWNER_NONE);
       }},
      {"TapFeedback", IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{7, TAPFB_TOUCH, 0x00AB0042, 0x600}), 18,
       noPrep, [](HeldTest *t) { SendTapFeedback(t->Pad(), 1, 0); },
       Concat({Le<USHORT>(7), Le<ULONG>(0x00AB0042), Le<ULONG>(0x600), Le<ULONG>(1), Le<ULONG>(0)}),
       BytesOf(TapFeedbackRequest{7, TAPFB_CANCEL, 0x00AB0042, 0x600}), 0, 0,
       [](HeldTest *t) {
         // The copy must fall back to its idle values, or the driver would go on measuring taps
         // for a request that is gone.
         EXPECT_EQ(t->Control()->TapFeedbackCopy.Mode, TAPFB_CANCEL);
         EXPECT_EQ(t->Control()->TapFeedbackCopy.Window, 0u);
       }},
      {"ReleaseWait", IOCTL_PAD_WAIT_RELEASE, SlotCommandBytes(0, WAIT_ARM), 4, noPrep,
       [](HeldTest *t) { CompleteReleaseNotice(t->Pad(), RELEASE_DRAG_ENDED); },
       Concat({Le<USHORT>(0), Le<USHORT>(RELEASE_DRAG_ENDED)}), SlotCommandBytes(0, WAIT_CANCEL), 4, 0,
       [](HeldTest *) {}},
      {"CaptureRead", IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 16,
       [](HeldTest *t, ControlClient &c) { t->OpenCapture(c); },
       [](HeldTest *t) {
         // One sample is 8 bytes: three 16-bit values and the buttons, where PhysButton[1] gives
         // bit 1, or 0x02. The buffer has room for two samples, yet the first one already
         // completes the read.
         PadContext *p = t->Pad();
         p->X = 0x123;
         p->Y = 0x456;
         p->Z = 0x78;
         p->PhysButton[1] = 1;
         CaptureSample(p);
       },
       Concat({Le<USHORT>(0x123), Le<USHORT>(0x456), Le<USHORT>(0x78), Bytes{0x02, 0x00}}),
       SlotCommandBytes(0, CAPTURE_CLOSE), 0, 0, [](HeldTest *) {}},
      {"GestureWait", IOCTL_PAD_GESTURE, Padded({0x00, 0x00, GESTURE_WAIT, 0x00, 0x01, 0, 0x5A, 0x5B}, 16), 8,
       [](HeldTest *t, ControlClient &c) { t->BeginGesture(c); },
       [](HeldTest *t) {
         // Brings the gesture straight to the state the test needs and fires it. The bytes 0x5A
         // and 0x5B at the end of the reply are those the arm carried at offsets 6 and 7.
         t->Pad()->GestureState = 3;
         GestureFire(t->Pad());
       },
       Concat({Le<USHORT>(0), Le<USHORT>(1), Le<USHORT>(0x25), Bytes{0x5A, 0x5B}}),
       Padded({0, 0, GESTURE_RELEASE, 0}, 16), 8, 8,
       [](HeldTest *t) {
         // A cancelled gesture wait drops the whole gesture and not just the held request.
         EXPECT_EQ(t->Pad()->Gesture.State, 0u);
         EXPECT_EQ(t->Pad()->Gesture.Active, 0u);
       }},
  };
}

class HeldKindTest : public HeldTest, public ::testing::WithParamInterface<HeldKindCase> {
 protected:
  // Starts the request without waiting for it. The client has to be overlapped, which is why these
  // tests open it with true.
  std::unique_ptr<ControlClient::Call> Arm(ControlClient &client) {
    return client.Start(GetParam().Code, GetParam().Arm, GetParam().ArmOut);
  }
};

TEST_P(HeldKindTest, ArmSecondArmAndComplete) {
  const HeldKindCase &c = GetParam();
  Pad();
  ControlClient client(alice_, true);
  c.Prepare(this, client);
  auto held = Arm(client);
  // Lets queued work run first, so that still being pending afterwards means the request is really
  // held and not merely late.
  ntsim::RunUntilIdle();
  EXPECT_EQ(held->Started, STATUS_PENDING);
  EXPECT_FALSE(held->Done());

  // A second arm while one is held answers at once; the first stays held.
  auto second = Arm(client);
  ASSERT_TRUE(second->Done());
  // The second arm succeeds without data. Apart from the gesture wait, which reports 0xFFFF as its
  // result, a caller can recognise this answer only by its count of 0 bytes.
  EXPECT_EQ(second->Status(), STATUS_SUCCESS);
  if (c.Code == IOCTL_PAD_GESTURE) {
    EXPECT_EQ(second->Returned(), 8u);
    EXPECT_EQ(RecordOf<GestureReply>(second->Out).Result, 0xFFFF);
  } else {
    EXPECT_EQ(second->Returned(), 0u);
  }
  EXPECT_FALSE(held->Done());

  // The first round completes the request armed above, and the second arms a new one. The same
  // completer must work at both levels, since at DISPATCH_LEVEL it may neither wait nor touch
  // pageable memory.
  for (KIRQL level : {PASSIVE_LEVEL, DISPATCH_LEVEL}) {
    if (level == DISPATCH_LEVEL) {
      // A fired gesture is released before it can be waited for again.
      if (c.Code == IOCTL_PAD_GESTURE) {
        ASSERT_EQ(client.Request(IOCTL_PAD_GESTURE, c.Cancel, 8), STATUS_SUCCESS);
      }
      held = Arm(client);
      ASSERT_FALSE(held->Done());
    }
    KIRQL old;
    KeRaiseIrql(level, &old);
    c.Complete(this);
    // The level is lowered before anything is asserted. A failed ASSERT leaves the test at once
    // and would otherwise leave the processor at DISPATCH_LEVEL.
    KeLowerIrql(old);
    ASSERT_TRUE(held->Done()) << "completed at IRQL " << int(level);
    EXPECT_EQ(held->Status(), STATUS_SUCCESS);
    Bytes reply(held->Out.begin(), held->Out.begin() + held->Returned());
    // An event wait is compared over its full 16-byte record, whatever count it returned. The
    // comparison below then starts at byte 4, which leaves the code and its two parameters.
    if (c.Code == IOCTL_PAD_WAIT_EVENT) reply.assign(held->Out.begin(), held->Out.begin() + 16);
    EXPECT_EQ(reply.size(), c.Reply.size());
    EXPECT_EQ(Bytes(reply.begin() + (c.Code == IOCTL_PAD_WAIT_EVENT ? 4 : 0), reply.end()),
              Bytes(c.Reply.begin() + (c.Code == IOCTL_PAD_WAIT_EVENT ? 4 : 0), c.Reply.end()));
  }
}

TEST_P(HeldKindTest, ExplicitCancelAnswersTheHeldRequest) {
  const HeldKindCase &c = GetParam();
  Pad();
  ControlClient client(alice_, true);
  c.Prepare(this, client);
  auto held = Arm(client);
  Bytes out;
  // The cancel comes from another handle of the same user, so an explicit cancel isn't tied to the
  // handle that armed the request. Only the implicit cancel on close is.
  ControlClient sync(alice_, false);
  EXPECT_EQ(sync.Request(c.Code, c.Cancel, c.CancelOut, &out), STATUS_SUCCESS);
  ASSERT_TRUE(held->Done());
  // A request ended by an explicit cancel reports success, unlike one ended by closing the handle
  // or by its thread ending, which reports STATUS_CANCELLED. Clients can tell the cases apart by
  // this.
  EXPECT_EQ(held->Status(), STATUS_SUCCESS);
  EXPECT_EQ(held->Returned(), c.CancelledBytes);
  if (c.Code == IOCTL_PAD_GESTURE) {
    EXPECT_EQ(RecordOf<GestureReply>(held->Out).Result, 2);
  }
}

TEST_P(HeldKindTest, ClosingAHandleCancelsOnlyItsOwnRequest) {
  const HeldKindCase &c = GetParam();
  Pad();
  // Held by pointer so that the client can be closed in mid-test, while the Call lives on and its
  // result can still be read.
  auto a = std::make_unique<ControlClient>(alice_, true);
  ControlClient b(bob_, true);
  c.Prepare(this, *a);
  auto held = Arm(*a);
  ASSERT_FALSE(held->Done());
  b.Close();  // another handle: nothing of a's changes
  EXPECT_FALSE(held->Done());
  a->Close();
  ASSERT_TRUE(held->Done());
  EXPECT_EQ(held->Status(), STATUS_CANCELLED);
  EXPECT_EQ(held->Returned(), 0u);
  if (c.Code == IOCTL_PAD_WAIT_EVENT) {
    // The agent still counts as connected, so its next wait from a new handle doesn't reload the
    // settings. FirstWaitReloadsFromTheCallersUser depends on the same rule.
    EXPECT_EQ(Control()->Agent.Connected, 1u);
  }  // cleanup leaves it
}

TEST_P(HeldKindTest, ThreadEndCancelsThroughTheCancelRoutine) {
  const HeldKindCase &c = GetParam();
  Pad();
  ControlClient client(alice_, true);
  c.Prepare(this, client);
  std::unique_ptr<ControlClient::Call> held;
  // Windows cancels the requests a thread still has pending when it ends, and this reaches the
  // driver through the cancel routine and not through cleanup. The lambda writes to held by
  // reference, so the join must come before held is read.
  PETHREAD t = ntsim::StartThread(alice_, [&] { held = Arm(client); }, "client thread");
  ntsim::JoinThread(t);
  ASSERT_TRUE(held->Done());
  EXPECT_EQ(held->Status(), STATUS_CANCELLED);
  // The cancelled request has to be the latest completion, so nothing that completes another
  // request may be put between the join and this line.
  const auto &last = ntsim::Completions().back();
  EXPECT_EQ(last.Code, c.Code);
  EXPECT_EQ(last.Boost, IO_MOUSE_INCREMENT);
  c.AfterCancelRoutine(this);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldKindTest, ::testing::ValuesIn(HeldKinds()),
                         [](const auto &info) { return std::string(info.param.Name); });

// Above DISPATCH_LEVEL a completer only queues the DPC; a second one before
// it runs is dropped.
TEST_F(HeldTest, CompletionAboveDispatchWaitsForTheDpc) {
  PadContext *pad = Pad();
  ControlClient agent(alice_, true);
  auto wait = agent.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  ControlClient panel(alice_, true);
  auto feedback = panel.Start(IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, TAPFB_TAP_TIME, 0x42, 0x600}), 18);
  // Keeps the DPCs queued when the level drops, which gives the test a moment to see that both
  // requests are still held. Without it they would run as soon as KeLowerIrql() returned to
  // PASSIVE_LEVEL.
  ntsim::HoldDpcs(true);
  KIRQL old;
  KeRaiseIrql(5, &old);
  // Returning 1 means accepted, not delivered: the request is completed later by the DPC. Each
  // kind has its own gate, so the queued event doesn't block the tap feedback sent after it.
  EXPECT_EQ(SendAgentEvent(pad, PADMSG_ACTION, 0x12345, 9), 1u);
  EXPECT_EQ(SendAgentEvent(pad, PADMSG_ACTION, 30, 0), 0u);  // dropped, counted
  EXPECT_EQ(SendTapFeedback(pad, 11, 0), 1u);
  EXPECT_EQ(SendTapFeedback(pad, 12, 0), 0u);
  KeLowerIrql(old);
  EXPECT_FALSE(wait->Done());
  EXPECT_FALSE(feedback->Done());
  // Counts the dropped event alone. The dropped tap feedback has no part in it, and the delivery
  // of the first event sets the count back to 0.
  EXPECT_EQ(Control()->Agent.SendFailures, 1u);
  ntsim::HoldDpcs(false);
  ASSERT_TRUE(wait->Done());
  auto event = RecordOf<AgentEvent>(wait->Out);
  EXPECT_EQ(event.Code, ULONG(PADMSG_ACTION));
  // 0x12345 is cut to 0x2345, while the last parameter arrives as it was sent.
  EXPECT_EQ(event.WParam, 0x2345u);  // only the low 16 bits travel this way
  EXPECT_EQ(event.LParam, 9u);
  EXPECT_EQ(Control()->Agent.SendFailures, 0u);
  ASSERT_TRUE(feedback->Done());
  EXPECT_EQ(RecordOf<TapFeedbackReply>(feedback->Out).Value, 11u);
  // Both gates must be open again once the DPCs have run. A gate left closed would drop every
  // later completion made above DISPATCH_LEVEL.
  EXPECT_EQ(Control()->EventDpcGate, 0);
  EXPECT_EQ(Control()->TapFeedbackDpcGate, 0);
}

TEST_F(HeldTest, TwentyFirstFailureInARowCountsAsDelivered) {
  PadContext *pad = Pad();
  // No wait is held, so each send fails and raises the failure count. The 21st returns 1 and
  // resets the count although nobody received it, so a result of 1 is no proof of delivery.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(SendAgentEvent(pad, PADMSG_ACTION, 30, 0), 0u) << i;
  EXPECT_EQ(SendAgentEvent(pad, PADMSG_ACTION, 30, 0), 1u);
  EXPECT_EQ(Control()->Agent.SendFailures, 0u);
}

// A cancel that races each completer, injected as another processor would:
// every run ends with exactly one completion.
struct RaceCase {
  const char *Name;
  // Runs before the wait is armed, with the agent's client and the synchronous one. The present
  // cases need no preparation.
  std::function<void(HeldTest *, ControlClient &, ControlClient &)> Arm;
  // The path in the driver that tries to complete the held wait and loses the race to the injected
  // cancel.
  std::function<void(HeldTest *, ControlClient &)> Complete;
};

void PrintTo(const RaceCase &c, std::ostream *os) { *os << c.Name; }

class RaceTest : public HeldTest, public ::testing::WithParamInterface<RaceCase> {};

std::vector<RaceCase> Races() {
  return {
      {"EventBySend",
       [](HeldTest *, ControlClient &, ControlClient &) {},
       [](HeldTest *t, ControlClient &) { SendAgentEvent(t->Pad(), PADMSG_ACTION, 40, 0); }},
      {"EventByWaitCancel", [](HeldTest *, ControlClient &, ControlClient &) {},
       [](HeldTest *, ControlClient &sync) {
         // The cancel request has the same control code as the wait it ends. The test therefore
         // has to tell the two completions apart by status.
         sync.Request(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_CANCEL), 16);
       }},
      {"EventByDpc", [](HeldTest *, ControlClient &, ControlClient &) {},
       [](HeldTest *t, ControlClient &) {
         KIRQL old;
         // Level 5 is above DISPATCH_LEVEL, so the send only queues the DPC. The DPC runs once the
         // level drops, and the race takes place there.
         KeRaiseIrql(5, &old);
         SendAgentEvent(t->Pad(), PADMSG_ACTION, 40, 0);
         KeLowerIrql(old);
       }},
      {"ArrivalNotice", [](HeldTest *, ControlClient &, ControlClient &) {},
       [](HeldTest *t, ControlClient &) {
         t->Control()->AgentSeen = 1;
         // Here the arrival of a second device is the completer: the driver itself answers the
         // held wait with the arrival event.
         t->Arrive(0x0202, 0);
       }},
  };
}

TEST_P(RaceTest, ExactlyOneCompletion) {
  Pad();
  ControlClient agent(alice_, true), sync(alice_, false);
  GetParam().Arm(this, agent, sync);
  auto wait = agent.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  ASSERT_FALSE(wait->Done());
  PIRP target = nullptr;
  // The hook below sees every request whose cancel routine changes, so the IRP of the wait has to
  // be picked out beforehand. Just one event wait is pending at this point.
  for (auto &p : ntsim::PendingRequests())
    if (p.Code == IOCTL_PAD_WAIT_EVENT) target = p.Irp;
  ASSERT_NE(target, nullptr);
  ntsim::Hooks hooks;
  // Clearing the cancel routine is how a completer claims a request, so the cancel is injected at
  // exactly that step. A completer that doesn't check whether it won the claim would complete the
  // IRP a second time.
  hooks.OnSetCancelRoutine = [target](PIRP irp, PDRIVER_CANCEL routine) {
    if (irp == target && routine == nullptr) ntsim::CancelFromOtherProcessor(irp);
  };
  ntsim::SetHooks(hooks);
  size_t before = ntsim::Completions().size();
  GetParam().Complete(this, sync);
  ntsim::RunUntilIdle();
  // Removed before the assertions, so that a failing test can't leave a hook behind that holds a
  // stale IRP pointer.
  ntsim::SetHooks({});
  ASSERT_TRUE(wait->Done());
  EXPECT_EQ(wait->Status(), STATUS_CANCELLED);  // the cancel got there first
  int events = 0;
  // Counts just the failed completions made after the arm. In EventByWaitCancel the cancel request
  // itself also completes with this code, but with success, and must not be counted.
  for (size_t i = before; i < ntsim::Completions().size(); ++i)
    events += ntsim::Completions()[i].Code == IOCTL_PAD_WAIT_EVENT &&
              ntsim::Completions()[i].Major == IRP_MJ_DEVICE_CONTROL &&
              ntsim::Completions()[i].Status != STATUS_SUCCESS;
  EXPECT_EQ(events, 1);
  // The driver must have let go of the request, or a later send would use an IRP that is already
  // completed.
  EXPECT_EQ(Control()->HeldEvent, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Completers, RaceTest, ::testing::ValuesIn(Races()),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- The agent's first wait, and owned state ------------------------------------------------

TEST_F(DispatchTest, FirstWaitReloadsFromTheCallersUser) {
  // The pad arrives before the registry values are written, so the 150 and 250 seen below can come
  // only from a reload at the wait and not from the arrival.
  PadContext *pad = Pad();
  reg::SetString(DeviceKey(kAlice, "PS2 RoverHeron"), "PointerSensitivity", "150");
  reg::SetString(DeviceKey(kBob, "PS2 RoverHeron"), "PointerSensitivity", "250");
  auto alice = std::make_unique<ControlClient>(alice_, true);
  auto aliceWait = alice->Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  EXPECT_EQ(int(pad->Settings->PointerSensitivity), 150);
  EXPECT_EQ(Control()->Agent.Connected, 1u);
  EXPECT_EQ(Control()->AgentSeen, 1);

  // Alice's agent goes with a cancel: Bob's first wait reloads from Bob.
  ControlClient sync(alice_, false);
  // The explicit cancel disconnects the agent, which makes the next wait a first wait again.
  // Closing Alice's handle wouldn't do, as a close leaves the agent connected.
  sync.Request(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_CANCEL), 16);
  EXPECT_TRUE(aliceWait->Done());
  ControlClient bob(bob_, true);
  auto bobWait = bob.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  EXPECT_EQ(int(pad->Settings->PointerSensitivity), 250);

  // Connected: a further arm does not reload.
  reg::SetString(DeviceKey(kBob, "PS2 RoverHeron"), "PointerSensitivity", "300");
  SendAgentEvent(pad, PADMSG_ACTION, 40, 0);
  ASSERT_TRUE(bobWait->Done());
  bobWait = bob.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  EXPECT_EQ(int(pad->Settings->PointerSensitivity), 250);

  // A closed handle leaves the agent connected: still no reload.
  bob.Close();
  ControlClient bob2(bob_, true);
  auto again = bob2.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  EXPECT_EQ(int(pad->Settings->PointerSensitivity), 250);
}

TEST_F(DispatchTest, ArrivalWhileTheAgentIsBusyIsToldAtItsNextWait) {
  // This pad arrives before the agent's first wait and is not announced: the first event the agent
  // gets is for slot 7, not slot 0.
  Pad();
  ControlClient agent(alice_, true);
  auto wait = agent.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  Arrive(0x0202, 2);  // a wheel mouse on USB3, with the agent waiting
  ASSERT_TRUE(wait->Done());
  EXPECT_EQ(RecordOf<AgentEvent>(wait->Out).Code, ULONG(PADMSG_DEVICEARRIVAL));
  // The event names the device by its slot, and the third USB device has slot 7.
  EXPECT_EQ(RecordOf<AgentEvent>(wait->Out).WParam, 7u);
  // Now the agent is busy with that event: two more arrive.
  Arrive(0x0201, 3);
  Arrive(0x8105, 0);
  wait = agent.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  ASSERT_TRUE(wait->Done());
  // The device in slot 8 arrived first, yet slot 1 is told first, so pending arrivals don't come
  // in order of arrival. Each wait takes one of them.
  EXPECT_EQ(RecordOf<AgentEvent>(wait->Out).WParam, 1u);
  wait = agent.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  ASSERT_TRUE(wait->Done());
  EXPECT_EQ(RecordOf<AgentEvent>(wait->Out).WParam, 8u);
  wait = agent.Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16);
  // Both arrivals have been told, so this wait is held like any other. An arrival must not be
  // announced twice.
  EXPECT_FALSE(wait->Done());
}

// A capture ends with the handle that opened it; so does the tap-feedback copy.
TEST_F(DispatchTest, StateOwnedByAHandleEndsWithIt) {
  PadContext *pad = Pad();
  auto library = std::make_unique<ControlClient>(alice_, false);
  // The read is on a different handle from the one that opened the capture, so the test can see
  // what the owner's close does to another client's request.
  ControlClient reader(alice_, true);
  ASSERT_EQ(library->Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_OPEN), 0), STATUS_SUCCESS);
  ASSERT_EQ(library->Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_START), 0), STATUS_SUCCESS);
  auto read = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 64);
  ASSERT_FALSE(read->Done());
  EXPECT_TRUE(IsCapturing(&pad->Capture));
  library->Close();  // the client died without CAPTURE_STOP
  EXPECT_FALSE(IsCapturing(&pad->Capture));
  EXPECT_EQ(pad->Capture.Flags, 0u);
  ASSERT_TRUE(read->Done());
  // The read ends with success and 0 bytes because its own handle is still open. Closing the
  // reader's handle would have given STATUS_CANCELLED instead.
  EXPECT_EQ(read->Status(), STATUS_SUCCESS);
  EXPECT_EQ(read->Returned(), 0u);
  ControlClient other(bob_, false);  // and the pad can be captured again
  EXPECT_EQ(other.Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_OPEN), 0), STATUS_SUCCESS);

  // This client has used tap feedback but doesn't own the copy, so its close below must leave the
  // copy as the dialog set it.
  auto panel = std::make_unique<ControlClient>(bob_, false);
  ASSERT_EQ(panel->Request(IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, TAPFB_CANCEL, 0, 0}), 0),
            STATUS_SUCCESS);
  ControlClient dialog(bob_, true);
  auto touch = dialog.Start(IOCTL_PAD_TAP_FEEDBACK, BytesOf(TapFeedbackRequest{0, TAPFB_TOUCH, 0x42, 0x600}), 18);
  EXPECT_EQ(Control()->TapFeedbackCopy.Mode, TAPFB_TOUCH);
  panel->Close();  // not the handle that set the copy
  EXPECT_EQ(Control()->TapFeedbackCopy.Mode, TAPFB_TOUCH);
  dialog.Close();
  // Closing the owner puts the copy back to its idle values, the same ones that the cancel routine
  // leaves.
  EXPECT_EQ(Control()->TapFeedbackCopy.Mode, TAPFB_CANCEL);
  EXPECT_EQ(Control()->TapFeedbackCopy.Window, 0u);
}

TEST_F(DispatchTest, CaptureCommandsByState) {
  Pad();
  ControlClient client(alice_, false);
  // Sends on one synchronous handle, so the state built up by earlier calls carries over and the
  // order of the calls below matters.
  auto capture = [&](USHORT command, ULONG out = 0) {
    return client.Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, command), out);
  };
  // Before it is open, only the open is taken, and that order comes first.
  for (USHORT command : std::vector<USHORT>{CAPTURE_CLOSE, CAPTURE_START, CAPTURE_STOP,
                                           CAPTURE_CURSOR_ON, CAPTURE_CURSOR_OFF, CAPTURE_READ, 0, 8})
    EXPECT_EQ(capture(command, 16), STATUS_ACCESS_DENIED) << command;
  EXPECT_EQ(capture(CAPTURE_OPEN), STATUS_SUCCESS);
  // A second open is refused even from the handle that already holds the capture.
  EXPECT_EQ(capture(CAPTURE_OPEN), STATUS_ACCESS_DENIED);
  EXPECT_EQ(capture(0), STATUS_SUCCESS);
  EXPECT_EQ(capture(8), STATUS_SUCCESS);
  // The least output for a read is 4 bytes, less than the 8 of one sample. A buffer of 4 to 7
  // bytes therefore passes the length check but can't take a sample.
  EXPECT_EQ(capture(CAPTURE_READ, 3), STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(capture(CAPTURE_CURSOR_ON), STATUS_SUCCESS);
  EXPECT_TRUE(KeepsPointer(&Pad()->Capture));
  EXPECT_EQ(capture(CAPTURE_CURSOR_OFF), STATUS_SUCCESS);
  EXPECT_FALSE(KeepsPointer(&Pad()->Capture));
  EXPECT_EQ(capture(CAPTURE_START), STATUS_SUCCESS);
  EXPECT_TRUE(IsCapturing(&Pad()->Capture));
  // A read with room for no whole sample stays held until the capture closes.
  ControlClient reader(alice_, true);
  auto read = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 4);
  // Offers a sample while the 4-byte read is held. The driver must neither copy part of it nor
  // complete the read empty.
  CaptureSample(Pad());
  EXPECT_FALSE(read->Done());
  EXPECT_EQ(capture(CAPTURE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(capture(CAPTURE_CLOSE), STATUS_SUCCESS);
  ASSERT_TRUE(read->Done());
  EXPECT_EQ(read->Returned(), 0u);
}

}  // namespace
