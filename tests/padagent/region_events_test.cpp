// The agent's answers to single region events, raised as the driver's
// region machine raises them: which bar a vertical or horizontal START
// takes (or what it falls back to), the hold of the cursor on the bar, the
// stops, the horizontal line steps, the keys of zoom, data zoom and
// back/forward, the ticks, and exactly one acknowledge for every event.
#include <gmock/gmock.h>

#include <climits>
#include <memory>
#include <optional>

#include "region_fixture.h"

namespace agenttest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Codes = std::vector<USHORT>;
using Keys = std::vector<std::pair<WORD, bool>>;

// A frame of one program, its panes, and windows of other programs above.
// The frame is 100,100..700,600; the cursor rests at 300,300 on its left pane.
class RegionEventTest : public RegionTest {
 protected:
  static constexpr XY kRest{300, 300};

  void SetUp() override {
    RegionTest::SetUp();
    Start();
    app_ = &Window("app.exe", Popup("frame", Rect(100, 100, 700, 600)));
    MoveCursor(kRest.first, kRest.second);
  }
  HWND Frame() const { return app_->Handle(); }
  HWND Pane(const std::string &title, RECT rect, DWORD style = 0, const std::string &cls = "Pane") {
    return app_->Create(Child(Frame(), title, rect, style, cls));
  }
  // Another program's window over everything.
  HWND Cover(RECT rect) { return Window("tip.exe", Popup("tip", rect)).Handle(); }

  win32sim::TestWindow *app_ = nullptr;
};

// ---- Vertical: which bar, or the wheel ----------------------------------------------------------

enum class Layout {
  OwnBar,                // the window under the cursor has its own bar
  OwnBarWithoutData,     // ... that no one gave a range
  OwnBarWholeIntRange,   // INT_MIN..INT_MAX without a page: no trap, a thumb in the middle
  OwnBarWrappingRange,   // 0..INT_MAX with a big page: refused
  OwnBarCovered,         // its thumb under another program's popup
  SiblingControl,        // a ScrollBar control beside the pane under the cursor
  SiblingScrollWindow,   // a window with its own bar beside it
  FoundListBoxCovered,   // a list box beside it, its thumb covered: no thumb test
  FoundPaneCovered,      // the same with another class: refused
  ListBoxUnderCursor,    // the covered list box itself under the cursor: tested, refused
  NoBar,                 // nothing to scroll: the foreground window takes the wheel
  NoBarAmericaOnline,    // ... unless that is the online service's window
  Nothing,               // nothing under the cursor, nothing in front
};

struct VerticalCase {
  const char *Name;
  Layout Build;
  Codes Start;
  XY Cursor;   // after the START
  Codes Stop;  // of the VSCROLLBAR_STOP that follows
};

void PrintTo(const VerticalCase &c, std::ostream *os) { *os << c.Name; }

