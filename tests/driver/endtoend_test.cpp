// The pad as the system sees it: the mouse records its gestures become, at
// dispatch and at device level; a locked drag the idle timer ends, which
// the release wait hears of; a capture whose program ends leaving the
// pointer working.
#include <padproto.h>

#include <string>
#include <vector>

#include "control_client.h"
#include "driver_fixture.h"
#include "touch_script.h"

namespace {

using testsupport::ControlClient;
using testsupport::DriverTest;
using testsupport::SlotCommandBytes;
using testsupport::TouchScript;

std::string Names(USHORT flags) {
  static const std::pair<USHORT, const char *> names[] = {
      {MOUSE_LEFT_BUTTON_DOWN, "LD"},   {MOUSE_LEFT_BUTTON_UP, "LU"},   {MOUSE_RIGHT_BUTTON_DOWN, "RD"},
      {MOUSE_RIGHT_BUTTON_UP, "RU"},    {MOUSE_MIDDLE_BUTTON_DOWN, "MD"}, {MOUSE_MIDDLE_BUTTON_UP, "MU"},
      {MOUSE_WHEEL, "W"}};
  std::string out;
  for (auto [bit, name] : names)
    if (flags & bit) out += std::string(out.empty() ? "" : "+") + name;
  return out;
}

class PadToSystemTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    pad_ = Arrive(0x8004, 0, 0x0402);  // a SimpleHeron on the PS/2 port
  }
  // The button changes the system got, in order; and the motion it got.
  std::vector<std::string> Buttons(LONG *dx = nullptr) {
    std::vector<std::string> out;
    LONG sum = 0;
    for (const auto &r : ntsim::MouseRecords(Stack()->Node)) {
      sum += r.Data.LastX;
      if (r.Data.ButtonFlags != 0) out.push_back(Names(r.Data.ButtonFlags));
    }
    if (dx) *dx = sum;
    return out;
  }
  void Play(const TouchScript &s, KIRQL level) {
    s.Feed(*Stack()->Port, pad_, level);
    ntsim::RunUntilIdle();
  }
  padport::Device *pad_ = nullptr;
};

struct GestureCase {
  const char *Name;
  TouchScript Script;
  std::vector<std::string> Buttons;
  bool Moves;
};

TouchScript Make(std::function<void(TouchScript &)> build) {
  TouchScript s;
  build(s);
  return s;
}

class GestureTable : public PadToSystemTest,
                     public ::testing::WithParamInterface<std::tuple<GestureCase, KIRQL>> {};

TEST_P(GestureTable, BecomesTheMouseRecordsASystemExpects) {
  const auto &[c, level] = GetParam();
  Play(c.Script, level);
  LONG dx = 0;
  EXPECT_EQ(Buttons(&dx), c.Buttons);
  EXPECT_EQ(dx != 0, c.Moves);
}

const GestureCase kGestures[] = {
    {"Tap", Make([](auto &s) { s.At(1000, 700).Tap(3).Idle(25); }), {"LD", "LU"}, false},
    {"DoubleTap", Make([](auto &s) { s.At(1000, 700).DoubleTap(3, 6).Idle(25); }), {"LD", "LU", "LD", "LU"}, false},
    {"TapAndDrag",
     Make([](auto &s) { s.At(1000, 700).Tap(3).Idle(5).Down(50, 12).Move(20, 0, 20).Lift(20); }),
     {"LD", "LU"},
     true},
    {"CornerTap", Make([](auto &s) { s.At(2000, 50).Tap(3).Idle(25); }), {"RD", "RU"}, false},
    {"Stroke", Make([](auto &s) { s.At(800, 700).Down(50, 3).Move(20, 0, 20).Lift(5); }), {}, true},
    {"LeftButton", Make([](auto &s) { s.Idle(2).Button(1, true).Idle(2).Button(1, false).Idle(2); }), {"LD", "LU"}, false},
    // This pad's second button is its middle one.
    {"SecondButton", Make([](auto &s) { s.Idle(2).Button(2, true).Idle(2).Button(2, false).Idle(2); }), {"MD", "MU"}, false},
    {"TouchTooLight", Make([](auto &s) { s.At(1000, 700).Tap(3, 20).Idle(25); }), {}, false},
};

INSTANTIATE_TEST_SUITE_P(Gestures, GestureTable,
                         ::testing::Combine(::testing::ValuesIn(kGestures), ::testing::Values(KIRQL(DISPATCH_LEVEL), KIRQL(5))),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) == DISPATCH_LEVEL ? "AtDispatch" : "AtDeviceLevel");
                         });

// A drag locked by the extender holds the button after the lift; when the
// pad then sends nothing, the idle timer ends it 2.4 s later and completes
// the agent's release wait, since no packet can carry the release.
TEST_F(PadToSystemTest, TheIdleTimerEndsALockedDragAndTellsTheReleaseWait) {
  ContextAt(0)->Settings->MotionExtenders = 2;
  PEPROCESS agent = UserProcess("S-1-5-21-1001");
  ControlClient link(agent, true);
  auto wait = link.Start(IOCTL_PAD_WAIT_RELEASE, SlotCommandBytes(0, WAIT_ARM), sizeof(ReleaseNotice));
  ntsim::RunUntilIdle();
  ASSERT_FALSE(wait->Done());
  TouchScript drag;
  drag.At(1000, 700).Tap(3).Idle(5).Down(50, 12).Move(20, 0, 10).Lift(3);
  Play(drag, 5);
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"LD"}));  // held past the lift
  ntsim::Advance(ntsim::Ms(2300));
  EXPECT_FALSE(wait->Done());
  ntsim::Advance(ntsim::Ms(700));
  ASSERT_TRUE(wait->Done());
  EXPECT_EQ(wait->Status(), STATUS_SUCCESS);
  ASSERT_EQ(wait->Returned(), sizeof(ReleaseNotice));
  ReleaseNotice notice;
  std::memcpy(&notice, wait->Out.data(), sizeof notice);
  EXPECT_EQ(notice.OpOrValue, RELEASE_DRAG_ENDED);
}

// A program that captured the pad with the cursor off and ended without
// closing its capture leaves the pointer working: the capture goes with its
// handle.
TEST_F(PadToSystemTest, ACaptureWhoseProgramEndsLeavesThePointerWorking) {
  PEPROCESS program = UserProcess("S-1-5-21-1001");
  {
    ControlClient client(program, false);
    for (USHORT command : {CAPTURE_OPEN, CAPTURE_START, CAPTURE_CURSOR_OFF})
      ASSERT_EQ(client.Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, command), 0), STATUS_SUCCESS);
    TouchScript stroke;
    stroke.At(800, 700).Down(50, 3).Move(20, 0, 20).Lift(5);
    Play(stroke, 5);
    LONG dx = 0;
    Buttons(&dx);
    EXPECT_EQ(dx, 0);  // captured: the pointer stays
    ntsim::TerminateProcessOf(program, STATUS_SUCCESS);
    ntsim::RunUntil([&] { return ntsim::ProcessEnded(program); }, ntsim::Ms(10000));
  }
  ntsim::ClearMouseRecords(Stack()->Node);
  TouchScript stroke;
  stroke.At(800, 700).Down(50, 3).Move(20, 0, 20).Lift(5);
  Play(stroke, 5);
  LONG dx = 0;
  Buttons(&dx);
  EXPECT_GT(dx, 0);
}

}  // namespace
