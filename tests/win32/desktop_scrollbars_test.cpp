// Scroll bars and the input that reaches windows: a window's own bars'
// data and the ScrollBar control's, the system's tracking of a pressed
// bar (line, page, thumb), the scroll bars as part of their window,
// ChildWindowFromPointEx, and keys and wheel notches delivered to the
// window with the focus.
#include <gmock/gmock.h>

#include <climits>

#include "desktop_fixture.h"

namespace desktest {
namespace {

using ::testing::ElementsAre;

SCROLLINFO Info(int nMin, int nMax, UINT nPage, int nPos, UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS) {
  return {sizeof(SCROLLINFO), mask, nMin, nMax, nPage, nPos, 0};
}

SCROLLINFO Read(HWND window, int bar, BOOL *ok = nullptr) {
  SCROLLINFO si = Info(-7, -7, 7, -7, SIF_ALL);
  BOOL got = GetScrollInfo(window, bar, &si);
  if (ok != nullptr) *ok = got;
  return si;
}

// The system's ScrollBar control, made on the window's thread.
HWND Control(TestWindow &on, HWND parent, RECT r, DWORD style) {
  HWND made = nullptr;
  on.Run([&] {
    made = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, nullptr, nullptr);
  });
  return made;
}

// ---- Data ---------------------------------------------------------------------------------------

struct ClampCase {
  const char *Name;
  SCROLLINFO Set;
  UINT Page;
  int Pos;
};

void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.Name; }

class ScrollInfoClampTest : public DesktopTest, public ::testing::WithParamInterface<ClampCase> {};

// SetScrollInfo keeps the page within 0..nMax-nMin+1 and the position
// within nMin..nMax-max(nPage-1,0), and answers the position.
TEST_P(ScrollInfoClampTest, PageAndPositionStayInRange) {
  const ClampCase &c = GetParam();
  auto w = Window(Program(), Top("w", Rect(0, 0, 200, 200), WS_POPUP | WS_VISIBLE | WS_VSCROLL));
  EXPECT_EQ(SetScrollInfo(w->Handle(), SB_VERT, &c.Set, TRUE), c.Pos);
  SCROLLINFO got = Read(w->Handle(), SB_VERT);
  EXPECT_EQ(got.nMin, c.Set.nMin);
  EXPECT_EQ(got.nMax, c.Set.nMax);
  EXPECT_EQ(got.nPage, c.Page);
  EXPECT_EQ(got.nPos, c.Pos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollInfoClampTest,
    ::testing::Values(ClampCase{"AsGiven", Info(0, 99, 10, 40), 10, 40},
                      ClampCase{"PosPastTheLastPage", Info(0, 99, 10, 95), 10, 90},
                      ClampCase{"PosBelowTheMinimum", Info(10, 99, 10, 5), 10, 10},
                      ClampCase{"PageLargerThanTheRange", Info(0, 9, 50, 3), 10, 0},
                      ClampCase{"NoPageReachesTheMaximum", Info(0, 99, 0, 99), 0, 99},
                      ClampCase{"NegativeRange", Info(-100, 100, 10, -200), 10, -100},
                      ClampCase{"WholeIntRange", Info(INT_MIN, INT_MAX, 0, 5), 0, 5},
                      ClampCase{"MinAboveMax", Info(50, 10, 5, 30), 0, 50}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DesktopTest, ScrollDataIsPerBarAndOnlyWhatWasSet) {
  auto w = Window(Program(), Top("w", Rect(0, 0, 200, 200), WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL));
  HWND h = w->Handle();
  BOOL ok = TRUE;
  Read(h, SB_VERT, &ok);
  EXPECT_FALSE(ok) << "no data until a program sets it";
  // A partial set starts from the standard bar's 0..100.
  SCROLLINFO pos = Info(0, 0, 0, 30, SIF_POS);
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &pos, TRUE), 30);
  SCROLLINFO v = Read(h, SB_VERT, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ((std::vector<int>{v.nMin, v.nMax, int(v.nPage), v.nPos, v.nTrackPos}),
            (std::vector<int>{0, 100, 0, 30, 30}));
  Read(h, SB_HORZ, &ok);
  EXPECT_FALSE(ok) << "each bar its own";
  // Only the fields asked for are written.
  SCROLLINFO some = Info(-1, -1, 99, -1, SIF_PAGE);
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &some));
  EXPECT_EQ((std::vector<int>{some.nMin, some.nMax, int(some.nPage), some.nPos}), (std::vector<int>{-1, -1, 0, -1}));
  // Read from another program, as the agent does.
  PEPROCESS reader = Program("reader.exe");
  {
    ntsim::ScopedProcess as(reader);
    EXPECT_EQ(Read(h, SB_VERT).nPos, 30);
  }
  SCROLLINFO bad = Info(0, 9, 0, 0);
  bad.cbSize = 12;
  SetLastError(0);
  EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &bad));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetScrollInfo(reinterpret_cast<HWND>(0x1234), SB_VERT, &bad));
}

