// The scroll-region machine: wheel-mouse notches, the driver's own wheel,
// the six sessions with a scripted agent (start, replies, the work of each,
// stop, the time-outs), a busy agent, several devices, an owner that goes
// away, and events raised above DISPATCH_LEVEL.
//
// Pads are driven one packet at a time on their context, as the pipeline
// runs the machine after the button step: the test sets the strip flags the
// tap engine would, the packet's motion (quarter units) and its buttons.
// Wheel mice go end to end through padport.
#include <memory>
#include <tuple>
#include <vector>

#include "agent_peer.h"
#include "driver_fixture.h"

namespace {

using peers::AgentPeer;
using testsupport::DriverTest;

constexpr const char *kUser = "S-1-5-21-1001";
constexpr SHORT kNotch = 120;
constexpr UCHAR kLeft = 0x20;

using Seen = std::tuple<ULONG, ULONG, ULONG>;  // code, wParam, lParam

std::vector<Seen> SeenBy(AgentPeer &agent) {
  std::vector<Seen> out;
  for (auto &e : agent.TakeEvents()) out.emplace_back(e.Code, e.WParam, e.LParam);
  return out;
}

class RegionTest : public DriverTest {
 protected:
  void TearDown() override {
    agent_.reset();  // its thread ends before the machine does
    DriverTest::TearDown();
  }

  // A device arrived on padport; its context.
  PadContext *Device(USHORT code, UCHAR port = 0, padport::Device **device = nullptr) {
    UCHAR kind, model, slot;
    EXPECT_TRUE(DecodeDeviceCode(code, port, &kind, &model, &slot));
    padport::Device *d = Arrive(code, port);
    if (device) *device = d;
    return ContextAt(slot);
  }
  PadContext *Ps2Pad(padport::Device **d = nullptr) { return Device(0x8005, 0, d); }
  PadContext *UsbPad(padport::Device **d = nullptr) { return Device(0x8204, 0, d); }

  // A willing agent, started after the devices arrived (so it hears of no
  // arrival); its first wait reloads every device, so settings come after.
  AgentPeer &Agent() {
    if (!agent_) {
      agent_ = std::make_unique<AgentPeer>(UserProcess(kUser));
      agent_->AnswerLikeAnAgent();
      agent_->Start();
    }
    return *agent_;
  }

  static DeviceSettings &Settings(PadContext *pad) { return *pad->Settings; }
  // Every region on, and sounds that tell the sessions apart.
  static void RegionsOn(PadContext *pad, UCHAR scrollType, UCHAR dataZoomIn97 = 0) {
    DeviceSettings &s = Settings(pad);
    s.ScrollType = scrollType;
    s.DataZoomIn97 = dataZoomIn97;
    s.ScrollVertical = s.ScrollHor = s.ScrollZoom = s.ScrollDataZoom = 1;
    s.ScrollAreaSound = 1;
    s.ScrollSound = 2;
    s.ZoomSound = 3;
    s.PreviousNextSound = 4;
  }

  // One packet through the machine, with nothing else running.
  static ULONG Machine(PadContext *pad, SHORT dx, SHORT dy, UCHAR buttons = 0) {
    pad->DeltaX = dx;
    pad->DeltaY = dy;
    pad->Buttons = buttons;
    pad->Wheel = 0;
    return RunRegions(pad, pad->Settings);
  }
  // One packet, then the agent has its turn before the next.
  static ULONG Packet(PadContext *pad, SHORT dx, SHORT dy, UCHAR buttons = 0) {
    ULONG r = Machine(pad, dx, dy, buttons);
    ntsim::RunUntilIdle();
    return r;
  }

  ULONG State() { return Control()->Agent.RegionState; }
  UCHAR Owner() { return Control()->Agent.OwnerSlot; }