class VerticalStartTest : public RegionEventTest, public ::testing::WithParamInterface<VerticalCase> {
 protected:
  void Build(Layout layout) {
    const SCROLLINFO top = Info(0, 99, 10, 0);
    switch (layout) {
      case Layout::OwnBar:
      case Layout::OwnBarCovered:
        SetWindowLongA(Frame(), GWL_STYLE, GetWindowLongA(Frame(), GWL_STYLE) | WS_VSCROLL);
        Bar(Frame(), SB_VERT, top);
        if (layout == Layout::OwnBarCovered) Cover(Rect(650, 120, 720, 160));
        break;
      case Layout::OwnBarWithoutData:
        SetWindowLongA(Frame(), GWL_STYLE, GetWindowLongA(Frame(), GWL_STYLE) | WS_VSCROLL);
        break;
      case Layout::OwnBarWholeIntRange:
        SetWindowLongA(Frame(), GWL_STYLE, GetWindowLongA(Frame(), GWL_STYLE) | WS_VSCROLL);
        Bar(Frame(), SB_VERT, Info(INT_MIN, INT_MAX, 0, 0));
        break;
      case Layout::OwnBarWrappingRange:
        SetWindowLongA(Frame(), GWL_STYLE, GetWindowLongA(Frame(), GWL_STYLE) | WS_VSCROLL);
        Bar(Frame(), SB_VERT, Info(0, INT_MAX, 1u << 30, 0));
        break;
      case Layout::SiblingControl: {
        Pane("left", Rect(0, 0, 500, 500));
        HWND bar = Control(*app_, Frame(), Rect(500, 0, 516, 500), SBS_VERT);
        Bar(bar, SB_CTL, top);
        break;
      }
      case Layout::SiblingScrollWindow:
      case Layout::FoundListBoxCovered:
      case Layout::FoundPaneCovered:
      case Layout::ListBoxUnderCursor: {
        Pane("left", Rect(0, 0, 500, 500));
        bool list = layout != Layout::SiblingScrollWindow && layout != Layout::FoundPaneCovered;
        HWND right = Pane("right", Rect(500, 0, 600, 500), WS_VSCROLL, list ? "listbox" : "Pane");
        Bar(right, SB_VERT, top);
        if (layout != Layout::SiblingScrollWindow) Cover(Rect(650, 120, 720, 160));
        if (layout == Layout::ListBoxUnderCursor) MoveCursor(620, 300);
        break;
      }
      case Layout::NoBar:
        win32sim::SetForeground(Frame());
        break;
      case Layout::NoBarAmericaOnline:
        win32sim::SetForeground(Window("aol.exe", Popup("America  Online", Rect(800, 0, 1000, 100))).Handle());
        break;
      case Layout::Nothing:
        MoveCursor(900, 700);
        break;
    }
  }
};

