// Device settings: defaults, Config1, the acceleration tables, the device's
// key name, the per-user values and the shortcut table read from the
// calling user's hive.
#include <gmock/gmock.h>

#include <cstring>
#include <array>
#include <functional>
#include <optional>

#include "driver_fixture.h"

namespace {

using testsupport::DriverTest;
namespace reg = ntsim::registry;

// Checks device settings at three depths: direct calls to the routines for Config1, acceleration
// tables and key names, a load of per-user values into a private copy, and full reloads of the
// live pad. The fixture attaches one pad and creates one user process, and the expected values of
// most tests start from that pad's defaults. Per-user values come from the hive of whichever
// process is current, so loads and reloads run inside a scoped process. Registry contents last for
// a whole test, which is why loops over cases delete the key or value before the next one.
constexpr const char *kUser = "S-1-5-21-1001";

// Narrows the wide characters one by one, which is enough for the plain ASCII names used here. A
// return of 0 means the device has no name and becomes an empty string; the buffer is not read
// then. The 32 counts characters, not bytes.
std::string KeyName(PadContext *context) {
  WCHAR buffer[32];
  if (DeviceKeyName(context, buffer, 32) == 0) return "";
  std::string out;
  for (WCHAR *p = buffer; *p; ++p) out.push_back(char(*p));
  return out;
}

class SettingsTest : public DriverTest {
 protected:
  // A RoverHeron on the PS/2 port, and a user program's process.
  void SetUp() override {
    DriverTest::SetUp();
    // The firmware number matters: for this model 0x0402 puts the second button third, so
    // DefaultButton2 starts at 3 in the tests below.
    Arrive(0x8005, 0, 0x0402);
    pad_ = ContextAt(0);
    user_ = UserProcess(kUser);
  }
  // The name is spelled out instead of taken from DeviceKeyName, so a wrong name from the driver
  // makes the lookups miss instead of agreeing with itself.
  std::string PadKey() { return DeviceKey(kUser, "PS2 RoverHeron"); }
  // The per-user values read into a copy of the defaults, as the user.
  DeviceSettings Load() {
    DeviceSettings record;
    // Starting from a copy keeps the values of one case from becoming the starting point of the
    // next. A test that wants another starting point changes the live settings before calling
    // Load.
    std::memcpy(&record, pad_->Settings, sizeof record);
    // Must be in force before the load and until it returns, since the current process decides
    // which user's hive is read.
    ntsim::ScopedProcess as(user_);
    LoadUserSettings(pad_->Kind, pad_->Slot, pad_->Model, &record, pad_);
    return record;
  }
  // Unlike Load, this changes the live pad. With settings false only the shortcut table is rebuilt
  // and the per-user values keep what they had.
  void Reload(PEPROCESS process, bool settings = true) {
    ntsim::ScopedProcess as(process);
    ReloadDevice(pad_, settings ? TRUE : FALSE);
  }
  // Splits the table into its 8-byte entries: a key byte, an action byte and up to six bytes of
  // data. A key of 0 ends the list.
  std::vector<std::array<UCHAR, 8>> Table() {
    std::vector<std::array<UCHAR, 8>> out;
    // The count is needed as a second stop, because a full table has no zero key among its
    // entries.
    for (int i = 0; i < SHORTCUT_TABLE_ENTRIES; ++i) {
      std::array<UCHAR, 8> e;
      std::memcpy(e.data(), pad_->Shortcuts + i * 8, 8);
      if (e[0] == 0) break;
      out.push_back(e);
    }
    return out;
  }
  // The trigger is a subkey and the variant is the name of a value in it; the first byte is the
  // action. In the table the two share the key byte, variant in the high four bits: Btn2 with
  // variant 3 becomes 0x32, and Tap1, trigger 5, with variant 1 becomes 0x15.
  void SetShortcut(const std::string &trigger, int variant, std::vector<UCHAR> bytes) {
    reg::SetBinary(PadKey() + "\\ShortCuts\\" + trigger, std::to_string(variant), bytes);
  }