  std::unique_ptr<AgentPeer> agent_;
};

// ---- Mice ---------------------------------------------------------------------------------------

// A wheel mouse's count becomes one notch by bit 3 of the count, the other
// way round on USB; with scrolling off it goes up as it came.
TEST_F(RegionTest, WheelMouseNotchesBySlotCountAndScrollType) {
  padport::Device *ps2, *com2, *usb1;
  PadContext *contexts[] = {Device(0x0002, 0, &ps2), Device(0x0103, 1, &com2), Device(0x0202, 0, &usb1)};
  struct Case {
    padport::Device *Mouse;
    CHAR Count;
    SHORT Notch;
  };
  const Case cases[] = {
      {ps2, 1, -kNotch},  {ps2, -1, kNotch},  {ps2, 7, -kNotch},  {ps2, 8, kNotch},
      {com2, 1, -kNotch}, {com2, -1, kNotch}, {com2, 7, -kNotch}, {com2, 8, kNotch},
      {usb1, 1, kNotch},  {usb1, -1, -kNotch}, {usb1, 7, kNotch},  {usb1, 8, -kNotch},
  };
  for (UCHAR scrollType : {0, 2}) {
    for (PadContext *mouse : contexts) Settings(mouse).ScrollType = scrollType;
    for (const Case &c : cases) {
      padport::Packet p;
      p.Wheel = c.Count;
      auto r = Stack()->Port->Send(c.Mouse, p);
      SHORT expected = scrollType == 0 ? SHORT(c.Count) : c.Notch;
      EXPECT_EQ(r.Returned, 1u);
      EXPECT_EQ(r.Record.ButtonFlags, MOUSE_WHEEL);
      EXPECT_EQ(SHORT(r.Record.ButtonData), expected)
          << "port " << int(c.Mouse->Spec.Port) << " code " << std::hex << c.Mouse->Spec.DeviceCode
          << std::dec << " count " << int(c.Count) << " type " << int(scrollType);
    }
  }
}

// ---- The driver's own wheel ---------------------------------------------------------------------

// With no agent the right strip still scrolls: a notch per 8 motion counts,
// less kept for the next packet, and the pointer never moves meanwhile.
TEST_F(RegionTest, DriverWheelWithoutAnAgent) {
  PadContext *pad = Ps2Pad();
  RegionsOn(pad, 1);
  struct Step {
    bool Strip, Vertical;
    SHORT Dx, Dy;
    ULONG Result;
    SHORT Wheel;
    CHAR Remainder;
    SHORT OutDx, OutDy;
  };
  const Step steps[] = {
      {true, true, 3, 7, 0, 0, 7, 0, 0},                // 7: kept, pointer still
      {true, true, 0, 1, 2, -kNotch, 0, 0, 0},          // 8 in all: a notch down
      {true, true, 0, -5, 0, 0, -5, 0, 0},
      {true, true, 2, -3, 2, kNotch, 0, 0, 0},          // -8: a notch up
      {true, true, 0, 30, 2, -kNotch, 0, 0, 0},         // one notch at most, the rest dropped
      {true, true, 0, 6, 0, 0, 6, 0, 0},
      {false, true, 4, 2, 0, 0, 6, 4, 2},               // off the strip: the pointer moves
      {true, false, 5, 9, 0, 0, 6, 5, 9},               // vertical scrolling off
  };
  int n = 0;
  for (const Step &s : steps) {
    pad->RegionFlags[REGION_VERTICAL] = s.Strip;
    Settings(pad).ScrollVertical = s.Vertical;
    EXPECT_EQ(Machine(pad, s.Dx, s.Dy), s.Result) << "step " << n;
    EXPECT_EQ(pad->Wheel, s.Wheel) << "step " << n;
    EXPECT_EQ(pad->RegionRemainder, s.Remainder) << "step " << n;
    EXPECT_EQ(pad->DeltaX, s.OutDx) << "step " << n;
    EXPECT_EQ(pad->DeltaY, s.OutDy) << "step " << n;
    ++n;
  }
  // No session, no event: the link is as it was.
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(Owner(), OWNER_NONE);
  EXPECT_EQ(Control()->Agent.SendFailures, 0u);
}

// ---- The six sessions ---------------------------------------------------------------------------

struct SessionCase {
  const char *Name;
  int Strip;
  UCHAR ScrollType, DataZoomIn97;
  ULONG Code, Start, Stop;
  USHORT Started, Refused, Ended;
  ULONG Sounds;          // with ScrollAreaSound 1, ScrollSound 2, ZoomSound 3, PreviousNextSound 4
  ULONG StripLeft;       // the result of the packet whose strip flag cleared
  ULONG Refusal;         // the result of the packet after a refusal
  ULONG AwaitingStart;   // the result of each packet while the START has no answer
  ULONG AwaitingEnd;     // and while the STOP has none
};

void PrintTo(const SessionCase &c, std::ostream *os) { *os << c.Name; }

const SessionCase kSessions[] = {
    {"VerticalBar", REGION_VERTICAL, 1, 0, PADMSG_VSCROLLBAR, VSCROLLBAR_START, VSCROLLBAR_STOP,
     VSCROLLBAR_STARTED, VSCROLLBAR_REFUSED, VSCROLLBAR_ENDED, 0x102, 2, 2, 2, 2},
    {"HorizontalBar", REGION_HORIZONTAL, 1, 0, PADMSG_HSCROLLBAR, HSCROLLBAR_START, HSCROLLBAR_STOP,
     HSCROLLBAR_STARTED, HSCROLLBAR_REFUSED, HSCROLLBAR_ENDED, 0x102, 1, 2, 1, 2},
    {"Wheel", REGION_VERTICAL, 2, 0, PADMSG_WHEEL, WHEEL_START, WHEEL_STOP, WHEEL_STARTED,
     WHEEL_REFUSED, WHEEL_ENDED, 0x102, 1, 2, 1, 1},
    {"Zoom", REGION_ZOOM, 1, 0, PADMSG_ZOOM, ZOOM_START, ZOOM_STOP, ZOOM_STARTED, ZOOM_REFUSED,
     ZOOM_ENDED, 0x103, 1, 1, 1, 1},
    {"DataZoom", REGION_DATAZOOM, 2, 1, PADMSG_DATAZOOM, DATAZOOM_START, DATAZOOM_STOP,
     DATAZOOM_STARTED, DATAZOOM_REFUSED, DATAZOOM_ENDED, 0x104, 1, 1, 1, 1},
    {"PrevNext", REGION_DATAZOOM, 1, 1, PADMSG_PREVNEXT, PREVNEXT_START, PREVNEXT_STOP,
     PREVNEXT_STARTED, PREVNEXT_REFUSED, PREVNEXT_ENDED, 0x104, 1, 1, 1, 1},
    {"PrevNextWheelType", REGION_DATAZOOM, 2, 0, PADMSG_PREVNEXT, PREVNEXT_START, PREVNEXT_STOP,
     PREVNEXT_STARTED, PREVNEXT_REFUSED, PREVNEXT_ENDED, 0x104, 1, 1, 1, 1},
};

class SessionTest : public RegionTest, public ::testing::WithParamInterface<SessionCase> {
 protected:
  void SetUp() override {
    RegionTest::SetUp();
    pad_ = Ps2Pad();
    Agent();
    RegionsOn(pad_, GetParam().ScrollType, GetParam().DataZoomIn97);
  }
  ULONG Touch(SHORT dx = 2, SHORT dy = 2) {
    pad_->RegionFlags[GetParam().Strip] = 1;
    return Packet(pad_, dx, dy);
  }
  PadContext *pad_ = nullptr;
};

TEST_P(SessionTest, StartedAndStoppedWithAWillingAgent) {
  const SessionCase &c = GetParam();
  EXPECT_EQ(Touch(), 1u);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{c.Code, c.Start, c.Sounds}}));
  EXPECT_EQ(State(), c.Started);
  EXPECT_EQ(Owner(), SLOT_PS2);

  pad_->RegionFlags[c.Strip] = 0;
  EXPECT_EQ(Packet(pad_, 0, 0), c.StripLeft);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{c.Code, c.Stop, 0}}));
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(Owner(), OWNER_NONE);

  // Over: the pointer moves again and nothing more is said.
  EXPECT_EQ(Packet(pad_, 3, 4), 0u);
  EXPECT_EQ(pad_->DeltaX, 3);
  EXPECT_EQ(pad_->DeltaY, 4);
  EXPECT_TRUE(SeenBy(Agent()).empty());
}

