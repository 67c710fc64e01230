// The capture feed, the gesture wait and the kernel hook, through the
// control device and padport's packets.
#include <cstring>

#include "control_client.h"
#include "driver_fixture.h"
#include "native_io.h"

namespace {

using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::ControlClient;
using testsupport::DriverTest;
using testsupport::RecordOf;
using testsupport::SlotCommandBytes;

// Only the first button can be set here; the packet's other fields keep the defaults of
// padport::Packet.
padport::Packet Touch(USHORT x, USHORT y, UCHAR z, UCHAR button1 = 0) {
  padport::Packet p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.Buttons[0] = button1;
  return p;
}

// Puts one pad in slot 0 and gives tests both ends of the driver: Send feeds packets from the port
// side, client_ issues control requests from a user process. Tests also reach into context_ to
// plant or check state.
class PadFeatureTest : public DriverTest {
 public:
  void SetUp() override {
    DriverTest::SetUp();
    pad_ = Arrive(0x8004, 0, 0x0402);  // a SimpleHeron on the PS/2 port
    context_ = ContextAt(0);
    user_ = UserProcess("S-1-5-21-1001");
    // This client issues requests that are answered at once. Tests that leave a request held open
    // a second ControlClient, constructed with true, so client_ stays free to go on.
    client_ = std::make_unique<ControlClient>(user_, false);
  }
  void TearDown() override {
    // The client goes first, while the driver and process set up by the base fixture still exist.
    client_.reset();
    DriverTest::TearDown();
  }
  // The default level 5 is above DISPATCH_LEVEL, so packets arrive as they would from a device's
  // interrupt.
  padport::PacketResult Send(const padport::Packet &p, KIRQL level = 5) {
    return Stack()->Port->Send(pad_, p, level);
  }
  NTSTATUS Capture(USHORT command) {
    return client_->Request(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, command), 0);
  }
  std::vector<FeedSample> Read(ControlClient &reader, ULONG samples) {
    Bytes out;
    auto call = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), samples * 8);
    ntsim::RunUntilIdle();
    std::vector<FeedSample> got;
    if (!call->Done()) return got;
    for (ULONG i = 0; i < call->Returned() / 8; ++i) {
      FeedSample s;
      std::memcpy(&s, call->Out.data() + i * 8, 8);
      got.push_back(s);
    }
    return got;
  }
  padport::Device *pad_ = nullptr;
  PadContext *context_ = nullptr;
  PEPROCESS user_ = nullptr;
  std::unique_ptr<ControlClient> client_;
};

TEST_F(PadFeatureTest, SamplesAreReadOldestFirstAndAnOverrunKeepsTheNewest) {
  ASSERT_EQ(Capture(CAPTURE_OPEN), STATUS_SUCCESS);
  ASSERT_EQ(Capture(CAPTURE_START), STATUS_SUCCESS);
  ControlClient reader(user_, true);
  for (USHORT i = 0; i < 5; ++i) Send(Touch(100 + i, 200 + i, 30));
  // A read that finds samples waiting is held until the next one comes.
  auto call = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 4 * 8);
  EXPECT_FALSE(call->Done());
  // The sixth sample completes the read, which takes the four oldest, 100 to 103, in 32 bytes. 104
  // and 105 stay behind.
  Send(Touch(105, 205, 30));
  ASSERT_TRUE(call->Done());
  ASSERT_EQ(call->Returned(), 32u);
  for (int i = 0; i < 4; ++i) {
    auto s = RecordOf<FeedSample>(Bytes(call->Out.begin() + i * 8, call->Out.begin() + i * 8 + 8));
    EXPECT_EQ(s.X, 100 + i);
    EXPECT_EQ(s.Y, 200 + i);
    EXPECT_EQ(s.Z, 30);
  }
  // The rest stay unread, in order.
  auto rest = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 8 * 8);
  // 104 and 105 were waiting and 106 completes the read: three samples, 24 bytes, although 64 were
  // asked for. A read may come back short.
  Send(Touch(106, 206, 30));
  ASSERT_TRUE(rest->Done());
  EXPECT_EQ(rest->Returned(), 3u * 8);

  // 32 samples with nobody reading: only the newest stays unread.
  for (USHORT i = 0; i < 32; ++i) Send(Touch(300 + i, 400, 30));
  // Adding 31 modulo 32 steps one place back without going below zero: a WriteIndex of 0 gives 31.
  // The read index thus sits on the last sample written.
  EXPECT_EQ(context_->Capture.ReadIndex, (context_->Capture.WriteIndex + 31) % 32);
  auto newest = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 8 * 8);
  Send(Touch(500, 400, 30));
  ASSERT_TRUE(newest->Done());
  // Two samples: the survivor of the overrun, with X 300 + 31 = 331, and the one just sent, which
  // completes the read.
  ASSERT_EQ(newest->Returned(), 16u);
  EXPECT_EQ(RecordOf<FeedSample>(newest->Out).X, 331);
}

