// The edge strips end to end: a finger on the pad, the real driver's
// region sessions, the real agent's answers and what the application
// window under the cursor gets from them: its scroll bar's thumb dragged,
// line steps, wheel notches, zoom with Ctrl, data zoom with Shift, and
// Alt+Left or Alt+Right; and a region the agent refuses.
#include <gmock/gmock.h>

#include "region_fixture.h"

namespace agenttest {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using testsupport::TouchScript;

class ScrollSessionTest : public RegionTest {
 protected:
  // A finger that starts in a strip and slides along it, then lifts.
  static TouchScript Stroke(int x, int y, int vx, int vy, int packets = 12) {
    TouchScript s;
    s.At(x, y).Down(60, 5).Move(vx, vy, packets).Lift(10);
    return s;
  }
  // Each event the driver raised had its one acknowledge: one new wait
  // for each, besides the first.
  void ExpectOneAcknowledgeEach(size_t events) { EXPECT_EQ(Arms(), events + 1); }
};

// The right strip over a window with its own bar: the cursor goes onto the
// thumb, the driver holds the button and drags, the window follows the
// thumb as a list view does, and the lift lets go and brings the cursor
// and its shape back.
TEST_F(ScrollSessionTest, VerticalBarSessionDragsTheThumbOfTheWindowUnderTheCursor) {
  Setting("ScrollAreaSound", "1");
  Start();
  TestWindow::Options o = Popup("viewer", Rect(200, 100, 600, 500), WS_VSCROLL);
  o.ScrollsItself = true;
  TestWindow &viewer = Window("viewer.exe", o);
  Bar(viewer.Handle(), SB_VERT, Info(0, 99, 10, 40));
  MoveCursor(400, 300);
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  SetCursor(beam);

  Play(Stroke(1950, 500, 0, 40));

  // The bar lies right of the client area, 584..600; the thumb's middle
  // is 16 + (40 * 2 + 10) * 368 / 200 below its top.
  auto moves = AgentCursorMoves();
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves.front(), (XY{592, 281}));
  EXPECT_EQ(moves.back(), (XY{400, 300}));
  EXPECT_EQ(Cursor(), (XY{400, 300}));
  EXPECT_EQ(win32sim::CursorShape(), beam);
  EXPECT_FALSE(win32sim::KeyDown(VK_LBUTTON));
  EXPECT_THAT(Replies(), ElementsAre(VSCROLLBAR_STARTED, REGION_ENTER_TONE, VSCROLLBAR_ENDED, REGION_LEAVE_TONE));

  // The drag: the thumb moved down step by step, then was let go.
  auto codes = ScrollCodes(viewer, WM_VSCROLL);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_THAT(std::vector<WORD>(codes.begin(), codes.end() - 2), Each(WORD(SB_THUMBTRACK)));
  EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  int last = 40;
  for (const auto &m : viewer.Messages(WM_VSCROLL)) {
    if (LOWORD(m.WParam) != SB_THUMBTRACK) continue;
    EXPECT_GT(int(HIWORD(m.WParam)), last);
    last = HIWORD(m.WParam);
  }
  EXPECT_EQ(Pos(viewer.Handle(), SB_VERT), last);
  EXPECT_GT(last, 50);
  ExpectOneAcknowledgeEach(2);
}

// The bottom strip over a window with its own horizontal bar: the same
// drag along the bar below the client area. The stop waits twice, so that
// the driver's button-up (one packet after its STOP) comes before the
// cursor goes back.
TEST_F(ScrollSessionTest, HorizontalBarSessionDragsTheThumbAndLetsGoBeforeTheCursorReturns) {
  Start();
  TestWindow::Options o = Popup("sheet", Rect(200, 100, 600, 500), WS_HSCROLL);
  o.ScrollsItself = true;
  TestWindow &sheet = Window("sheet.exe", o);
  Bar(sheet.Handle(), SB_HORZ, Info(0, 99, 10, 40));
  MoveCursor(300, 200);

  Play(Stroke(600, 1450, 40, 0));

  auto moves = AgentCursorMoves();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0], (XY{381, 492}));
  EXPECT_EQ(moves[1], (XY{300, 200}));
  EXPECT_THAT(Replies(), ElementsAre(HSCROLLBAR_STARTED, HSCROLLBAR_ENDED));
  auto codes = ScrollCodes(sheet, WM_HSCROLL);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_THAT(std::vector<WORD>(codes.begin(), codes.end() - 2), Each(WORD(SB_THUMBTRACK)));
  EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  EXPECT_GT(Pos(sheet.Handle(), SB_HORZ), 40);
  // The thumb was let go where it was dragged to, before the cursor went back.
  LONGLONG restored = 0;
  for (const auto &m : win32sim::CursorMoves())
    if (m.From == win32sim::CursorMove::Source::SetCursorPos) restored = m.Time;
  EXPECT_LT(sheet.Messages(WM_HSCROLL).back().Time, restored);
  ExpectOneAcknowledgeEach(2);
}