TEST_P(SessionTest, ARefusalEndsTheSessionAtOnce) {
  const SessionCase &c = GetParam();
  Agent().Answer(c.Code, c.Start, {c.Refused});
  Touch();
  EXPECT_EQ(State(), c.Refused);
  EXPECT_EQ(Packet(pad_, 2, 2), c.Refusal);
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(Owner(), OWNER_NONE);
  EXPECT_EQ(pad_->RegionFlags[c.Strip], 0);
  EXPECT_EQ(SeenBy(Agent()).size(), 1u);  // the START only: a refused session needs no stop
}

// An agent that never answers: the STOP goes out with the 81st packet after
// the START, and the driver ends the session itself 81 packets after that.
TEST_P(SessionTest, WithoutAnswersTheDriverStopsAndEndsBySelf) {
  const SessionCase &c = GetParam();
  Agent().Answer(c.Code, c.Start, {});
  Agent().Answer(c.Code, c.Stop, {});
  Touch();
  EXPECT_EQ(State(), c.Start);
  for (int i = 0; i < 4; ++i) pad_->RegionFlags[i] = 1;  // whatever the strips say meanwhile
  for (int n = 1; n <= 80; ++n) {
    ASSERT_EQ(Packet(pad_, 2, 2), c.AwaitingStart) << "packet " << n;
    ASSERT_EQ(State(), c.Start) << "packet " << n;
  }
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{c.Code, c.Start, c.Sounds}}));

  EXPECT_EQ(Packet(pad_, 2, 2), c.AwaitingStart);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{c.Code, c.Stop, 0}}));
  EXPECT_EQ(State(), c.Stop);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pad_->RegionFlags[i], 0) << "flag " << i;
  EXPECT_EQ(Control()->Agent.PacketCounter, 0u);
  EXPECT_EQ(Owner(), SLOT_PS2);

  for (int n = 1; n <= 80; ++n) {
    ASSERT_EQ(Packet(pad_, 2, 2), c.AwaitingEnd) << "packet " << n;
    ASSERT_EQ(State(), c.Stop) << "packet " << n;
  }
  Packet(pad_, 2, 2);
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(Owner(), OWNER_NONE);
  EXPECT_EQ(Control()->Agent.PacketCounter, 0u);
  EXPECT_TRUE(SeenBy(Agent()).empty());
}