// The ring is reused every 32 samples and not cleared: each sample's flags
// are its own.
TEST_F(PadFeatureTest, FlagsOfASampleAreBuiltFresh) {
  ASSERT_EQ(Capture(CAPTURE_OPEN), STATUS_SUCCESS);
  ASSERT_EQ(Capture(CAPTURE_START), STATUS_SUCCESS);
  struct Case {
    UCHAR TapState, DragState, EdgeFlags, Flags;
  };
  // The edge bits depend on the tap and drag state too: EDGE_RIGHT gives FEEDSAMPLE_AT_EDGE in an
  // extended drag but nothing under TAP_TOUCH.
  const Case cases[] = {
      {TAP_DRAG, DRAG_EXTENDING, EDGE_RIGHT, FEEDSAMPLE_DRAG | FEEDSAMPLE_DRAG_EXTENDING | FEEDSAMPLE_AT_EDGE},
      {TAP_SECOND_PRESS, DRAG_NONE, 0, FEEDSAMPLE_TAP_END | FEEDSAMPLE_SECOND_PRESS | FEEDSAMPLE_EDGE},
      {TAP_SINGLE_END, DRAG_NONE, EDGE_OUTSIDE, FEEDSAMPLE_TAP_END | FEEDSAMPLE_EDGE},
      {TAP_TOUCH, DRAG_NONE, EDGE_RIGHT, 0},
      {TAP_IDLE, DRAG_NONE, 0, 0},
  };
  // A lap is exactly one turn of the ring, and the second shifts the cases by one, so each place
  // is overwritten by the next case. The place that held the three drag flags must then show only
  // those of TAP_SECOND_PRESS.
  for (int lap = 0; lap < 2; ++lap) {
    for (int i = 0; i < 32; ++i) {
      const Case &c = cases[(i + lap) % 5];
      // The states are planted and CaptureSample is called directly, so no packet processing can
      // alter them in between.
      context_->TapState = c.TapState;
      context_->DragState = c.DragState;
      context_->EdgeFlags = c.EdgeFlags;
      CaptureSample(context_);
      // WriteIndex has already moved on, so the sample just written is one place behind it.
      UCHAR written = context_->Capture.Ring[(context_->Capture.WriteIndex + 31) % 32].TapFlags;
      EXPECT_EQ(written, c.Flags) << "lap " << lap << " sample " << i;
    }
  }
}

