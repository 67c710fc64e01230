// Speaker feedback: requested clicks and tones, the timed tone counted in
// pad packets, the tap, drag and extension sounds of each packet, the
// drag-end clicks and the busy flag.
#include "control_client.h"
#include "driver_fixture.h"

namespace {

using testsupport::BytesOf;
using testsupport::ControlClient;
using testsupport::DriverTest;
using testsupport::SlotCommandBytes;
using Kind = ntsim::SpeakerSound::Kind;

class SoundsTest : public DriverTest {
 public:
  void SetUp() override {
    DriverTest::SetUp();
    pad_ = Arrive(0x8004, 0, 0x0402);  // a SimpleHeron
    context_ = ContextAt(0);
    settings_ = context_->Settings;
    client_ = std::make_unique<ControlClient>(UserProcess("S-1-5-21-1001"), false);
    ntsim::ClearSpeaker();
  }
  void TearDown() override {
    client_.reset();
    DriverTest::TearDown();
  }
  void Tone(USHORT hz) {
    ASSERT_EQ(client_->Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_TONE, hz, 0}), 0), STATUS_SUCCESS);
  }
  void PadPacket() {
    padport::Packet p;
    p.X = 500;
    p.Y = 500;
    Stack()->Port->Send(pad_, p, 5);
  }
  // One packet's sounds, with the engine's outputs set by the test.
  void Step(UCHAR dragState, UCHAR tap = 0, UCHAR corner = 0) {
    context_->DragState = dragState;
    context_->TapButton = tap;
    context_->CornerButton = corner;
    PerPacketSounds(context_, settings_);
  }
  std::vector<ntsim::SpeakerSound> Sounds() { return ntsim::SpeakerTimeline(); }
  int Clicks(LONGLONG lengthUs) {
    int n = 0;
    for (auto &s : Sounds()) n += s.Type == Kind::Click && s.Length() == ntsim::Us(lengthUs);
    return n;
  }
  padport::Device *pad_ = nullptr;
  PadContext *context_ = nullptr;
  DeviceSettings *settings_ = nullptr;
  std::unique_ptr<ControlClient> client_;
};

TEST_F(SoundsTest, ATimedToneStopsAtThe301stPadPacket) {
  Tone(440);
  ASSERT_EQ(Sounds().size(), 1u);
  EXPECT_EQ(Sounds()[0].Hz, 1193180u / 2711u);
  for (int i = 0; i < 300; ++i) PadPacket();
  EXPECT_EQ(Sounds()[0].End, -1);
  PadPacket();
  EXPECT_NE(Sounds()[0].End, -1);
  // And at a tone of 0 Hz before that.
  Tone(1000);
  PadPacket();
  Tone(0);
  EXPECT_NE(Sounds().back().End, -1);
  // A frequency whose divisor does not fit the timer is refused.
  EXPECT_EQ(client_->Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_TONE, 18, 0}), 0),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(client_->Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_TONE, 19, 0}), 0), STATUS_SUCCESS);
}

TEST_F(SoundsTest, RegionTonesLastOnePadPacket) {
  ASSERT_EQ(client_->Request(IOCTL_PAD_REGION_STATUS, SlotCommandBytes(0, REGION_ENTER_TONE), 0), STATUS_SUCCESS);
  PadPacket();
  EXPECT_EQ(Sounds()[0].End, -1);
  PadPacket();  // the second packet after it stops it
  EXPECT_NE(Sounds()[0].End, -1);
  EXPECT_EQ(Sounds()[0].Hz, 1193180u / (1193180u / 3080u));
}

TEST_F(SoundsTest, AClickDuringATimedToneSoundsAndSilencesIt) {
  Tone(440);
  Step(DRAG_NONE, 1);  // the pipeline's tap click stays silent while a tone plays
  EXPECT_EQ(Clicks(60), 0);
  ASSERT_EQ(client_->Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_CLICK, 0, 100}), 0), STATUS_SUCCESS);
  auto sounds = Sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_NE(sounds[0].End, -1);  // the click's clearing of bits 0 and 1 ends the tone too
  EXPECT_EQ(sounds[1].Type, Kind::Click);
  EXPECT_EQ(sounds[1].Length(), ntsim::Us(100));
}

TEST_F(SoundsTest, TapClicksOncePerPress) {
  Step(DRAG_NONE, 1);
  Step(DRAG_NONE, 1);
  Step(DRAG_NONE, 0);
  Step(DRAG_NONE, 1);
  EXPECT_EQ(Clicks(60), 2);
  Step(DRAG_NONE, 0, 1);  // a corner tap clicks longer
  Step(DRAG_NONE, 0, 1);
  EXPECT_EQ(Clicks(240), 1);
  Step(DRAG_ACTIVE, 1);  // not while dragging
  Step(DRAG_NONE, 0, 0);
  Step(DRAG_ACTIVE, 1);
  EXPECT_EQ(Clicks(60), 2);
  // A RoverHeron's zones 2 to 4 click only with their mask bit; zone 1 with gestures on.
  Step(DRAG_NONE);
  context_->ZoneTrigger[1] = 1;
  context_->HotZoneMask = 0;
  Step(DRAG_NONE);
  EXPECT_EQ(Clicks(240), 1);
  context_->ZoneTrigger[1] = 0;
  Step(DRAG_NONE);
  context_->ZoneTrigger[1] = 1;
  context_->HotZoneMask = 0x2;
  Step(DRAG_NONE);
  EXPECT_EQ(Clicks(240), 2);
}

