// The options page in the Mouse control panel: extenders and tap sounds
// from and to the driver, the rotation reset, and the AutoJump level that
// goes to the agent at the click and to the registry on Apply.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "tactoapi_sim.h"

namespace mousepropstest {
namespace {

using ::testing::ElementsAre;

// Runs the options page of the real extension and reads back three places: the driver's record,
// the user's registry and the log of agent calls. A test logs the user on, plugs a device, puts
// the record or registry into a known state, and then opens the sheet, because the page takes its
// first state from them. Clicks reach the driver and the agent straight away, while the registry
// waits for Apply or OK. Cancel takes the driver back to the last applied state, but not the
// agent.
constexpr int kExt0 = 1081, kExt1 = 1082, kExt2 = 1083;
constexpr int kLeftTap = 1085, kRightTap = 1086, kExtRegion = 1087, kDrag = 1088;
constexpr int kJump0 = 1089, kJump2 = 1091, kJump3 = 1092;
constexpr int kCalibrate = 1094, kCalibrationText = 1095, kResetRotation = 1140;

class OptionsTest : public SheetTest {
 protected:
  // The base goes first because it cancels a sheet left open; clearing the call log afterwards
  // also drops whatever that closing recorded.
  void TearDown() override {
    SheetTest::TearDown();
    tactoapi::ClearCalls();
  }
  std::string CommonKey() { return Hive() + "\\Software\\Velmor\\Tactra\\Common"; }
  // The stored level's bytes; empty when there is none.
  std::vector<UCHAR> StoredAutoJump(ULONG *type = nullptr) {
    // `type` is written only when the value exists, so a caller has to initialise it.
    auto v = ntsim::registry::GetValue(CommonKey(), "AutoJump");
    if (!v) return {};
    if (type) *type = v->Type;
    return std::vector<UCHAR>(v->Data.begin(), v->Data.end());
  }
  static std::vector<int> AgentLevels() {
    std::vector<int> levels;
    for (auto &c : tactoapi::Calls())
      if (c.Function == "SetAutoJump") levels.push_back(c.Level);
    return levels;
  }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
};

TEST_F(OptionsTest, APadShowsItsRecordAndTogglesGoToTheDriverAndApplyWritesTheBits) {
  User();
  PlugPad();
  // 0x0800 | 0x1000 | 0x0001 makes 0x1801. The 0x0001 has no box here and must survive the clicks
  // below.
  EditDriverRecord(0, [](DeviceSettings &r) {
    r.MotionExtenders = 1;
    r.SoundFlags = 0x0800 | 0x1000 | 0x0001;  // right tap, extended regions, and a bit of another page
    r.Rotation = 40;
  });
  HWND page = Open(kOptions);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Checked(page, kExt1));
  EXPECT_FALSE(Checked(page, kExt0));
  EXPECT_FALSE(Checked(page, kLeftTap));
  EXPECT_TRUE(Checked(page, kRightTap));
  EXPECT_TRUE(Checked(page, kExtRegion));
  EXPECT_FALSE(Checked(page, kDrag));
  EXPECT_TRUE(Checked(page, kJump0)) << "no stored level";
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kCalibrationText)));
  for (int id = 1080; id <= 1088; ++id) EXPECT_TRUE(Enabled(page, id)) << id;

  // A click flips one bit and keeps the rest: 0x1801 becomes 0x1C01, and the second click brings
  // back 0x1801.
  Click(page, kLeftTap);
  EXPECT_EQ(DriverRecord(0).SoundFlags, 0x0800 | 0x1000 | 0x0001 | 0x0400);
  Click(page, kLeftTap);
  EXPECT_EQ(DriverRecord(0).SoundFlags, 0x0800 | 0x1000 | 0x0001) << "twice is as before";
  Click(page, kDrag);
  Click(page, kExt2);
  Click(page, kResetRotation);
  DeviceSettings live = DriverRecord(0);
  EXPECT_EQ(live.MotionExtenders, 2);
  EXPECT_EQ(live.Rotation, 0);

  Press(PSBTN_APPLYNOW);
  std::vector<std::string> values;
  for (const char *name : {"Rotation", "MotionExtenders", "LeftTapSound", "RightTapSound", "DragSound",
                           "ExtendedRegionSound"})
    values.push_back(DeviceValue("PS2 RoverHeron", name));
  // One flags word is stored as four values. Left tap is 0 after two clicks, right tap and regions
  // come from the record, and drag from its click.
  EXPECT_THAT(values, ElementsAre("0", "2", "0", "1", "1", "1"));
  ULONG type = 0;
  // Apply stores the level the page shows, here 0, even though nothing was stored before.
  EXPECT_THAT(StoredAutoJump(&type), ElementsAre(0, 0, 0, 0));
  EXPECT_EQ(type, ULONG(REG_BINARY));

  // Cancel goes back to the applied 2, not to the 1 that the page opened with.
  Click(page, kExt0);
  Press(PSBTN_CANCEL);
  EXPECT_EQ(DriverRecord(0).MotionExtenders, 2);
}

