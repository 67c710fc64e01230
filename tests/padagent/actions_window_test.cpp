// The actions that depend on the window and the system: the close action
// on a window of one program that wants Ctrl+F4, the cursor jump clipped to
// the screen, no foreground window at all, and the keys without SendInput.
#include <tuple>

#include "action_fixture.h"

namespace agenttest {
namespace {

struct TitleCase {
  const char *Name;
  const char *Title;
  bool CtrlF4;
};
void PrintTo(const TitleCase &c, std::ostream *os) { *os << c.Name; }

class CloseTitleTable : public ActionTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(CloseTitleTable, OnlyTheExactTitleGetsCtrlF4) {
  const TitleCase &c = GetParam();
  Begin(win32sim::kWindows2000, 12, c.Title);
  PressButton1();
  Effects e = Seen();
  if (c.CtrlF4) {
    EXPECT_EQ(e.Keys, Chord(kCtrl, VK_F4));
    EXPECT_TRUE(e.Posts.empty());
  } else {
    EXPECT_TRUE(e.Keys.empty());
    EXPECT_EQ(e.Posts, (std::vector<Post>{{WM_SYSCOMMAND, SC_CLOSE, 0}}));
  }
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Titles, CloseTitleTable,
                         ::testing::Values(TitleCase{"TwoBlanks", "America  Online", true},
                                           TitleCase{"OneBlank", "America Online", false},
                                           TitleCase{"OtherCase", "america  online", false},
                                           TitleCase{"Longer", "America  Online - Mail", false},
                                           TitleCase{"Empty", "", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

struct CentreCase {
  const char *Name;
  RECT Window;
  POINT Cursor;
};
void PrintTo(const CentreCase &c, std::ostream *os) { *os << c.Name; }

class CentreTable : public ActionTest, public ::testing::WithParamInterface<CentreCase> {};

// The middle of the part on the 1024 x 768 screen, each half truncated.
TEST_P(CentreTable, TheCursorGoesToTheMiddleOfTheVisiblePart) {
  const CentreCase &c = GetParam();
  Begin(win32sim::kWindows2000, 23, "Notes", c.Window);
  PressButton1();
  Effects e = Seen();
  ASSERT_EQ(e.Cursor.size(), 1u);
  EXPECT_EQ(e.Cursor[0].x, c.Cursor.x);
  EXPECT_EQ(e.Cursor[0].y, c.Cursor.y);
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Windows, CentreTable,
                         ::testing::Values(CentreCase{"Inside", {100, 100, 500, 400}, {300, 250}},
                                           CentreCase{"OddSumsTruncate", {101, 100, 502, 401}, {301, 250}},
                                           CentreCase{"BeyondRightAndBottom", {800, 600, 1300, 1000}, {912, 684}},
                                           CentreCase{"AboveAndLeft", {-200, -100, 100, 301}, {50, 150}},
                                           CentreCase{"WholeScreen", {-4, -4, 1028, 772}, {512, 384}}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Without a foreground window nothing happens, and the event is still
// acknowledged.
TEST_F(ActionTest, NoForegroundWindowDoesNothingButAcknowledges) {
  Begin(win32sim::kWindows2000, 9);
  app_->Close();
  ntsim::Advance(ntsim::Ms(100));
  ASSERT_EQ(GetForegroundWindow(), nullptr);
  Forget();
  PressButton1();
  Effects e = Seen();
  EXPECT_TRUE(e.Keys.empty());
  EXPECT_EQ(ArmsSinceForget(), 1u);
  // The next action finds the pump going.
  PressButton1();
  EXPECT_EQ(ArmsSinceForget(), 2u);
}

// Each key carries the scan code of the US keyboard; the Windows key is
// marked with extra information 1.
TEST_F(ActionTest, KeysCarryTheirScanCodesAndTheWindowsKeyItsMark) {
  Begin(win32sim::kWindows2000, 37);
  PressButton1();
  Effects e = Seen();
  std::vector<std::tuple<WORD, WORD, DWORD, ULONG_PTR>> got;
  for (const auto &in : e.Inputs) got.emplace_back(in.Vk, in.Scan, in.Flags, in.Extra);
  EXPECT_EQ(got, (std::vector<std::tuple<WORD, WORD, DWORD, ULONG_PTR>>{
                     {VK_LWIN, 0x5B, 0, 1},
                     {VK_SHIFT, 0x2A, 0, 0},
                     {'M', 0x32, 0, 0},
                     {'M', 0x32, KEYEVENTF_KEYUP, 0},
                     {VK_SHIFT, 0x2A, KEYEVENTF_KEYUP, 0},
                     {VK_LWIN, 0x5B, KEYEVENTF_KEYUP, 1}}));
}

// Keys go into the input stream and reach the window with the focus (here
// a child of the foreground window); clicks are posted to the foreground
// window itself.
TEST_F(ActionTest, KeysReachTheFocusAndClicksTheForegroundWindow) {
  Begin(win32sim::kWindows98);
  win32sim::TestWindow::Options o;
  o.Class = "Edit";
  o.Style = WS_CHILD | WS_VISIBLE;
  o.Rect = {10, 10, 200, 100};
  o.Parent = app_->Handle();
  HWND edit = app_->Create(o);
  ASSERT_TRUE(app_->Run([edit] { SetFocus(edit); }));
  app_->ClearMessages();
  Raise(10);
  Raise(1);
  std::vector<UINT> top, child;
  for (const auto &m : app_->Messages()) {
    if (m.Msg != WM_KEYDOWN && m.Msg != WM_KEYUP && m.Msg != WM_LBUTTONDOWN && m.Msg != WM_LBUTTONUP) continue;
    (m.Window == edit ? child : top).push_back(m.Msg);
  }
  EXPECT_EQ(child, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYUP}));
  EXPECT_EQ(top, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// A click with the cursor above and left of the window: its client
// coordinates are negative, and travel as 16-bit two's complement.
TEST_F(ActionTest, ClicksOutsideTheClientAreaCarryNegativeCoordinates) {
  Begin(win32sim::kWindows98);
  win32sim::SetCursorPosition({40, 70});
  Raise(2);
  const LPARAM at = LPARAM(0xFFE2FFC4);  // x -60, y -30
  EXPECT_EQ(Seen().Posts, (std::vector<Post>{{WM_RBUTTONDOWN, 0, at}, {WM_RBUTTONUP, 0, at}}));
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

struct FallbackCase {
  const char *Name;
  const win32sim::Version *Platform;
};
void PrintTo(const FallbackCase &c, std::ostream *os) { *os << c.Name; }

class KeyFallbackTable : public ActionTest, public ::testing::WithParamInterface<FallbackCase> {};

// A system without SendInput (Windows 95, NT 4 before its third service
// pack) gets the same keys one by one from keybd_event.
TEST_P(KeyFallbackTable, WithoutSendInputTheKeysGoOneByOne) {
  win32sim::RemoveUser32Export("SendInput");
  Begin(*GetParam().Platform, 16);
  Act(16, 0);
  Effects e = Seen();
  EXPECT_EQ(e.Keys, Chord(kAlt, VK_BACK));
  for (const auto &in : e.Inputs) {
    EXPECT_EQ(in.From, win32sim::InjectedInput::Source::KeybdEvent);
    EXPECT_EQ(in.Scan, WORD(MapVirtualKeyA(in.Vk, 0)));
  }
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Systems, KeyFallbackTable,
                         ::testing::Values(FallbackCase{"NT4", &win32sim::kWindowsNT4},
                                           FallbackCase{"W95", &win32sim::kWindows95}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Only the low 16 bits of a negative code travel from the driver's device
// level; on Windows 98 it arrives whole. Neither is an action.
TEST_F(ActionTest, NegativeCodesDoNothingInEitherForm) {
  Begin(win32sim::kWindows98);
  for (ULONG code : {0xFF80ul, 0xFFFFFFFFul, 0xFFFF0009ul, 0x10009ul}) {
    Raise(code);
    Effects e = Seen();
    EXPECT_TRUE(e.Keys.empty()) << code;
    EXPECT_TRUE(e.Posts.empty()) << code;
  }
  EXPECT_EQ(ArmsSinceForget(), 4u);
}

}  // namespace
}  // namespace agenttest