TEST_F(SoundsTest, NoSoundFlagsNoPacketSounds) {
  settings_->SoundFlags = 0;
  settings_->MotionExtenders = 1;
  for (int i = 0; i < 30; ++i) Step(i < 15 ? DRAG_AT_EDGE : DRAG_NONE, i % 2, i % 3 == 0);
  EXPECT_TRUE(Sounds().empty());
  ASSERT_EQ(client_->Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_CLICK, 0, 50}), 0), STATUS_SUCCESS);
  EXPECT_EQ(Clicks(50), 1);
}

// The drag sound on its own counter: a click when the drag starts and five
// packets later, then clicks as it ends.
TEST_F(SoundsTest, DragSoundAndItsEnd) {
  settings_->SoundFlags = SOUND_FLAG_DRAG;
  std::vector<int> at;
  for (int packet = 1; packet <= 30; ++packet) {
    size_t before = Sounds().size();
    Step(packet <= 12 ? DRAG_ACTIVE : DRAG_NONE);
    if (Sounds().size() > before) at.push_back(packet);
  }
  // Start: 1; five packets on: 6. After the drag the counter goes on from 6:
  // 7, then 8, which is above 7 (a click, back to 0), then five more to a last click.
  EXPECT_EQ(at, (std::vector<int>{1, 6, 14, 19}));
  EXPECT_EQ(context_->DragSound, 0);
  EXPECT_EQ(context_->DragTimer, 0);  // the hold's counter is not the sound's
}

TEST_F(SoundsTest, ExtensionToneWhileTheDragIsHeldAtTheEdge) {
  settings_->SoundFlags = SOUND_FLAG_EXTENDED_REGION;
  settings_->MotionExtenders = 1;
  std::vector<std::pair<int, ULONG>> tones;
  for (int packet = 1; packet <= 16; ++packet) {
    size_t before = Sounds().size();
    Step(packet <= 6 ? DRAG_EXTENDING : DRAG_NONE);
    auto s = Sounds();
    if (s.size() > before) tones.emplace_back(packet, s.back().Hz);
  }
  // 220 Hz at the start, silent two packets later; after the drag: 330 Hz
  // every six packets until a count of two ends it.
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[0], (std::pair<int, ULONG>{1, 1193180u / (1193180u / 220u)}));
  EXPECT_EQ(tones[1].second, 1193180u / (1193180u / 330u));
  EXPECT_EQ(context_->ExtensionSound, 0);
}

TEST_F(SoundsTest, DragEndClicksBusyWaitOnTheVirtualClock) {
  context_->DragSound = 1;
  context_->DragSoundCounter = 6;
  LONGLONG start = ntsim::Now();
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  DragEndClicks(context_);
  KeLowerIrql(old);
  // 7: click; 8, 9; 10: click and done. Four passes of a 6 ms wait, each
  // ending at a tick of the system clock.
  const LONGLONG tick = KeQueryTimeIncrement();
  EXPECT_EQ(Clicks(120), 2);
  EXPECT_EQ(context_->DragSound, 0);
  EXPECT_GE(ntsim::Now() - start, 3 * tick);
  EXPECT_LE(ntsim::Now() - start, 4 * tick + ntsim::Ms(1));
  // From the worst counter it ends within 13 passes: 13, 2, 7 and 10 click.
  ntsim::ClearSpeaker();
  context_->DragSound = 1;
  context_->DragSoundCounter = 11;
  start = ntsim::Now();
  DragEndClicks(context_);
  EXPECT_EQ(Clicks(120), 4);
  EXPECT_LE(ntsim::Now() - start, 13 * tick + ntsim::Ms(1));
}

// A sound that meets another being written is dropped, never queued.
TEST_F(SoundsTest, TheBusyFlagDropsASecondSound) {
  ntsim::Hooks hooks;
  int interrupts = 0;
  hooks.OnPortWrite = [&](USHORT port, UCHAR value) {
    if (port == 0x61 && value == 0x02 && interrupts++ == 0) SpeakerClick(33);  // an interrupt's click
  };
  ntsim::SetHooks(hooks);
  ASSERT_EQ(client_->Request(IOCTL_PAD_SOUND, BytesOf(SoundRequest{0, SOUND_CLICK, 0, 200}), 0), STATUS_SUCCESS);
  ntsim::SetHooks({});
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(Clicks(200), 1);
  EXPECT_EQ(Clicks(33), 0);
  EXPECT_FALSE(SpeakerIsBusy());
  SpeakerClick(33);
  EXPECT_EQ(Clicks(33), 1);
}

}  // namespace