INSTANTIATE_TEST_SUITE_P(Regions, SessionTest, ::testing::ValuesIn(kSessions),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- What each session does ---------------------------------------------------------------------

// The agent puts the cursor on the thumb; the driver then holds the left
// button while the finger moves (on USB, whose packets all go up, always).
class VerticalBarTest : public RegionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VerticalBarTest, TheThumbIsDraggedWithTheLeftButton) {
  bool usb = GetParam();
  PadContext *pad = usb ? UsbPad() : Ps2Pad();
  Agent();
  RegionsOn(pad, 1);
  Settings(pad).ScrollSound = 1;
  struct Step {
    const char *What;
    bool Strip;
    SHORT Dx, Dy;
    UCHAR ButtonsIn;
    ULONG Ps2Result;
    bool Ps2Left;
    ULONG UsbResult;
    bool UsbLeft;
    bool Still;
    ULONG StateAfter;
  };
  const Step steps[] = {
      {"the touch moves in the strip: START", true, 2, 3, 0, 1, false, 1, false, false, 2},
      {"first packet after STARTED lets go of a press", true, 0, 0, kLeft, 2, false, 2, true, true, 2},
      {"the finger moves: the thumb is dragged", true, 1, 6, 0, 2, true, 2, true, false, 2},
      {"the finger rests", true, 0, 0, 0, 1, false, 2, true, true, 2},
      {"and moves up", true, 0, -4, 0, 2, true, 2, true, false, 2},
      {"it leaves the strip: STOP, then ENDED", false, 5, 5, kLeft, 2, false, 2, false, true, 0},
      {"the session is over", false, 1, 1, 0, 0, false, 0, false, false, 0},
  };
  for (const Step &s : steps) {
    pad->RegionFlags[REGION_VERTICAL] = s.Strip;
    ULONG r = Packet(pad, s.Dx, s.Dy, s.ButtonsIn);
    EXPECT_EQ(r, usb ? s.UsbResult : s.Ps2Result) << s.What;
    if (r == 2) {
      EXPECT_EQ((pad->Buttons & kLeft) != 0, usb ? s.UsbLeft : s.Ps2Left) << s.What;
      EXPECT_EQ(pad->DeltaX, s.Still ? 0 : s.Dx) << s.What;
      EXPECT_EQ(pad->DeltaY, s.Still ? 0 : s.Dy) << s.What;
    }
    EXPECT_EQ(State(), s.StateAfter) << s.What;
  }
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0x101},
                                                {PADMSG_VSCROLLBAR, VSCROLLBAR_STOP, 0}}));
  EXPECT_EQ(Agent().Sent(), (std::vector<USHORT>{VSCROLLBAR_STARTED, VSCROLLBAR_ENDED}));
  EXPECT_EQ(State(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Slots, VerticalBarTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Usb" : "Ps2"); });

// Where the agent finds no scroll bar it answers with the wheel: the strip
// then makes notches and the session ends with the wheel's stop.
TEST_F(RegionTest, WheelFallbackOfTheVerticalBar) {
  PadContext *pad = Ps2Pad();
  Agent().Answer(PADMSG_VSCROLLBAR, VSCROLLBAR_START, {WHEEL_STARTED});
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_VERTICAL] = 1;
  EXPECT_EQ(Packet(pad, 0, 2), 1u);
  EXPECT_EQ(State(), ULONG(WHEEL_STARTED));
  EXPECT_EQ(Packet(pad, 0, 5), 1u);
  EXPECT_EQ(Packet(pad, 0, 3), 2u);
  EXPECT_EQ(pad->Wheel, -kNotch);
  pad->RegionFlags[REGION_VERTICAL] = 0;
  EXPECT_EQ(Packet(pad, 0, 0), 1u);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0x102},
                                                {PADMSG_WHEEL, WHEEL_STOP, 0}}));
  EXPECT_EQ(State(), 0u);
}

// An agent that leaves during a wheel session is not told of its end.
TEST_F(RegionTest, AWheelSessionWhoseAgentLeftEndsWithoutAStop) {
  PadContext *pad = Ps2Pad();
  Agent();
  RegionsOn(pad, 2);
  pad->RegionFlags[REGION_VERTICAL] = 1;
  Packet(pad, 0, 2);
  ASSERT_EQ(State(), ULONG(WHEEL_STARTED));
  Agent().Cancel();
  ASSERT_EQ(Control()->Agent.Connected, 0u);
  EXPECT_EQ(Packet(pad, 0, 8), 2u);  // the driver's own wheel meanwhile
  EXPECT_EQ(pad->Wheel, -kNotch);
  pad->RegionFlags[REGION_VERTICAL] = 0;
  EXPECT_EQ(Packet(pad, 0, 0), 1u);
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(Owner(), OWNER_NONE);
  EXPECT_EQ(SeenBy(Agent()).size(), 1u);
  EXPECT_EQ(Control()->Agent.SendFailures, 0u);  // nothing was even tried
}

