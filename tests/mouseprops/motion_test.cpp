// The pointer-motion page in the Mouse control panel: sensitivity and
// acceleration from and to the driver, their registry values on Apply, and
// the Windows trails that Cancel takes back and Apply makes permanent.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "tacto9x.h"

namespace mousepropstest {
namespace {

constexpr int kHelp = 0xE146;  // the class library's Help command
constexpr int kTrailsSlider = 1040, kSensitivity = 1041, kAcceleration = 1042, kTrailsCheck = 1043;

// Adds two outside views of the trails to the sheet fixture: the system calls the process made and
// the text stored in the user's hive. The tests can so tell a live change from a permanent one.
class MotionTest : public SheetTest {
 protected:
  // The simulator records calls for the whole PC, so setting calls are kept only if they came from
  // this process; reads of the trails are left out.
  std::vector<win32sim::SystemParametersCall> TrailsCalls() {
    std::vector<win32sim::SystemParametersCall> out;
    for (auto &c : win32sim::SystemParametersCalls())
      if (c.Action == SPI_SETMOUSETRAILS && c.ProcessId == ntsim::ProcessId(process_))
        out.push_back(c);
    return out;
  }
  // A missing value reads as "(none)", which stays distinct from "0", the text stored when trails
  // are applied as off.
  std::string PersistedTrails() {
    return ntsim::registry::GetString(Hive() + "\\Control Panel\\Mouse", "MouseTrails")
        .value_or("(none)");
  }
};

// A sensitivity put in the driver's record and the slider position the page must open at.
struct ShownCase {
  USHORT Sensitivity;
  int Position;
};

class MotionShown : public MotionTest, public ::testing::WithParamInterface<ShownCase> {};

// Sensitivities 110 and 0 both show at 20, the position of 100, so the position alone can't give
// back the record's value.
TEST_P(MotionShown, TheSlidersShowTheRecordAndAnUnknownSensitivityStaysUntilMoved) {
  const ShownCase &c = GetParam();
  User();
  PlugPad();
  // Written before the page opens, since the first slider positions are taken from the record.
  EditDriverRecord(0, [&](DeviceSettings &r) {
    r.PointerSensitivity = c.Sensitivity;
    r.Acceleration = 4;
  });
  HWND page = Open(kMotion);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SliderPos(page, kSensitivity), c.Position);
  EXPECT_EQ(SliderPos(page, kAcceleration), 4);
  // Windows 2000 has no pointer trails.
  for (int id : {kTrailsSlider, kTrailsCheck, 1235, 1237, 1239})
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, id))) << id;
  // Apply without a move keeps what another program wrote.
  Press(PSBTN_APPLYNOW);
  // With 110 in the record, a page that converted its position on Apply would write 100 here; both
  // the driver and the registry must still hold 110.
  EXPECT_EQ(DriverRecord(0).PointerSensitivity, c.Sensitivity);
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "PointerSensitivity"), std::to_string(c.Sensitivity));
}

INSTANTIATE_TEST_SUITE_P(Table, MotionShown,
                         ::testing::Values(ShownCase{100, 20}, ShownCase{350, 35}, ShownCase{25, 5},
                                           ShownCase{110, 20}, ShownCase{167, 24},
                                           ShownCase{0, 20}));

TEST_F(MotionTest, MovesGoToTheDriverAtOnceApplyWritesTheTextAndCancelRestoresTheApplied) {
  User();
  PlugPad();
  EditDriverRecord(0, [](DeviceSettings &r) {
    r.PointerSensitivity = 100;
    r.Acceleration = 1;
  });
  HWND page = Open(kMotion);
  ASSERT_NE(page, nullptr);

  Drag(page, kSensitivity, 24);
  Drag(page, kAcceleration, 5);
  // Read through the driver while the page is open and nothing is applied, so these values can
  // only come from the moves themselves.
  DeviceSettings live = DriverRecord(0);
  EXPECT_EQ(live.PointerSensitivity, 167);
  EXPECT_EQ(live.Acceleration, 5u);
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "PointerSensitivity"), "(none)") << "not before Apply";

  Press(PSBTN_APPLYNOW);
  size_t length = 0;
  // The length counts characters, not the bytes of the UTF-16 store: 3 for "167".
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "PointerSensitivity", &length), "167");
  EXPECT_EQ(length, 3u) << "no terminating zero";
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "Acceleration", &length), "5");
  EXPECT_EQ(length, 1u);

  // The ends of the slider's range, then Cancel: back to the applied values.
  Drag(page, kSensitivity, 35);
  Drag(page, kAcceleration, 0);
  // Shows that the driver really left the applied 167 and 5; without this the checks after Cancel
  // would pass even if nothing was restored.
  EXPECT_EQ(DriverRecord(0).PointerSensitivity, 350);
  EXPECT_EQ(DriverRecord(0).Acceleration, 0u);
  Press(PSBTN_CANCEL);
  ASSERT_TRUE(panel_->Closed());
  EXPECT_EQ(DriverRecord(0).PointerSensitivity, 167);
  EXPECT_EQ(DriverRecord(0).Acceleration, 5u);
  // The move to 350 was live only, so the stored text is still the applied one.
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "PointerSensitivity"), "167");
}