// Each START takes the first case that applies; a hold puts the cursor on
// the thumb (the bar 684..700 or 600..616, the thumb's middle 39 below its
// top) and its STOP brings the cursor back.
TEST_P(VerticalStartTest, StartTakesTheFirstBarThatAppliesAndStopEndsItsHold) {
  const VerticalCase &c = GetParam();
  Build(c.Build);
  HWND under = WindowFromPoint({Cursor().first, Cursor().second});
  XY before = Cursor();
  EXPECT_EQ(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0), c.Start);
  EXPECT_EQ(Cursor(), c.Cursor);
  if (c.Build == Layout::NoBarAmericaOnline) {
    auto calls = win32sim::FocusCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().What, win32sim::FocusCall::Call::SetActiveWindow);
    EXPECT_EQ(calls.back().Window, under);
  }
  EXPECT_EQ(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_STOP), c.Stop);
  EXPECT_EQ(Cursor(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, VerticalStartTest,
    ::testing::Values(
        VerticalCase{"OwnBar", Layout::OwnBar, {VSCROLLBAR_STARTED}, {692, 139}, {VSCROLLBAR_ENDED}},
        VerticalCase{"OwnBarWithoutData", Layout::OwnBarWithoutData, {VSCROLLBAR_REFUSED}, XY{300, 300}, {}},
        VerticalCase{"OwnBarWholeIntRange", Layout::OwnBarWholeIntRange, {VSCROLLBAR_STARTED}, {692, 350},
                     {VSCROLLBAR_ENDED}},
        VerticalCase{"OwnBarWrappingRange", Layout::OwnBarWrappingRange, {VSCROLLBAR_REFUSED}, XY{300, 300}, {}},
        VerticalCase{"OwnBarCovered", Layout::OwnBarCovered, {VSCROLLBAR_REFUSED}, XY{300, 300}, {}},
        VerticalCase{"SiblingControl", Layout::SiblingControl, {VSCROLLBAR_STARTED}, {608, 139},
                     {VSCROLLBAR_ENDED}},
        VerticalCase{"SiblingScrollWindow", Layout::SiblingScrollWindow, {VSCROLLBAR_STARTED}, {692, 139},
                     {VSCROLLBAR_ENDED}},
        VerticalCase{"FoundListBoxCovered", Layout::FoundListBoxCovered, {VSCROLLBAR_STARTED}, {692, 139},
                     {VSCROLLBAR_ENDED}},
        VerticalCase{"FoundPaneCovered", Layout::FoundPaneCovered, {VSCROLLBAR_REFUSED}, XY{300, 300}, {}},
        VerticalCase{"ListBoxUnderCursor", Layout::ListBoxUnderCursor, {VSCROLLBAR_REFUSED}, {620, 300}, {}},
        VerticalCase{"NoBar", Layout::NoBar, {WHEEL_STARTED}, XY{300, 300}, {}},
        VerticalCase{"NoBarAmericaOnline", Layout::NoBarAmericaOnline, {WHEEL_STARTED}, XY{300, 300}, {}},
        VerticalCase{"Nothing", Layout::Nothing, {VSCROLLBAR_REFUSED}, {900, 700}, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- The hold and the stops --------------------------------------------------------------------

// While the bar is held, each timer tick brings a cursor that strayed back
// onto the bar's middle line, between its arrows (y 116..584); a START that
// comes while the hold runs (the driver asking again) changes nothing; the
// STOP waits 10 ms, puts the cursor back, answers and restores the shape.
TEST_F(RegionEventTest, TheTimerKeepsAHeldCursorOnTheBarUntilTheStop) {
  SetWindowLongA(Frame(), GWL_STYLE, GetWindowLongA(Frame(), GWL_STYLE) | WS_VSCROLL);
  Bar(Frame(), SB_VERT, Info(0, 99, 10, 0));
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  SetCursor(beam);
  ASSERT_EQ(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0), (Codes{VSCROLLBAR_STARTED}));
  EXPECT_EQ(win32sim::CursorShape(), LoadCursorA(nullptr, IDC_ARROW));

  struct Stray {
    XY To;
    XY Held;
  };
  size_t arms = Arms();
  for (const Stray &s : {Stray{{100, 700}, {692, 584}}, Stray{{692, 300}, {692, 300}}, Stray{{650, 20}, {692, 116}},
                         Stray{{695, 400}, {695, 400}}, Stray{{684, 584}, {692, 584}}}) {
    MoveCursor(s.To.first, s.To.second);
    ntsim::Advance(ntsim::Ms(100));
    EXPECT_EQ(Cursor(), s.Held) << "strayed to " << s.To.first << "," << s.To.second;
  }
  EXPECT_EQ(Arms(), arms) << "a timer tick is no event and has no acknowledge";
  EXPECT_THAT(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0), IsEmpty());
  EXPECT_EQ(Cursor(), (XY{684 + 8, 584}));

  LONGLONG stop = ntsim::Now();
  EXPECT_EQ(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_STOP), (Codes{VSCROLLBAR_ENDED}));
  EXPECT_EQ(Cursor(), kRest);
  EXPECT_EQ(win32sim::CursorMoves().back().Time - stop, ntsim::Ms(10));
  EXPECT_EQ(win32sim::CursorShape(), beam);
  // No hold any more: the timer leaves the cursor alone, a STOP only acknowledges.
  MoveCursor(100, 700);
  ntsim::Advance(ntsim::Ms(300));
  EXPECT_EQ(Cursor(), (XY{100, 700}));
  EXPECT_THAT(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_STOP), IsEmpty());
}

// A list box shorter than two arrows, found beside the pane: its hold
// starts without a thumb (none fits), and the tick puts the cursor at the
// lower bound of the inverted span, the top arrow's end.
TEST_F(RegionEventTest, AHoldOnABarShorterThanTwoArrowsKeepsTheCursorBelowItsTopArrow) {
  Pane("left", Rect(0, 0, 500, 500));
  HWND list = Pane("list", Rect(500, 0, 600, 20), WS_VSCROLL, "ListBox");
  Bar(list, SB_VERT, Info(0, 99, 10, 0));
  ASSERT_EQ(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0), (Codes{VSCROLLBAR_STARTED}));
  EXPECT_EQ(Cursor(), kRest) << "no thumb point on a bar this short";
  ntsim::Advance(ntsim::Ms(100));
  EXPECT_EQ(Cursor(), (XY{692, 116}));
  EXPECT_EQ(Event(PADMSG_VSCROLLBAR, VSCROLLBAR_STOP), (Codes{VSCROLLBAR_ENDED}));
}

