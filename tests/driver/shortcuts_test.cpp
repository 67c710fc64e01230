// Shortcut triggers and actions: which trigger is down, the remaps, the
// actions the driver performs, the ones it forwards to the agent, and the
// latches that let a held trigger fire once.
#include <cstring>

#include "control_client.h"
#include "driver_fixture.h"

namespace {

using testsupport::ControlClient;
using testsupport::DriverTest;
using testsupport::RecordOf;
using testsupport::SlotCommandBytes;

padport::Packet Buttons(UCHAR b1, UCHAR b2 = 0, UCHAR b3 = 0, UCHAR b4 = 0, SHORT dx = 0) {
  padport::Packet p;
  p.X = USHORT(dx);
  p.Buttons[0] = b1;
  p.Buttons[1] = b2;
  p.Buttons[2] = b3;
  p.Buttons[3] = b4;
  return p;
}

class ShortcutsTest : public DriverTest {
 public:
  void SetUp() override {
    DriverTest::SetUp();
    mouse_ = Arrive(0x0001);  // a PS/2 mouse: its four buttons are the triggers
    context_ = ContextAt(0);
    context_->Acceleration = nullptr;
  }
  // Replaces the device's shortcut table with {key, action} entries.
  void Table(std::initializer_list<std::pair<UCHAR, UCHAR>> entries, PadContext *context = nullptr) {
    PadContext *c = context ? context : context_;
    std::memset(c->Shortcuts, 0, SHORTCUT_TABLE_BYTES);
    size_t i = 0;
    for (auto [key, action] : entries) {
      c->Shortcuts[i * 8] = key;
      c->Shortcuts[i * 8 + 1] = action;
      ++i;
    }
  }
  padport::PacketResult Send(const padport::Packet &p, padport::Device *d = nullptr) {
    return Stack()->Port->Send(d ? d : mouse_, p, 5);
  }
  // The button flags of a packet, or -1 when it was swallowed.
  int Flags(const padport::Packet &p) {
    auto r = Send(p);
    return r.Returned ? r.Record.ButtonFlags : -1;
  }
  padport::Device *mouse_ = nullptr;
  PadContext *context_ = nullptr;
};

TEST_F(ShortcutsTest, CurrentTriggerFromTheSources) {
  struct Case {
    USHORT SecondButton;
    UCHAR Phys[4];
    UCHAR Tap, Corner;
    UCHAR Zone[4];
    UCHAR Trigger;
  };
  const Case cases[] = {
      {2, {0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, 0},
      {2, {1, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, TRIGGER_BTN1},
      {2, {0, 1, 0, 0}, 0, 0, {0, 0, 0, 0}, TRIGGER_BTN2},
      {3, {0, 1, 0, 0}, 0, 0, {0, 0, 0, 0}, TRIGGER_BTN3},  // the second button is the third
      {3, {0, 0, 1, 0}, 0, 0, {0, 0, 0, 0}, TRIGGER_BTN2},
      {2, {0, 0, 0, 1}, 0, 0, {0, 0, 0, 0}, TRIGGER_BTN4},
      {2, {0, 0, 0, 0}, 1, 0, {0, 0, 0, 0}, TRIGGER_TAP1},
      {2, {0, 0, 0, 0}, 0, 1, {0, 0, 0, 0}, TRIGGER_TAP2},
      {2, {0, 0, 0, 0}, 0, 0, {0, 0, 1, 0}, TRIGGER_TAP5},
      {2, {0, 0, 0, 0}, 0, 0, {0, 0, 0, 1}, TRIGGER_TAP6},
      {2, {1, 0, 0, 0}, 1, 0, {0, 0, 0, 0}, TRIGGER_CHORD},
      {2, {0, 1, 1, 0}, 0, 0, {0, 0, 0, 0}, TRIGGER_CHORD},
  };
  for (const Case &c : cases) {
    context_->Settings->DefaultButton2 = c.SecondButton;
    std::memcpy(context_->PhysButton, c.Phys, 4);
    context_->TapButton = c.Tap;
    context_->CornerButton = c.Corner;
    std::memcpy(context_->ZoneTrigger, c.Zone, 4);
    EXPECT_EQ(CurrentTrigger(context_, context_->Settings), c.Trigger);
  }
}

TEST_F(ShortcutsTest, RemapsActForTheTimeTheTriggerIsDown) {
  context_->Settings->DefaultButton2 = 2;
  Table({{TRIGGER_BTN2, SHORTCUT_LEFT}});
  EXPECT_EQ(Flags(Buttons(0, 1)), MOUSE_LEFT_BUTTON_DOWN);  // the right button clicks as left
  EXPECT_EQ(Flags(Buttons(0, 1, 0, 0, 1)), 0);
  EXPECT_EQ(Flags(Buttons(0, 0)), MOUSE_LEFT_BUTTON_UP);

  Table({{TRIGGER_BTN1, SHORTCUT_NONE}});
  EXPECT_EQ(Flags(Buttons(1, 0, 0, 0, 3)), 0);  // motion goes, the button does not
  EXPECT_EQ(Flags(Buttons(0)), -1);

  // A trigger already down when its remap appears keeps its own meaning until released.
  Table({});
  EXPECT_EQ(Flags(Buttons(0, 1)), MOUSE_RIGHT_BUTTON_DOWN);
  Table({{TRIGGER_BTN2, SHORTCUT_MIDDLE}});
  EXPECT_EQ(Flags(Buttons(0, 1, 0, 0, 1)), 0);
  EXPECT_EQ(Flags(Buttons(0, 0)), MOUSE_RIGHT_BUTTON_UP);
  EXPECT_EQ(Flags(Buttons(0, 1)), MOUSE_MIDDLE_BUTTON_DOWN);
}

TEST_F(ShortcutsTest, DragLockTogglesAHeldLeftButton) {
  Table({{TRIGGER_BTN4, SHORTCUT_DRAG_LOCK}});
  EXPECT_EQ(Flags(Buttons(0, 0, 0, 1)), MOUSE_LEFT_BUTTON_DOWN);
  EXPECT_EQ(Flags(Buttons(0, 0, 0, 1)), -1);  // still down: swallowed
  EXPECT_EQ(Flags(Buttons(0)), 0);  // latch cleared; every packet reported while it holds
  EXPECT_EQ(Send(Buttons(0, 0, 0, 0, 4)).Record.RawButtons, 1u);  // every report holds it
  EXPECT_EQ(Flags(Buttons(0, 0, 0, 1)), MOUSE_LEFT_BUTTON_UP);
  EXPECT_EQ(context_->DragLockToggle, 0);
}

TEST_F(ShortcutsTest, DoubleClickGetsThroughTheHeldTrigger) {
  Table({{TRIGGER_BTN3, SHORTCUT_DOUBLE_CLICK}});
  context_->Settings->DefaultButton2 = 2;
  std::vector<int> flags;
  for (int i = 0; i < 7; ++i) flags.push_back(Flags(Buttons(0, 0, 1)));
  // The press that fires is swallowed; then five reported packets click twice.
  EXPECT_EQ(flags, (std::vector<int>{-1, 0, MOUSE_LEFT_BUTTON_DOWN, MOUSE_LEFT_BUTTON_UP,
                                     MOUSE_LEFT_BUTTON_DOWN, MOUSE_LEFT_BUTTON_UP, -1}));
}

TEST_F(ShortcutsTest, ModeTogglesAndTheGestureSignal) {
  Table({{TRIGGER_BTN1, SHORTCUT_LOCK_X}, {TRIGGER_BTN4, SHORTCUT_PRECISION}});
  const std::tuple<padport::Packet, UCHAR, UCHAR> steps[] = {
      {Buttons(1), AXISLOCK_X_ONLY, 0}, {Buttons(0), AXISLOCK_X_ONLY, 0},
      {Buttons(1), AXISLOCK_NONE, 0},   {Buttons(0), AXISLOCK_NONE, 0},
      {Buttons(0, 0, 0, 1), AXISLOCK_NONE, 1}, {Buttons(0), AXISLOCK_NONE, 1},
  };
  for (auto &[packet, lock, precision] : steps) {
    Send(packet);
    EXPECT_EQ(context_->AxisLock, lock);
    EXPECT_EQ(context_->Precision, precision);
  }
  Table({{TRIGGER_BTN1, SHORTCUT_LOCK_Y}});
  Send(Buttons(1));
  EXPECT_EQ(context_->AxisLock, AXISLOCK_Y_ONLY);
  Send(Buttons(0));

  Table({{TRIGGER_BTN1, SHORTCUT_GESTURE}});
  context_->GestureState = 1;
  EXPECT_EQ(Flags(Buttons(1)), -1);
  EXPECT_EQ(context_->GestureState, 2);
}

class ForwardTest : public ShortcutsTest {
 public:
  void SetUp() override {
    ShortcutsTest::SetUp();
    agent_ = std::make_unique<ControlClient>(UserProcess("S-1-5-21-1001"), true);
    Arm();
  }
  void TearDown() override {
    wait_.reset();  // while the machine still runs
    agent_.reset();
    ShortcutsTest::TearDown();
  }
  void Arm() { wait_ = agent_->Start(IOCTL_PAD_WAIT_EVENT, SlotCommandBytes(0, WAIT_ARM), 16); }
  std::unique_ptr<ControlClient> agent_;
  std::unique_ptr<ControlClient::Call> wait_;
};

// Actions the driver does not perform go to the agent, with the device's
// origin for the ones that need it; the trigger's packet makes no input.
TEST_F(ForwardTest, ActionsReachTheAgent) {
  const std::pair<UCHAR, bool> actions[] = {{9, false},  {25, true}, {28, true}, {29, false},
                                            {43, true},  {57, false}, {58, true}, {61, true},
                                            {62, false}, {127, false}, {0xF0, false}};
  for (auto [action, origin] : actions) {
    Table({{TRIGGER_BTN4, action}});
    EXPECT_EQ(Flags(Buttons(0, 0, 0, 1)), -1) << int(action);
    ASSERT_TRUE(wait_->Done()) << int(action);
    auto event = RecordOf<AgentEvent>(wait_->Out);
    EXPECT_EQ(event.Code, ULONG(PADMSG_ACTION));
    // Signed; sent from the device's level, only the low 16 bits travel.
    EXPECT_EQ(event.WParam, ULONG(LONG(CHAR(action))) & 0xFFFF) << int(action);
    ULONG expected = origin ? (0u << 24 | ULONG(DEVICE_KIND_STD) << 16 | 0u << 8 | TRIGGER_BTN4) : 0;
    EXPECT_EQ(event.LParam, expected) << int(action);
    Send(Buttons(0));
    Arm();
  }
}

TEST_F(ForwardTest, AHeldTriggerFiresOnceAndAChordFiresNothing) {
  Table({{TRIGGER_BTN1, 40}, {TRIGGER_BTN2, 41}});
  context_->Settings->DefaultButton2 = 2;
  EXPECT_EQ(Flags(Buttons(1)), -1);
  ASSERT_TRUE(wait_->Done());
  Arm();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Flags(Buttons(1)), -1);
  EXPECT_EQ(Flags(Buttons(1, 1)), -1);  // a second trigger while one is held: swallowed with it
  EXPECT_FALSE(wait_->Done());
  EXPECT_EQ(Flags(Buttons(0)), -1);  // all up: the latch clears and nothing changed

  // Two triggers in the same packet: nothing fires, the buttons are reported.
  EXPECT_EQ(Flags(Buttons(1, 1)), MOUSE_LEFT_BUTTON_DOWN | MOUSE_RIGHT_BUTTON_DOWN);
  EXPECT_EQ(Flags(Buttons(1, 0)), MOUSE_RIGHT_BUTTON_UP);  // still a chord until all are up
  EXPECT_FALSE(wait_->Done());
  EXPECT_EQ(Flags(Buttons(0, 0)), MOUSE_LEFT_BUTTON_UP);
  EXPECT_EQ(Flags(Buttons(0, 1)), -1);  // now a single trigger fires
  EXPECT_TRUE(wait_->Done());
}

TEST_F(ForwardTest, OnlyVariantZeroEverFiresAndShortcutsCanBeOff) {
  Table({{0x10 | TRIGGER_BTN1, 40}});  // the variant-1 value of Btn1
  EXPECT_EQ(Flags(Buttons(1)), MOUSE_LEFT_BUTTON_DOWN);
  Send(Buttons(0));
  Table({{TRIGGER_BTN1, 40}});
  context_->Settings->ShortCuts = 0;
  EXPECT_EQ(Flags(Buttons(1)), MOUSE_LEFT_BUTTON_DOWN);
  EXPECT_FALSE(wait_->Done());
}

// One latch for the whole driver: a packet of another device with none of
// its triggers down clears it, and the first device's held trigger fires again.
TEST_F(ForwardTest, TheLatchIsDriverWide) {
  padport::Device *second = Arrive(0x0201, 0);
  ContextAt(SLOT_USB1)->Acceleration = nullptr;
  Table({{TRIGGER_BTN1, 40}});
  EXPECT_EQ(Flags(Buttons(1)), -1);
  ASSERT_TRUE(wait_->Done());
  Arm();
  EXPECT_EQ(Send(Buttons(0, 0, 0, 0, 2), second).Returned, 1u);
  EXPECT_EQ(Control()->Agent.ShortcutLatch, 0);
  EXPECT_EQ(Flags(Buttons(1)), -1);
  EXPECT_TRUE(wait_->Done());  // fired a second time
}

// The hot zones' triggers are the last of the ten: a remap of zone 4 works
// within the latch array.
TEST_F(ShortcutsTest, TapTriggersRemapLikeButtons) {
  Table({{TRIGGER_TAP6, SHORTCUT_NONE}, {TRIGGER_TAP1, SHORTCUT_RIGHT}});
  DeviceSettings *s = context_->Settings;
  context_->ZoneTrigger[3] = 1;
  context_->Buttons = 0;
  EXPECT_EQ(RunShortcuts(context_, s), 0u);
  EXPECT_EQ(context_->TriggerLatch[9], TRIGGER_TAP6);
  context_->ZoneTrigger[3] = 0;
  RunShortcuts(context_, s);
  EXPECT_EQ(context_->TriggerLatch[9], 0);
  context_->TapButton = 1;
  context_->Buttons = 0x20;  // the tap's own left button
  RunShortcuts(context_, s);
  EXPECT_EQ(context_->Buttons, 0x10);
}

}  // namespace
