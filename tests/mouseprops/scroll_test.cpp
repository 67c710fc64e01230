// The scrolling page in the Mouse control panel: the scroll type and the
// region boxes from and to the driver, what Apply writes for each type, the
// wheel lines with the scroll-lines dialog, and the agent told of new lines.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "editsim.h"
#include "sheet_fixture.h"

namespace mousepropstest {
namespace {

using ::testing::ElementsAre;

// Drives the scrolling page and its scroll-lines dialog against the simulated driver, registry and
// agent. Clicks on the page change the driver's record at once, and Apply writes the registry
// values that belong to the chosen type: 0 is off, 1 is regions and 2 is wheel. The wheel lines
// live apart from the device values, as text in the user's desktop key, and are written in wheel
// mode only. A test therefore sets the record and the stored lines after User() and before Open().
constexpr int kOff = 1061, kRegions = 1062, kWheel = 1064, kLines = 1066;
constexpr int kVertical = 1068, kHorizontal = 1069, kZoom = 1070, kDataZoom = 1071;
constexpr int kAreaSound = 1073, kZoomSound = 1074, kPrevNextSound = 1075, kNotAvailable = 1077;
constexpr int kLinesMode = 1081, kLinesEdit = 1082, kLinesSpin = 1083, kPageMode = 1084;

class ScrollTest : public SheetTest {
 protected:
  std::string DesktopKey() { return Hive() + "\\Control Panel\\desktop"; }
  void SetWheelLines(const std::string &text) {
    ntsim::registry::SetString(DesktopKey(), "WheelScrollLines", text);
  }
  // The text up to the first zero, and the data length in bytes.
  std::string WheelLines(size_t *bytes = nullptr) {
    // The store keeps UTF-16, so half its size is the length the writer passed in single-byte
    // characters. The text is cut at the first zero because the data can be longer than the text:
    // "3" is stored with 11 bytes.
    auto v = ntsim::registry::GetValue(DesktopKey(), "WheelScrollLines");
    if (!v) return "(none)";
    if (bytes) *bytes = v->Data.size() / 2;
    std::string text = ntsim::registry::GetString(DesktopKey(), "WheelScrollLines").value_or("");
    return text.substr(0, text.find('\0'));
  }
  void EnableDataZoom() {
    // This is a setting of the driver's service, not of the user, so it applies whatever hive is
    // loaded.
    ntsim::registry::SetDword(ntsim::registry::ServicesKey() + "\\padfilter\\parameters", "Config1", 1);
  }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  // IsWindowVisible also needs the parents to be visible, so this holds only while the page is the
  // selected one.
  static bool Shown(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  // Opens the scroll-lines dialog from the page.
  HWND OpenLines(HWND page) {
    // Click returns once the system is idle, with the modal dialog still up; the result is null if
    // it did not open.
    Click(page, kLines);
    return RunningDialog("#610");
  }
};

TEST_F(ScrollTest, APadWithScrollingOffShowsOffAndApplyWritesOnlyTheType) {
  User();
  PlugPad();
  // A region box is set although the type is off, to show that the page displays the two
  // independently.
  EditDriverRecord(0, [](DeviceSettings &r) {
    r.ScrollType = 0;
    r.ScrollVertical = 1;
  });
  HWND page = Open(kScroll);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Checked(page, kOff));
  EXPECT_FALSE(Checked(page, kRegions));
  EXPECT_TRUE(Checked(page, kVertical)) << "the record's box, shown though disabled";
  for (int id : {kLines, 1067, kVertical, kZoom, 1072, kAreaSound, kZoomSound})
    EXPECT_FALSE(Enabled(page, id)) << id;
  EXPECT_TRUE(Enabled(page, kRegions));
  EXPECT_FALSE(Shown(page, kNotAvailable));
  // Without Config1 there is no data zoom.
  EXPECT_FALSE(Shown(page, kDataZoom));
  EXPECT_FALSE(Shown(page, kPrevNextSound));