TEST_F(PadFeatureTest, CapturingStopsThePointerUnlessTheCursorStaysOn) {
  // A packet with the button up sets the starting state, so the next one counts as a press.
  Send(Touch(500, 500, 0));
  EXPECT_EQ(Send(Touch(500, 500, 0, 1)).Returned, 1u);  // a button press is reported
  ASSERT_EQ(Capture(CAPTURE_OPEN), STATUS_SUCCESS);
  ASSERT_EQ(Capture(CAPTURE_START), STATUS_SUCCESS);
  EXPECT_EQ(Send(Touch(500, 500, 0, 0)).Returned, 0u);
  EXPECT_EQ(context_->OutputSuppressed, 1);
  ASSERT_EQ(Capture(CAPTURE_CURSOR_ON), STATUS_SUCCESS);
  // This packet equals the one before it, yet it yields a release: buttons are compared with what
  // was last reported, not with what was last received.
  auto on = Send(Touch(500, 500, 0, 0));
  EXPECT_EQ(on.Returned, 1u);  // the release swallowed meanwhile comes now
  EXPECT_EQ(on.Record.ButtonFlags, MOUSE_LEFT_BUTTON_UP);
  ASSERT_EQ(Capture(CAPTURE_CURSOR_OFF), STATUS_SUCCESS);
  // This press is swallowed in the same way, which is why the pressed packet after CAPTURE_STOP
  // reports MOUSE_LEFT_BUTTON_DOWN.
  EXPECT_EQ(Send(Touch(500, 500, 0, 1)).Returned, 0u);
  ASSERT_EQ(Capture(CAPTURE_STOP), STATUS_SUCCESS);
  // Stale values are planted so that a restart can be told from state that merely happened to be
  // idle. The first packet after the stop must bring back TAP_IDLE and 45.
  context_->TapState = TAP_HOLD;
  context_->ZHold = 3;
  auto back = Send(Touch(500, 500, 0, 1));
  EXPECT_EQ(back.Returned, 1u);
  EXPECT_EQ(back.Record.ButtonFlags, MOUSE_LEFT_BUTTON_DOWN);
  EXPECT_EQ(context_->OutputSuppressed, 0);
  // The engine and the filters start afresh.
  EXPECT_EQ(context_->TapState, TAP_IDLE);
  EXPECT_EQ(context_->ZHold, 45);
}

TEST_F(PadFeatureTest, RemovalCancelsAHeldRead) {
  ASSERT_EQ(Capture(CAPTURE_OPEN), STATUS_SUCCESS);
  ControlClient reader(user_, true);
  // CAPTURE_OPEN alone is enough for a read to be held; the feed was never started, so only the
  // removal can end it.
  auto call = reader.Start(IOCTL_PAD_CAPTURE, SlotCommandBytes(0, CAPTURE_READ), 64);
  ASSERT_FALSE(call->Done());
  Remove(pad_);
  ASSERT_TRUE(call->Done());
  EXPECT_EQ(call->Status(), STATUS_CANCELLED);
}

// Begin, an armed wait held, the gesture shortcut fires it; a second wait
// while one is held answers at once; release and end.
TEST_F(PadFeatureTest, GestureWaitCompletesWhenTheGestureShortcutFires) {
  // The 0x33 in the high byte of the tag does not select the slot; the whole tag comes back in the
  // reply, where it is checked.
  auto gesture = [&](USHORT op, UCHAR flags = 0) {
    GestureRequest r{};
    r.Tag = 0x3300;  // slot 0 in the low byte
    r.Op = op;
    r.Flags = flags;
    return BytesOf(r);
  };
  Bytes out;
  // A wait needs a begun gesture session, and a second GESTURE_BEGIN is refused while one is
  // active.
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_WAIT, 1), 8, &out), STATUS_ACCESS_DENIED);
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_BEGIN), 8, &out), STATUS_SUCCESS);
  EXPECT_EQ(RecordOf<GestureReply>(out).Status, 3);
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_BEGIN), 8, &out), STATUS_ACCESS_DENIED);
  // Not armed: answers at once, state 4; an armed wait after it is taken.
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_WAIT, 0), 8, &out), STATUS_SUCCESS);
  EXPECT_EQ(RecordOf<GestureReply>(out).Result, 0xFFFF);
  EXPECT_EQ(RecordOf<GestureReply>(out).Status, 17);
  // The armed wait stays outstanding on its own client while client_ sends further requests.
  ControlClient waiter(user_, true);
  auto wait = waiter.Start(IOCTL_PAD_GESTURE, gesture(GESTURE_WAIT, 1), 8);
  ASSERT_FALSE(wait->Done());
  // The second armed wait gets the same 0xFFFF as an unarmed one, and the held wait must not be
  // disturbed by it.
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_WAIT, 1), 8, &out), STATUS_SUCCESS);
  EXPECT_EQ(RecordOf<GestureReply>(out).Result, 0xFFFF);
  EXPECT_FALSE(wait->Done());

  // Button 1's shortcut is the gesture signal: it fires the wait and makes no input.
  context_->Shortcuts[0] = TRIGGER_BTN1;
  context_->Shortcuts[1] = SHORTCUT_GESTURE;
  context_->Shortcuts[8] = 0;
  // With the button up first, the next packet is a fresh press. That press completes the wait and
  // returns no input record.
  Send(Touch(500, 500, 0));
  EXPECT_EQ(context_->GestureState, 1);
  EXPECT_EQ(Send(Touch(500, 500, 0, 1)).Returned, 0u);
  ASSERT_TRUE(wait->Done());
  auto reply = RecordOf<GestureReply>(wait->Out);
  EXPECT_EQ(reply.Tag, 0x3300);
  EXPECT_EQ(reply.Result, 1);
  EXPECT_EQ(reply.Status, 5 | 0x20);
  Send(Touch(500, 500, 0, 0));

  // Releasing returns to the status seen after GESTURE_BEGIN, 3, and ending to 0, with no session
  // left active.
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_RELEASE), 8, &out), STATUS_SUCCESS);
  EXPECT_EQ(RecordOf<GestureReply>(out).Status, 3);
  ASSERT_EQ(client_->Request(IOCTL_PAD_GESTURE, gesture(GESTURE_END), 8, &out), STATUS_SUCCESS);
  EXPECT_EQ(RecordOf<GestureReply>(out).Status, 0);
  EXPECT_EQ(context_->Gesture.Active, 0u);
}