// A ScrollBar control answers SBM_GETSCROLLINFO from its own data, 0 while
// it has none; a window of another class answers 0 as well.
TEST_F(DesktopTest, TheScrollBarControlAnswersForItsData) {
  auto w = Window(Program(), Top("w", Rect(0, 0, 300, 300), WS_POPUP | WS_VISIBLE));
  HWND bar = Control(*w, w->Handle(), Rect(280, 0, 296, 300), SBS_VERT);
  ASSERT_NE(bar, nullptr);
  char name[32];
  GetClassNameA(bar, name, sizeof name);
  EXPECT_STREQ(name, "ScrollBar");
  SCROLLINFO si = Info(0, 0, 0, 0);
  EXPECT_EQ(SendMessageA(bar, SBM_GETSCROLLINFO, 0, LPARAM(&si)), 0);
  EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &si));
  // Set through SB_CTL, read through the message from another program.
  SCROLLINFO set = Info(0, 50, 5, 60);
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &set, TRUE), 46);
  PEPROCESS reader = Program("reader.exe");
  {
    ntsim::ScopedProcess as(reader);
    SCROLLINFO got = Info(0, 0, 0, 0);
    EXPECT_EQ(SendMessageA(bar, SBM_GETSCROLLINFO, 0, LPARAM(&got)), TRUE);
    EXPECT_EQ((std::vector<int>{got.nMin, got.nMax, int(got.nPage), got.nPos}), (std::vector<int>{0, 50, 5, 46}));
  }
  // The control's own bars are not its data.
  EXPECT_FALSE(GetScrollInfo(bar, SB_VERT, &si));
  SCROLLINFO none = Info(0, 0, 0, 0);
  EXPECT_EQ(SendMessageA(w->Handle(), SBM_GETSCROLLINFO, 0, LPARAM(&none)), 0);
}

// ---- Geometry -----------------------------------------------------------------------------------