struct MessageModeCase {
  const char *Name;
  bool CtrlHeld;
  DWORD Style;  // of the window under the cursor
  int Vx;       // the finger's motion along the strip
  WORD Step;    // what each step sends
};

void PrintTo(const MessageModeCase &c, std::ostream *os) { *os << c.Name; }

class MessageModeTest : public ScrollSessionTest, public ::testing::WithParamInterface<MessageModeCase> {};

// With Ctrl held, or over a window without any horizontal bar, the bottom
// strip sends line steps to the window under the cursor: each packet's
// motion is a step, each step a line and an end.
TEST_P(MessageModeTest, StepsBecomeLinesForTheWindowUnderTheCursor) {
  const MessageModeCase &c = GetParam();
  Start();
  TestWindow &sheet = Window("sheet.exe", Popup("sheet", Rect(200, 100, 600, 500), c.Style));
  Bar(sheet.Handle(), SB_HORZ, Info(0, 99, 10, 40));
  MoveCursor(300, 200);
  win32sim::SetKeyDown(VK_CONTROL, c.CtrlHeld);

  Play(Stroke(c.Vx > 0 ? 600 : 1400, 1450, c.Vx, 0));
  win32sim::SetKeyDown(VK_CONTROL, false);

  EXPECT_THAT(Replies(), ElementsAre(HSCROLLBAR_STEP, HSCROLLBAR_ENDED));
  auto codes = ScrollCodes(sheet, WM_HSCROLL);
  ASSERT_GE(codes.size(), 6u);
  ASSERT_EQ(codes.size() % 2, 0u);
  for (size_t i = 0; i < codes.size(); i += 2) {
    EXPECT_EQ(codes[i], c.Step);
    EXPECT_EQ(codes[i + 1], SB_ENDSCROLL);
  }
  for (const auto &m : sheet.Messages(WM_HSCROLL)) {
    EXPECT_EQ(m.How, win32sim::Delivery::SentOtherThread);
    EXPECT_EQ(m.LParam, 0);
  }
  EXPECT_TRUE(AgentCursorMoves().empty()) << "no thumb to go to";
  // Every step event was one more event with its acknowledge.
  ExpectOneAcknowledgeEach(2 + codes.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MessageModeTest,
    ::testing::Values(MessageModeCase{"CtrlHeldOverABar", true, WS_HSCROLL, 40, SB_LINERIGHT},
                      MessageModeCase{"CtrlHeldMovingLeft", true, WS_HSCROLL, -40, SB_LINELEFT},
                      MessageModeCase{"NoBarAnywhere", false, 0, 40, SB_LINERIGHT}),
    [](const auto &info) { return std::string(info.param.Name); });

// What a window got, in order: message and wParam, of the kinds asked for.
std::vector<std::pair<UINT, WPARAM>> Got(const TestWindow &w, std::initializer_list<UINT> kinds) {
  std::vector<std::pair<UINT, WPARAM>> out;
  for (const auto &m : w.Messages())
    for (UINT k : kinds)
      if (m.Msg == k) out.push_back({m.Msg, m.WParam});
  return out;
}

std::vector<std::pair<UINT, WPARAM>> Repeat(std::vector<std::pair<UINT, WPARAM>> one, size_t times) {
  std::vector<std::pair<UINT, WPARAM>> out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

constexpr WPARAM Wheel(WORD keys, SHORT delta) { return MAKEWPARAM(keys, WORD(delta)); }

// Scroll type 2: the right strip is the wheel. The driver makes the
// notches itself; the system gives them to the window that has the focus.
TEST_F(ScrollSessionTest, WheelSessionNotchesReachTheWindowUnderTheCursor) {
  Setting("ScrollType", "2");
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500), WS_VSCROLL));
  win32sim::SetForeground(viewer.Handle());
  MoveCursor(400, 300);

  Play(Stroke(1950, 500, 0, 40));

  EXPECT_THAT(Replies(), ElementsAre(WHEEL_STARTED, WHEEL_ENDED));
  auto got = Got(viewer, {WM_MOUSEWHEEL});
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got, Repeat({{WM_MOUSEWHEEL, Wheel(0, -WHEEL_DELTA)}}, got.size()));
  EXPECT_TRUE(AgentCursorMoves().empty());
  EXPECT_TRUE(AgentKeys().empty());
  ExpectOneAcknowledgeEach(2);
}