struct OtherCase {
  const char *Name;
  ULONG Code;
  USHORT Ended;
};

void PrintTo(const OtherCase &c, std::ostream *os) { *os << c.Name; }

class UnknownSubCodeTest : public RegionEventTest, public ::testing::WithParamInterface<OtherCase> {};

// A sub-code a handler does not know ends its region.
TEST_P(UnknownSubCodeTest, EndsTheRegion) {
  EXPECT_EQ(Event(GetParam().Code, 99), (Codes{GetParam().Ended}));
}

INSTANTIATE_TEST_SUITE_P(Regions, UnknownSubCodeTest,
                         ::testing::Values(OtherCase{"Vertical", PADMSG_VSCROLLBAR, VSCROLLBAR_ENDED},
                                           OtherCase{"Horizontal", PADMSG_HSCROLLBAR, HSCROLLBAR_ENDED},
                                           OtherCase{"Wheel", PADMSG_WHEEL, WHEEL_ENDED},
                                           OtherCase{"Zoom", PADMSG_ZOOM, ZOOM_ENDED},
                                           OtherCase{"DataZoom", PADMSG_DATAZOOM, DATAZOOM_ENDED},
                                           OtherCase{"PrevNext", PADMSG_PREVNEXT, PREVNEXT_ENDED}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- Horizontal ---------------------------------------------------------------------------------

class HorizontalTest : public RegionEventTest {
 protected:
  // A sheet under the cursor that records its steps.
  TestWindow &Sheet(DWORD style) {
    TestWindow &sheet = Window("sheet.exe", Popup("sheet", Rect(200, 200, 500, 400), style));
    return sheet;
  }
};

// Ctrl held over a window whose style allows it: line steps, one line and
// one end per step event (a step of -3 travels as 0xFFFFFFFD), nothing for
// a step of 0; the stop answers with the leave tone of a start that had one.
TEST_F(HorizontalTest, CtrlHeldGivesTheMessageModeAndItsSteps) {
  TestWindow &sheet = Sheet(WS_HSCROLL);
  Bar(sheet.Handle(), SB_HORZ, Info(0, 99, 10, 0));
  win32sim::SetKeyDown(VK_CONTROL, true);
  EXPECT_EQ(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_START, 0x100), (Codes{HSCROLLBAR_STEP, REGION_ENTER_TONE}));
  win32sim::SetKeyDown(VK_CONTROL, false);
  EXPECT_THAT(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_START, 0x100), IsEmpty()) << "message mode already on";

  struct Step {
    ULONG Value;
    std::vector<WORD> Sent;
  };
  for (const Step &st : {Step{0xFFFFFFFDu, {SB_LINELEFT, SB_ENDSCROLL}}, Step{2, {SB_LINERIGHT, SB_ENDSCROLL}},
                         Step{0, {}}, Step{0x80000000u, {SB_LINELEFT, SB_ENDSCROLL}}}) {
    sheet.ClearMessages();
    EXPECT_THAT(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_STEP, st.Value), IsEmpty());
    EXPECT_EQ(ScrollCodes(sheet, WM_HSCROLL), st.Sent) << "step " << LONG(st.Value);
  }
  EXPECT_EQ(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_STOP), (Codes{HSCROLLBAR_ENDED, REGION_LEAVE_TONE}));
  EXPECT_THAT(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_STOP), IsEmpty());
  EXPECT_TRUE(AgentCursorMoves().empty());
}

