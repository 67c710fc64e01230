// The program the user gave a trigger in the control panel: found from the
// action's origin under the device's ShortCuts key, started from its item
// list when that is sound, else from its command.
#include "action_fixture.h"

namespace agenttest {
namespace {

struct Value {
  std::string Name;
  ULONG Type;
  std::vector<UCHAR> Data;  // for text: its characters, as written
};

Value Sz(const std::string &name, const std::string &text, bool terminated = true) {
  std::vector<UCHAR> data(text.begin(), text.end());
  if (terminated) data.push_back(0);
  return {name, REG_SZ, data};
}
Value ExpandSz(const std::string &name, const std::string &text) {
  Value v = Sz(name, text);
  v.Type = REG_EXPAND_SZ;
  return v;
}
Value Binary(const std::string &name, const std::vector<UCHAR> &bytes) { return {name, REG_BINARY, bytes}; }

const char *kDiary = "C:\\Apps\\diary.exe";

std::vector<UCHAR> List(const std::string &path) {
  auto bytes = win32sim::IdListForPath(path);
  return std::vector<UCHAR>(bytes.begin(), bytes.end());
}
// The list with its terminator cut off: the chain of sizes runs to the end.
std::vector<UCHAR> Unterminated(const std::string &path) {
  auto bytes = List(path);
  bytes.resize(bytes.size() - 2);
  return bytes;
}
// An item claiming more bytes than the value has.
std::vector<UCHAR> Overlong(const std::string &path) {
  auto bytes = List(path);
  bytes[0] = UCHAR(bytes.size() + 10);
  return bytes;
}

enum class Started { Nothing, Command, ItemList };

struct TriggerCase {
  const char *Name;
  ULONG Origin;
  std::string Key;  // below the user's "Software\Velmor\Tactra"
  std::vector<Value> Values;
  Started Expect;
  std::vector<UCHAR> ExpectedList;
  std::string ExpectedFile;
  bool CommandRead;
};
void PrintTo(const TriggerCase &c, std::ostream *os) { *os << c.Name; }

class TriggerTable : public ActionTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTable, TheTriggersProgramStartsFromItsListOrItsCommand) {
  const TriggerCase &c = GetParam();
  Begin(win32sim::kWindows98);
  for (const Value &v : c.Values) {
    if (v.Type == REG_BINARY) {
      reg::SetBinary(UserKey(c.Key), v.Name, v.Data);
    } else {
      std::vector<WCHAR> wide(v.Data.begin(), v.Data.end());
      reg::SetValue(UserKey(c.Key), v.Name, v.Type, wide.data(), wide.size() * sizeof(WCHAR));
    }
  }
  reg::ClearAccessLog();
  Raise(28, c.Origin);
  Effects e = Seen();
  switch (c.Expect) {
    case Started::Nothing:
      EXPECT_TRUE(e.Shell.empty());
      break;
    case Started::Command:
      ASSERT_EQ(e.Shell.size(), 1u);
      EXPECT_EQ(e.Shell[0].How, win32sim::ShellExecution::Call::ShellExecute);
      EXPECT_EQ(e.Shell[0].Verb, std::nullopt);
      EXPECT_EQ(e.Shell[0].File, std::optional<std::string>(c.ExpectedFile));
      EXPECT_EQ(e.Shell[0].Parameters, std::nullopt);
      EXPECT_EQ(e.Shell[0].Window, app_->Handle());
      break;
    case Started::ItemList: {
      ASSERT_EQ(e.Shell.size(), 1u);
      const auto &r = e.Shell[0];
      EXPECT_EQ(r.How, win32sim::ShellExecution::Call::ShellExecuteEx);
      EXPECT_EQ(r.Mask, ULONG(SEE_MASK_INVOKEIDLIST));
      EXPECT_EQ(r.Verb, std::nullopt);
      EXPECT_EQ(r.File, std::nullopt);
      EXPECT_EQ(r.Parameters, std::nullopt);
      EXPECT_EQ(r.Window, app_->Handle());
      EXPECT_EQ(r.Show, SW_SHOWNORMAL);
      ASSERT_TRUE(r.IdList);
      EXPECT_EQ(std::vector<UCHAR>(r.IdList->begin(), r.IdList->end()), c.ExpectedList);
      EXPECT_EQ(r.Target, c.ExpectedFile);
      break;
    }
  }
  bool commandRead = false;
  for (const auto &a : reg::AccessLog())
    if (a.Value.rfind("Command", 0) == 0) commandRead = true;
  EXPECT_EQ(commandRead, c.CommandRead);
  // The shell's allocator has all back.
  EXPECT_TRUE(win32sim::ShellBlocks(agent_).empty());
  EXPECT_EQ(win32sim::ShellMallocReferences(agent_), 0);
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

const std::string kBtn1 = "PS2 RoverHeron\\ShortCuts\\Btn1";
INSTANTIATE_TEST_SUITE_P(
    Origins, TriggerTable,
    ::testing::Values(
        TriggerCase{"Command", 0x00020401, kBtn1, {Sz("Command0", kDiary)}, Started::Command, {}, kDiary, true},
        // As the control panel writes it: without the terminator.
        TriggerCase{"CommandUnterminated", 0x00020401, kBtn1, {Sz("Command0", kDiary, false)}, Started::Command, {},
                    kDiary, true},
        TriggerCase{"CommandOfAnotherType", 0x00020401, kBtn1, {ExpandSz("Command0", kDiary)}, Started::Nothing, {},
                    "", true},
        // The list wins; the command is not even read.
        TriggerCase{"ItemList", 0x00020401, kBtn1,
                    {Binary("ItemID0", List(kDiary)), Sz("Command0", "C:\\Apps\\other.exe")}, Started::ItemList,
                    List(kDiary), kDiary, false},
        TriggerCase{"ItemListUnterminated", 0x00020401, kBtn1,
                    {Binary("ItemID0", Unterminated(kDiary)), Sz("Command0", "C:\\Apps\\other.exe")},
                    Started::Command, {}, "C:\\Apps\\other.exe", true},
        TriggerCase{"ItemListOverlong", 0x00020401, kBtn1,
                    {Binary("ItemID0", Overlong(kDiary)), Sz("Command0", "C:\\Apps\\other.exe")}, Started::Command,
                    {}, "C:\\Apps\\other.exe", true},
        TriggerCase{"ItemCountBelowTwo", 0x00020401, kBtn1,
                    {Binary("ItemID0", {1, 0, 'P', 0, 0}), Sz("Command0", "C:\\Apps\\other.exe")}, Started::Command,
                    {}, "C:\\Apps\\other.exe", true},
        TriggerCase{"ItemListEmpty", 0x00020401, kBtn1,
                    {Binary("ItemID0", {}), Sz("Command0", "C:\\Apps\\other.exe")}, Started::Command, {},
                    "C:\\Apps\\other.exe", true},
        TriggerCase{"ItemListAsText", 0x00020401, kBtn1,
                    {Sz("ItemID0", "C:\\x"), Sz("Command0", "C:\\Apps\\other.exe")}, Started::Command, {},
                    "C:\\Apps\\other.exe", true},
        // The control panel writes the zone's key in capitals.
        TriggerCase{"KeyOfOtherCase", 0x00020407, "PS2 RoverHeron\\ShortCuts\\TAP3", {Sz("Command0", kDiary)},
                    Started::Command, {}, kDiary, true},
        TriggerCase{"StandardMouse", 0x05010002, "USB1 Std\\ShortCuts\\Btn2", {Sz("Command0", kDiary)},
                    Started::Command, {}, kDiary, true},
        TriggerCase{"WheelMouse", 0x02030004, "COM2 Wheel\\ShortCuts\\Btn4", {Sz("Command0", kDiary)},
                    Started::Command, {}, kDiary, true},
        TriggerCase{"OtherModel", 0x0C020306, "USB8 StrongHeron\\ShortCuts\\Tap2", {Sz("Command0", kDiary)},
                    Started::Command, {}, kDiary, true},
        // The variant in lower-case hexadecimal.
        TriggerCase{"VariantTen", 0x000204A1, kBtn1, {Sz("Command0", "C:\\zero.exe"), Sz("Commanda", kDiary)},
                    Started::Command, {}, kDiary, true},
        TriggerCase{"NoKind", 0x00000401, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false},
        TriggerCase{"NoSuchKind", 0x00040401, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false},
        TriggerCase{"NoSuchModel", 0x00020601, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false},
        TriggerCase{"NoTrigger", 0x00020400, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false},
        TriggerCase{"TriggerEleven", 0x0002040B, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false},
        TriggerCase{"NoSuchSlot", 0x0D020401, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false},
        TriggerCase{"NoKey", 0x00020402, kBtn1, {Sz("Command0", kDiary)}, Started::Nothing, {}, "", false}),
    [](const auto &info) { return std::string(info.param.Name); });

// Whatever the shell's allocator refuses, nothing starts and nothing is kept.
TEST_F(ActionTest, AnAllocatorThatFailsStartsNothingAndKeepsNothing) {
  Begin(win32sim::kWindows98);
  reg::SetBinary(ShortcutKey("Btn1"), "ItemID0", List(kDiary));
  for (auto fault : {win32sim::ShellFault::GetMalloc, win32sim::ShellFault::Alloc}) {
    win32sim::InjectShellFault(fault);
    Raise(28, kBtn1Origin);
    EXPECT_TRUE(Seen().Shell.empty());
    EXPECT_TRUE(win32sim::ShellBlocks(agent_).empty());
    EXPECT_EQ(win32sim::ShellMallocReferences(agent_), 0);
  }
  EXPECT_EQ(ArmsSinceForget(), 2u);
}

// The whole road on Windows 2000: the control panel gave the second hot
// zone a program, and a tap there starts it from its item list.
TEST_F(ActionTest, AHotZoneStartsTheProgramTheControlPanelGaveIt) {
  reg::SetBinary(reg::UserHive(Sid()) + "\\Software\\Velmor\\Tactra\\PS2 RoverHeron\\ShortCuts\\TAP4", "0", {28});
  Begin(win32sim::kWindows2000);
  std::string key = ShortcutKey("TAP4");
  reg::SetString(key, "Name0", "Diary", false);
  reg::SetString(key, "Command0", kDiary, false);
  reg::SetBinary(key, "ItemID0", List(kDiary));
  TapHotZone(700);
  Effects e = Seen();
  ASSERT_EQ(e.Shell.size(), 1u);
  EXPECT_EQ(e.Shell[0].Mask, ULONG(SEE_MASK_INVOKEIDLIST));
  EXPECT_EQ(e.Shell[0].Target, kDiary);
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].CommandLine, kDiary);
  EXPECT_EQ(launches[0].Caller, agent_);
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

}  // namespace
}  // namespace agenttest