// The right strip over a window without any bar (scroll type 1): the agent
// answers with the wheel, and the driver runs a wheel session instead.
TEST_F(ScrollSessionTest, VerticalRegionWithoutABarFallsBackToTheWheel) {
  Start();
  TestWindow &plain = Window("plain.exe", Popup("plain", Rect(200, 100, 600, 500)));
  win32sim::SetForeground(plain.Handle());
  MoveCursor(400, 300);

  Play(Stroke(1950, 500, 0, 40));

  EXPECT_THAT(Replies(), ElementsAre(WHEEL_STARTED, WHEEL_ENDED));
  EXPECT_GE(Got(plain, {WM_MOUSEWHEEL}).size(), 3u);
  EXPECT_EQ(Cursor(), (XY{400, 300}));
}

// The left strip zooms: Ctrl is down from the start to the stop, and the
// window sees the notches with Ctrl.
TEST_F(ScrollSessionTest, ZoomHoldsCtrlAroundTheNotchesAndReleasesIt) {
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500)));
  win32sim::SetForeground(viewer.Handle());
  MoveCursor(400, 300);

  Play(Stroke(60, 500, 0, 40));

  EXPECT_THAT(Replies(), ElementsAre(ZOOM_STARTED, ZOOM_ENDED));
  auto got = Got(viewer, {WM_KEYDOWN, WM_KEYUP, WM_MOUSEWHEEL});
  ASSERT_GE(got.size(), 3u);
  size_t notches = got.size() - 2;
  EXPECT_GE(notches, 1u);
  auto expected = Repeat({{WM_MOUSEWHEEL, Wheel(MK_CONTROL, -WHEEL_DELTA)}}, notches);
  expected.insert(expected.begin(), {WM_KEYDOWN, VK_CONTROL});
  expected.push_back({WM_KEYUP, VK_CONTROL});
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(win32sim::KeysDown().empty());
  ExpectOneAcknowledgeEach(2);
}

// Scroll type 2 with the 97 data zoom: the top strip holds Shift around
// the notches (on Windows 2000 from the start).
TEST_F(ScrollSessionTest, DataZoomHoldsShiftAroundTheNotchesAndReleasesIt) {
  Setting("ScrollType", "2");
  Setting("ScrollDataZoom", "1");
  Setting("DataZoomIn97", "1");
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500)));
  win32sim::SetForeground(viewer.Handle());
  MoveCursor(400, 300);

  Play(Stroke(600, 100, 40, 0, 24));

  EXPECT_THAT(Replies(), ElementsAre(DATAZOOM_STARTED, DATAZOOM_ENDED));
  auto got = Got(viewer, {WM_KEYDOWN, WM_KEYUP, WM_MOUSEWHEEL});
  ASSERT_GE(got.size(), 3u);
  auto expected = Repeat({{WM_MOUSEWHEEL, Wheel(MK_SHIFT, WHEEL_DELTA)}}, got.size() - 2);
  expected.insert(expected.begin(), {WM_KEYDOWN, VK_SHIFT});
  expected.push_back({WM_KEYUP, VK_SHIFT});
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(win32sim::KeysDown().empty());
}