// On Windows NT the trails are refused by the system: Apply hands them
// over all the same, and the refusal does not stop the device values.
TEST_F(MotionTest, OnNtApplyStillHandsOverTheTrailsAndIgnoresTheirRefusal) {
  User();
  PlugPad();
  HWND page = Open(kMotion);
  ASSERT_NE(page, nullptr);
  Drag(page, kSensitivity, 5);
  Press(PSBTN_OK);
  ASSERT_TRUE(panel_->Closed());
  // OK applies as well: one call is expected, though the trails controls are hidden on this
  // Windows.
  auto calls = TrailsCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].UiParam, 2u) << "the trails the page starts with";
  EXPECT_EQ(calls[0].WinIni, UINT(SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
  EXPECT_FALSE(calls[0].Result);
  // Position 5 stands for 25, and its text is stored although the trails call returned false.
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "PointerSensitivity"), "25");
  EXPECT_TRUE(win32sim::MessageBoxes().empty());
}

TEST_F(MotionTest, HelpOpensTheMotionTopic) {
  User();
  PlugPad();
  HWND page = Open(kMotion);
  ASSERT_NE(page, nullptr);
  Run([&] { SendMessageA(page, WM_COMMAND, MAKEWPARAM(kHelp, BN_CLICKED), 0); });
  auto calls = win32sim::WinHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Window, page);
  EXPECT_EQ(calls[0].File, "Tacto.hlp>NORMAL");
  EXPECT_EQ(calls[0].Command, UINT(HELP_CONTEXT));
  EXPECT_EQ(calls[0].Data, 2u);
}

// ---- Trails, on Windows 98 ----------------------------------------------------------------------

class TrailsTest : public MotionTest {
 protected:
  // Trails are set before the page opens, because the state found then decides the check box and
  // slider and is what Cancel returns to.
  HWND OpenWithTrails(UINT trails) {
    tacto9x::Install();
    User(win32sim::kWindows98);
    PlugPad();
    // The last argument, 0, makes the change for the session only, so the user's hive has no
    // MouseTrails value from the setup.
    Run([&] { SystemParametersInfoA(SPI_SETMOUSETRAILS, trails, nullptr, 0); });
    return Open(kMotion);
  }
  UINT Trails() {
    // No test expects 99, so a read that fills in nothing shows up as a mismatch.
    UINT t = 99;
    Run([&] { SystemParametersInfoA(SPI_GETMOUSETRAILS, 0, &t, 0); });
    return t;
  }
};

TEST_F(TrailsTest, ClearingTrailsThenCancelRestoresTheTrailsFoundAtOpen) {
  HWND page = OpenWithTrails(4);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kTrailsCheck)));
  EXPECT_EQ(IsDlgButtonChecked(page, kTrailsCheck), UINT(BST_CHECKED));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kTrailsSlider)));
  EXPECT_EQ(SliderPos(page, kTrailsSlider), 4);

  Click(page, kTrailsCheck);
  EXPECT_EQ(Trails(), 0u) << "at once";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kTrailsSlider)));
  Press(PSBTN_CANCEL);
  ASSERT_TRUE(panel_->Closed());
  EXPECT_EQ(Trails(), 4u);
  for (auto &c : TrailsCalls()) EXPECT_EQ(c.WinIni, 0u) << "nothing made permanent";
  EXPECT_EQ(PersistedTrails(), "(none)");
}

TEST_F(TrailsTest, ClearingTrailsThenApplyStoresNoTrailsAndCancelThenKeepsThem) {
  HWND page = OpenWithTrails(4);
  ASSERT_NE(page, nullptr);
  Click(page, kTrailsCheck);
  Press(PSBTN_APPLYNOW);
  EXPECT_EQ(PersistedTrails(), "0");
  // The click made a call of its own earlier; the last one is Apply's, and it alone must carry the
  // flags that store the value.
  EXPECT_EQ(TrailsCalls().back().WinIni, UINT(SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
  // Back on, moved: at once, and Cancel goes back to the applied 0.
  Click(page, kTrailsCheck);
  EXPECT_EQ(Trails(), 4u) << "the slider kept its position";
  Drag(page, kTrailsSlider, 7);
  EXPECT_EQ(Trails(), 7u);
  Press(PSBTN_CANCEL);
  // Apply moved the point Cancel returns to: 0 now, not the 4 found at open.
  EXPECT_EQ(Trails(), 0u);
  EXPECT_EQ(PersistedTrails(), "0");
}

TEST_F(TrailsTest, TrailsOffAtOpenLeaveTheSliderDisabledAndTurningThemOnTakesItsPosition) {
  HWND page = OpenWithTrails(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(page, kTrailsCheck), UINT(BST_UNCHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kTrailsSlider)));
  Click(page, kTrailsCheck);
  // Windows treats 0 and 1 as trails off, so 2 is the smallest value that shows any.
  EXPECT_EQ(Trails(), 2u) << "the lowest trails";
  Press(PSBTN_OK);
  EXPECT_EQ(PersistedTrails(), "2");
}

}  // namespace
}  // namespace mousepropstest