struct HorizontalCase {
  const char *Name;
  bool Ctrl;
  bool UnderCursor;  // the sheet is under the cursor, else nothing is
  DWORD Style;
  Codes Start;
};

void PrintTo(const HorizontalCase &c, std::ostream *os) { *os << c.Name; }

class HorizontalStartTest : public HorizontalTest, public ::testing::WithParamInterface<HorizontalCase> {};

TEST_P(HorizontalStartTest, StartTakesTheFirstCaseThatApplies) {
  const HorizontalCase &c = GetParam();
  TestWindow &sheet = Sheet(c.Style);
  if (c.Style & WS_HSCROLL) Bar(sheet.Handle(), SB_HORZ, Info(0, 99, 10, 0));
  MoveCursor(c.UnderCursor ? 300 : 900, c.UnderCursor ? 300 : 700);
  win32sim::SetKeyDown(VK_CONTROL, c.Ctrl);
  EXPECT_EQ(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_START, 0), c.Start);
  win32sim::SetKeyDown(VK_CONTROL, false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HorizontalStartTest,
    ::testing::Values(
        HorizontalCase{"CtrlOverAWindow", true, true, 0, {HSCROLLBAR_STEP}},
        HorizontalCase{"CtrlOverABarWindowTakesMessages", true, true, WS_HSCROLL, {HSCROLLBAR_STEP}},
        HorizontalCase{"CtrlOverAWindowThatForbidsIt", true, true, 0x2000, {HSCROLLBAR_REFUSED}},
        HorizontalCase{"CtrlOverABarThatForbidsMessages", true, true, WS_HSCROLL | 0x2000, {HSCROLLBAR_STARTED}},
        // Message mode needs a window to send its steps to.
        HorizontalCase{"CtrlOverNothing", true, false, 0, {HSCROLLBAR_REFUSED}},
        HorizontalCase{"OwnBar", false, true, WS_HSCROLL, {HSCROLLBAR_STARTED}},
        HorizontalCase{"NoBarGivesMessages", false, true, 0, {HSCROLLBAR_STEP}},
        HorizontalCase{"NoBarThatForbidsMessages", false, true, 0x2000, {HSCROLLBAR_REFUSED}},
        HorizontalCase{"Nothing", false, false, 0, {HSCROLLBAR_REFUSED}}),
    [](const auto &info) { return std::string(info.param.Name); });

// A horizontal bar found by its control beside the pane, held by the
// timer; its stop waits 20 ms before the cursor goes back and 20 ms more
// before it answers.
TEST_F(HorizontalTest, AControlHoldStopsAfterTwoPauses) {
  Pane("top", Rect(0, 0, 500, 400));
  HWND bar = Control(*app_, Frame(), Rect(0, 400, 500, 416), SBS_HORZ);
  Bar(bar, SB_CTL, Info(0, 99, 10, 0));
  ASSERT_EQ(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_START, 0), (Codes{HSCROLLBAR_STARTED}));
  // The control lies at 100..600 across, 500..516 down; the thumb's middle 39 right of its left edge.
  EXPECT_EQ(Cursor(), (XY{139, 508}));
  // The timer keeps a strayed cursor on the bar's middle line, between its arrows (x 116..584).
  struct Stray {
    XY To;
    XY Held;
  };
  for (const Stray &s : {Stray{{50, 300}, {116, 508}}, Stray{{700, 510}, {584, 508}}, Stray{{300, 505}, {300, 505}},
                         Stray{{300, 516}, {300, 508}}, Stray{{584, 504}, {584, 508}}}) {
    MoveCursor(s.To.first, s.To.second);
    ntsim::Advance(ntsim::Ms(100));
    EXPECT_EQ(Cursor(), s.Held) << "strayed to " << s.To.first << "," << s.To.second;
  }
  LONGLONG stop = ntsim::Now();
  size_t replies = Replies().size();
  EXPECT_EQ(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_STOP), (Codes{HSCROLLBAR_ENDED}));
  EXPECT_EQ(Cursor(), kRest);
  EXPECT_EQ(win32sim::CursorMoves().back().Time - stop, ntsim::Ms(20));
  EXPECT_EQ(spy_->Of(IOCTL_PAD_REGION_STATUS).back().Time - stop, ntsim::Ms(40));
  EXPECT_EQ(Replies().size(), replies + 1);
}