// Thumb mode drags with the left button while the finger moves sideways;
// a STOP without its ENDED then reports the release.
TEST_F(RegionTest, HorizontalBarInThumbMode) {
  PadContext *pad = Ps2Pad();
  Agent().Answer(PADMSG_HSCROLLBAR, HSCROLLBAR_STOP, {});
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_HORIZONTAL] = 1;
  EXPECT_EQ(Packet(pad, 4, 0), 1u);
  EXPECT_EQ(State(), ULONG(HSCROLLBAR_STARTED));
  EXPECT_EQ(Packet(pad, 4, 1), 2u);
  EXPECT_EQ(pad->Buttons & kLeft, kLeft);
  EXPECT_EQ(pad->DeltaX, 4);
  EXPECT_EQ(pad->DeltaY, 1);
  EXPECT_EQ(Packet(pad, 0, 3), 1u);  // vertical motion alone drags nothing
  pad->RegionFlags[REGION_HORIZONTAL] = 0;
  EXPECT_EQ(Packet(pad, 2, 0), 1u);
  EXPECT_EQ(State(), ULONG(HSCROLLBAR_STOP));
  EXPECT_EQ(Packet(pad, 2, 2, kLeft), 2u);
  EXPECT_EQ(pad->Buttons & kLeft, 0);
  EXPECT_EQ(pad->DeltaX, 0);
  EXPECT_EQ(pad->DeltaY, 0);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_HSCROLLBAR, HSCROLLBAR_START, 0x102},
                                                {PADMSG_HSCROLLBAR, HSCROLLBAR_STOP, 0}}));
}

// Message mode: every packet with sideways motion is a step event carrying
// it, and the pointer gets nothing.
TEST_F(RegionTest, HorizontalBarInMessageMode) {
  PadContext *pad = Ps2Pad();
  Agent().Answer(PADMSG_HSCROLLBAR, HSCROLLBAR_START, {HSCROLLBAR_STEP});
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_HORIZONTAL] = 1;
  EXPECT_EQ(Packet(pad, 2, 0), 1u);
  SeenBy(Agent());
  const std::pair<SHORT, SHORT> moves[] = {{5, 2}, {-3, 0}, {0, 7}, {1, -1}};
  for (auto [dx, dy] : moves) EXPECT_EQ(Packet(pad, dx, dy), 1u) << dx << "," << dy;
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_HSCROLLBAR, HSCROLLBAR_STEP, 5},
                                                {PADMSG_HSCROLLBAR, HSCROLLBAR_STEP, ULONG(-3)},
                                                {PADMSG_HSCROLLBAR, HSCROLLBAR_STEP, 1}}));
  pad->RegionFlags[REGION_HORIZONTAL] = 0;
  EXPECT_EQ(Packet(pad, 5, 0), 1u);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_HSCROLLBAR, HSCROLLBAR_STOP, 0}}));
  EXPECT_EQ(State(), 0u);
}

// The sessions whose notches the driver makes: one per threshold's worth of
// motion along the session's axis, one at most a packet, the rest dropped;
// a click per notch when the session's own sound is on.
struct NotchCase {
  const char *Name;
  int Strip;
  UCHAR ScrollType, DataZoomIn97;
  SHORT Counts;
  bool Sideways;                 // notches from -dx (finger moving left) instead of dy
  UCHAR DeviceSettings::*Sound;  // the session's click, if it has one
};

void PrintTo(const NotchCase &c, std::ostream *os) { *os << c.Name; }

class NotchTest : public RegionTest, public ::testing::WithParamInterface<NotchCase> {};

