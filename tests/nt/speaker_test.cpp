// The PC speaker as the HAL's port writes drive it: the data bit alone makes
// a click, the data bit with timer channel 2's gate makes a tone.
#include <wdm.h>

#include <string>
#include <vector>

#include "kernel_fixture.h"

namespace {

using Sound = ntsim::SpeakerSound;
using testsupport::KernelTest;

// The port routines take a pointer type, so the port number is carried as an address. It must
// never be dereferenced.
PUCHAR Port(USHORT port) { return reinterpret_cast<PUCHAR>(ULONG_PTR(port)); }

void Write(USHORT port, UCHAR value) { WRITE_PORT_UCHAR(Port(port), value); }
UCHAR Read(USHORT port) { return READ_PORT_UCHAR(Port(port)); }

// The control byte has to come first, as it sets the order of the two data writes. For 0x1234 they
// are 0x34 and then 0x12; swapped, they would load 0x3412.
void ProgramDivisor(USHORT divisor) {
  Write(0x43, 0xB6);  // channel 2, low byte then high byte, square wave
  Write(0x42, UCHAR(divisor & 0xFF));
  Write(0x42, UCHAR(divisor >> 8));
}

using SpeakerTest = KernelTest;

class ClickTest : public SpeakerTest, public ::testing::WithParamInterface<ULONG> {};

TEST_P(ClickTest, DataBitAloneIsAClickAsLongAsTheStall) {
  const ULONG us = GetParam();
  const UCHAR idle = Read(0x61);
  const LONGLONG start = ntsim::Now();
  // Raises the data bit and clears the gate bit while keeping the port's other bits as they were
  // read.
  Write(0x61, UCHAR((idle | 0x02) & ~0x01));
  // The stall itself must move the simulated clock, since nothing else here advances it between
  // the two writes.
  KeStallExecutionProcessor(us);
  Write(0x61, UCHAR(idle & ~0x03));
  auto timeline = ntsim::SpeakerTimeline();
  ASSERT_EQ(timeline.size(), 1u);
  EXPECT_EQ(timeline[0].Type, Sound::Kind::Click);
  EXPECT_EQ(timeline[0].Start, start);
  EXPECT_EQ(timeline[0].Length(), ntsim::Us(us));
}

INSTANTIATE_TEST_SUITE_P(Microseconds, ClickTest, ::testing::Values(1u, 150u, 2000u));

struct ToneCase {
  USHORT Divisor;
  ULONG Hz;
};

class ToneTest : public SpeakerTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneTest, GateAndDataPlayTheTimersFrequencyUntilTheyClear) {
  const ToneCase &c = GetParam();
  ProgramDivisor(c.Divisor);
  EXPECT_TRUE(ntsim::SpeakerTimeline().empty()) << "programming the timer alone is silent";
  const UCHAR idle = Read(0x61);
  Write(0x61, UCHAR(idle | 0x03));
  EXPECT_EQ(Read(0x61) & 0x03, 0x03);
  ntsim::Advance(ntsim::Ms(40));
  auto playing = ntsim::SpeakerTimeline();
  ASSERT_EQ(playing.size(), 1u);
  // An end of -1 marks a sound in progress. `playing` was taken before the bits clear, so the
  // timeline is fetched again afterwards.
  EXPECT_EQ(playing[0].End, -1) << "still sounding";
  Write(0x61, UCHAR(idle & ~0x03));

  auto timeline = ntsim::SpeakerTimeline();
  ASSERT_EQ(timeline.size(), 1u);
  EXPECT_EQ(timeline[0].Type, Sound::Kind::Tone);
  EXPECT_EQ(timeline[0].Hz, c.Hz);
  EXPECT_EQ(timeline[0].Length(), ntsim::Ms(40));
  ntsim::Advance(ntsim::Ms(10));
  EXPECT_EQ(ntsim::SpeakerTimeline().size(), 1u) << "silent once the bits clear";
}

// The frequency is the timer's 1193180 Hz input clock divided by the divisor, with the fraction
// dropped: 1193 gives 1000, 2712 gives 439 and 0xFFFF gives 18.
INSTANTIATE_TEST_SUITE_P(Divisors, ToneTest,
                         ::testing::Values(ToneCase{1193, 1193180 / 1193},
                                           ToneCase{2712, 1193180 / 2712},
                                           ToneCase{0x1234, 1193180 / 0x1234},
                                           ToneCase{0xFFFF, 1193180 / 0xFFFF}));

TEST_F(SpeakerTest, ReprogrammingWhilePlayingStartsANewTone) {
  ProgramDivisor(1193);
  Write(0x61, 0x03);
  ntsim::Advance(ntsim::Ms(5));
  // Port 0x61 is left alone here, so the new divisor by itself ends the 1000 Hz tone and starts
  // one at 500 Hz, each lasting 5 ms.
  ProgramDivisor(2386);
  ntsim::Advance(ntsim::Ms(5));
  Write(0x61, 0x00);
  auto timeline = ntsim::SpeakerTimeline();
  ASSERT_EQ(timeline.size(), 2u);
  EXPECT_EQ(timeline[0].Hz, 1193180u / 1193);
  EXPECT_EQ(timeline[0].Length(), ntsim::Ms(5));
  EXPECT_EQ(timeline[1].Hz, 1193180u / 2386);
  EXPECT_EQ(timeline[1].Length(), ntsim::Ms(5));
}

}  // namespace