// ---- The agent's end from inside a handler ----------------------------------------------------

enum class Inside { Step, ThumbQuery };

struct ReentryCase {
  const char *Name;
  Inside Where;  // the outgoing message the stop comes in
  UINT Stop;     // what the other program sends the agent's window meanwhile
};

void PrintTo(const ReentryCase &c, std::ostream *os) { *os << c.Name; }

class ReentrantEndTest : public RegionEventTest, public ::testing::WithParamInterface<ReentryCase> {};

// The window a handler is sending to ends the agent before it answers:
// the handler runs to its end on a controller that is still there, and
// only then does the agent let go of what it held (Ctrl from a zoom whose
// STOP was lost, the cursor of a hold) and end.
TEST_P(ReentrantEndTest, TheAgentEndsAfterTheHandlerWithNothingHeld) {
  const ReentryCase &c = GetParam();
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  SetCursor(beam);
  win32sim::SetForeground(Frame());
  ASSERT_EQ(Event(PADMSG_ZOOM, ZOOM_START, 0), (Codes{ZOOM_STARTED}));
  ASSERT_TRUE(win32sim::KeyDown(VK_CONTROL));

  // The handlers outlive this body (until the window goes): they hold
  // nothing of its frame.
  auto sent = std::make_shared<bool>(false);
  auto endAgent = [sent, stop = c.Stop] {
    if (*sent) return;
    *sent = true;
    SendMessageA(AgentWindow(), stop, stop == WM_ENDSESSION ? TRUE : 0, 0);
  };
  if (c.Where == Inside::Step) {
    // Ctrl is down: the bottom strip gives line steps for the frame.
    ASSERT_EQ(Event(PADMSG_HSCROLLBAR, HSCROLLBAR_START, 0), (Codes{HSCROLLBAR_STEP}));
    app_->On(WM_HSCROLL, [endAgent](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
      endAgent();
      return 0;
    });
  } else {
    // A program's own bar class answers the agent's query itself.
    Pane("left", Rect(0, 0, 500, 500));
    HWND bar = Pane("bar", Rect(500, 0, 516, 500), SBS_VERT, "scrollbar");
    app_->On(SBM_GETSCROLLINFO, [endAgent, bar](HWND h, UINT, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (h != bar) return std::nullopt;
      auto *si = reinterpret_cast<SCROLLINFO *>(l);
      si->nMin = 0;
      si->nMax = 99;
      si->nPage = 10;
      si->nPos = 0;
      endAgent();
      return TRUE;
    });
  }

  if (c.Where == Inside::Step)
    EXPECT_EQ(SendAgentEvent(Pad(), PADMSG_HSCROLLBAR, HSCROLLBAR_STEP, 2), 1u);
  else
    EXPECT_EQ(SendAgentEvent(Pad(), PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0), 1u);
  ASSERT_TRUE(ntsim::RunUntil([&] { return win32sim::ProcessEnded(Agent()); }, ntsim::Ms(5000)));

  EXPECT_TRUE(*sent);
  EXPECT_EQ(win32sim::ProcessExitCode(Agent()), 0u);
  EXPECT_EQ(ntsim::HandleCount(Agent()), 0u);
  EXPECT_EQ(AgentWindow(), nullptr);
  EXPECT_TRUE(win32sim::KeysDown().empty());
  EXPECT_EQ(AgentKeys(), (Keys{{VK_CONTROL, false}, {VK_CONTROL, true}}));
  EXPECT_EQ(Cursor(), kRest);
  EXPECT_EQ(win32sim::CursorShape(), beam);
  if (c.Where == Inside::Step) {
    // The step was finished: its line and its end.
    EXPECT_EQ(ScrollCodes(*app_, WM_HSCROLL), (std::vector<WORD>{SB_LINERIGHT, SB_ENDSCROLL}));
  } else {
    // The hold had begun: the cursor went onto the thumb, then back.
    auto moves = AgentCursorMoves();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], (XY{608, 139}));
    EXPECT_EQ(Replies().back(), VSCROLLBAR_STARTED);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ReentrantEndTest,
    ::testing::Values(ReentryCase{"StepWindowSendsTheInstallersStop", Inside::Step, WM_DESTROY},
                      ReentryCase{"StepWindowClosesTheAgent", Inside::Step, WM_CLOSE},
                      ReentryCase{"StepWindowEndsTheSession", Inside::Step, WM_ENDSESSION},
                      ReentryCase{"BarSendsTheInstallersStop", Inside::ThumbQuery, WM_DESTROY},
                      ReentryCase{"BarClosesTheAgent", Inside::ThumbQuery, WM_CLOSE}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Zoom, data zoom, back/forward --------------------------------------------------------------

// Zoom binds the foreground window and holds Ctrl until its STOP. A START
// again before any STOP (the STOP was lost) leaves the one Ctrl held, and
// the STOP that comes lets go of it once.
TEST_F(RegionEventTest, ZoomHoldsCtrlOnceAndItsStopReleasesIt) {
  EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_START, 0), (Codes{ZOOM_REFUSED})) << "no foreground window";
  EXPECT_TRUE(AgentKeys().empty());
  win32sim::SetForeground(Frame());
  EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_START, 0), (Codes{ZOOM_STARTED}));
  EXPECT_TRUE(win32sim::KeyDown(VK_CONTROL));
  EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_START, 0), (Codes{ZOOM_STARTED}));
  EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_STOP), (Codes{ZOOM_ENDED}));
  EXPECT_FALSE(win32sim::KeyDown(VK_CONTROL));
  EXPECT_EQ(AgentKeys(), (Keys{{VK_CONTROL, false}, {VK_CONTROL, true}}));
  EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_STOP), (Codes{ZOOM_ENDED}));
  EXPECT_EQ(AgentKeys().size(), 2u) << "nothing held, nothing let go";
}

