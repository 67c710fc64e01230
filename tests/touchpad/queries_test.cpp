// The query exports: each setting read afresh from the driver's record of
// the pad's device (as the Mouse control panel leaves it), with its
// conversion; the fixed ranges; the type and firmware of each kind of
// device, present, suspended and gone.
#include <gmock/gmock.h>

#include <functional>

#include "control_client.h"
#include "touchpad_fixture.h"

namespace tptest {
namespace {

using testsupport::BytesOf;
using testsupport::ControlClient;
using testsupport::RecordOf;

class QueriesTest : public TouchpadTest {
 protected:
  void SetUp() override {
    TouchpadTest::SetUp();
    client_ = Client();
    lib_ = std::make_unique<Library>(client_);
    panel_ = std::make_unique<ControlClient>(Client(win32sim::kWindows2000, "rundll32.exe"), false);
  }
  void TearDown() override {
    panel_.reset();
    lib_.reset();
    TouchpadTest::TearDown();
  }
  Library &Lib() { return *lib_; }
  HPAD Pad(DeviceId id) {
    ntsim::ScopedProcess as(client_);
    return Lib().GetPad(id);
  }
  // Changes the device's record in the driver, as the control panel does.
  void Change(int slot, const std::function<void(DeviceSettings &)> &change) {
    testsupport::Bytes out;
    ASSERT_EQ(panel_->Request(IOCTL_PAD_GET_SETTINGS, BytesOf(USHORT(slot)), sizeof(DeviceSettings), &out),
              STATUS_SUCCESS);
    SettingsWriteRequest write{USHORT(slot), RecordOf<DeviceSettings>(out)};
    change(write.Settings);
    ASSERT_EQ(panel_->Request(IOCTL_PAD_SET_SETTINGS, BytesOf(write), 0), STATUS_SUCCESS);
  }