// The top strip goes back and forward: the agent adds up the driver's
// steps and types one Alt+arrow per step event that completes a step,
// Alt+Right for a finger moving right, Alt+Left for one moving left.
TEST_F(ScrollSessionTest, BackAndForwardStepsTypeAltAndAnArrow) {
  Setting("ScrollDataZoom", "1");
  Start();
  TestWindow &browser = Window("browser.exe", Popup("browser", Rect(200, 100, 600, 500)));
  win32sim::SetForeground(browser.Handle());
  MoveCursor(400, 300);

  for (WPARAM arrow : {WPARAM(VK_RIGHT), WPARAM(VK_LEFT)}) {
    browser.ClearMessages();
    size_t replies = Replies().size();
    Play(Stroke(arrow == VK_RIGHT ? 600 : 1500, 100, arrow == VK_RIGHT ? 40 : -40, 0, 24));
    auto got = Got(browser, {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP});
    ASSERT_GE(got.size(), 4u);
    ASSERT_EQ(got.size() % 4, 0u);
    std::vector<std::pair<UINT, WPARAM>> chord = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, arrow}, {WM_SYSKEYUP, arrow}, {WM_SYSKEYUP, VK_MENU}};
    EXPECT_EQ(got, Repeat(chord, got.size() / 4));
    // A tick with the first chord, at most one a timer period after.
    auto replies2 = RepliesSince(replies);
    ASSERT_GE(replies2.size(), 3u);
    EXPECT_EQ(replies2.front(), PREVNEXT_STARTED);
    EXPECT_EQ(replies2.back(), PREVNEXT_ENDED);
    EXPECT_THAT(std::vector<USHORT>(replies2.begin() + 1, replies2.end() - 1), Each(USHORT(REGION_TICK)));
    EXPECT_LE(replies2.size() - 2, got.size() / 4);
  }
  EXPECT_TRUE(win32sim::KeysDown().empty());
}

// Nothing to scroll and nobody to bind: the vertical region is refused,
// the driver ends it at once and the finger moves the pointer again.
TEST_F(ScrollSessionTest, VerticalRegionIsRefusedWithNoBarAndNoWindow) {
  Start();
  MoveCursor(400, 300);
  Play(Stroke(1950, 500, 0, 40));
  EXPECT_THAT(Replies(), ElementsAre(VSCROLLBAR_REFUSED));
  EXPECT_TRUE(AgentCursorMoves().empty());
  EXPECT_GT(Cursor().second, 300) << "the pointer followed the finger after the refusal";
  EXPECT_FALSE(win32sim::KeyDown(VK_LBUTTON));
  ExpectOneAcknowledgeEach(1);
}

// A thumb under another program's popup cannot be taken: refused, and
// the cursor stays where it was.
TEST_F(ScrollSessionTest, VerticalRegionIsRefusedWhenAPopupCoversTheThumb) {
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500), WS_VSCROLL));
  Bar(viewer.Handle(), SB_VERT, Info(0, 99, 10, 40));
  Window("tip.exe", Popup("tip", Rect(560, 250, 640, 320)));
  MoveCursor(400, 300);
  Play(Stroke(1950, 500, 0, 40));
  EXPECT_THAT(Replies(), ElementsAre(VSCROLLBAR_REFUSED));
  EXPECT_TRUE(AgentCursorMoves().empty());
  EXPECT_TRUE(viewer.Messages(WM_VSCROLL).empty());
}

// pnpinstaller stops the agent while a finger zooms: Ctrl does not stay
// down after the agent, whose STOP will never come.
TEST_F(ScrollSessionTest, TheAgentsEndDuringAZoomLeavesNoKeyDown) {
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500)));
  win32sim::SetForeground(viewer.Handle());
  MoveCursor(400, 300);
  TouchScript zoom;
  zoom.At(60, 500).Down(60, 5).Move(0, 40, 8);
  Play(zoom);
  ASSERT_THAT(Replies(), ElementsAre(ZOOM_STARTED));
  ASSERT_TRUE(win32sim::KeyDown(VK_CONTROL));

  TestWindow &installer = Window("pnpinstaller.exe", Popup("setup", Rect(0, 0, 10, 10)));
  ASSERT_TRUE(installer.Run([&] { SendMessageA(AgentWindow(), WM_DESTROY, 0, 0); }));
  ASSERT_TRUE(ntsim::RunUntil([&] { return win32sim::ProcessEnded(Agent()); }, ntsim::Ms(5000)));

  EXPECT_TRUE(win32sim::KeysDown().empty());
  auto keys = Got(viewer, {WM_KEYDOWN, WM_KEYUP});
  EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_CONTROL}, {WM_KEYUP, VK_CONTROL}}));
}

// The same during a scroll-bar hold: the cursor and its shape come back.
TEST_F(ScrollSessionTest, TheAgentsEndDuringABarHoldRestoresTheCursor) {
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500), WS_VSCROLL));
  Bar(viewer.Handle(), SB_VERT, Info(0, 99, 10, 40));
  MoveCursor(400, 300);
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  SetCursor(beam);
  TouchScript hold;
  hold.At(1950, 500).Down(60, 5).Move(0, 40, 8);
  Play(hold);
  ASSERT_THAT(Replies(), ElementsAre(VSCROLLBAR_STARTED));
  ASSERT_NE(Cursor(), (XY{400, 300}));

  pc_->LogOff("alice");

  EXPECT_TRUE(win32sim::ProcessEnded(Agent()));
  EXPECT_EQ(AgentCursorMoves().back(), (XY{400, 300}));
  EXPECT_EQ(win32sim::CursorShape(), beam);
}

