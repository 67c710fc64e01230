// The Windows 98 agent, whose driver sends the rolls of the wheel, zoom
// and data-zoom sessions and single rolls: how rolls add up to steps, the
// roll message they become, Explorer's line and page scrolling and its
// data zoom, the key codes the 9x driver injects, and the agent's end
// letting go of all it began.
#include <gmock/gmock.h>

#include "region_fixture.h"

namespace agenttest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Codes = std::vector<USHORT>;

class RollTest : public RegionTest {
 protected:
  void SetUp() override {
    RegionTest::SetUp();
    UsePlatform(win32sim::kWindows98);
    lines_ = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
    roll_ = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  }
  // The foreground window (of its class), and a list under the cursor.
  void Windows(const std::string &frontClass, DWORD listStyle = WS_VSCROLL) {
    front_ = &Window("shell.exe", Popup("front", Rect(0, 0, 100, 100), 0, frontClass));
    win32sim::SetForeground(front_->Handle());
    list_ = &Window("list.exe", Popup("list", Rect(200, 200, 500, 400), listStyle));
    MoveCursor(300, 250);
  }
  // The user's lines per notch, as the agent reads them when asked.
  void Lines(const std::string &value) {
    ntsim::registry::SetString(ntsim::registry::UserHive(Sid()) + "\\Control Panel\\desktop", "WheelScrollLines",
                               value);
    list_->Run([this] { SendMessageA(AgentWindow(), lines_, 0, 0); });
  }
  std::vector<LONG> Posted() const {
    std::vector<LONG> steps;
    for (const auto &m : front_->Messages(roll_)) steps.push_back(LONG(m.WParam));
    return steps;
  }

  UINT lines_ = 0, roll_ = 0;
  TestWindow *front_ = nullptr;
  TestWindow *list_ = nullptr;
};

struct RollCase {
  const char *Name;
  std::vector<LONG> Deltas;
  std::vector<LONG> Posted;
};

void PrintTo(const RollCase &c, std::ostream *os) { *os << c.Name; }

class WheelRollTable : public RollTest, public ::testing::WithParamInterface<RollCase> {};

// A wheel session's rolls add up against 8: each pass beyond it is a notch
// of 120, negative for a positive sum, and the rest stays for the next.
TEST_P(WheelRollTable, RollsAddUpToNotches) {
  Start();
  Windows("Frame", 0);
  ASSERT_EQ(Event(PADMSG_WHEEL, WHEEL_START, 0), (Codes{WHEEL_STARTED}));
  for (LONG d : GetParam().Deltas) EXPECT_THAT(RollEvent(PADMSG_WHEEL, WHEEL_STARTED, d), IsEmpty()) << "no tick";
  EXPECT_EQ(Posted(), GetParam().Posted);
  for (const auto &m : front_->Messages(roll_)) EXPECT_EQ(m.LParam, MAKELPARAM(300, 250));
  EXPECT_EQ(Event(PADMSG_WHEEL, WHEEL_STOP), (Codes{WHEEL_ENDED}));
}