// ---- The kernel hook ------------------------------------------------------------------

struct HookState {
  LONG Result = 2;
  int Calls = 0;
  PadHookPacket Last{};
  PadHookPacket Rewrite{};
  bool DoRewrite = false;
};
// HookRoutine has no other way to its test and uses this unchecked, so it is set before a hook is
// installed, and tests remove their hook before they end.
HookState *g_hook = nullptr;

LONG NTAPI HookRoutine(PadHookPacket *packet) {
  g_hook->Calls++;
  g_hook->Last = *packet;
  if (g_hook->DoRewrite) {
    // Size, Slot and Context are kept from the driver's packet and all else is replaced, so any
    // field a test leaves unset in Rewrite arrives as 0.
    PadHookPacket r = g_hook->Rewrite;
    r.Size = packet->Size;
    r.Slot = packet->Slot;
    r.Context = packet->Context;
    *packet = r;
  }
  return g_hook->Result;
}

// Adds the hook entry point to the pad fixture. It is fetched by a kernel-mode request to the
// control device, and tests then call it directly as a driver would.
class HookTest : public PadFeatureTest {
 public:
  void SetUp() override {
    PadFeatureTest::SetUp();
    g_hook = &state_;
    HookRequest request{};
    request.Version = 1;
    HookRequest reply{};
    ASSERT_EQ(peers::KernelDeviceControl(ntsim::FindDevice("\\Device\\PADFILTER"), IOCTL_PAD_GET_HOOK,
                                               false, &request, 12, &reply, 12),
              STATUS_SUCCESS);
    // The reply carries the entry as an integer, which is widened to pointer size before the cast.
    entry_ = reinterpret_cast<PAD_HOOK_ENTRY>(ULONG_PTR(reply.Entry));
  }
  void TearDown() override {
    g_hook = nullptr;
    PadFeatureTest::TearDown();
  }
  // Op 2 sets the edges, 3 installs a routine and 5 removes it. Routine and context are filled in
  // for op 3 alone; for other ops those bytes stay zero.
  LONG Hook(USHORT op, USHORT size = 16, ULONG routine = 0, ULONG context = 0) {
    PadHookControl c{};
    c.Size = size;
    c.Slot = 0;
    c.Op = op;
    if (op == 3) {
      c.Install.Routine = routine;
      c.Install.Context = context;
    }
    return entry_(&c);
  }
  HookState state_;
  PAD_HOOK_ENTRY entry_ = nullptr;
};