// The agent is slow to ask for its next event while a zoom ends: the
// driver's STOP finds nobody waiting on each of the packets after the
// lift, and at the 21st try counts as delivered (with fewer it would come
// late). Ctrl stays down, as the agent never heard the STOP, but not past
// the agent's end.
TEST_F(ScrollSessionTest, AZoomStopThatNeverCameLeavesNoKeyDownPastTheAgentsEnd) {
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500)));
  win32sim::SetForeground(viewer.Handle());
  MoveCursor(400, 300);
  spy_->HoldNext([](const auto &s) { return s.Code == IOCTL_PAD_WAIT_EVENT && s.Word2 == WAIT_ARM; });
  TouchScript zoom;
  zoom.At(60, 500).Down(60, 5).Move(0, 40, 8).Lift(24);
  Play(zoom);
  ASSERT_TRUE(spy_->Holding());
  spy_->Release();
  TouchScript idle;
  idle.Idle(10);
  Play(idle);
  ASSERT_THAT(Replies(), ElementsAre(ZOOM_STARTED));
  ASSERT_EQ(Arms(), 2u) << "the STOP never reached the agent";
  ASSERT_TRUE(win32sim::KeyDown(VK_CONTROL));

  TestWindow &installer = Window("pnpinstaller.exe", Popup("setup", Rect(0, 0, 10, 10)));
  ASSERT_TRUE(installer.Run([&] { SendMessageA(AgentWindow(), WM_DESTROY, 0, 0); }));
  ASSERT_TRUE(ntsim::RunUntil([&] { return win32sim::ProcessEnded(Agent()); }, ntsim::Ms(5000)));

  EXPECT_TRUE(win32sim::KeysDown().empty());
  EXPECT_EQ(Got(viewer, {WM_KEYDOWN, WM_KEYUP}),
            (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_CONTROL}, {WM_KEYUP, VK_CONTROL}}));
}

// A bar hold whose STOP never came keeps the cursor on the bar; the next
// touch of the strip is a START the agent does not answer (its hold still
// runs), so the driver gives up on it after 80 packets with a STOP, and
// that STOP ends the old hold.
TEST_F(ScrollSessionTest, AHoldWhoseStopNeverCameEndsWithTheNextStartsTimeOut) {
  Start();
  TestWindow &viewer = Window("viewer.exe", Popup("viewer", Rect(200, 100, 600, 500), WS_VSCROLL));
  Bar(viewer.Handle(), SB_VERT, Info(0, 99, 10, 40));
  MoveCursor(400, 300);
  spy_->HoldNext([](const auto &s) { return s.Code == IOCTL_PAD_WAIT_EVENT && s.Word2 == WAIT_ARM; });
  TouchScript lost;
  lost.At(1950, 500).Down(60, 5).Move(0, 40, 8).Lift(24);
  Play(lost);
  ASSERT_TRUE(spy_->Holding());
  spy_->Release();
  // The driver waits 80 packets for the ENDED that cannot come, then ends its side.
  TouchScript idle;
  idle.Idle(90);
  Play(idle);
  ASSERT_THAT(Replies(), ElementsAre(VSCROLLBAR_STARTED));
  // Still held: the timer brings a cursor that strayed back to the bar.
  MoveCursor(100, 300);
  ntsim::Advance(ntsim::Ms(200));
  EXPECT_EQ(Cursor().first, 592);

  TouchScript again;
  again.At(1950, 500).Down(60, 90).Lift(5);
  Play(again);

  EXPECT_THAT(Replies(), ElementsAre(VSCROLLBAR_STARTED, VSCROLLBAR_ENDED));
  EXPECT_EQ(Cursor(), (XY{400, 300})) << "back where the lost hold began";
  MoveCursor(100, 300);
  ntsim::Advance(ntsim::Ms(200));
  EXPECT_EQ(Cursor(), (XY{100, 300})) << "no hold any more";
  EXPECT_FALSE(win32sim::KeyDown(VK_LBUTTON));
}

}  // namespace
}  // namespace agenttest