  Press(PSBTN_APPLYNOW);
  size_t length = 0;
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "ScrollType", &length), "0");
  // One character: the digit is stored without a terminating zero, unlike the wheel lines.
  EXPECT_EQ(length, 1u);
  // ScrollVertical is 1 in the record, yet with the type off Apply does not write it.
  for (const char *name : {"ScrollVertical", "ScrollZoom", "ScrollHor", "ZoomSound"})
    EXPECT_EQ(DeviceValue("PS2 RoverHeron", name), "(none)") << name;
  EXPECT_EQ(WheelLines(), "(none)");
}

TEST_F(ScrollTest, RegionsAndBoxesGoToTheDriverAtOnceApplyWritesThemAndCancelRestores) {
  User();
  PlugPad();
  EnableDataZoom();
  // The record starts with every region and sound at 0, so each 1 found later comes from a click.
  EditDriverRecord(0, [](DeviceSettings &r) {
    r.ScrollType = 0;
    r.ScrollVertical = r.ScrollHor = r.ScrollZoom = r.ScrollDataZoom = 0;
    r.ScrollAreaSound = r.ZoomSound = r.PreviousNextSound = 0;
  });
  HWND page = Open(kScroll);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Shown(page, kDataZoom));

  Click(page, kRegions);
  EXPECT_EQ(DriverRecord(0).ScrollType, 1);
  EXPECT_FALSE(Checked(page, kOff)) << "one radio of the group";
  EXPECT_TRUE(Enabled(page, kVertical));
  EXPECT_FALSE(Enabled(page, kLines));
  EXPECT_FALSE(Enabled(page, kAreaSound)) << "no region to sound yet";

  Click(page, kVertical);
  EXPECT_EQ(DriverRecord(0).ScrollVertical, 1);
  EXPECT_TRUE(Enabled(page, kAreaSound));
  Click(page, kAreaSound);
  // Each sound box follows its own region: data zoom enables the previous/next sound and leaves
  // the zoom sound disabled until zoom is checked.
  Click(page, kDataZoom);
  EXPECT_TRUE(Enabled(page, kPrevNextSound));
  EXPECT_FALSE(Enabled(page, kZoomSound));
  Click(page, kZoom);
  EXPECT_TRUE(Enabled(page, kZoomSound));
  Click(page, kZoom);  // and off again
  EXPECT_FALSE(Enabled(page, kZoomSound));
  DeviceSettings live = DriverRecord(0);
  EXPECT_EQ(live.ScrollAreaSound, 1);
  EXPECT_EQ(live.ScrollDataZoom, 1);
  EXPECT_EQ(live.ScrollZoom, 0);

  Press(PSBTN_APPLYNOW);
  std::vector<std::string> values;
  for (const char *name : {"ScrollType", "ScrollZoom", "ScrollVertical", "ScrollHor", "ScrollDataZoom",
                           "ScrollAreaSound", "ZoomSound", "PreviousNextSound"})
    values.push_back(DeviceValue("PS2 RoverHeron", name));
  // In the order of the names: regions mode, vertical, data zoom and the area sound are on, while
  // zoom is 0 because it was clicked twice.
  EXPECT_THAT(values, ElementsAre("1", "0", "1", "0", "1", "1", "0", "0"));
  EXPECT_EQ(DeviceValue("PS2 RoverHeron", "ScrollSound"), "(none)");
  EXPECT_EQ(WheelLines(), "(none)") << "not in regions mode";

  // Both changes come after Apply, so Cancel must undo them and return to the applied type 1 with
  // horizontal off, not to the type 0 of the opening.
  Click(page, kHorizontal);
  Click(page, kOff);
  EXPECT_EQ(DriverRecord(0).ScrollType, 0);
  EXPECT_FALSE(Enabled(page, kVertical));
  Press(PSBTN_CANCEL);
  live = DriverRecord(0);
  EXPECT_EQ(live.ScrollType, 1);
  EXPECT_EQ(live.ScrollHor, 0);
}