  PEPROCESS client_ = nullptr;
  std::unique_ptr<Library> lib_;
  std::unique_ptr<ControlClient> panel_;
};

struct Answer {
  const char *Export;
  DWORD Value;
};

DWORD Ask(Library &lib, const std::string &name, HPAD pad) {
  if (name == "GetAcceleration") return lib.GetAcceleration(pad);
  if (name == "GetDoubleTapDuration") return lib.GetDoubleTapDuration(pad);
  if (name == "GetSingleTapDuration") return lib.GetSingleTapDuration(pad);
  if (name == "GetRotation") return lib.GetRotation(pad);
  if (name == "GetSensitivity") return lib.GetSensitivity(pad);
  if (name == "GetScrollLines") return lib.GetScrollLines(pad);
  if (name == "GetScrollType") return lib.GetScrollType(pad);
  if (name == "IsTapEnabled") return lib.IsTapEnabled(pad);
  if (name == "IsDragLockEnabled") return lib.IsDragLockEnabled(pad);
  if (name == "IsTactoExtEnabled") return lib.IsTactoExtEnabled(pad);
  if (name == "IsVScrollEnabled") return lib.IsVScrollEnabled(pad);
  if (name == "IsHScrollEnabled") return lib.IsHScrollEnabled(pad);
  if (name == "IsZoomScrollEnabled") return lib.IsZoomScrollEnabled(pad);
  if (name == "IsDataZoomScrollEnabled") return lib.IsDataZoomScrollEnabled(pad);
  if (name == "IsLTapSndEnabled") return lib.IsLTapSndEnabled(pad);
  if (name == "IsRTapSndEnabled") return lib.IsRTapSndEnabled(pad);
  if (name == "IsDragSndEnabled") return lib.IsDragSndEnabled(pad);
  if (name == "IsExtRgnSndEnabled") return lib.IsExtRgnSndEnabled(pad);
  ADD_FAILURE() << "no query " << name;
  return 0xDEAD;
}

// ---- Settings -----------------------------------------------------------------------------------

TEST_F(QueriesTest, EverySettingIsReadAfreshWithItsConversion) {
  ASSERT_TRUE(Plug(5, Kind::Pad));
  HPAD pad = Pad(0x00040005);
  ASSERT_NE(pad, nullptr);
  struct Row {
    const char *What;
    std::function<void(DeviceSettings &)> Set;
    std::vector<Answer> Answers;
  };
  const Row rows[] = {
      {"acceleration", [](DeviceSettings &s) { s.Acceleration = 5; }, {{"GetAcceleration", 5}}},
      {"tap times", [](DeviceSettings &s) { s.SingleTapTime = 7; s.DoubleTapTime = 200; },
       {{"GetSingleTapDuration", 7}, {"GetDoubleTapDuration", 200}}},
      {"words", [](DeviceSettings &s) { s.Rotation = 360; s.PointerSensitivity = 350; },
       {{"GetRotation", 360}, {"GetSensitivity", 350}}},
      {"scroll lines", [](DeviceSettings &s) { s.ScrollLines = 9; }, {{"GetScrollLines", 9}}},
      {"scroll type 2", [](DeviceSettings &s) { s.ScrollType = 2; }, {{"GetScrollType", 2}}},
      {"scroll type 3", [](DeviceSettings &s) { s.ScrollType = 3; }, {{"GetScrollType", 0}}},
      {"tap on", [](DeviceSettings &s) { s.EnableTap = 1; }, {{"IsTapEnabled", 1}}},
      {"tap 2", [](DeviceSettings &s) { s.EnableTap = 2; }, {{"IsTapEnabled", 0}}},
      {"tap off", [](DeviceSettings &s) { s.EnableTap = 0; }, {{"IsTapEnabled", 0}}},
      {"no extender", [](DeviceSettings &s) { s.MotionExtenders = 0; },
       {{"IsDragLockEnabled", 0}, {"IsTactoExtEnabled", 0}}},
      {"drag extension", [](DeviceSettings &s) { s.MotionExtenders = 1; },
       {{"IsDragLockEnabled", 0}, {"IsTactoExtEnabled", 1}}},
      {"drag lock", [](DeviceSettings &s) { s.MotionExtenders = 2; },
       {{"IsDragLockEnabled", 1}, {"IsTactoExtEnabled", 0}}},
      {"regions on",
       [](DeviceSettings &s) { s.ScrollVertical = 1; s.ScrollHor = 2; s.ScrollZoom = 1; s.ScrollDataZoom = 9; },
       {{"IsVScrollEnabled", 1}, {"IsHScrollEnabled", 1}, {"IsZoomScrollEnabled", 1},
        {"IsDataZoomScrollEnabled", 1}}},
      {"regions off",
       [](DeviceSettings &s) { s.ScrollVertical = 0; s.ScrollHor = 0; s.ScrollZoom = 0; s.ScrollDataZoom = 0; },
       {{"IsVScrollEnabled", 0}, {"IsHScrollEnabled", 0}, {"IsZoomScrollEnabled", 0},
        {"IsDataZoomScrollEnabled", 0}}},
      {"all sounds", [](DeviceSettings &s) { s.SoundFlags = 0x1E04; },
       {{"IsLTapSndEnabled", 1}, {"IsRTapSndEnabled", 1}, {"IsDragSndEnabled", 1}, {"IsExtRgnSndEnabled", 1}}},
      {"left tap sound", [](DeviceSettings &s) { s.SoundFlags = 0x0400; },
       {{"IsLTapSndEnabled", 1}, {"IsRTapSndEnabled", 0}, {"IsDragSndEnabled", 0}, {"IsExtRgnSndEnabled", 0}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.What);
    Change(5, row.Set);
    ntsim::ScopedProcess as(client_);
    testsupport::DriverSpy spy;
    for (const Answer &a : row.Answers) EXPECT_EQ(Ask(Lib(), a.Export, pad), a.Value) << a.Export;
    EXPECT_EQ(Requests(spy, IOCTL_PAD_GET_SETTINGS), row.Answers.size()) << "one read a query";
  }
  ntsim::ScopedProcess as(client_);
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

// ---- Devices, as they come and go ----------------------------------------------------------------

constexpr DWORD kAny = 0xFFFFFFFF;

TEST_F(QueriesTest, EachKindOfDeviceAnswersPresentSuspendedAndGone) {
  struct Spot {
    const char *What;
    int Slot;
    Kind Device;
    int Model;
    USHORT Firmware;
    DWORD Type;
  };
  const Spot spots[] = {
      {"SimpleHeron", 0, Kind::Pad, PAD_MODEL_SIMPLEHERON, 0x0401, DEVTYPE_TOUCHPAD},
      {"CleverHeron", 1, Kind::Pad, PAD_MODEL_CLEVERHERON, 0x0502, DEVTYPE_TOUCHPAD},
      {"StrongHeron", 4, Kind::Pad, PAD_MODEL_STRONGHERON, 0x0503, DEVTYPE_TOUCHPAD},
      {"RoverHeron", 5, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0504, DEVTYPE_TOUCHPAD},
      {"CalmHeron", 12, Kind::Pad, PAD_MODEL_CALMHERON, 0x0605, DEVTYPE_TOUCHPAD},
      {"a mouse", 2, Kind::Mouse, 0, 0, DEVTYPE_MOUSE},
      {"a wheel mouse", 9, Kind::Wheel, 0, 0, DEVTYPE_NONE},
  };
  for (const Spot &s : spots) {
    SCOPED_TRACE(s.What);
    ASSERT_TRUE(Plug(s.Slot, s.Device, s.Model, s.Firmware));
    Change(s.Slot, [](DeviceSettings &settings) { settings.Rotation = 270; });
    HPAD pad = Pad(IdOfSlot(s.Slot));
    ASSERT_NE(pad, nullptr);
    struct Expect {
      const char *State;
      DWORD Type, Firmware, Rotation;
    };
    auto check = [&](const Expect &e) {
      SCOPED_TRACE(e.State);
      ntsim::ScopedProcess as(client_);
      EXPECT_EQ(Lib().GetPadType(pad), e.Type);
      EXPECT_EQ(Lib().IsTouchpad(pad), e.Type == DEVTYPE_TOUCHPAD ? TRUE : FALSE);
      EXPECT_EQ(Lib().GetFirmwareRev(pad), e.Firmware);
      if (e.Rotation != kAny) {
        EXPECT_EQ(Lib().GetRotation(pad), e.Rotation);
      }
      // The fixed answers hold for any registered pad.
      EXPECT_EQ(Lib().GetMaxX(pad), 2047);
      EXPECT_EQ(Lib().GetMaxY(pad), 1535);
    };
    check({"present", s.Type, s.Firmware, 270});
    if (s.Device == Kind::Pad) {
      Suspend(s.Slot);
      // Its settings and firmware stay; it is of no type until it is back.
      check({"suspended", DEVTYPE_NONE, s.Firmware, 270});
      // An arrival loads the device's record anew.
      Wake(s.Slot);
      check({"back", s.Type, s.Firmware, kAny});
    }
    Remove(s.Slot);
    check({"gone", DEVTYPE_NONE, 0, 0});
    ntsim::ScopedProcess as(client_);
    EXPECT_TRUE(Lib().ReleasePad(pad));
  }
}

TEST_F(QueriesTest, FixedAnswersAndTheFirmwareRequest) {
  ASSERT_TRUE(Plug(3, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0512));
  HPAD pad = Pad(0x00010003);
  ASSERT_NE(pad, nullptr);
  ntsim::ScopedProcess as(client_);
  testsupport::DriverSpy spy;
  const std::pair<const char *, DWORD> fixed[] = {
      {"GetMinX", Lib().GetMinX(pad)},           {"GetMaxX", Lib().GetMaxX(pad)},
      {"GetMinY", Lib().GetMinY(pad)},           {"GetMaxY", Lib().GetMaxY(pad)},
      {"GetEdgeMinX", Lib().GetEdgeMinX(pad)},   {"GetEdgeMaxX", Lib().GetEdgeMaxX(pad)},
      {"GetEdgeMinY", Lib().GetEdgeMinY(pad)},   {"GetEdgeMaxY", Lib().GetEdgeMaxY(pad)},
      {"GetPressureMax", Lib().GetPressureMax(pad)}, {"GetPressureTouch", Lib().GetPressureTouch(pad)},
      {"GetPadMinX", Lib().GetPadMinX(pad)},     {"GetPadMaxX", Lib().GetPadMaxX(pad)},
      {"GetPadMinY", Lib().GetPadMinY(pad)},     {"GetPadMaxY", Lib().GetPadMaxY(pad)},
      {"GetSampleRate", Lib().GetSampleRate(pad)}, {"SetSampleRate", Lib().SetSampleRate(pad, 80)},
      {"IsPenEnabled", Lib().IsPenEnabled(pad)},
  };
  const DWORD expected[] = {0, 2047, 0, 1535, 180, 1868, 240, 1356, 128, 18, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(fixed); ++i) EXPECT_EQ(fixed[i].second, expected[i]) << fixed[i].first;
  EXPECT_TRUE(spy.All().empty()) << "nothing asked of the driver";

  EXPECT_EQ(Lib().GetFirmwareRev(pad), 0x0512u);
  auto asked = spy.Of(IOCTL_PAD_GET_FIRMWARE);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Word0, 3);
  EXPECT_EQ(asked[0].Word2, 0);
  EXPECT_EQ(asked[0].InLength, 4u);
  EXPECT_TRUE(Lib().ReleasePad(pad));
}

}  // namespace
}  // namespace tptest