TEST_F(HookTest, EntryRefusesWhatIsMalformed) {
  EXPECT_EQ(entry_(nullptr), -1);
  EXPECT_EQ(Hook(2, 16), -1);  // the edges take 14 bytes
  // The size has to fit the op: the 14 bytes that suit the edges are too few for an install, which
  // takes 16.
  EXPECT_EQ(Hook(3, 14, ULONG(ULONG_PTR(&HookRoutine))), -1);
  PadHookControl other{};
  other.Size = 16;
  other.Slot = 4;  // no device there
  other.Op = 1;
  EXPECT_EQ(entry_(&other), -1);
  EXPECT_EQ(Hook(9), 0);  // an unknown op changes nothing
  // This also shows that the refused install above left no hook behind.
  EXPECT_EQ(context_->HookMode, 0u);
}

TEST_F(HookTest, EdgesMoveOnlyWhatIsGiven) {
  Arrive(0x8105, 0);  // a RoverHeron on COM1
  PadContext *rover = ContextAt(1);
  PadHookControl c{};
  c.Size = 14;
  c.Slot = 1;
  c.Op = 2;
  // 0xFFFF leaves an edge as it is. Given values are halved for the outer bound: 2047 becomes
  // 1023, and the inner bound lies 90 inside it, at 933.
  c.Edges = {0xFFFF, 2047, 0xFFFF, 0xFFFF};
  // OuterXMax and InnerXMax are left out, being the two that should change. The zeros only pad the
  // array.
  USHORT before[8] = {rover->OuterXMin, rover->InnerXMin, rover->OuterYMin, rover->InnerYMin,
                      rover->OuterYMax, rover->InnerYMax, 0, 0};
  ASSERT_EQ(entry_(&c), 0);
  EXPECT_EQ(rover->OuterXMax, 1023);
  EXPECT_EQ(rover->InnerXMax, 933);
  USHORT after[8] = {rover->OuterXMin, rover->InnerXMin, rover->OuterYMin, rover->InnerYMin,
                     rover->OuterYMax, rover->InnerYMax, 0, 0};
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  // The order is X minimum, X maximum, Y minimum, Y maximum. 400 gives 200 and 290, 1400 gives 700
  // and 610, but the lower Y edge has an inner margin of 120: 300 gives 150 and 270.
  c.Edges = {400, 0xFFFF, 300, 1400};
  ASSERT_EQ(entry_(&c), 0);
  EXPECT_EQ(rover->OuterXMin, 200);
  EXPECT_EQ(rover->InnerXMin, 290);
  EXPECT_EQ(rover->OuterYMin, 150);
  EXPECT_EQ(rover->InnerYMin, 270);
  EXPECT_EQ(rover->OuterYMax, 700);
  EXPECT_EQ(rover->InnerYMax, 610);
  // Removing a hook brings back the bounds of the model and firmware.
  c.Size = 16;
  c.Op = 5;
  ASSERT_EQ(entry_(&c), 0);
  EXPECT_EQ(rover->OuterXMax, 1024);
  EXPECT_EQ(rover->InnerYMax, 678);
}