// On Windows 2000 data zoom holds Shift from its START; its rolls do not
// press it again.
TEST_F(RegionEventTest, DataZoomHoldsShiftFromTheStart) {
  win32sim::SetForeground(Frame());
  EXPECT_EQ(Event(PADMSG_DATAZOOM, DATAZOOM_START, 0), (Codes{DATAZOOM_STARTED}));
  EXPECT_EQ(AgentKeys(), (Keys{{VK_SHIFT, false}}));
  EXPECT_THAT(Event(PADMSG_DATAZOOM, DATAZOOM_STARTED, 40), IsEmpty());
  EXPECT_EQ(AgentKeys().size(), 1u);
  EXPECT_EQ(Event(PADMSG_DATAZOOM, DATAZOOM_STOP), (Codes{DATAZOOM_ENDED}));
  EXPECT_EQ(AgentKeys(), (Keys{{VK_SHIFT, false}, {VK_SHIFT, true}}));
  EXPECT_TRUE(win32sim::KeysDown().empty());
}

Keys AltArrow(WORD arrow) { return {{VK_MENU, false}, {arrow, false}, {arrow, true}, {VK_MENU, true}}; }

// The driver's steps add up to 32 before a chord: a positive sum (the
// finger moving left) goes back with Alt+Left, a negative one forward with
// Alt+Right, one chord per event whatever its step count. The arrows are
// extended keys.
TEST_F(RegionEventTest, BackAndForwardStepsAddUpToOneChordPerEvent) {
  EXPECT_EQ(Event(PADMSG_PREVNEXT, PREVNEXT_START, 0), (Codes{PREVNEXT_STARTED}));
  struct Step {
    LONG Delta;
    Keys Typed;
  };
  for (const Step &st : {Step{10, {}}, Step{22, {}}, Step{1, AltArrow(VK_LEFT)}, Step{-20, {}},
                         Step{-200, AltArrow(VK_RIGHT)}, Step{-5, {}}, Step{-1, AltArrow(VK_RIGHT)}}) {
    win32sim::ClearInjectedInputs();
    EXPECT_THAT(Event(PADMSG_PREVNEXT, PREVNEXT_STARTED, ULONG(st.Delta)), IsEmpty());
    EXPECT_EQ(AgentKeys(), st.Typed) << "step " << st.Delta;
  }
  for (const auto &in : win32sim::InjectedInputs())
    EXPECT_EQ(in.Flags & KEYEVENTF_EXTENDEDKEY, in.Vk == VK_MENU ? 0u : DWORD(KEYEVENTF_EXTENDEDKEY));
  EXPECT_EQ(Event(PADMSG_PREVNEXT, PREVNEXT_STOP), (Codes{PREVNEXT_ENDED}));
  // Back and forward need a window under the cursor.
  MoveCursor(900, 700);
  EXPECT_EQ(Event(PADMSG_PREVNEXT, PREVNEXT_START, 0), (Codes{PREVNEXT_REFUSED}));
}