// A wheel mouse knows no regions; wheel mode writes the lines and tells the agent.
TEST_F(ScrollTest, AWheelMouseShowsRegionsAsOffAndWheelModeWritesTheLinesAndTellsTheAgent) {
  User();
  PlugWheel();
  SetWheelLines("5");  // what the agent starts with
  ASSERT_NE(pc_->Start(shell_, "padagent.exe"), nullptr);
  ASSERT_NE(FindWindowA("MouseZ", "Magellan MSWHEEL"), nullptr);
  // Regions mode is put into the record of a device that cannot have it; the page has to show this
  // as off.
  EditDriverRecord(9, [](DeviceSettings &r) { r.ScrollType = 1; });
  HWND page = Open(kScroll);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Checked(page, kOff));
  EXPECT_FALSE(Enabled(page, kRegions));
  EXPECT_FALSE(Enabled(page, kVertical));
  EXPECT_FALSE(Enabled(page, kLines));

  // Counted here so that announcements made while the agent started are not taken for the one that
  // Apply causes.
  size_t broadcasts = win32sim::Broadcasts().size();
  Click(page, kWheel);
  EXPECT_EQ(DriverRecord(9).ScrollType, 2);
  EXPECT_TRUE(Checked(page, kVertical)) << "the sign that the wheel scrolls";
  EXPECT_TRUE(Enabled(page, kLines));
  Press(PSBTN_APPLYNOW);
  size_t bytes = 0;
  // The stored "5" is overwritten with 3, the dialog's default, because the page takes the stored
  // lines in only when the dialog opens.
  EXPECT_EQ(WheelLines(&bytes), "3") << "the dialog's lines: it was never opened";
  // The length is fixed at ten digits and a zero, even for a text of one digit.
  EXPECT_EQ(bytes, 11u);
  EXPECT_EQ(DeviceValue("USB5 Wheel", "ScrollType"), "2");
  // The agent re-read the lines and announced the change.
  bool announced = false;
  auto all = win32sim::Broadcasts();
  for (size_t i = broadcasts; i < all.size(); ++i)
    if (all[i].Msg == WM_SETTINGCHANGE && all[i].WParam == SPI_SETWHEELSCROLLLINES) announced = true;
  EXPECT_TRUE(announced);

  Click(page, kOff);
  EXPECT_FALSE(Checked(page, kVertical));
  EXPECT_EQ(DriverRecord(9).ScrollType, 0);
}

TEST_F(ScrollTest, ADeviceWithoutScrollingShowsOnlyTheNotice) {
  User();
  pc_->Arrive(pc_->Plug("PS/2 port"), {0x0001, 0, 0x0402, 0});
  HWND page = Open(kScroll);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Shown(page, kNotAvailable));
  // The other controls are hidden, not just disabled as they are when scrolling is off.
  for (int id = 1060; id <= 1076; ++id) EXPECT_FALSE(Shown(page, id)) << id;
}

// ---- The scroll-lines dialog ----------------------------------------------------------------------