INSTANTIATE_TEST_SUITE_P(Rolls, WheelRollTable,
                         ::testing::Values(RollCase{"Nine", {9}, {-120}}, RollCase{"TwentyFour", {24}, {-240}},
                                           RollCase{"MinusNine", {-9}, {120}}, RollCase{"Eight", {8}, {}},
                                           RollCase{"FiveThenFive", {5, 5}, {-120}},
                                           RollCase{"NineKeepsOne", {9, 7, 1}, {-120, -120}},
                                           RollCase{"TwentyFourKeepsEight", {24, 1}, {-240, -120}},
                                           RollCase{"BackAndForth", {-9, 18}, {120, -240}}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A single roll binds the foreground window afresh each time and posts one
// notch for any delta but 0.
TEST_F(RollTest, SingleRollsAreOneNotchEach) {
  Start();
  Windows("Frame", 0);
  for (LONG d : {0, 7, 7, -1, 500}) EXPECT_THAT(RollEvent(PADMSG_ROLL, 0, d), IsEmpty());
  EXPECT_EQ(Posted(), (std::vector<LONG>{-120, -120, 120, -120}));
}

struct ExplorerCase {
  const char *Name;
  const char *Class;  // of the foreground window
  DWORD ListStyle;    // of the window under the cursor
  const char *Lines;
  std::vector<WORD> Scrolled;  // for a roll of +9, then one of -18
  size_t Posted;
};

void PrintTo(const ExplorerCase &c, std::ostream *os) { *os << c.Name; }

class ExplorerTable : public RollTest, public ::testing::WithParamInterface<ExplorerCase> {};

// In Explorer a roll scrolls the window under the cursor by lines (the
// user's lines per notch) or by a page, once per roll, instead of posting;
// a folder window counts as Explorer only over a bar.
TEST_P(ExplorerTable, RollsScrollTheWindowUnderTheCursor) {
  const ExplorerCase &c = GetParam();
  Start();
  Windows(c.Class, c.ListStyle);
  Lines(c.Lines);
  ASSERT_EQ(Event(PADMSG_WHEEL, WHEEL_START, 0), (Codes{WHEEL_STARTED}));
  RollEvent(PADMSG_WHEEL, WHEEL_STARTED, 9);
  RollEvent(PADMSG_WHEEL, WHEEL_STARTED, -18);
  EXPECT_EQ(ScrollCodes(*list_, WM_VSCROLL), c.Scrolled);
  for (const auto &m : list_->Messages(WM_VSCROLL)) EXPECT_EQ(m.How, win32sim::Delivery::SentOtherThread);
  EXPECT_EQ(Posted().size(), c.Posted);
}

const std::vector<WORD> kThreeDownThreeUp = {SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP, SB_LINEUP, SB_LINEUP};

INSTANTIATE_TEST_SUITE_P(
    Explorer, ExplorerTable,
    ::testing::Values(
        ExplorerCase{"ThreeLines", "ExploreWClass", 0, "3", kThreeDownThreeUp, 0},
        ExplorerCase{"PageMode", "ExploreWClass", 0, "4294967295", {SB_PAGEDOWN, SB_PAGEUP}, 0},
        ExplorerCase{"JustAboveAThousand", "ExploreWClass", 0, "1001", {SB_PAGEDOWN, SB_PAGEUP}, 0},
        ExplorerCase{"NoLines", "ExploreWClass", 0, "0", {}, 0},
        ExplorerCase{"FolderOverABar", "CabinetWClass", WS_VSCROLL, "3", kThreeDownThreeUp, 0},
        ExplorerCase{"FolderWithoutABar", "CabinetWClass", 0, "3", {}, 2},
        ExplorerCase{"ClassComparedExactly", "explorewclass", 0, "3", {}, 2}),
    [](const auto &info) { return std::string(info.param.Name); });

// Data zoom in Explorer goes to the library with the cursor, the direction
// and the window; on 9x Shift goes down with the first roll, not before.
TEST_F(RollTest, DataZoomInExplorerCallsTheLibraryAndShiftsAtTheFirstRoll) {
  Start();
  Windows("ExploreWClass", 0);
  tactoapi::ClearCalls();
  ASSERT_EQ(Event(PADMSG_DATAZOOM, DATAZOOM_START, 0), (Codes{DATAZOOM_STARTED}));
  EXPECT_THAT(KeyCodes9x(), IsEmpty());
  RollEvent(PADMSG_DATAZOOM, DATAZOOM_STARTED, 40);
  RollEvent(PADMSG_DATAZOOM, DATAZOOM_STARTED, -80);
  EXPECT_THAT(KeyCodes9x(), ElementsAre(VXD_KEY_SHIFT_DOWN));
  auto calls = tactoapi::Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].Function, "DataZoomExplorer");
    EXPECT_EQ(At(calls[i].Cursor), (XY{300, 250}));
    EXPECT_EQ(calls[i].Target, front_->Handle());
  }
  EXPECT_EQ(calls[0].Direction, 1);
  EXPECT_EQ(calls[1].Direction, 0);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Event(PADMSG_DATAZOOM, DATAZOOM_STOP), (Codes{DATAZOOM_ENDED}));
  EXPECT_THAT(KeyCodes9x(), ElementsAre(VXD_KEY_SHIFT_DOWN, VXD_KEY_SHIFT_UP));
}

