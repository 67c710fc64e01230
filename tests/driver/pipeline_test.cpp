// The packet pipeline end to end: padport hands packets to the packet
// routine, and the mouse class driver gets the records it reports.
#include "driver_fixture.h"

namespace {

using testsupport::DriverTest;

padport::Packet Mouse(SHORT dx, SHORT dy, UCHAR left = 0, UCHAR right = 0, UCHAR middle = 0,
                      CHAR wheel = 0) {
  padport::Packet p;
  p.X = USHORT(dx);
  p.Y = USHORT(dy);
  p.Wheel = wheel;
  p.Buttons[0] = left;
  p.Buttons[1] = right;
  p.Buttons[2] = middle;
  return p;
}

class PipelineTest : public DriverTest, public ::testing::WithParamInterface<KIRQL> {
 public:
  padport::PacketResult Send(padport::Device *d, const padport::Packet &p) {
    return Stack()->Port->Send(d, p, GetParam());
  }
  std::vector<MOUSE_INPUT_DATA> Reported() {
    std::vector<MOUSE_INPUT_DATA> out;
    for (auto &r : ntsim::MouseRecords(Stack()->Node)) out.push_back(r.Data);
    return out;
  }
};

TEST_P(PipelineTest, PlainMouseMotionAndButtons) {
  padport::Device *mouse = Arrive(0x0001);  // a PS/2 mouse
  ContextAt(0)->Settings->ScrollType = 0;   // its wheel count goes up as it comes
  ContextAt(0)->Acceleration = nullptr;
  struct Step {
    padport::Packet In;
    ULONG Reported;
    USHORT Flags;
    LONG X, Y;
    ULONG Raw;
    USHORT Data;
  };
  const Step steps[] = {
      {Mouse(5, -3), 1, 0, 5, -3, 0, 0},
      {Mouse(0, 0), 0, 0, 0, 0, 0, 0},  // nothing changed: swallowed
      {Mouse(0, 0, 1), 1, MOUSE_LEFT_BUTTON_DOWN, 0, 0, 1, 0},
      {Mouse(2, 2, 1, 1), 1, MOUSE_RIGHT_BUTTON_DOWN, 2, 2, 3, 0},
      {Mouse(0, 0, 0, 0xFF), 1, MOUSE_LEFT_BUTTON_UP, 0, 0, 2, 0},  // any non-zero byte is down
      {Mouse(0, 0, 0, 0, 2), 1, MOUSE_RIGHT_BUTTON_UP | MOUSE_MIDDLE_BUTTON_DOWN, 0, 0, 4, 0},
      {Mouse(0, 0, 0, 0, 0), 1, MOUSE_MIDDLE_BUTTON_UP, 0, 0, 0, 0},
      {Mouse(0, 0, 0, 0, 0, -2), 1, MOUSE_WHEEL, 0, 0, 0, 0xFFFE},
  };
  size_t n = 0;
  for (const Step &s : steps) {
    auto r = Send(mouse, s.In);
    EXPECT_EQ(r.Returned, s.Reported) << "step " << n;
    if (s.Reported) {
      EXPECT_EQ(r.Record.ButtonFlags, s.Flags) << "step " << n;
      EXPECT_EQ(r.Record.LastX, s.X) << "step " << n;
      EXPECT_EQ(r.Record.LastY, s.Y) << "step " << n;
      EXPECT_EQ(r.Record.RawButtons, s.Raw) << "step " << n;
      EXPECT_EQ(r.Record.ButtonData, s.Data) << "step " << n;
      EXPECT_EQ(r.Record.Flags, MOUSE_MOVE_RELATIVE);
      EXPECT_EQ(r.Record.UnitId, 0);
    }
    ++n;
  }
  EXPECT_EQ(Reported().size(), 7u);  // every reported record reached the class driver
}

TEST_P(PipelineTest, UsbPacketsAreAlwaysReported) {
  padport::Device *mouse = Arrive(0x0201, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(mouse, Mouse(0, 0)).Returned, 1u);
}

// A fired shortcut swallows its trigger's packets: the press never reaches the system.
TEST_P(PipelineTest, AFiredShortcutSwallowsItsTriggersClick) {
  padport::Device *mouse = Arrive(0x0001);
  PadContext *context = ContextAt(0);
  // A none-shortcut on button 1 swallows its packets while it is down.
  context->Shortcuts[0] = TRIGGER_BTN1;
  context->Shortcuts[1] = 40;  // forwarded to the agent, nobody waits
  context->Shortcuts[8] = 0;
  EXPECT_EQ(Send(mouse, Mouse(3, 0, 1)).Returned, 0u);
  EXPECT_EQ(Send(mouse, Mouse(3, 0, 1)).Returned, 0u);
  auto up = Send(mouse, Mouse(0, 0, 0));
  EXPECT_EQ(up.Returned, 0u);  // the latch clears; nothing changed since the last report
  auto next = Send(mouse, Mouse(0, 0, 0, 1));
  EXPECT_EQ(next.Returned, 1u);
  EXPECT_EQ(next.Record.ButtonFlags, MOUSE_RIGHT_BUTTON_DOWN);
}

TEST_P(PipelineTest, NestedClosingAndMissingContextsAreDropped) {
  padport::Device *mouse = Arrive(0x0001);
  PadContext *context = ContextAt(0);
  context->PacketGate = 1;  // another call of this device is inside
  auto nested = Send(mouse, Mouse(5, 5));
  EXPECT_EQ(nested.Returned, 0u);
  EXPECT_TRUE(nested.RecordUntouched);
  EXPECT_EQ(context->PacketGate, 1);
  context->PacketGate = 0;
  context->Closing = 1;
  auto closing = Send(mouse, Mouse(5, 5));
  EXPECT_EQ(closing.Returned, 0u);
  EXPECT_TRUE(closing.RecordUntouched);
  context->Closing = 0;
  PortPacket packet = padport::ToPortPacket(Mouse(5, 5));
  MOUSE_INPUT_DATA record{};
  EXPECT_EQ(PortPacketRoutine(nullptr, &packet, &record), 0u);
}

TEST_P(PipelineTest, EveryPacketRearmsTheIdleTimerUnlessTurnedOff) {
  padport::Device *mouse = Arrive(0x0001);
  PadContext *context = ContextAt(0);
  Send(mouse, Mouse(1, 0));
  ntsim::RunUntilIdle();
  EXPECT_EQ(context->OutstandingCalls, 1);
  ntsim::Advance(ntsim::Ms(2000));
  Send(mouse, Mouse(1, 0));
  ntsim::Advance(ntsim::Ms(2399));
  EXPECT_EQ(context->OutstandingCalls, 1);
  ntsim::Advance(ntsim::Ms(1));
  EXPECT_EQ(context->OutstandingCalls, 0);
  context->Settings->NoIdleTimer = 1;
  Send(mouse, Mouse(1, 0));
  ntsim::RunUntilIdle();
  EXPECT_EQ(context->OutstandingCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, PipelineTest, ::testing::Values(KIRQL(PASSIVE_LEVEL), KIRQL(5)),
                         [](const auto &info) { return info.param == 0 ? std::string("Passive") : std::string("DeviceLevel"); });

}  // namespace