// A window's own bars are part of it: over them it is the window, not what
// lies below; ChildWindowFromPointEx takes its point in client coordinates
// and skips what it is told to.
TEST_F(DesktopTest, ScrollBarsBelongToTheirWindowAndChildrenByPoint) {
  auto back = Window(Program("back.exe"), Top("back", Rect(0, 0, 600, 600), WS_POPUP | WS_VISIBLE));
  auto w = Window(Program(), Top("w", Rect(100, 100, 300, 300), WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL));
  HWND h = w->Handle();
  HWND kid = w->Create(Child(h, "kid", Rect(0, 0, 184, 184)));
  EXPECT_EQ(WindowFromPoint(Point(290, 150)), h) << "the vertical bar";
  EXPECT_EQ(WindowFromPoint(Point(150, 290)), h) << "the horizontal bar";
  EXPECT_EQ(WindowFromPoint(Point(290, 290)), h) << "the corner between them";
  EXPECT_EQ(WindowFromPoint(Point(150, 150)), kid);
  EXPECT_EQ(WindowFromPoint(Point(305, 150)), back->Handle());

  HWND hidden = w->Create(Child(h, "hidden", Rect(0, 0, 50, 50), WS_CHILD));
  HWND off = w->Create(Child(h, "off", Rect(100, 100, 150, 150), WS_CHILD | WS_VISIBLE | WS_DISABLED));
  ASSERT_TRUE(SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ASSERT_TRUE(SetWindowPos(off, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  struct Case {
    POINT At;
    UINT Flags;
    HWND Expected;
  };
  for (const Case &c : {Case{{10, 10}, CWP_ALL, hidden}, Case{{10, 10}, CWP_SKIPINVISIBLE, kid},
                        Case{{120, 120}, CWP_ALL, off}, Case{{120, 120}, CWP_SKIPDISABLED, kid},
                        Case{{190, 10}, CWP_ALL, h}, Case{{250, 10}, CWP_ALL, nullptr},
                        Case{{-5, 10}, CWP_ALL, nullptr}}) {
    EXPECT_EQ(ChildWindowFromPointEx(h, c.At, c.Flags), c.Expected) << c.At.x << "," << c.At.y;
  }
  EXPECT_EQ(ChildWindowFromPoint(h, Point(10, 10)), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(GetDesktopWindow(), Point(150, 150), CWP_ALL), h);
}

// ---- Tracking -----------------------------------------------------------------------------------

// A list view's bar: the window 100,100..300,500 has its vertical bar at
// x 284..300, y 100..500, arrows of 16; range 0..99, a page of 10.
class TrackingTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    TestWindow::Options o = Top("list", Rect(100, 100, 300, 500), WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    o.ScrollsItself = true;
    list_ = Window(Program(), o);
    SCROLLINFO si = Info(0, 99, 10, 40);
    SetScrollInfo(list_->Handle(), SB_VERT, &si, TRUE);
  }
  void TearDown() override {
    list_.reset();
    DesktopTest::TearDown();
  }
  static void Press(LONG x, LONG y) {
    win32sim::SetCursorPosition(Point(x, y));
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  }
  static void Drag(LONG dy) { mouse_event(MOUSEEVENTF_MOVE, 0, DWORD(dy), 0, 0); }
  static void Release() { mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0); }
  std::vector<std::pair<WORD, WORD>> Scrolls() {
    ntsim::RunUntilIdle();
    std::vector<std::pair<WORD, WORD>> out;
    for (const auto &m : list_->Messages(WM_VSCROLL)) out.push_back({LOWORD(m.WParam), HIWORD(m.WParam)});
    return out;
  }
  int Pos() { return Read(list_->Handle(), SB_VERT).nPos; }

  std::unique_ptr<TestWindow> list_;
};

// The thumb (track 368, 36 long, at 163..199 below the bar's top) follows
// the cursor; the window hears each new position and, at the release, the
// last one and the end.
TEST_F(TrackingTest, TheThumbFollowsTheCursorUntilTheButtonComesUp) {
  Press(292, 100 + 180);
  Drag(20);
  SCROLLINFO track = Info(0, 0, 0, 0, SIF_TRACKPOS);
  ASSERT_TRUE(GetScrollInfo(list_->Handle(), SB_VERT, &track));
  Drag(20);
  Drag(1000);
  Release();
  using P = std::pair<WORD, WORD>;
  EXPECT_THAT(Scrolls(), ElementsAre(P{SB_THUMBTRACK, 45}, P{SB_THUMBTRACK, 51}, P{SB_THUMBTRACK, 90},
                                     P{SB_THUMBPOSITION, 90}, P{SB_ENDSCROLL, 0}));
  EXPECT_EQ(track.nTrackPos, 45);
  EXPECT_EQ(Pos(), 90);
  for (const auto &m : list_->Messages(WM_VSCROLL)) EXPECT_EQ(m.LParam, 0);
}

// The arrows give lines, the track beside the thumb a page, each with its
// end at the release; the horizontal bar and a control's bar alike.
TEST_F(TrackingTest, ArrowsAndTrackGiveLinesAndPages) {
  using P = std::pair<WORD, WORD>;
  struct Click {
    LONG Y;
    WORD Code;
    int Pos;
  };
  for (const Click &c : {Click{105, SB_LINEUP, 39}, Click{495, SB_LINEDOWN, 40}, Click{150, SB_PAGEUP, 30},
                         Click{450, SB_PAGEDOWN, 40}}) {
    list_->ClearMessages();
    Press(292, c.Y);
    Release();
    EXPECT_THAT(Scrolls(), ElementsAre(P{c.Code, 0}, P{SB_ENDSCROLL, 0})) << "at " << c.Y;
    EXPECT_EQ(Pos(), c.Pos);
  }
  // Inside the client area nothing is tracked.
  list_->ClearMessages();
  Press(200, 300);
  Release();
  EXPECT_TRUE(Scrolls().empty());
}

TEST_F(TrackingTest, AControlsNoticesGoToItsParent) {
  TestWindow::Options o = Top("panel", Rect(400, 100, 600, 300), WS_POPUP | WS_VISIBLE);
  o.ScrollsItself = true;
  auto panel = Window(Program("panel.exe"), o);
  HWND bar = Control(*panel, panel->Handle(), Rect(0, 184, 200, 200), 0);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO si = Info(0, 9, 0, 5);
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  Press(590, 292);  // the right arrow
  Release();
  ntsim::RunUntilIdle();
  auto got = panel->Messages(WM_HSCROLL);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(LOWORD(got[0].WParam), SB_LINERIGHT);
  EXPECT_EQ(got[0].Window, panel->Handle());
  EXPECT_EQ(got[0].LParam, LPARAM(bar));
  EXPECT_EQ(LOWORD(got[1].WParam), SB_ENDSCROLL);
  EXPECT_EQ(Read(bar, SB_CTL).nPos, 6);
}

// ---- Keys and the wheel -------------------------------------------------------------------------

// Keys go to the focus window of the foreground thread: Alt held makes
// them system keys; lParam carries the scan code, the extended flag, Alt,
// the previous state and the transition.
TEST_F(DesktopTest, KeysAndWheelNotchesReachTheFocusWindow) {
  auto w = Window(Program(), Top("w", Rect(0, 0, 200, 200)));
  PEPROCESS typist = Program("typist.exe");
  Thread(typist, [] { keybd_event(VK_SHIFT, 0x2A, 0, 0); });
  ntsim::RunUntilIdle();
  EXPECT_TRUE(w->Messages(WM_KEYDOWN).empty()) << "not in front: nothing for it";
  win32sim::SetForeground(w->Handle());
  w->ClearMessages();
  Thread(typist, [] {
    keybd_event(VK_SHIFT, 0x2A, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_MENU, 0x38, 0, 0);
    keybd_event(VK_LEFT, 0x4B, KEYEVENTF_EXTENDEDKEY, 0);
    keybd_event(VK_LEFT, 0x4B, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    keybd_event(VK_MENU, 0x38, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0x1D, 0, 0);
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA), 0);
    keybd_event(VK_CONTROL, 0x1D, KEYEVENTF_KEYUP, 0);
  });
  ntsim::RunUntilIdle();
  struct Got {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool operator==(const Got &) const = default;
  };
  std::vector<Got> got;
  for (const auto &m : w->Messages())
    if ((m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST && m.Msg != WM_CHAR && m.Msg != WM_SYSCHAR) ||
        m.Msg == WM_MOUSEWHEEL)
      got.push_back({m.Msg, m.WParam, m.LParam});
  POINT at = win32sim::CursorPosition();
  EXPECT_EQ(got, (std::vector<Got>{
                     {WM_KEYUP, VK_SHIFT, LPARAM(0xC02A0001u)},
                     {WM_SYSKEYDOWN, VK_MENU, LPARAM(0x20380001u)},
                     {WM_SYSKEYDOWN, VK_LEFT, LPARAM(0x214B0001u)},
                     {WM_SYSKEYUP, VK_LEFT, LPARAM(0xE14B0001u)},
                     {WM_SYSKEYUP, VK_MENU, LPARAM(0xC0380001u)},
                     {WM_KEYDOWN, VK_CONTROL, LPARAM(0x001D0001u)},
                     {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-WHEEL_DELTA)), MAKELPARAM(at.x, at.y)},
                     {WM_KEYUP, VK_CONTROL, LPARAM(0xC01D0001u)},
                 }));
  for (const auto &m : w->Messages()) EXPECT_NE(m.How, Delivery::SentOtherThread);
}

}  // namespace
}  // namespace desktest