// The 9x driver injects the keys: the wheel's begin and end, Ctrl for
// zoom, the back/forward begin before the first chord and its end.
TEST_F(RollTest, The9xDriverGetsTheKeyCodesOfEachRegion) {
  Start();
  Windows("Frame", 0);
  Event(PADMSG_WHEEL, WHEEL_START, 0);
  Event(PADMSG_WHEEL, WHEEL_STOP);
  Event(PADMSG_ZOOM, ZOOM_START, 0);
  Event(PADMSG_ZOOM, ZOOM_STOP);
  EXPECT_THAT(KeyCodes9x(), ElementsAre(VXD_KEY_WHEEL_START, VXD_KEY_WHEEL_STOP, VXD_KEY_CTRL_DOWN, VXD_KEY_CTRL_UP));
  EXPECT_THAT(Event(PADMSG_PREVNEXT, PREVNEXT_START, 0), ElementsAre(PREVNEXT_STARTED));
  Event(PADMSG_PREVNEXT, PREVNEXT_STARTED, 40);
  Event(PADMSG_PREVNEXT, PREVNEXT_STARTED, -80);
  Event(PADMSG_PREVNEXT, PREVNEXT_STOP);
  auto codes = KeyCodes9x();
  EXPECT_EQ(Codes(codes.begin() + 4, codes.end()),
            (Codes{VXD_KEY_PREVNEXT_START, VXD_KEY_ALT_LEFT, VXD_KEY_ALT_RIGHT, VXD_KEY_PREVNEXT_STOP}));
  EXPECT_TRUE(win32sim::KeysDown().empty());
}

// The agent ends while regions whose STOP never came still hold their
// keys: the end lets go of every one, through the driver it came from.
TEST_F(RollTest, TheAgentsEndLetsGoOfEverythingTheRegionsBegan) {
  Start();
  Windows("Frame", 0);
  Event(PADMSG_ZOOM, ZOOM_START, 0);
  Event(PADMSG_DATAZOOM, DATAZOOM_START, 0);
  RollEvent(PADMSG_DATAZOOM, DATAZOOM_STARTED, 40);
  Event(PADMSG_PREVNEXT, PREVNEXT_START, 0);
  Event(PADMSG_PREVNEXT, PREVNEXT_STARTED, 40);
  Event(PADMSG_WHEEL, WHEEL_START, 0);
  ASSERT_TRUE(win32sim::KeyDown(VK_CONTROL) && win32sim::KeyDown(VK_SHIFT));
  size_t before = KeyCodes9x().size();

  ASSERT_TRUE(list_->Run([] { SendMessageA(AgentWindow(), WM_DESTROY, 0, 0); }));
  ASSERT_TRUE(ntsim::RunUntil([&] { return win32sim::ProcessEnded(Agent()); }, ntsim::Ms(5000)));

  auto codes = KeyCodes9x();
  EXPECT_EQ(Codes(codes.begin() + before, codes.end()),
            (Codes{VXD_KEY_WHEEL_STOP, VXD_KEY_PREVNEXT_STOP, VXD_KEY_CTRL_UP, VXD_KEY_SHIFT_UP}));
  EXPECT_TRUE(win32sim::KeysDown().empty());
}

}  // namespace
}  // namespace agenttest