TEST_F(ScrollTest, TheDialogOpensWithTheStoredLinesAndPageModeWritesTheTenDigits) {
  User();
  PlugPad();
  // Wheel mode is needed here, as the button that opens the dialog is disabled in the other modes.
  EditDriverRecord(0, [](DeviceSettings &r) { r.ScrollType = 2; });
  SetWheelLines("5");
  HWND page = Open(kScroll);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Enabled(page, kLines));

  HWND dlg = OpenLines(page);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(win32sim::InspectEdit(GetDlgItem(dlg, kLinesEdit))->Text, "5");
  EXPECT_TRUE(Checked(dlg, kLinesMode));
  auto spin = win32sim::InspectUpDown(GetDlgItem(dlg, kLinesSpin));
  ASSERT_TRUE(spin.has_value());
  EXPECT_EQ(spin->Lower, 0);
  EXPECT_EQ(spin->Upper, 32767);

  Click(dlg, kPageMode);
  EXPECT_EQ(win32sim::InspectEdit(GetDlgItem(dlg, kLinesEdit))->Text, "");
  EXPECT_FALSE(Enabled(dlg, kLinesEdit));
  EXPECT_FALSE(Enabled(dlg, kLinesSpin));
  // An empty text disables OK in lines mode, but in page mode the text is not used, so OK stays
  // enabled.
  EXPECT_TRUE(Enabled(dlg, IDOK));
  Click(dlg, IDOK);
  EXPECT_EQ(RunningDialog("#610"), nullptr);
  Press(PSBTN_APPLYNOW);
  size_t bytes = 0;
  // 4294967295 is 0xFFFFFFFF, the Windows value for scrolling a page at a time. Its ten digits and
  // the zero fill the 11 bytes exactly.
  EXPECT_EQ(WheelLines(&bytes), "4294967295");
  EXPECT_EQ(bytes, 11u);

  // Read back as page mode with no text.
  dlg = OpenLines(page);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(Checked(dlg, kPageMode));
  EXPECT_FALSE(Checked(dlg, kLinesMode));
  EXPECT_EQ(win32sim::InspectEdit(GetDlgItem(dlg, kLinesEdit))->Text, "");
  EXPECT_FALSE(Enabled(dlg, kLinesEdit));
  Click(dlg, kLinesMode);
  // Leaving page mode offers the default 3; the earlier 5 was replaced by the page value.
  EXPECT_EQ(win32sim::InspectEdit(GetDlgItem(dlg, kLinesEdit))->Text, "3");
  EXPECT_TRUE(Enabled(dlg, kLinesEdit));
  Click(dlg, IDCANCEL);
  EXPECT_EQ(RunningDialog("#610"), nullptr);
}

TEST_F(ScrollTest, TypedDigitsStayBelow32768AndAnEmptyTextDisablesOk) {
  User();
  PlugPad();
  EditDriverRecord(0, [](DeviceSettings &r) { r.ScrollType = 2; });
  // With 3276 in place one more digit decides: 8 gives 32768, one too many, and 7 gives 32767, the
  // highest allowed.
  SetWheelLines("3276");
  HWND page = Open(kScroll);
  HWND dlg = OpenLines(page);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, kLinesEdit);

  win32sim::TypeKeys(edit, "8");
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::InspectEdit(edit)->Text, "3276") << "32768 is refused";
  ASSERT_EQ(win32sim::Beeps().size(), 1u);
  EXPECT_EQ(win32sim::Beeps()[0].Type, 0xFFFFFFFFu);
  EXPECT_EQ(win32sim::InspectEdit(edit)->SelEnd, 0u) << "the caret goes to the start";

  // The refusal left the caret at the start, where a 7 would make 73276, so it is moved behind the
  // fourth digit first.
  Run([&] { SendMessageA(edit, EM_SETSEL, 4, 4); });
  win32sim::TypeKeys(edit, "7");
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::InspectEdit(edit)->Text, "32767");
  // The count is still one, so the accepted digit did not beep.
  EXPECT_EQ(win32sim::Beeps().size(), 1u);

  // Emptied by program, not by keys: OK has to follow the text however it changes.
  Run([&] { SetWindowTextA(edit, ""); });
  EXPECT_FALSE(Enabled(dlg, IDOK));
  win32sim::TypeKeys(edit, "12");
  ntsim::RunUntilIdle();
  EXPECT_TRUE(Enabled(dlg, IDOK));
  Click(dlg, IDOK);
  Press(PSBTN_APPLYNOW);
  EXPECT_EQ(WheelLines(), "12");
}

}  // namespace
}  // namespace mousepropstest
