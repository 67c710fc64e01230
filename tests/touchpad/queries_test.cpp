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


// ---- Every query, every device, every state ----------------------------------------------------

// What a query reads: nothing (a fixed answer), the device's settings
// record, the device table, or the firmware request.
enum class Source { Fixed, Settings, Table, Firmware };

struct Query {
  const char *Name;
  Source From;
  // Fixed: the answer. Settings: the answer for kRecord below. Table: 1
  // when the answer is the type itself, 2 when it is "type is touchpad".
  DWORD Value;
  std::function<DWORD(Library &, HPAD)> Ask;
};

// The record every device gets before its queries: each setting query has
// an answer of its own, and the conversions each have a case that counts.
void SetRecord(DeviceSettings &s) {
  s.Acceleration = 4;
  s.SingleTapTime = 9;
  s.DoubleTapTime = 180;
  s.Rotation = 270;
  s.PointerSensitivity = 150;
  s.ScrollLines = 5;
  s.ScrollType = 1;
  s.EnableTap = 1;
  s.MotionExtenders = 2;
  s.ScrollVertical = 1;
  s.ScrollHor = 0;
  s.ScrollZoom = 3;
  s.ScrollDataZoom = 0;
  s.SoundFlags = SOUND_FLAG_RIGHT_TAP | SOUND_FLAG_DRAG;
}