TEST_F(HookTest, RoutineResultsChangeThePacket) {
  ASSERT_EQ(Hook(3, 16, ULONG(ULONG_PTR(&HookRoutine)), 0xC0FFEE), 0);
  EXPECT_EQ(context_->HookMode, 2u);

  // 1: dropped, and the idle timer is not re-armed for it.
  state_.Result = 1;
  auto dropped = Send(Touch(700, 800, 40, 1));
  EXPECT_EQ(dropped.Returned, 0u);
  EXPECT_EQ(state_.Calls, 1);
  EXPECT_EQ(state_.Last.Size, 28);
  EXPECT_EQ(state_.Last.Context, 0xC0FFEEu);
  EXPECT_EQ(state_.Last.X, 700);
  EXPECT_EQ(state_.Last.Y, 800);
  EXPECT_EQ(state_.Last.Buttons, 1);
  // Any deferred call gets its chance to run first. An armed idle timer would still be counted
  // afterwards, so 0 shows that none was set.
  ntsim::RunUntilIdle();
  EXPECT_EQ(context_->OutstandingCalls, 0);

  // 2: the packet's own X, Y, Z, buttons and wheel are the routine's.
  state_.Result = 2;
  state_.DoRewrite = true;
  state_.Rewrite.X = 10;
  state_.Rewrite.Y = 20;
  // Buttons is a bit mask: 2 is the second button, so PhysButton[1] is set although the packet
  // itself pressed the first.
  state_.Rewrite.Buttons = 2;  // physical button 2 instead of 1
  auto rewritten = Send(Touch(700, 800, 40, 1));
  EXPECT_EQ(rewritten.Returned, 1u);
  EXPECT_EQ(context_->X, 10);
  EXPECT_EQ(context_->PhysButton[0], 0);
  EXPECT_EQ(context_->PhysButton[1], 1);

  // 3: the output's motion is the routine's (the button step that follows
  // maps the buttons from the packet again).
  state_.Result = 3;
  // The field is unsigned: -7 is stored as 65529 and has to come out of the record as -7 again.
  state_.Rewrite.X = USHORT(-7);
  state_.Rewrite.Y = 3;
  // Without an acceleration table the record should carry the routine's motion unscaled, so exact
  // values can be compared.
  context_->Acceleration = nullptr;
  auto output = Send(Touch(700, 800, 40, 0));
  EXPECT_EQ(output.Returned, 1u);
  EXPECT_EQ(output.Record.LastX, -7);
  EXPECT_EQ(output.Record.LastY, 3);

  // Removed: never called again.
  ASSERT_EQ(Hook(5), 0);
  int calls = state_.Calls;
  Send(Touch(700, 800, 40, 0));
  EXPECT_EQ(state_.Calls, calls);
  EXPECT_EQ(context_->HookRoutine, 0u);
}

// Packets flow at device level on a thread of their own while another
// thread installs and removes the hook: the routine is never called null.
TEST_F(HookTest, InstallAndRemoveWhilePacketsFlow) {
  state_.Result = 2;
  bool stop = false;
  PETHREAD feeder = ntsim::StartThread(ntsim::SystemProcess(), [&] {
    while (!stop) {
      // Each packet runs at level 5, and the feeder then sleeps 1 ms, giving the installer room to
      // run between packets.
      Send(Touch(600, 600, 30), 5);
      LARGE_INTEGER tick;
      tick.QuadPart = -ntsim::Ms(1);
      KeDelayExecutionThread(KernelMode, FALSE, &tick);
    }
  }, "packets");
  PETHREAD installer = ntsim::StartThread(ntsim::SystemProcess(), [&] {
    for (int i = 0; i < 50; ++i) {
      Hook(3, 16, ULONG(ULONG_PTR(&HookRoutine)), ULONG(i));
      LARGE_INTEGER wait;
      // The waits go through 700, 737, 774, 811 and 848 microseconds. None matches the packets' 1
      // ms beat, so installs and removals fall at shifting points between packets.
      wait.QuadPart = -ntsim::Us(700 + 37 * (i % 5));
      KeDelayExecutionThread(KernelMode, FALSE, &wait);
      Hook(5);
      KeDelayExecutionThread(KernelMode, FALSE, &wait);
    }
    // Set after the last removal, so the feeder outlives every install and the run ends with no
    // hook in place.
    stop = true;
  }, "installer");
  // Fifty rounds of two waits take about 77 ms of simulated time, well inside the limit.
  ntsim::RunUntil([&] { return ntsim::ThreadEnded(feeder) && ntsim::ThreadEnded(installer); },
                  ntsim::Ms(1000));
  // The feeder stops only once the installer has set the flag, so its end shows that all the
  // rounds were done.
  ASSERT_TRUE(ntsim::ThreadEnded(feeder));
  // The hook is in place for about half of some 77 packets, so more than 10 calls is a loose bound
  // that still proves the routine ran.
  EXPECT_GT(state_.Calls, 10);
  EXPECT_EQ(context_->HookMode, 0u);
}

}  // namespace