  PadContext *pad_ = nullptr;
  PEPROCESS user_ = nullptr;
};

TEST_F(SettingsTest, ArrivalSetsTheDefaults) {
  const DeviceSettings &s = *pad_->Settings;
  EXPECT_EQ(int(s.Reserved0), 1);
  EXPECT_EQ(int(s.DefaultButton2), 3);  // a RoverHeron with firmware 4.2 has its second button third
  // With the second button third, entries two and three of the plain order 1, 2, 3 change places.
  // The fourth entry stays 0.
  EXPECT_EQ(std::vector<int>(s.ButtonMap, s.ButtonMap + 4), (std::vector<int>{1, 3, 2, 0}));
  EXPECT_EQ(s.EnableTap, 1);
  EXPECT_EQ(s.CornerTapButton, 2);
  EXPECT_EQ(int(s.Rotation), 0);
  EXPECT_EQ(s.ScrollType, 1);
  EXPECT_EQ(s.ScrollLines, 3);
  EXPECT_EQ(s.Reserved16, 1);
  EXPECT_EQ(int(s.SoundFlags), 0x1E04);
  EXPECT_EQ(s.Reserved24, 63);
  EXPECT_EQ(s.MotionExtenders, 1);
  EXPECT_EQ(s.ShortCuts, 1);
  EXPECT_EQ(s.ScrollDataZoom, 0);
  EXPECT_EQ(s.ScrollVertical, 1);
  EXPECT_EQ(s.ScrollHor, 1);
  EXPECT_EQ(s.ScrollZoom, 1);
  EXPECT_EQ(int(s.PointerSensitivity), 100);
  EXPECT_EQ(ULONG(s.AccelerationRef), 0u);
  EXPECT_EQ(ULONG(s.Acceleration), 3u);
  // Compares addresses: the context points into the shared array, at the index held in the
  // Acceleration setting, and has no table of its own.
  EXPECT_EQ((pad_->Acceleration), &AccelerationTables[3]);
  EXPECT_EQ(s.ScrollAreaSound, 0);
  EXPECT_EQ(s.ScrollSound, 1);
  EXPECT_EQ(s.ZoomSound, 1);
  EXPECT_EQ(s.PreviousNextSound, 1);
  EXPECT_EQ(s.EnableGestures, 1);
  EXPECT_EQ(s.PenEnabled, 0);
  EXPECT_EQ(s.SingleTapTime, 8);
  EXPECT_EQ(s.DoubleTapTime, 15);
  // The shortcut table ends at once until the first reload.
  EXPECT_EQ(pad_->Shortcuts[0], 0);

  Arrive(0x0202, 0);  // a wheel mouse scrolls with wheel sessions
  EXPECT_EQ(ContextAt(SLOT_USB1)->Settings->ScrollType, 2);
  EXPECT_EQ(ContextAt(SLOT_USB1)->Settings->DefaultButton2, 2);
}

TEST_F(SettingsTest, Config1FlagsAndTheButtonLayout) {
  struct Case {
    std::optional<ULONG> Config1;
    UCHAR Kind, Model;
    USHORT Firmware;
    UCHAR ScrollDataZoom, DataZoomIn97, ScrollType, Forced, DefaultButton2;
  };
  // Bits from 0x10000 upward force a model, bit 16+n giving n+1: 0x100000 is bit 20 and gives 5.
  // For model 4, firmware 0x0503 to 0x05FF puts the second button second, while 0x0502 and 0x0600
  // on either side put it third. Model 0 has it third, yet with 0x20000 the result is 2, the
  // layout of the forced model 2.
  const Case cases[] = {
      {std::nullopt, 2, 4, 0x0402, 0, 0, 1, 0, 3},
      {0x30000, 2, 4, 0x0402, 0, 0, 1, 1, 3},  // the lowest model bit wins
      {0x100000, 2, 4, 0x0402, 0, 0, 1, 5, 3},
      {0x6, 2, 4, 0x0402, 0, 0, 1, 0, 3},      // data-zoom bits need 0x1
      {0x3, 2, 4, 0x0402, 1, 0, 1, 0, 3},
      {0x5, 2, 4, 0x0402, 0, 1, 1, 0, 3},
      {0xF, 2, 4, 0x0402, 0, 1, 0, 0, 3},      // no regions, after the data-zoom step
      {std::nullopt, 2, 4, 0x0502, 0, 0, 1, 0, 3},
      {std::nullopt, 2, 4, 0x0503, 0, 0, 1, 0, 2},
      {std::nullopt, 2, 4, 0x05FF, 0, 0, 1, 0, 2},
      {std::nullopt, 2, 4, 0x0600, 0, 0, 1, 0, 3},
      {std::nullopt, 2, 2, 0x0402, 0, 0, 1, 0, 2},
      {0x20000, 2, 0, 0x0402, 0, 0, 1, 2, 2},
      {std::nullopt, 2, 0, 0x0402, 0, 0, 1, 0, 3},
      {std::nullopt, 1, 0, 0x0402, 0, 0, 1, 0, 2},
  };
  for (const Case &c : cases) {
    // The value outlives its case, so a case without Config1 has to delete what the case before it
    // wrote.
    if (c.Config1)
      reg::SetDword(ServiceParameters(), "Config1", *c.Config1);
    else
      reg::DeleteValue(ServiceParameters(), "Config1");
    DeviceSettings record;
    std::memcpy(&record, pad_->Settings, sizeof record);
    // A mark that the pad's own map does not have there. Both expected maps end in 2, which shows
    // that ApplyConfig1 rewrites the first three entries and leaves the fourth alone.
    record.ButtonMap[3] = 2;
    UCHAR forced = 0;
    ApplyConfig1(&record, c.Kind, c.Model, &forced, c.Firmware);
    std::string what = "Config1 " + (c.Config1 ? std::to_string(*c.Config1) : std::string("missing")) +
                       " model " + std::to_string(c.Model) + " firmware " + std::to_string(c.Firmware);
    EXPECT_EQ(record.ScrollDataZoom, c.ScrollDataZoom) << what;
    EXPECT_EQ(record.DataZoomIn97, c.DataZoomIn97) << what;
    EXPECT_EQ(record.ScrollType, c.ScrollType) << what;
    // Vertical scrolling goes off together with the scroll regions, so 0xF must clear both fields.
    EXPECT_EQ(record.ScrollVertical, c.ScrollType ? 1 : 0) << what;
    EXPECT_EQ(forced, c.Forced) << what;
    EXPECT_EQ(int(record.DefaultButton2), c.DefaultButton2) << what;
    std::vector<int> map(record.ButtonMap, record.ButtonMap + 4);
    std::vector<int> expected = c.DefaultButton2 == 2 ? std::vector<int>{1, 2, 3, 2}
                                                      : std::vector<int>{1, 3, 2, 2};
    EXPECT_EQ(map, expected) << what;
  }
}

TEST_F(SettingsTest, AccelerationTables) {
  // Index 0 is only a filler so that the type can be the index: type 0 means no table.
  const int counts[] = {0, 8, 12, 16, 19, 24, 29};
  const int last[] = {0, 57, 59, 58, 53, 58, 59};
  for (int type = 1; type <= 6; ++type) {
    const AccelTable &t = AccelerationTables[type];
    EXPECT_EQ(t.Count, counts[type]);
    EXPECT_EQ(t.Thresholds[0], 1);
    EXPECT_EQ(t.Thresholds[t.Count - 1], last[type]);
    // Thresholds must rise strictly, so a repeated value fails as well as a falling one.
    for (int i = 1; i < t.Count; ++i) EXPECT_LT(t.Thresholds[i - 1], t.Thresholds[i]);
  }
  // The order counts: 6 is the last type accepted before 7 is refused, so the check after the loop
  // can tell a refusal from a change.
  for (ULONG type = 0; type <= 7; ++type) {
    ULONG ok = SelectAccelerationTable(0, type, &Control()->Table);
    EXPECT_EQ(ok, type <= 6 ? 1u : 0u) << type;
    if (type <= 6) {
      EXPECT_EQ(ULONG(pad_->Settings->Acceleration), type);
      EXPECT_EQ((pad_->Acceleration), type == 0 ? nullptr : &AccelerationTables[type]);
    }
  }
  EXPECT_EQ(ULONG(pad_->Settings->Acceleration), 6u);  // 7 changed nothing
  EXPECT_EQ(SelectAccelerationTable(1, 3, &Control()->Table), 0u);  // no device
}

TEST_F(SettingsTest, DeviceKeyNames) {
  // Slot, Kind and Model are enough to form the name, so a zeroed context that belongs to no
  // device will do. Slot 0 is PS2, 1 to 4 are COM1 to COM4 and 5 to 12 are USB1 to USB8, so slot
  // 12 gives USB8. Only kind 2 is named by its model; kind 0 has no name.
  PadContext probe{};
  const std::tuple<UCHAR, UCHAR, UCHAR, const char *> cases[] = {
      {0, 2, 4, "PS2 RoverHeron"},   {1, 2, 1, "COM1 SimpleHeron"}, {4, 2, 2, "COM4 CleverHeron"},
      {5, 2, 3, "USB1 StrongHeron"}, {12, 2, 5, "USB8 CalmHeron"},  {3, 2, 0, "COM3 Unknown"},
      {0, 1, 0, "PS2 Std"},          {8, 3, 0, "USB4 Wheel"},       {2, 0, 0, ""},
  };
  for (auto [slot, kind, model, name] : cases) {
    probe.Slot = slot;
    probe.Kind = kind;
    probe.Model = model;
    EXPECT_EQ(KeyName(&probe), name);
  }
  EXPECT_EQ(KeyName(pad_), "PS2 RoverHeron");
}

// One per-user value: the text stored, and what the field holds afterwards.
struct ValueCase {
  const char *Name;
  std::string Text;
  // False stores the text without its closing zero, so the driver has to stop at the stored
  // length.
  bool Terminated;
  // A function instead of an offset, so that bytes, words, single bits and a pair of fields fit in
  // one list.
  std::function<int(const DeviceSettings &)> Field;
  int Expected;
};

// The reader must match the width of the field. Used on a word holding 350 (0x15E), this one would
// return 94, the low byte.
std::function<int(const DeviceSettings &)> ByteAt(size_t offset) {
  return [offset](const DeviceSettings &s) { return int(reinterpret_cast<const UCHAR *>(&s)[offset]); };
}
std::function<int(const DeviceSettings &)> WordAt(size_t offset) {
  return [offset](const DeviceSettings &s) {
    USHORT v;
    std::memcpy(&v, reinterpret_cast<const UCHAR *>(&s) + offset, 2);
    return int(v);
  };
}
std::function<int(const DeviceSettings &)> DwordAt(size_t offset) {
  return [offset](const DeviceSettings &s) {
    ULONG v;
    std::memcpy(&v, reinterpret_cast<const UCHAR *>(&s) + offset, 4);
    return int(v);
  };
}
// Reduces the masked bit to 0 or 1, so the expected values do not depend on its position.
std::function<int(const DeviceSettings &)> Bit(USHORT bit) {
  return [bit](const DeviceSettings &s) { return (s.SoundFlags & bit) ? 1 : 0; };
}

// Turns a field name into an offset for the given reader: AT(Rotation, WordAt) is
// WordAt(offsetof(DeviceSettings, Rotation)).
#define AT(f, how) how(offsetof(DeviceSettings, f))

// Values outside the range are ignored, not clamped: with 25 to 350 and a start of 100, both 24
// and 351 leave 100. The start must therefore be the pad's default for that field. A low bound of
// 0 also tries the negative text -1.
std::vector<ValueCase> RangeCases(const char *name, std::function<int(const DeviceSettings &)> field,
                                  int low, int high, int start) {
  return {
      {name, std::to_string(low), true, field, low},
      {name, std::to_string(high), true, field, high},
      {name, std::to_string(low - 1), true, field, start},
      {name, std::to_string(high + 1), true, field, start},
      {name, "x", true, field, start},
      {name, std::to_string(high), false, field, high},  // stored without its zero
  };
}

// Here a number other than zero means on and is stored as 1, even -1; text that is not a number
// leaves the default.
std::vector<ValueCase> BoolCases(const char *name, std::function<int(const DeviceSettings &)> field,
                                 int start) {
  return {
      {name, "0", true, field, 0},   {name, "7", true, field, 1}, {name, "-1", true, field, 1},
      {name, "0", false, field, 0},  {name, "on", true, field, start},
  };
}

// Stricter than BoolCases: only 0 and 1 are taken, and 2 or an empty text leaves the bit as it
// was.
std::vector<ValueCase> BitCases(const char *name, USHORT bit, int start) {
  return {
      {name, "0", true, Bit(bit), 0}, {name, "1", true, Bit(bit), 1}, {name, "1", false, Bit(bit), 1},
      {name, "2", true, Bit(bit), start}, {name, "", true, Bit(bit), start},
  };
}

TEST_F(SettingsTest, EveryPerUserValueAtItsBounds) {
  std::vector<ValueCase> cases;
  auto add = [&cases](std::vector<ValueCase> more) { cases.insert(cases.end(), more.begin(), more.end()); };
  // The defaults of a PS/2 RoverHeron with firmware 4.2 are the starting values.
  add(RangeCases("Acceleration", AT(Acceleration, DwordAt), 0, 6, 3));
  add(RangeCases("MotionExtenders", AT(MotionExtenders, ByteAt), 0, 2, 1));
  add(RangeCases("Rotation", AT(Rotation, WordAt), 0, 360, 0));
  add(RangeCases("ShortCuts", AT(ShortCuts, ByteAt), 0, 1, 1));
  add(RangeCases("PointerSensitivity", AT(PointerSensitivity, WordAt), 25, 350, 100));
  add(RangeCases("PenEnabled", AT(PenEnabled, ByteAt), 0, 1, 0));
  add(RangeCases("ScrollType", AT(ScrollType, ByteAt), 0, 2, 1));
  add(RangeCases("SingleTapTime", AT(SingleTapTime, ByteAt), 6, 40, 8));
  add(RangeCases("DefaultButton2", AT(DefaultButton2, WordAt), 1, 3, 3));
  add(BitCases("LeftTapSound", SOUND_FLAG_LEFT_TAP, 1));
  add(BitCases("RightTapSound", SOUND_FLAG_RIGHT_TAP, 1));
  add(BitCases("DragSound", SOUND_FLAG_DRAG, 1));
  add(BitCases("ExtendedRegionSound", SOUND_FLAG_EXTENDED_REGION, 1));
  add(BoolCases("ScrollZoom", AT(ScrollZoom, ByteAt), 1));
  add(BoolCases("ScrollVertical", AT(ScrollVertical, ByteAt), 1));
  add(BoolCases("ScrollHor", AT(ScrollHor, ByteAt), 1));
  add(BoolCases("ScrollAreaSound", AT(ScrollAreaSound, ByteAt), 0));
  add(BoolCases("ScrollSound", AT(ScrollSound, ByteAt), 1));
  add(BoolCases("ZoomSound", AT(ZoomSound, ByteAt), 1));
  add(BoolCases("PreviousNextSound", AT(PreviousNextSound, ByteAt), 1));
  add(BoolCases("EnableGestures", AT(EnableGestures, ByteAt), 1));
  add(BoolCases("ScrollDataZoom", AT(ScrollDataZoom, ByteAt), 0));
  // Packs two fields into one number because EnableTap sets both: 12 is tapping on with corner
  // button 2, and 0 is both off.
  auto tap = [](const DeviceSettings &s) { return s.EnableTap * 10 + s.CornerTapButton; };
  add({{"EnableTap", "0", true, tap, 0}, {"EnableTap", "1", true, tap, 12},
       {"EnableTap", "2", true, tap, 12}, {"EnableTap", "0", false, tap, 0}});
  // Only 1 turns this one on; 7 does not, unlike the values in BoolCases.
  auto in97 = AT(DataZoomIn97, ByteAt);
  add({{"DataZoomIn97", "1", true, in97, 1}, {"DataZoomIn97", "7", true, in97, 0},
       {"DataZoomIn97", "1", false, in97, 1}, {"DataZoomIn97", "x", true, in97, 0}});
  for (const ValueCase &c : cases) {
    // Leaves a single value in the key, since a load reads every per-user value and leftovers of
    // earlier cases would be applied too.
    reg::DeleteKey(PadKey());
    reg::SetString(PadKey(), c.Name, c.Text, c.Terminated);
    DeviceSettings record = Load();
    EXPECT_EQ(c.Field(record), c.Expected)
        << c.Name << " = \"" << c.Text << "\"" << (c.Terminated ? "" : " (no terminating zero)");
  }
  // Missing: nothing changes.
  reg::DeleteKey(PadKey());
  DeviceSettings record = Load();
  // Comparing raw bytes, padding included, works because the record began as a byte copy of the
  // live settings.
  EXPECT_EQ(std::memcmp(&record, pad_->Settings, sizeof record), 0);
}

TEST_F(SettingsTest, DecimalTextIsParsedWithinItsLength) {
  // Blanks and a plus sign may come first, but nothing may follow the digits. Refused text leaves
  // the default 100, and a number too large is refused, not wrapped. 0250 is read as decimal; as
  // octal it would be 168.
  const std::pair<std::string, int> cases[] = {
      {"200", 200}, {" 200", 200}, {"\t+200", 200}, {"200x", 100}, {"200 ", 100},
      {"", 100},    {"+", 100},    {"2 00", 100},   {"99999999999", 100}, {"-99999999999", 100},
      {"0250", 250},
  };
  for (auto &[text, expected] : cases) {
    reg::SetString(PadKey(), "PointerSensitivity", text, true);
    EXPECT_EQ(Load().PointerSensitivity, expected) << "\"" << text << "\"";
  }
  // Zeros inside the stored length end the number; anything after them does not count.
  const UCHAR padded[] = {'2', 0, '0', 0, '0', 0, 0, 0, 0, 0};
  reg::SetValue(PadKey(), "PointerSensitivity", REG_SZ, padded, sizeof padded);
  EXPECT_EQ(Load().PointerSensitivity, 200);
  // Reads as 20, which is below the minimum of 25, so the default stays. Had the 7 been joined on,
  // 207 would have been in range and accepted.
  const UCHAR trailing[] = {'2', 0, '0', 0, 0, 0, '7', 0};
  reg::SetValue(PadKey(), "PointerSensitivity", REG_SZ, trailing, sizeof trailing);
  EXPECT_EQ(Load().PointerSensitivity, 100);
  // Not text, or longer than 512 bytes: skipped.
  reg::SetDword(PadKey(), "PointerSensitivity", 200);
  EXPECT_EQ(Load().PointerSensitivity, 100);
  // The number itself is 200 and in range, so only the length, over 600 bytes, can cause the
  // refusal.
  reg::SetString(PadKey(), "PointerSensitivity", std::string(300, '0') + "200");
  EXPECT_EQ(Load().PointerSensitivity, 100);
}

TEST_F(SettingsTest, ButtonSwapFollowsTheSecondButtonOfTheMoment) {
  struct Case {
    const char *Swap;
    const char *SecondButton;  // read later in the same pass
    int DefaultButton2;
    std::vector<int> Map;
  };
  // The pad's own layout has its second button third (DefaultButton2 3).
  const Case cases[] = {
      {"0", nullptr, 3, {1, 3, 2, 0}},
      {"1", nullptr, 3, {2, 3, 1, 0}},
      {"1", "2", 2, {2, 3, 1, 0}},  // DefaultButton2 changes, ButtonMap is not derived again
      {"2", nullptr, 3, {1, 3, 2, 0}},
  };
  for (const Case &c : cases) {
    reg::DeleteKey(PadKey());
    reg::SetString(PadKey(), "ButtonSwap", c.Swap);
    if (c.SecondButton) reg::SetString(PadKey(), "DefaultButton2", c.SecondButton);
    DeviceSettings record = Load();
    EXPECT_EQ(int(record.DefaultButton2), c.DefaultButton2) << c.Swap;
    EXPECT_EQ(std::vector<int>(record.ButtonMap, record.ButtonMap + 4), c.Map) << c.Swap;
  }
  // With DefaultButton2 2 the swap works on buttons 1 and 2.
  pad_->Settings->DefaultButton2 = 2;
  reg::DeleteKey(PadKey());
  reg::SetString(PadKey(), "ButtonSwap", "1");
  DeviceSettings swapped = Load();
  // Exchanging 1 and 2 in the old map would give 2, 3, 1. The result 2, 1, 3 shows that the swap
  // writes the map anew from DefaultButton2.
  EXPECT_EQ(std::vector<int>(swapped.ButtonMap, swapped.ButtonMap + 4), (std::vector<int>{2, 1, 3, 0}));
}

TEST_F(SettingsTest, EachUserReloadsFromTheirOwnHive) {
  PEPROCESS bob = UserProcess("S-1-5-21-1002");
  reg::SetString(PadKey(), "PointerSensitivity", "150");
  reg::SetString(DeviceKey("S-1-5-21-1002", "PS2 RoverHeron"), "PointerSensitivity", "250");
  Reload(user_);
  EXPECT_EQ(int(pad_->Settings->PointerSensitivity), 150);
  Reload(bob);
  EXPECT_EQ(int(pad_->Settings->PointerSensitivity), 250);  // the last reload wins
  // A user whose hive is not loaded reads the default user's.
  reg::SetString(DeviceKey(".Default", "PS2 RoverHeron"), "PointerSensitivity", "50");
  // The pad still holds 250 from the reload before, so 50 can only come from the default user's
  // key.
  Reload(ntsim::CreateProcess("service.exe", "S-1-5-21-9999"));
  EXPECT_EQ(int(pad_->Settings->PointerSensitivity), 50);
}

TEST_F(SettingsTest, ArrivalReadsNoPerUserValue) {
  reg::SetString(DeviceKey(".Default", "COM1 SimpleHeron"), "PointerSensitivity", "50");
  reg::SetString(DeviceKey(kUser, "COM1 SimpleHeron"), "PointerSensitivity", "60");
  reg::SetDword(ServiceParameters(), "Config1", 0);
  // Cleared after the setup writes and just before the arrival, so that the log holds only what
  // the arrival touches.
  reg::ClearAccessLog();
  Arrive(0x8105, 0);
  auto log = reg::AccessLog();
  // Without an entry the loop below would pass without checking anything.
  ASSERT_FALSE(log.empty());  // Config1
  // Searching backwards from position 0 can match only at the start, so this tests that the key
  // begins with the machine's part of the registry.
  for (auto &a : log) EXPECT_EQ(a.Key.rfind("\\Registry\\Machine\\", 0), 0u) << a.Key << " " << a.Value;
  EXPECT_EQ(ContextAt(1)->Settings->PointerSensitivity, 100);
}

TEST_F(SettingsTest, RoverHeronHotZonesHaveBuiltInActions) {
  Reload(user_, false);
  using E = std::array<UCHAR, 8>;
  EXPECT_THAT(Table(), ::testing::ElementsAre(E{0x07, 24}, E{0x08, 25}, E{0x09, 26}, E{0x0A, 27}));
  // Bit n-1 of the mask stands for zone n, and zones 1 to 4 are triggers 0x07 to 0x0A.
  EXPECT_EQ(pad_->HotZoneMask, 0x0F);
  EXPECT_EQ(pad_->Settings->CornerTapButton, 2);

  // A zone set to "none" keeps its entry but leaves the mask.
  SetShortcut("Tap4", 0, {0});
  Reload(user_, false);
  // Stored entries come first and the built-in ones follow for zones without a value. Tap4 is
  // trigger 0x08, zone 2, so its bit 0x02 leaves 0x0F and 0x0D remains. The stored action 0
  // appears in the table as 66.
  EXPECT_THAT(Table(), ::testing::ElementsAre(E{0x08, 66}, E{0x07, 24}, E{0x09, 26}, E{0x0A, 27}));
  EXPECT_EQ(pad_->HotZoneMask, 0x0D);

  // Deleting the value returns the zone to its built-in action.
  reg::DeleteValue(PadKey() + "\\ShortCuts\\Tap4", "0");
  Reload(user_, false);
  EXPECT_EQ(Table().size(), 4u);
  // The mask is worked out afresh on a reload, so the cleared bit comes back.
  EXPECT_EQ(pad_->HotZoneMask, 0x0F);
}

TEST_F(SettingsTest, ShortcutValuesIntoTheTable) {
  SetShortcut("Btn2", 0, {28, 0x11, 0x22, 0x33});
  SetShortcut("Btn2", 3, {5});
  SetShortcut("Tap1", 0, {28});  // never read: a plain tap always clicks
  SetShortcut("Tap1", 1, {7});
  SetShortcut("Tap2", 0, {66});
  // The device key holds a value and a subkey of the same name.
  reg::SetString(PadKey(), "ShortCuts", "0");
  reg::ClearAccessLog();
  Reload(user_, false);
  using E = std::array<UCHAR, 8>;
  auto table = Table();
  ASSERT_GE(table.size(), 4u);
  EXPECT_EQ(table[0], (E{0x02, 28, 0x11, 0x22, 0x33}));
  EXPECT_EQ(table[1], (E{0x32, 5}));
  EXPECT_EQ(table[2], (E{0x15, 7}));
  EXPECT_EQ(table[3], (E{0x06, 66}));
  // Tap2 is the corner tap, and its stored action 66 takes away the click it had by default.
  EXPECT_EQ(pad_->Settings->CornerTapButton, 0);  // the corner tap is off
  EXPECT_EQ(pad_->Settings->ShortCuts, 1);  // a shortcut reload reads no value
  Reload(user_);
  EXPECT_EQ(pad_->Settings->ShortCuts, 0);
  // The second reload replaces the table; adding to it would have given more than eight entries.
  EXPECT_EQ(Table().size(), 8u);  // the four values and the hot zones' built-in entries
  for (auto &a : reg::AccessLog())
    EXPECT_FALSE(a.Key.find("Tap1") != std::string::npos && a.Value == "0");

  // A value longer than the entry keeps only what fits; one that is not
  // binary counts as missing.
  SetShortcut("Btn1", 0, {28, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  reg::SetString(PadKey() + "\\ShortCuts\\Btn3", "0", "28");
  Reload(user_, false);
  table = Table();
  EXPECT_EQ(table[0], (E{0x01, 28, 1, 2, 3, 4, 5, 6}));
  // Btn2 moves to second place although it was stored first: the order follows trigger and
  // variant, not the time of writing.
  EXPECT_EQ(table[1], (E{0x02, 28, 0x11, 0x22, 0x33}));
  for (auto &e : table) EXPECT_NE(e[0], 0x03);
}

TEST_F(SettingsTest, TheTableHoldsAtMost48Entries) {
  const char *triggers[] = {"Btn1", "Btn2", "Btn3", "Btn4", "Tap1", "Tap2", "Tap3", "Tap4", "Tap5", "Tap6"};
  // Ten triggers with eight variants, less the unread Tap1 variant 0, offer 79 values for 48
  // places.
  for (const char *t : triggers)
    for (int v = 0; v < 8; ++v) SetShortcut(t, v, {UCHAR(30 + v)});
  Reload(user_, false);
  for (int i = 0; i < SHORTCUT_TABLE_ENTRIES; ++i) EXPECT_NE(pad_->Shortcuts[i * 8], 0) << i;
  // Btn1..Btn4 (32) and Tap1 (7) fill 39; Tap2 adds 8 and Tap3 one.
  EXPECT_EQ(pad_->Shortcuts[47 * 8], 0x07);
  EXPECT_EQ(pad_->HotZoneMask, 0x01);  // no room for the other zones' built-in entries
}

TEST_F(SettingsTest, ASuspendedDeviceIsNotReloaded) {
  reg::SetString(PadKey(), "PointerSensitivity", "150");
  // Must come before the reload; the 150 stored above would otherwise replace the default 100.
  Suspend(Stack()->Port->Devices[0].get());
  Reload(user_);
  EXPECT_EQ(int(pad_->Settings->PointerSensitivity), 100);
}

TEST_F(SettingsTest, OnlyARoverHeronHasHotZones) {
  Arrive(0x8204, 0);  // a SimpleHeron on USB1
  PadContext *simple = ContextAt(SLOT_USB1);
  {
    ntsim::ScopedProcess as(user_);
    // Called directly because Reload works only on the fixture's pad. No shortcut is stored for
    // this device, so an entry here could only be a built-in one.
    ReloadDevice(simple, FALSE);
  }
  EXPECT_EQ(simple->Shortcuts[0], 0);
  EXPECT_EQ(simple->HotZoneMask, 0);
}

}  // namespace