TEST_P(NotchTest, NotchesAndClicks) {
  const NotchCase &c = GetParam();
  PadContext *pad = Ps2Pad();
  Agent();
  RegionsOn(pad, c.ScrollType, c.DataZoomIn97);
  DeviceSettings &s = Settings(pad);
  if (c.Sound) {
    s.ScrollSound = s.ZoomSound = s.PreviousNextSound = 0;
    s.*c.Sound = 1;
  }
  pad->RegionFlags[c.Strip] = 1;
  pad->RegionRemainder = 7;  // left by an earlier touch: every START begins afresh
  Packet(pad, 0, 0);
  ASSERT_NE(State(), 0u);
  ntsim::ClearSpeaker();
  // "Forward" is down for dy and left for dx: both notch towards the user.
  // "Across" is motion on the other axis, which makes no notch.
  const SHORT t = c.Counts;
  struct Step {
    SHORT Forward, Across;
    ULONG Result;
    SHORT Wheel;
  };
  const Step steps[] = {
      {SHORT(t - 1), 0, 1, 0},
      {0, SHORT(4 * t), 1, 0},            // the remainder stays
      {1, 0, 2, -kNotch},                 // and makes the notch with one more
      {SHORT(1 - t), 0, 1, 0},
      {-1, 0, 2, kNotch},
      {SHORT(3 * t), 0, 2, -kNotch},      // one notch at most, the rest dropped
      {SHORT(t - 1), 0, 1, 0},
      {-2, 0, 1, 0},
      {SHORT(3 - 2 * t), 0, 2, kNotch},
  };
  int notches = 0, n = 0;
  for (const Step &st : steps) {
    ULONG r = c.Sideways ? Packet(pad, SHORT(-st.Forward), st.Across)
                         : Packet(pad, st.Across, st.Forward);
    EXPECT_EQ(r, st.Result) << "step " << n;
    EXPECT_EQ(pad->Wheel, st.Wheel) << "step " << n;
    EXPECT_EQ(pad->DeltaX, 0) << "step " << n;
    EXPECT_EQ(pad->DeltaY, 0) << "step " << n;
    notches += st.Wheel != 0;
    ++n;
  }
  auto sounds = ntsim::SpeakerTimeline();
  if (c.Sound) {
    ASSERT_EQ(int(sounds.size()), notches);
    for (auto &click : sounds) {
      EXPECT_EQ(click.Type, ntsim::SpeakerSound::Kind::Click);
      EXPECT_EQ(click.Length(), ntsim::Us(60));
    }
  } else {
    EXPECT_TRUE(sounds.empty());
  }
  EXPECT_EQ(SeenBy(Agent()).size(), 1u);  // the START: the notches go up with the pad's packets
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, NotchTest,
    ::testing::Values(NotchCase{"Wheel", REGION_VERTICAL, 2, 0, 8, false, nullptr},
                      NotchCase{"Zoom", REGION_ZOOM, 1, 0, 16, false, &DeviceSettings::ZoomSound},
                      NotchCase{"DataZoom", REGION_DATAZOOM, 2, 1, 32, true, &DeviceSettings::PreviousNextSound}),
    [](const auto &info) { return std::string(info.param.Name); });

// Back/forward: each packet with sideways motion is a step of -dx to the agent.
TEST_F(RegionTest, BackForwardSteps) {
  PadContext *pad = Ps2Pad();
  Agent();
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_DATAZOOM] = 1;
  EXPECT_EQ(Packet(pad, -1, 0), 1u);
  EXPECT_EQ(State(), ULONG(PREVNEXT_STARTED));
  EXPECT_EQ(Packet(pad, 3, 2), 1u);
  EXPECT_EQ(pad->DeltaX, 0);
  EXPECT_EQ(Packet(pad, 0, 5), 1u);  // no sideways motion, no step
  EXPECT_EQ(Packet(pad, -7, 0), 1u);
  EXPECT_EQ(pad->RegionRemainder, 0);
  pad->RegionFlags[REGION_DATAZOOM] = 0;
  Packet(pad, 0, 0);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_PREVNEXT, PREVNEXT_START, 0x104},
                                                {PADMSG_PREVNEXT, PREVNEXT_STARTED, ULONG(-3)},
                                                {PADMSG_PREVNEXT, PREVNEXT_STARTED, 7},
                                                {PADMSG_PREVNEXT, PREVNEXT_STOP, 0}}));
}

// Steps the busy agent could not take wait in the remainder, pinned at its
// ends: a long swipe never comes out as a step the other way.
TEST_F(RegionTest, AnUndeliveredStepSaturatesInsteadOfTurningRound) {
  PadContext *pad = Ps2Pad();
  Agent();
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_DATAZOOM] = 1;
  Packet(pad, 0, 0);
  ASSERT_EQ(State(), ULONG(PREVNEXT_STARTED));
  SeenBy(Agent());
  for (SHORT sign : {1, -1}) {
    Agent().BusyAfterNextEvent();
    Packet(pad, SHORT(-sign), 0);  // delivered; the agent is busy with it
    ASSERT_TRUE(Agent().Busy());
    for (int i = 0; i < 4; ++i) Packet(pad, SHORT(-50 * sign), 0);
    EXPECT_EQ(pad->RegionRemainder, sign > 0 ? 127 : -128);
    Agent().Resume();
    Packet(pad, SHORT(-sign), 0);
    EXPECT_EQ(SeenBy(Agent()),
              (std::vector<Seen>{{PADMSG_PREVNEXT, PREVNEXT_STARTED, ULONG(LONG(sign))},
                                 {PADMSG_PREVNEXT, PREVNEXT_STARTED, ULONG(sign > 0 ? 128 : -129)}}));
    EXPECT_EQ(pad->RegionRemainder, 0);
  }
}