TEST_F(OptionsTest, AWheelMouseHasTheTouchpadGroupDisabledAndApplyWritesRotationAndAutoJumpOnly) {
  User();
  PlugWheel();
  EditDriverRecord(9, [](DeviceSettings &r) { r.Rotation = 350; });
  HWND page = Open(kOptions);
  ASSERT_NE(page, nullptr);
  for (int id = 1080; id <= 1088; ++id) EXPECT_FALSE(Enabled(page, id)) << id;
  Press(PSBTN_APPLYNOW);
  EXPECT_EQ(DeviceValue("USB5 Wheel", "Rotation"), "350");
  // These values must be absent, not "0": Apply leaves out what the device does not have.
  for (const char *name : {"MotionExtenders", "LeftTapSound", "DragSound"})
    EXPECT_EQ(DeviceValue("USB5 Wheel", name), "(none)") << name;
  EXPECT_EQ(StoredAutoJump().size(), 4u);
}

TEST_F(OptionsTest, AStoredLevelIsShownAndAClickReachesTheAgentAtOnceButTheRegistryOnlyOnApply) {
  User();
  PlugPad();
  ntsim::registry::SetBinary(CommonKey(), "AutoJump", {2, 0, 0, 0});
  ASSERT_NE(pc_->Start(shell_, "padagent.exe"), nullptr);
  // Cleared after the agent has started, so that only calls caused by the page are counted.
  tactoapi::ClearCalls();
  HWND page = Open(kOptions);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Checked(page, kJump2));

  Click(page, kJump3);
  EXPECT_THAT(AgentLevels(), ElementsAre(3));
  EXPECT_THAT(StoredAutoJump(), ElementsAre(2, 0, 0, 0));
  // Cancel leaves the agent's level and the stored one as they are.
  Press(PSBTN_CANCEL);
  ASSERT_TRUE(panel_->Closed());
  EXPECT_THAT(StoredAutoJump(), ElementsAre(2, 0, 0, 0));
  // Still a single call: Cancel does not send the old level 2 back.
  EXPECT_THAT(AgentLevels(), ElementsAre(3));

  page = Open(kOptions);
  ASSERT_NE(page, nullptr);
  // The page reads the stored 2, although the agent was last told 3.
  EXPECT_TRUE(Checked(page, kJump2));
  Click(page, kJump3);
  Press(PSBTN_OK);
  EXPECT_THAT(StoredAutoJump(), ElementsAre(3, 0, 0, 0));
}

// The calibration is not part of the page yet: its button cannot start it.
TEST_F(OptionsTest, TheCalibrateButtonIsDisabled) {
  User();
  PlugPad();
  HWND page = Open(kOptions);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Enabled(page, kCalibrate));
}

// A volatile product key (left by another program) can hold no lasting
// "Common" key.
TEST_F(OptionsTest, WhenCommonCannotBeMadeApplyShowsBox13AndWritesOnlyTheRotation) {
  User();
  PlugPad();
  Run([] {
    HKEY product = nullptr, device = nullptr;
    char none[] = "";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmor\\Tactra", 0, none, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &product, nullptr),
              ERROR_SUCCESS);
    // The device key is made beforehand, since opening an existing key works where creating a
    // lasting one under a volatile parent fails. That is how the rotation can still be written.
    ASSERT_EQ(RegCreateKeyExA(product, "PS2 RoverHeron", 0, none, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &device, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(device);
    RegCloseKey(product);
  });
  HWND page = Open(kOptions);
  ASSERT_NE(page, nullptr);
  Click(page, kDrag);
  // The answer is queued first, because the box comes up while Press is still running.
  win32sim::ScriptMessageBox(IDOK);
  Press(PSBTN_APPLYNOW);
  auto boxes = win32sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "The touchpad settings cannot be stored in the registry.");
  EXPECT_EQ(boxes[0].Type, UINT(MB_OK));
  EXPECT_NE(DeviceValue("PS2 RoverHeron", "Rotation"), "(none)");
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "DragSound"), "(none)");
  EXPECT_TRUE(StoredAutoJump().empty());
}

}  // namespace
}  // namespace mousepropstest