#define QUERY(name, from, value) \
  Query { #name, Source::from, DWORD(value), [](Library &l, HPAD p) { return DWORD(l.name(p)); } }

const std::vector<Query> &EveryPadQuery() {
  static const std::vector<Query> queries = {
      QUERY(GetAcceleration, Settings, 4),
      QUERY(GetSingleTapDuration, Settings, 9),
      QUERY(GetDoubleTapDuration, Settings, 180),
      QUERY(GetRotation, Settings, 270),
      QUERY(GetSensitivity, Settings, 150),
      QUERY(GetScrollLines, Settings, 5),
      QUERY(GetScrollType, Settings, 1),
      QUERY(IsTapEnabled, Settings, 1),
      QUERY(IsDragLockEnabled, Settings, 1),
      QUERY(IsTactoExtEnabled, Settings, 0),
      QUERY(IsVScrollEnabled, Settings, 1),
      QUERY(IsHScrollEnabled, Settings, 0),
      QUERY(IsZoomScrollEnabled, Settings, 1),
      QUERY(IsDataZoomScrollEnabled, Settings, 0),
      QUERY(IsLTapSndEnabled, Settings, 0),
      QUERY(IsRTapSndEnabled, Settings, 1),
      QUERY(IsDragSndEnabled, Settings, 1),
      QUERY(IsExtRgnSndEnabled, Settings, 0),
      QUERY(GetPadType, Table, 1),
      QUERY(IsTouchpad, Table, 2),
      QUERY(GetFirmwareRev, Firmware, 0),
      QUERY(GetMinX, Fixed, 0),
      QUERY(GetMaxX, Fixed, 2047),
      QUERY(GetMinY, Fixed, 0),
      QUERY(GetMaxY, Fixed, 1535),
      QUERY(GetEdgeMinX, Fixed, 180),
      QUERY(GetEdgeMaxX, Fixed, 1868),
      QUERY(GetEdgeMinY, Fixed, 240),
      QUERY(GetEdgeMaxY, Fixed, 1356),
      QUERY(GetPressureMax, Fixed, 128),
      QUERY(GetPressureTouch, Fixed, 18),
      QUERY(GetPadMinX, Fixed, 0),
      QUERY(GetPadMaxX, Fixed, 0),
      QUERY(GetPadMinY, Fixed, 0),
      QUERY(GetPadMaxY, Fixed, 0),
      QUERY(GetSampleRate, Fixed, 0),
      QUERY(IsPenEnabled, Fixed, 0),
      Query{"SetSampleRate", Source::Fixed, 0, [](Library &l, HPAD p) { return l.SetSampleRate(p, 120); }},
  };
  return queries;
}

#undef QUERY

// The code of the one request each kind of query sends.
ULONG RequestOf(Source from) {
  switch (from) {
    case Source::Settings: return IOCTL_PAD_GET_SETTINGS;
    case Source::Table: return IOCTL_PAD_GET_DEVICE_INFO;
    case Source::Firmware: return IOCTL_PAD_GET_FIRMWARE;
    default: return 0;
  }
}

struct QueryFamily {
  const char *Name;
  win32sim::Version Version;
};

class QueryTableTest : public QueriesTest, public ::testing::WithParamInterface<QueryFamily> {
 protected:
  void SetUp() override {
    TouchpadTest::SetUp();
    client_ = Client(GetParam().Version);
    lib_ = std::make_unique<Library>(client_);
    panel_ = std::make_unique<ControlClient>(Client(win32sim::kWindows2000, "rundll32.exe"), false);
  }
};

// Each of the 38 pad queries and the two device queries, for a pad of each
// model, a mouse and a wheel mouse: present; with the driver refusing the
// table, then the settings and firmware; suspended; gone. Each query reads
// its own source afresh, with one request, and answers 0 when that fails;
// the fixed answers hold for every registered pad.
TEST_P(QueryTableTest, EveryQueryOfEveryDeviceAsItComesAndGoes) {
  ASSERT_EQ(EveryPadQuery().size(), 38u);
  struct Spot {
    const char *What;
    int Slot;
    Kind Device;
    int Model;
    USHORT Firmware;  // as the device's firmware reports it
    DWORD Type;
  };
  const Spot spots[] = {
      {"SimpleHeron", SLOT_PS2, Kind::Pad, PAD_MODEL_SIMPLEHERON, 0x0401, DEVTYPE_TOUCHPAD},
      {"CleverHeron", 3, Kind::Pad, PAD_MODEL_CLEVERHERON, 0x0502, DEVTYPE_TOUCHPAD},
      {"StrongHeron", 5, Kind::Pad, PAD_MODEL_STRONGHERON, 0x0503, DEVTYPE_TOUCHPAD},
      {"RoverHeron", 8, Kind::Pad, PAD_MODEL_ROVERHERON, 0x0504, DEVTYPE_TOUCHPAD},
      {"CalmHeron", 12, Kind::Pad, PAD_MODEL_CALMHERON, 0x0605, DEVTYPE_TOUCHPAD},
      {"a mouse", 1, Kind::Mouse, 0, 0, DEVTYPE_MOUSE},
      {"a wheel mouse", 10, Kind::Wheel, 0, 0, DEVTYPE_NONE},
  };
  enum class Then { Nothing, RefuseTable, RefuseSettings, Suspend, Remove };
  struct State {
    const char *Name;
    Then Step;
    bool Settings, Table, Firmware;  // whether each source still answers
    bool Typed;                      // whether the table gives the device's kind
  };
  const State states[] = {
      {"present", Then::Nothing, true, true, true, true},
      {"table refused", Then::RefuseTable, true, false, true, false},
      {"settings and firmware refused", Then::RefuseSettings, false, true, false, true},
      // A suspended device keeps its context: its record and firmware answer,
      // but the table has it as nothing until it is back.
      {"suspended", Then::Suspend, true, true, true, false},
      {"gone", Then::Remove, false, true, false, false},
  };
  for (const Spot &spot : spots) {
    SCOPED_TRACE(spot.What);
    ASSERT_TRUE(Plug(spot.Slot, spot.Device, spot.Model, spot.Firmware));
    Change(spot.Slot, SetRecord);
    HPAD pad = Pad(IdOfSlot(spot.Slot));
    ASSERT_NE(pad, nullptr);
    for (const State &state : states) {
      SCOPED_TRACE(state.Name);
      testsupport::DriverSpy spy;
      switch (state.Step) {
        case Then::RefuseTable:
          spy.Refuse([](const auto &s) { return s.Code == IOCTL_PAD_GET_DEVICE_INFO; });
          break;
        case Then::RefuseSettings:
          spy.Refuse([](const auto &s) {
            return s.Code == IOCTL_PAD_GET_SETTINGS || s.Code == IOCTL_PAD_GET_FIRMWARE;
          });
          break;
        case Then::Suspend: Suspend(spot.Slot); break;
        case Then::Remove: Remove(spot.Slot); break;
        case Then::Nothing: break;
      }
      DWORD type = state.Typed ? spot.Type : DWORD(DEVTYPE_NONE);
      ntsim::ScopedProcess as(client_);
      for (const Query &q : EveryPadQuery()) {
        SCOPED_TRACE(q.Name);
        DWORD expected = q.Value;
        switch (q.From) {
          case Source::Settings: expected = state.Settings ? q.Value : 0; break;
          case Source::Table: expected = q.Value == 1 ? type : DWORD(type == DEVTYPE_TOUCHPAD); break;
          case Source::Firmware: expected = state.Firmware ? spot.Firmware : 0; break;
          case Source::Fixed: break;
        }
        spy.Clear();
        EXPECT_EQ(q.Ask(Lib(), pad), expected);
        if (q.From == Source::Fixed) {
          EXPECT_TRUE(spy.All().empty());
        } else {
          ASSERT_EQ(spy.All().size(), 1u) << "one request, afresh";
          EXPECT_EQ(spy.All()[0].Code, RequestOf(q.From));
        }
      }
      EXPECT_EQ(Lib().GetDeviceType(IdOfSlot(spot.Slot)), type);
      EXPECT_EQ(Lib().IsDriverPresent(), TRUE);
    }
    ntsim::ScopedProcess as(client_);
    EXPECT_TRUE(Lib().ReleasePad(pad));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, QueryTableTest,
                         ::testing::Values(QueryFamily{"Nt", win32sim::kWindows2000},
                                           QueryFamily{"Win9x", win32sim::kWindows98}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tptest