// ---- A busy agent -------------------------------------------------------------------------------

// While the agent is busy with another event the START fails; the 21st
// failure in a row counts as delivered and the time-outs take over.
TEST_F(RegionTest, TheTwentyFirstFailedStartCountsAsDelivered) {
  PadContext *pad = Ps2Pad();
  Agent().BusyAfterNextEvent();
  RegionsOn(pad, 1);
  SendAgentEvent(pad, PADMSG_ACTION, 25, 0);  // a launch, forwarded for another device
  ntsim::RunUntilIdle();
  ASSERT_FALSE(Agent().Waiting());
  pad->RegionFlags[REGION_VERTICAL] = 1;
  for (ULONG n = 1; n <= 20; ++n) {
    EXPECT_EQ(Packet(pad, 0, 2), 1u);
    EXPECT_EQ(State(), 0u) << "packet " << n;
    EXPECT_EQ(Owner(), OWNER_NONE);
    EXPECT_EQ(Control()->Agent.SendFailures, n);
  }
  EXPECT_EQ(Packet(pad, 0, 2), 1u);
  EXPECT_EQ(State(), ULONG(VSCROLLBAR_START));
  EXPECT_EQ(Owner(), SLOT_PS2);
  EXPECT_EQ(Control()->Agent.SendFailures, 0u);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_ACTION, 25, 0}}));

  Agent().Resume();
  for (int n = 1; n <= 80; ++n) Packet(pad, 0, 2);
  EXPECT_TRUE(SeenBy(Agent()).empty());
  Packet(pad, 0, 2);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_VSCROLLBAR, VSCROLLBAR_STOP, 0}}));
  EXPECT_EQ(State(), 0u);  // the agent's ENDED
}

// ---- Several devices ------------------------------------------------------------------------------

padport::Packet WheelCount(CHAR count) {
  padport::Packet p;
  p.Wheel = count;
  return p;
}

// While one pad owns a session the others skip the machine: another pad's
// strip does not scroll and a wheel mouse's count goes up raw.
TEST_F(RegionTest, OneDeviceOwnsTheSession) {
  PadContext *a = Ps2Pad();
  PadContext *b = UsbPad();
  padport::Device *wheel;
  Device(0x0103, 1, &wheel);  // COM2
  Agent();
  RegionsOn(a, 1);
  RegionsOn(b, 1);
  a->RegionFlags[REGION_VERTICAL] = 1;
  Packet(a, 0, 2);
  ASSERT_EQ(State(), ULONG(VSCROLLBAR_STARTED));

  b->RegionFlags[REGION_VERTICAL] = 1;
  EXPECT_EQ(Packet(b, 3, 4), 0u);
  EXPECT_EQ(b->DeltaX, 3);
  EXPECT_EQ(b->DeltaY, 4);
  EXPECT_EQ(SHORT(Stack()->Port->Send(wheel, WheelCount(1)).Record.ButtonData), 1);
  EXPECT_EQ(Owner(), SLOT_PS2);
  EXPECT_EQ(State(), ULONG(VSCROLLBAR_STARTED));

  a->RegionFlags[REGION_VERTICAL] = 0;
  Packet(a, 0, 0);
  ASSERT_EQ(Owner(), OWNER_NONE);
  EXPECT_EQ(SHORT(Stack()->Port->Send(wheel, WheelCount(1)).Record.ButtonData), -kNotch);
  EXPECT_EQ(Packet(b, 3, 4), 1u);
  EXPECT_EQ(Owner(), SLOT_USB1);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0x102},
                                                {PADMSG_VSCROLLBAR, VSCROLLBAR_STOP, 0},
                                                {PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0x102}}));
}

// A session whose owner goes away is stopped for it: the agent hears the
// stop (and lets go of Ctrl), and the other devices scroll again.
class OwnerGoneTest : public RegionTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Gone(padport::Device *d) { GetParam() ? Remove(d) : Suspend(d); }
};