// A tick (when the low byte of the start's sounds asks for one) goes with
// a step, at most one a timer period; the tone flag adds the enter and
// leave tones.
TEST_F(RegionEventTest, TicksComeAtMostOncePerTimerPeriod) {
  win32sim::SetForeground(Frame());
  for (USHORT sounds : {USHORT(0x001), USHORT(0x000), USHORT(0x101)}) {
    Codes enter = sounds & 0x100 ? Codes{ZOOM_STARTED, REGION_ENTER_TONE} : Codes{ZOOM_STARTED};
    Codes tick = sounds & 0x1 ? Codes{REGION_TICK} : Codes{};
    ASSERT_EQ(Event(PADMSG_ZOOM, ZOOM_START, sounds), enter);
    ntsim::Advance(ntsim::Ms(100));
    EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_STARTED, 20), tick) << "sounds " << sounds;
    EXPECT_THAT(Event(PADMSG_ZOOM, ZOOM_STARTED, 20), IsEmpty());
    EXPECT_THAT(Event(PADMSG_ZOOM, ZOOM_STARTED, 5), IsEmpty()) << "no step, no tick";
    ntsim::Advance(ntsim::Ms(100));
    EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_STARTED, 40), tick);
    Codes leave = sounds & 0x100 ? Codes{ZOOM_ENDED, REGION_LEAVE_TONE} : Codes{ZOOM_ENDED};
    EXPECT_EQ(Event(PADMSG_ZOOM, ZOOM_STOP), leave);
  }
}

// The roll messages of a zoom go to the foreground window, posted with the
// steps and the cursor.
TEST_F(RegionEventTest, ZoomRollsArePostedToTheBoundWindow) {
  UINT roll = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  win32sim::SetForeground(Frame());
  ASSERT_EQ(Event(PADMSG_ZOOM, ZOOM_START, 0), (Codes{ZOOM_STARTED}));
  Event(PADMSG_ZOOM, ZOOM_STARTED, 40);
  auto posted = app_->Messages(roll);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(LONG(posted[0].WParam), -240);
  EXPECT_EQ(posted[0].LParam, MAKELPARAM(300, 300));
  EXPECT_EQ(posted[0].How, win32sim::Delivery::Posted);
  Event(PADMSG_ZOOM, ZOOM_STOP);
  Event(PADMSG_ZOOM, ZOOM_STARTED, 40);
  EXPECT_EQ(app_->Messages(roll).size(), 1u) << "unbound after the stop";
}

}  // namespace
}  // namespace agenttest