TEST_P(OwnerGoneTest, TheSessionIsStoppedAndFreed) {
  padport::Device *ownerDevice, *mouseDevice, *wheel;
  PadContext *owner = Ps2Pad(&ownerDevice);
  PadContext *other = UsbPad();
  Device(0x0101, 0, &mouseDevice);  // a plain mouse on COM1
  Device(0x0103, 1, &wheel);        // a wheel mouse on COM2
  Agent().Answer(PADMSG_ZOOM, ZOOM_STOP, {});  // no ENDED: the driver ends it
  RegionsOn(owner, 1);
  RegionsOn(other, 1);
  owner->RegionFlags[REGION_ZOOM] = 1;
  Packet(owner, 0, 2);
  Packet(owner, 0, 5);
  ASSERT_EQ(State(), ULONG(ZOOM_STARTED));
  SeenBy(Agent());

  Gone(mouseDevice);  // not the owner: nothing changes
  EXPECT_TRUE(SeenBy(Agent()).empty());
  EXPECT_EQ(Owner(), SLOT_PS2);
  EXPECT_EQ(State(), ULONG(ZOOM_STARTED));

  Gone(ownerDevice);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_ZOOM, ZOOM_STOP, 0}}));
  EXPECT_EQ(Owner(), OWNER_NONE);
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(Control()->Agent.PacketCounter, 0u);

  EXPECT_EQ(SHORT(Stack()->Port->Send(wheel, WheelCount(1)).Record.ButtonData), -kNotch);
  other->RegionFlags[REGION_VERTICAL] = 1;
  EXPECT_EQ(Packet(other, 0, 3), 1u);
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_VSCROLLBAR, VSCROLLBAR_START, 0x102}}));
  EXPECT_EQ(Owner(), SLOT_USB1);
}

INSTANTIATE_TEST_SUITE_P(Ways, OwnerGoneTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Removed" : "Suspended"); });

// ---- Above DISPATCH_LEVEL ---------------------------------------------------------------------------

// At a device's level the events go through EventDpc and reach the agent
// once the level drops; while one is queued the next is a failed send.
TEST_F(RegionTest, EventsRaisedAtDeviceLevelArriveThroughTheDpc) {
  PadContext *pad = Ps2Pad();
  Agent();
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_DATAZOOM] = 1;
  KIRQL old;
  KeRaiseIrql(5, &old);
  EXPECT_EQ(Machine(pad, 0, 0), 1u);
  EXPECT_EQ(State(), ULONG(PREVNEXT_START));  // queued counts as delivered
  EXPECT_EQ(ntsim::QueuedDpcs(), 1u);
  KeLowerIrql(old);
  ntsim::RunUntilIdle();
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_PREVNEXT, PREVNEXT_START, 0x104}}));
  EXPECT_EQ(State(), ULONG(PREVNEXT_STARTED));

  KeRaiseIrql(5, &old);
  Machine(pad, -3, 0);
  Machine(pad, 5, 0);  // the first still queued: kept for the next step
  EXPECT_EQ(pad->RegionRemainder, -5);
  EXPECT_EQ(Control()->Agent.SendFailures, 1u);
  KeLowerIrql(old);
  ntsim::RunUntilIdle();
  KeRaiseIrql(5, &old);
  Machine(pad, 1, 0);
  KeLowerIrql(old);
  ntsim::RunUntilIdle();
  EXPECT_EQ(SeenBy(Agent()), (std::vector<Seen>{{PADMSG_PREVNEXT, PREVNEXT_STARTED, 3},
                                                {PADMSG_PREVNEXT, PREVNEXT_STARTED, ULONG(-6)}}));
  EXPECT_EQ(Control()->EventDpcGate, 0);
}

// ---- The agent's ways of going ----------------------------------------------------------------------

struct GoingCase {
  const char *Way;
  void (AgentPeer::*Go)();
  ULONG Connected;
  ULONG State;
  UCHAR Owner;
};

void PrintTo(const GoingCase &c, std::ostream *os) { *os << c.Way; }

class AgentGoingTest : public RegionTest, public ::testing::WithParamInterface<GoingCase> {};

// Cancelling its wait or ending its thread disconnects the agent, and the
// thread's end also ends the session; a closed handle leaves the driver
// believing an agent is there.
TEST_P(AgentGoingTest, WhatTheDriverIsLeftWith) {
  const GoingCase &c = GetParam();
  PadContext *pad = Ps2Pad();
  Agent();
  RegionsOn(pad, 1);
  pad->RegionFlags[REGION_VERTICAL] = 1;
  Packet(pad, 0, 2);
  ASSERT_EQ(State(), ULONG(VSCROLLBAR_STARTED));
  ASSERT_TRUE(Agent().Waiting());
  (Agent().*c.Go)();
  EXPECT_TRUE(Agent().Ended());
  EXPECT_FALSE(Agent().Waiting());
  EXPECT_EQ(Control()->HeldEvent, nullptr);
  EXPECT_EQ(Control()->Agent.Connected, c.Connected);
  EXPECT_EQ(State(), c.State);
  EXPECT_EQ(Owner(), c.Owner);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AgentGoingTest,
    ::testing::Values(GoingCase{"Cancel", &AgentPeer::Cancel, 0, VSCROLLBAR_STARTED, SLOT_PS2},
                      GoingCase{"Close", &AgentPeer::Close, 1, VSCROLLBAR_STARTED, SLOT_PS2},
                      GoingCase{"Exit", &AgentPeer::Exit, 0, 0, OWNER_NONE}),
    [](const auto &info) { return std::string(info.param.Way); });

}  // namespace
