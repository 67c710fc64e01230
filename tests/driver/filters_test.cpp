// The pad input filters on a context of their own: pressure conditioning
// and the despike delay, the pressure filter behind the edge position, the
// edge strips, and the motion filter that makes the pointer's relative
// motion.
#include <gmock/gmock.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "driver_fixture.h"

namespace {

// A pad's context as arrival leaves it (bounds set, filters reset), with the
// default settings; the filters need nothing else.
class Pad {
 public:
  explicit Pad(UCHAR model = PAD_MODEL_CLEVERHERON, USHORT firmware = 0x0400) {
    std::memset(&context_, 0, sizeof context_);
    context_.Kind = DEVICE_KIND_PAD;
    context_.Model = model;
    context_.Firmware = firmware;
    context_.Settings = &settings_;
    SetDefaultSettings(&context_, SLOT_PS2);
    SetEdgeBounds(&context_);
    ResetFilters(&context_);
  }
  Pad(const Pad &) = delete;
  Pad &operator=(const Pad &) = delete;

  PadContext *operator->() { return &context_; }
  PadContext *get() { return &context_; }
  DeviceSettings &settings() { return settings_; }

 private:
  PadContext context_;
  DeviceSettings settings_;
};

struct Sample {
  int X, Y, Z;
  bool operator==(const Sample &o) const { return X == o.X && Y == o.Y && Z == o.Z; }
};
std::ostream &operator<<(std::ostream &os, const Sample &s) {
  return os << "(" << s.X << ", " << s.Y << ", " << s.Z << ")";
}

// One packet through the conditioning step: what the rest of the pipeline sees.
Sample Condition(Pad &pad, USHORT x, USHORT y, UCHAR z) {
  pad->X = x;
  pad->Y = y;
  pad->Z = z;
  ConditionZ(pad.get());
  return {pad->X, pad->Y, pad->Z};
}

// Marks the context's bytes from one offset up to another.
void Mark(PadContext &context, size_t from, size_t to, int byte) {
  std::memset(reinterpret_cast<unsigned char *>(&context) + from, byte, to - from);
}

bool IsScaled(USHORT firmware) { return firmware >= 0x500 && firmware <= 0x5FF; }

// ---- Pressure conditioning -------------------------------------------------------------

TEST(ConditionZTest, NoiseFloorAndScalingByFirmwareAndModel) {
  struct Case {
    USHORT Firmware;
    UCHAR Model, In, Out;
  };
  const Case cases[] = {
      {0x0400, PAD_MODEL_CLEVERHERON, 1, 0},
      {0x0400, PAD_MODEL_CLEVERHERON, 4, 0},
      {0x0400, PAD_MODEL_CLEVERHERON, 5, 5},
      {0x0400, PAD_MODEL_CLEVERHERON, 18, 18},  // light, but passed while the hold lasts
      {0x0400, PAD_MODEL_CLEVERHERON, 80, 80},
      {0x0400, PAD_MODEL_CLEVERHERON, 255, 255},
      {0x04FF, PAD_MODEL_ROVERHERON, 80, 80},
      {0x0600, PAD_MODEL_ROVERHERON, 80, 80},
      {0x0600, PAD_MODEL_CLEVERHERON, 255, 255},
      {0x0500, PAD_MODEL_ROVERHERON, 80, 52},
      {0x05FF, PAD_MODEL_ROVERHERON, 80, 52},
      {0x0500, PAD_MODEL_ROVERHERON, 98, 63},
      {0x0500, PAD_MODEL_ROVERHERON, 99, 64},
      {0x0500, PAD_MODEL_ROVERHERON, 100, 64},
      {0x0500, PAD_MODEL_ROVERHERON, 4, 0},
      {0x0500, PAD_MODEL_ROVERHERON, 7, 4},  // the floor comes before the scaling
      {0x0500, PAD_MODEL_CLEVERHERON, 80, 60},
      {0x05FF, PAD_MODEL_SIMPLEHERON, 80, 60},
      {0x0500, PAD_MODEL_STRONGHERON, 80, 60},
      {0x0500, PAD_MODEL_CALMHERON, 80, 60},
      {0x0500, PAD_MODEL_UNKNOWN, 80, 60},
      {0x0500, PAD_MODEL_CLEVERHERON, 85, 63},
      {0x0500, PAD_MODEL_CLEVERHERON, 86, 64},
      {0x0500, PAD_MODEL_CLEVERHERON, 100, 64},
      {0x05FF, PAD_MODEL_CALMHERON, 255, 64},
      {0x0500, PAD_MODEL_CLEVERHERON, 5, 3},
  };
  for (const Case &c : cases) {
    Pad pad(c.Model, c.Firmware);
    std::vector<int> out;
    for (int i = 0; i < 3; ++i) out.push_back(Condition(pad, 1000, 700, c.In).Z);
    // The scaling firmware's packets come out two packets late.
    std::vector<int> expected = IsScaled(c.Firmware) ? std::vector<int>{0, 0, c.Out}
                                                     : std::vector<int>{c.Out, c.Out, c.Out};
    EXPECT_EQ(out, expected) << "firmware " << std::hex << c.Firmware << std::dec << " model "
                             << int(c.Model) << " Z " << int(c.In);
  }
}

TEST(ConditionZTest, AFirmZPassesTheNext45LightPackets) {
  struct Case {
    USHORT Firmware;
    UCHAR Model, Firm, Light;
    int FirmOut, LightOut;  // FirmOut 0: the firm packet is not firm enough to hold
  };
  const Case cases[] = {
      {0x0400, PAD_MODEL_CLEVERHERON, 19, 18, 19, 18},
      {0x0400, PAD_MODEL_CLEVERHERON, 18, 18, 0, 0},
      {0x0500, PAD_MODEL_CLEVERHERON, 26, 20, 19, 15},  // the hold looks at the scaled Z
      {0x0500, PAD_MODEL_CLEVERHERON, 25, 20, 0, 0},
      {0x0500, PAD_MODEL_ROVERHERON, 30, 20, 19, 13},
      {0x0500, PAD_MODEL_ROVERHERON, 29, 20, 0, 0},
  };
  for (const Case &c : cases) {
    Pad pad(c.Model, c.Firmware);
    pad->ZHold = 0;  // the hold of the arrival has run out
    std::vector<int> out{Condition(pad, 1000, 700, c.Firm).Z};
    for (int i = 0; i < 60; ++i) out.push_back(Condition(pad, 1000, 700, c.Light).Z);

    std::vector<int> expected(out.size(), 0);
    if (c.FirmOut != 0) {
      size_t firm = IsScaled(c.Firmware) ? 2 : 0;
      expected[firm] = c.FirmOut;
      for (size_t i = firm + 1; i <= firm + 45; ++i) expected[i] = c.LightOut;
    }
    EXPECT_EQ(out, expected) << "firmware " << std::hex << c.Firmware << std::dec << " model "
                             << int(c.Model) << " Z " << int(c.Firm);
  }
}

TEST(ConditionZTest, TheHoldCountsEveryPacketFromArrivalOrTheLastFirmZ) {
  // From arrival, a touch that stays light passes for 45 packets only.
  Pad fresh;
  for (int i = 1; i <= 45; ++i) ASSERT_EQ(Condition(fresh, 1000, 700, 10).Z, 10) << i;
  EXPECT_EQ(Condition(fresh, 1000, 700, 10).Z, 0);

  // Packets without a finger use the hold up as well; a firm Z refills it.
  Pad pad;
  pad->ZHold = 0;
  EXPECT_EQ(Condition(pad, 1000, 700, 19).Z, 19);
  for (int i = 0; i < 20; ++i) Condition(pad, 1000, 700, 0);
  for (int i = 1; i <= 25; ++i) ASSERT_EQ(Condition(pad, 1000, 700, 12).Z, 12) << i;
  EXPECT_EQ(Condition(pad, 1000, 700, 12).Z, 0);
  EXPECT_EQ(Condition(pad, 1000, 700, 40).Z, 40);
  for (int i = 1; i <= 45; ++i) ASSERT_EQ(Condition(pad, 1000, 700, 12).Z, 12) << i;
  EXPECT_EQ(Condition(pad, 1000, 700, 12).Z, 0);
}

TEST(DespikeTest, StartsRepairingOnTheFifthFirmPacketAndStopsOnALightOne) {
  Pad pad(PAD_MODEL_CLEVERHERON, 0x0500);
  std::vector<Sample> out;
  std::vector<int> states;
  auto feed = [&](USHORT x, USHORT y, UCHAR z) {
    out.push_back(Condition(pad, x, y, z));
    states.push_back(pad->DespikeState);
  };
  for (int i = 0; i < 5; ++i) feed(USHORT(1000 + 4 * i), USHORT(700 - 2 * i), 40);
  EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 1, 2}));
  // Position and pressure all reach the pipeline two packets late.
  EXPECT_EQ(out, (std::vector<Sample>{
                     {0, 0, 0}, {0, 0, 0}, {1000, 700, 30}, {1004, 698, 30}, {1008, 696, 30}}));

  feed(1000, 700, 15);  // scaled to 11
  EXPECT_EQ(states.back(), 0);
  feed(1000, 700, 16);  // scaled to 12: firm again, and the count starts over
  for (int i = 0; i < 4; ++i) feed(1000, 700, 40);
  EXPECT_EQ(std::vector<int>(states.end() - 5, states.end()), (std::vector<int>{1, 1, 1, 1, 2}));
}

TEST(DespikeTest, AnIsolatedJumpIsReplacedByItsNeighboursMean) {
  struct Case {
    int SpikeAt;                // packet of the jump; packet 5 is the first in state 2
    int SpikeX, BackX;          // offsets from 1000 of the jump and of the packet after it
    int SpikeY, BackY;          // offsets from 700
    int OutX, OutY;             // what the jump's packet reads, two packets later
  };
  const Case cases[] = {
      {6, 25, 0, 0, 0, 1000, 700},
      {5, 25, 0, 0, 0, 1000, 700},   // repaired by the first packet in state 2
      {4, 25, 0, 0, 0, 1025, 700},   // its neighbour came before state 2
      {6, 21, 0, 0, 0, 1000, 700},
      {6, 20, 0, 0, 0, 1020, 700},   // not a jump
      {6, -25, 0, 0, 0, 1000, 700},
      {6, 50, 29, 0, 0, 1014, 700},  // back within 30: the mean of 1029 and 1000
      {6, 60, 30, 0, 0, 1060, 700},  // not back
      {6, 25, 5, 0, 0, 1025, 700},   // the way back is no jump
      {6, 0, 0, 40, 0, 1000, 700},
      {6, 25, 0, -40, -10, 1000, 695},
      {6, 25, 0, 25, 5, 1000, 725},  // each axis on its own
  };
  for (const Case &c : cases) {
    Pad pad(PAD_MODEL_CLEVERHERON, 0x0500);
    std::vector<Sample> out;
    for (int packet = 1; packet <= 10; ++packet) {
      int dx = 0, dy = 0;
      if (packet == c.SpikeAt) dx = c.SpikeX, dy = c.SpikeY;
      if (packet == c.SpikeAt + 1) dx = c.BackX, dy = c.BackY;
      out.push_back(Condition(pad, USHORT(1000 + dx), USHORT(700 + dy), 40));
    }
    const Sample spike = out[c.SpikeAt + 1];  // packet SpikeAt + 2, zero-based
    EXPECT_EQ(spike, (Sample{c.OutX, c.OutY, 30}))
        << "jump at " << c.SpikeAt << " by " << c.SpikeX << ", " << c.SpikeY;
    // The packet after it is passed as it came.
    EXPECT_EQ(out[c.SpikeAt + 2], (Sample{1000 + c.BackX, 700 + c.BackY, 30}));
  }
}

TEST(ResetFiltersTest, RestartsThePressureSideOnly) {
  Pad pad;
  PadContext &c = *pad.get();
  Mark(c, offsetof(PadContext, MotionState), offsetof(PadContext, DespikeState) + 1, 0x5A);
  ResetFilters(&c);
  EXPECT_EQ(int(c.ZHold), 45);
  EXPECT_EQ(int(c.PressureState), 0);
  EXPECT_EQ(int(c.TouchPackets), 0);
  EXPECT_EQ(int(c.EdgeX), 0);
  EXPECT_EQ(int(c.EdgeY), 0);
  EXPECT_THAT(c.XHistory, testing::Each(0));
  EXPECT_THAT(c.YHistory, testing::Each(0));
  EXPECT_THAT(c.ZHistory, testing::Each(0));
  // The smoothed position and the motion filter stay; the tap engine resets the latter.
  EXPECT_EQ(int(c.SmoothX), 0x5A5A);
  EXPECT_EQ(int(c.SmoothY), 0x5A5A);
  EXPECT_EQ(int(c.MotionState), 0x5A);
  EXPECT_EQ(int(c.MotionCounter), 0x5A5A);
  EXPECT_EQ(int(c.AvgX), 0x5A5A);
  EXPECT_EQ(int(c.QuarterY), 0x5A5A);
  EXPECT_THAT(c.RingX, testing::Each(0x5A5A));
  EXPECT_EQ(int(c.DespikeState), 0x5A);
  EXPECT_THAT(c.DespikeX, testing::Each(0x5A5A));
}

// ---- Pressure filter ---------------------------------------------------------------------

using ZHistory = std::array<USHORT, 7>;
ZHistory Flat(USHORT z) { return {z, z, z, z, z, z, z}; }
// The three newest entries, which the short average weighs, and the four older ones.
ZHistory Recent(USHORT newest, USHORT older) {
  return {newest, newest, newest, older, older, older, older};
}

// The filtered position lies 6 half units right of and 6 above the smoothed one.
constexpr USHORT kSmoothX = 500, kSmoothY = 300, kEdgeMark = 77;
constexpr USHORT kRawX = 2 * (kSmoothX + 6), kRawY = 2 * (kSmoothY - 6);

void ForcePressure(Pad &pad, USHORT state, UCHAR z, const ZHistory &history, USHORT touchPackets) {
  pad->PressureState = state;
  pad->Z = z;
  std::copy(history.begin(), history.end(), pad->ZHistory);
  pad->TouchPackets = touchPackets;
  pad->X = kRawX;
  pad->Y = kRawY;
  for (int i = 0; i < 3; ++i) pad->XHistory[i] = kRawX, pad->YHistory[i] = kRawY;
  pad->SmoothX = kSmoothX;
  pad->SmoothY = kSmoothY;
  pad->EdgeX = pad->EdgeY = kEdgeMark;
}

TEST(PressureFilterTest, StatesDeadBandAndWhenTheEdgePositionMoves) {
  struct Case {
    USHORT From;
    UCHAR Z;
    ZHistory History;
    USHORT TouchPackets;  // before this packet
    USHORT To;
    int Band;     // dead band applied to the smoothed position, 0 for none
    bool Output;  // the edge position takes the smoothed one
  };
  const Case cases[] = {
      {PRESSURE_NONE, 21, Flat(0), 7, PRESSURE_START, 0, false},
      {PRESSURE_NONE, 20, Flat(0), 7, PRESSURE_NONE, 0, false},

      {PRESSURE_START, 12, Flat(0), 0, PRESSURE_NONE, 4, false},
      {PRESSURE_START, 13, Flat(0), 0, PRESSURE_LIGHT, 4, false},

      {PRESSURE_LIGHT, 12, Flat(30), 0, PRESSURE_NONE, 4, false},
      {PRESSURE_LIGHT, 30, Flat(30), 0, PRESSURE_LIGHT, 4, true},
      {PRESSURE_LIGHT, 35, Flat(31), 0, PRESSURE_FIRM, 4, true},  // short 391
      {PRESSURE_LIGHT, 20, {50, 40, 16, 0, 0, 0, 0}, 0, PRESSURE_FIRM, 4, true},  // short 391
      {PRESSURE_LIGHT, 33, Flat(33), 0, PRESSURE_HEAVY, 4, true},  // short 396
      {PRESSURE_LIGHT, 40, Recent(40, 10), 9, PRESSURE_HEAVY, 4, true},  // short 480
      {PRESSURE_LIGHT, 40, Recent(40, 10), 10, PRESSURE_FIRM, 4, true},  // long 300 from the 11th
      {PRESSURE_LIGHT, 30, Recent(30, 40), 9, PRESSURE_LIGHT, 4, true},  // short 360
      {PRESSURE_LIGHT, 30, Recent(30, 40), 10, PRESSURE_HEAVY, 4, true},  // long 420

      {PRESSURE_FIRM, 12, Flat(30), 0, PRESSURE_NONE, 1, false},
      {PRESSURE_FIRM, 30, Flat(30), 0, PRESSURE_FIRM, 1, true},
      {PRESSURE_FIRM, 33, Flat(33), 0, PRESSURE_HEAVY, 1, true},
      {PRESSURE_FIRM, 30, Recent(30, 40), 9, PRESSURE_FIRM, 1, true},
      {PRESSURE_FIRM, 30, Recent(30, 40), 10, PRESSURE_HEAVY, 1, true},

      {PRESSURE_HEAVY, 20, Flat(40), 0, PRESSURE_FALLING, 1, false},  // 240 < 2 × 450 / 3
      {PRESSURE_HEAVY, 12, Flat(40), 0, PRESSURE_FALLING, 1, false},  // falling before light
      {PRESSURE_HEAVY, 14, Flat(23), 0, PRESSURE_FALLING, 1, false},  // 168 < 174
      {PRESSURE_HEAVY, 14, Flat(22), 0, PRESSURE_HEAVY, 1, true},     // 168 = 168
      {PRESSURE_HEAVY, 12, Flat(12), 0, PRESSURE_NONE, 1, false},
      {PRESSURE_HEAVY, 13, Flat(0), 0, PRESSURE_FIRM, 1, true},   // short 62
      {PRESSURE_HEAVY, 14, Flat(15), 0, PRESSURE_FIRM, 1, true},  // short 175
      {PRESSURE_HEAVY, 15, Flat(15), 0, PRESSURE_HEAVY, 1, true},  // short 180
      {PRESSURE_HEAVY, 40, Flat(40), 0, PRESSURE_HEAVY, 1, true},

      {PRESSURE_FALLING, 12, Flat(40), 0, PRESSURE_NONE, 1, false},
      {PRESSURE_FALLING, 20, Flat(40), 0, PRESSURE_FALLING, 1, false},
      {PRESSURE_FALLING, 13, Flat(0), 0, PRESSURE_FIRM, 1, true},
      {PRESSURE_FALLING, 40, Flat(40), 0, PRESSURE_HEAVY, 1, true},
  };
  for (const Case &c : cases) {
    Pad pad;
    ForcePressure(pad, c.From, c.Z, c.History, c.TouchPackets);
    RunPressureFilter(pad.get());
    const USHORT smoothX = c.Band ? USHORT(kSmoothX + 6 - c.Band) : kSmoothX;
    const USHORT smoothY = c.Band ? USHORT(kSmoothY - 6 + c.Band) : kSmoothY;
    const std::string what = "from " + std::to_string(c.From) + " Z " + std::to_string(c.Z) +
                             " history " + std::to_string(c.History[0]) + "/" +
                             std::to_string(c.History[6]) + " after " +
                             std::to_string(c.TouchPackets);
    EXPECT_EQ(int(pad->PressureState), c.To) << what;
    EXPECT_EQ(int(pad->SmoothX), smoothX) << what;
    EXPECT_EQ(int(pad->SmoothY), smoothY) << what;
    EXPECT_EQ(int(pad->EdgeX), c.Output ? smoothX : kEdgeMark) << what;
    EXPECT_EQ(int(pad->EdgeY), c.Output ? smoothY : kEdgeMark) << what;
  }
}

TEST(PressureFilterTest, TheDeadBandIsFourWhileLightAndOneWhenFirm) {
  struct Case {
    USHORT State;
    int Offset, Moved;  // filtered minus smoothed, on both axes; how far the smoothed one follows
  };
  const Case cases[] = {
      {PRESSURE_LIGHT, 4, 0},  {PRESSURE_LIGHT, 5, 1},  {PRESSURE_LIGHT, -4, 0},
      {PRESSURE_LIGHT, -5, -1}, {PRESSURE_FIRM, 1, 0},   {PRESSURE_FIRM, 2, 1},
      {PRESSURE_FIRM, -1, 0},  {PRESSURE_FIRM, -2, -1},
  };
  for (const Case &c : cases) {
    Pad pad;
    ForcePressure(pad, c.State, 30, Flat(30), 0);
    pad->X = USHORT(2 * (kSmoothX + c.Offset));
    pad->Y = USHORT(2 * (kSmoothY + c.Offset));
    for (int i = 0; i < 3; ++i) pad->XHistory[i] = pad->X, pad->YHistory[i] = pad->Y;
    RunPressureFilter(pad.get());
    EXPECT_EQ(int(pad->SmoothX), kSmoothX + c.Moved) << c.State << " " << c.Offset;
    EXPECT_EQ(int(pad->SmoothY), kSmoothY + c.Moved) << c.State << " " << c.Offset;
  }
}

TEST(PressureFilterTest, FilteredPositionWeighsTheTwoNewestHistoriesTwice) {
  Pad pad;
  ForcePressure(pad, PRESSURE_FIRM, 30, {30, 31, 32, 33, 34, 35, 36}, 0);
  pad->X = 1100;
  const USHORT xs[3] = {1000, 900, 600};  // (1100 + 2000 + 1800 + 600) / 6 / 2 = 458
  std::copy(xs, xs + 3, pad->XHistory);
  pad->SmoothX = 300;
  pad->Y = 100;
  const USHORT ys[3] = {200, 300, 700};  // (100 + 400 + 600 + 700) / 6 / 2 = 150
  std::copy(ys, ys + 3, pad->YHistory);
  pad->SmoothY = 400;
  RunPressureFilter(pad.get());
  EXPECT_EQ(int(pad->EdgeX), 457);
  EXPECT_EQ(int(pad->EdgeY), 151);
  // Each history takes the packet's value as its newest entry.
  EXPECT_THAT(pad->XHistory, testing::ElementsAre(1100, 1000, 900));
  EXPECT_THAT(pad->YHistory, testing::ElementsAre(100, 200, 300));
  EXPECT_THAT(pad->ZHistory, testing::ElementsAre(30, 30, 31, 32, 33, 34, 35));
}

TEST(PressureFilterTest, TouchPacketsCountFromTheStartOfATouchUpTo500) {
  Pad pad;
  pad->X = 1000, pad->Y = 700;
  for (int i = 0; i < 3; ++i) {
    pad->Z = 30;
    RunInputFilters(pad.get(), &pad.settings());
  }
  EXPECT_EQ(int(pad->PressureState), PRESSURE_LIGHT);
  EXPECT_EQ(int(pad->TouchPackets), 2);  // zeroed on the packet that started it
  pad->TouchPackets = 499;
  RunPressureFilter(pad.get());
  EXPECT_EQ(int(pad->TouchPackets), 500);
  RunPressureFilter(pad.get());
  EXPECT_EQ(int(pad->TouchPackets), 500);
}

// ---- Edge strips ------------------------------------------------------------------------

TEST(EdgeBoundsTest, ByModelAndFirmware) {
  struct Case {
    UCHAR Model;
    USHORT Firmware;
    USHORT InnerXMin, InnerXMax, OuterXMin;
  };
  const Case cases[] = {
      {PAD_MODEL_UNKNOWN, 0x0502, 90, 934, 0},      {PAD_MODEL_UNKNOWN, 0x0503, 90, 934, 0},
      {PAD_MODEL_UNKNOWN, 0x05FF, 90, 934, 0},      {PAD_MODEL_UNKNOWN, 0x0600, 90, 934, 0},
      {PAD_MODEL_SIMPLEHERON, 0x0502, 90, 934, 0},  {PAD_MODEL_SIMPLEHERON, 0x0503, 110, 914, 0},
      {PAD_MODEL_SIMPLEHERON, 0x05FF, 110, 914, 0}, {PAD_MODEL_SIMPLEHERON, 0x0600, 90, 934, 0},
      {PAD_MODEL_CLEVERHERON, 0x0502, 90, 934, 0},  {PAD_MODEL_CLEVERHERON, 0x0503, 90, 934, 0},
      {PAD_MODEL_CLEVERHERON, 0x05FF, 90, 934, 0},  {PAD_MODEL_CLEVERHERON, 0x0600, 90, 934, 0},
      {PAD_MODEL_STRONGHERON, 0x0502, 90, 934, 0},  {PAD_MODEL_STRONGHERON, 0x0503, 90, 934, 0},
      {PAD_MODEL_STRONGHERON, 0x05FF, 90, 934, 0},  {PAD_MODEL_STRONGHERON, 0x0600, 90, 934, 0},
      {PAD_MODEL_ROVERHERON, 0x0502, 290, 934, 200}, {PAD_MODEL_ROVERHERON, 0x0503, 290, 934, 200},
      {PAD_MODEL_ROVERHERON, 0x05FF, 290, 934, 200}, {PAD_MODEL_ROVERHERON, 0x0600, 290, 934, 200},
      {PAD_MODEL_CALMHERON, 0x0502, 90, 934, 0},    {PAD_MODEL_CALMHERON, 0x0503, 110, 914, 0},
      {PAD_MODEL_CALMHERON, 0x05FF, 110, 914, 0},   {PAD_MODEL_CALMHERON, 0x0600, 90, 934, 0},
  };
  for (const Case &c : cases) {
    Pad pad(c.Model, c.Firmware);
    // Bounds a kernel hook left behind are replaced whole.
    Mark(*pad.get(), offsetof(PadContext, InnerXMin), offsetof(PadContext, OuterYMax) + 2, 0xFF);
    SetEdgeBounds(pad.get());
    const std::vector<int> bounds{pad->InnerXMin, pad->InnerXMax, pad->InnerYMin, pad->InnerYMax,
                                  pad->OuterXMin, pad->OuterXMax, pad->OuterYMin, pad->OuterYMax};
    EXPECT_EQ(bounds, (std::vector<int>{c.InnerXMin, c.InnerXMax, 120, 678, c.OuterXMin, 1024, 0,
                                        768}))
        << "model " << int(c.Model) << " firmware " << std::hex << c.Firmware;
  }
}

enum class Bounds { Plain, Rover, Simple503, Hooked };

void UseBounds(Pad &pad, Bounds bounds) {
  switch (bounds) {
    case Bounds::Plain:
      break;
    case Bounds::Rover:
      pad->Model = PAD_MODEL_ROVERHERON;
      break;
    case Bounds::Simple503:
      pad->Model = PAD_MODEL_SIMPLEHERON;
      pad->Firmware = 0x0503;
      break;
    case Bounds::Hooked:  // outer 100..1000 by 50..700, with the usual margins
      pad->OuterXMin = 100, pad->OuterXMax = 1000, pad->OuterYMin = 50, pad->OuterYMax = 700;
      pad->InnerXMin = 190, pad->InnerXMax = 910, pad->InnerYMin = 170, pad->InnerYMax = 610;
      return;
  }
  SetEdgeBounds(pad.get());
}

TEST(EdgeFlagsTest, AtEveryBoundary) {
  constexpr UCHAR R = EDGE_RIGHT, L = EDGE_LEFT, B = EDGE_BOTTOM, T = EDGE_TOP, N = EDGE_NEAR,
                  O = EDGE_OUTSIDE;
  struct Case {
    Bounds Area;
    USHORT X, Y;
    UCHAR Flags;
  };
  const Case cases[] = {
      {Bounds::Plain, 512, 384, 0},
      // Right: near above 884, the strip above 934, outside from 1024 on.
      {Bounds::Plain, 884, 384, 0},
      {Bounds::Plain, 885, 384, N},
      {Bounds::Plain, 934, 384, N},
      {Bounds::Plain, 935, 384, R | N},
      {Bounds::Plain, 1023, 384, R | N},
      {Bounds::Plain, 1024, 384, R | N | O},
      {Bounds::Plain, 1025, 384, O},
      // Left: near below 140, the strip below 90, outside at 0.
      {Bounds::Plain, 140, 384, 0},
      {Bounds::Plain, 139, 384, N},
      {Bounds::Plain, 90, 384, N},
      {Bounds::Plain, 89, 384, L | N},
      {Bounds::Plain, 1, 384, L | N},
      {Bounds::Plain, 0, 384, L | N | O},
      // Bottom: near above 628, the strip above 678, outside from 768 on.
      {Bounds::Plain, 512, 628, 0},
      {Bounds::Plain, 512, 629, N},
      {Bounds::Plain, 512, 678, N},
      {Bounds::Plain, 512, 679, B | N},
      {Bounds::Plain, 512, 768, B | N | O},
      {Bounds::Plain, 512, 769, O},
      // Top: near below 170, the strip below 120, outside at 0.
      {Bounds::Plain, 512, 170, 0},
      {Bounds::Plain, 512, 169, N},
      {Bounds::Plain, 512, 120, N},
      {Bounds::Plain, 512, 119, T | N},
      {Bounds::Plain, 512, 0, T | N | O},
      // Corners: right, left, bottom, top, the first that applies.
      {Bounds::Plain, 1000, 700, R | N},
      {Bounds::Plain, 1000, 50, R | N},
      {Bounds::Plain, 50, 700, L | N},
      {Bounds::Plain, 50, 50, L | N},
      {Bounds::Plain, 900, 700, B | N},
      {Bounds::Plain, 1025, 700, B | N | O},
      {Bounds::Plain, 1025, 769, O},
      // The RoverHeron's hot-zone strip lies outside, left of the zoom strip.
      {Bounds::Rover, 199, 384, O},
      {Bounds::Rover, 200, 384, L | N | O},
      {Bounds::Rover, 201, 384, L | N},
      {Bounds::Rover, 289, 384, L | N},
      {Bounds::Rover, 290, 384, N},
      {Bounds::Rover, 339, 384, N},
      {Bounds::Rover, 340, 384, 0},
      {Bounds::Rover, 150, 700, B | N | O},
      {Bounds::Rover, 150, 50, T | N | O},
      {Bounds::Rover, 935, 384, R | N},
      {Bounds::Simple503, 864, 384, 0},
      {Bounds::Simple503, 865, 384, N},
      {Bounds::Simple503, 914, 384, N},
      {Bounds::Simple503, 915, 384, R | N},
      {Bounds::Simple503, 160, 384, 0},
      {Bounds::Simple503, 159, 384, N},
      {Bounds::Simple503, 110, 384, N},
      {Bounds::Simple503, 109, 384, L | N},
      {Bounds::Hooked, 500, 400, 0},
      {Bounds::Hooked, 911, 400, R | N},
      {Bounds::Hooked, 1000, 400, R | N | O},
      {Bounds::Hooked, 1001, 400, O},
      {Bounds::Hooked, 100, 400, L | N | O},
      {Bounds::Hooked, 99, 400, O},
      {Bounds::Hooked, 500, 700, B | N | O},
      {Bounds::Hooked, 500, 50, T | N | O},
      {Bounds::Hooked, 500, 49, O},
  };
  for (const Case &c : cases) {
    Pad pad;
    UseBounds(pad, c.Area);
    pad->EdgeX = c.X;
    pad->EdgeY = c.Y;
    const UCHAR flags = ComputeEdgeFlags(pad.get());
    EXPECT_EQ(int(flags), int(c.Flags)) << "bounds " << int(c.Area) << " at " << c.X << ", " << c.Y;
    EXPECT_EQ(int(pad->EdgeFlags), int(c.Flags));
  }
}

TEST(EdgeFlagsTest, PrimaryEdgeTakesBottomRightLeftTopThenNear) {
  const std::pair<UCHAR, UCHAR> cases[] = {
      {0, 0},
      {EDGE_OUTSIDE, 0},
      {EDGE_NEAR, EDGE_NEAR},
      {EDGE_NEAR | EDGE_OUTSIDE, EDGE_NEAR},
      {EDGE_RIGHT | EDGE_NEAR, EDGE_RIGHT},
      {EDGE_TOP | EDGE_NEAR | EDGE_OUTSIDE, EDGE_TOP},
      {EDGE_BOTTOM | EDGE_RIGHT, EDGE_BOTTOM},
      {EDGE_RIGHT | EDGE_LEFT, EDGE_RIGHT},
      {EDGE_LEFT | EDGE_TOP | EDGE_NEAR, EDGE_LEFT},
      {EDGE_BOTTOM | EDGE_TOP, EDGE_BOTTOM},
      {0x3F, EDGE_BOTTOM},
      {0xC0, 0},  // bits of no edge
  };
  for (const auto &[flags, primary] : cases) {
    Pad pad;
    pad->EdgeFlags = flags;
    EXPECT_EQ(int(PrimaryEdge(pad.get())), int(primary)) << std::hex << int(flags);
  }
}

// ---- Motion filter -----------------------------------------------------------------------

struct Motion {
  int Dx, Dy, State;
};

// One packet through the filters; the motion must not depend on what the
// packet before left in the deltas.
Motion Step(Pad &pad, int x, int y, int z) {
  pad->X = USHORT(x);
  pad->Y = USHORT(y);
  pad->Z = UCHAR(z);
  pad->DeltaX = pad->DeltaY = 0x5A5A;
  RunInputFilters(pad.get(), &pad.settings());
  return {pad->DeltaX, pad->DeltaY, pad->MotionState};
}

// A finger resting at (x, y) until the filter is moving.
void Settle(Pad &pad, int x, int y, int z) {
  for (int i = 0; i < 100 && pad->MotionState != MOTION_MOVING; ++i) {
    Motion m = Step(pad, x, y, z);
    ASSERT_EQ(m.Dx, 0);
    ASSERT_EQ(m.Dy, 0);
  }
  ASSERT_EQ(int(pad->MotionState), MOTION_MOVING);
}

TEST(MotionFilterTest, ARestingFingerMovesNothingAndTurnsMovingAfterTheSettle) {
  struct Case {
    UCHAR Model;
    USHORT Firmware;
    UCHAR SingleTapTime, Z;
    bool Settles;
  };
  const Case cases[] = {
      {PAD_MODEL_CLEVERHERON, 0x0400, 8, 45, true},
      {PAD_MODEL_CLEVERHERON, 0x0400, 6, 45, true},
      {PAD_MODEL_CLEVERHERON, 0x0400, 40, 45, true},
      {PAD_MODEL_CLEVERHERON, 0x0400, 8, 12, true},
      {PAD_MODEL_CLEVERHERON, 0x0400, 8, 11, false},  // below the lift threshold
      {PAD_MODEL_CLEVERHERON, 0x0500, 8, 12, true},
      {PAD_MODEL_ROVERHERON, 0x0400, 8, 12, true},
      {PAD_MODEL_ROVERHERON, 0x0500, 8, 23, false},
      {PAD_MODEL_ROVERHERON, 0x05FF, 8, 24, true},
  };
  for (const Case &c : cases) {
    Pad pad(c.Model, c.Firmware);
    pad.settings().SingleTapTime = c.SingleTapTime;
    std::vector<int> states;
    int moved = 0;
    auto rest = [&](int z) {
      Motion m = Step(pad, 1000, 700, z);
      states.push_back(m.State);
      moved += (m.Dx != 0) + (m.Dy != 0);
    };
    // Landing: the pressure rises, then stops rising.
    for (int z : {c.Z / 4, c.Z / 2, 3 * c.Z / 4}) rest(z);
    for (int i = 0; i < 60; ++i) rest(c.Z);

    std::vector<int> expected(states.size(), MOTION_IDLE);
    if (c.Settles) {
      const size_t settle = 4;  // the first packet that is no firmer than the one before
      for (size_t i = settle; i < expected.size(); ++i)
        expected[i] = i <= settle + c.SingleTapTime ? MOTION_SETTLE : MOTION_MOVING;
    }
    EXPECT_EQ(states, expected) << "model " << int(c.Model) << " Z " << int(c.Z) << " time "
                                << int(c.SingleTapTime);
    EXPECT_EQ(moved, 0);
  }
}

TEST(MotionFilterTest, AFastMoveDuringTheSettleKeepsItsMotion) {
  struct Case {
    int Speed;             // raw X per packet from the first packet of the settle
    int MovingAt;          // packet of that move on which the filter is moving
    int Total;             // quarter units reported in all
  };
  const Case cases[] = {
      {65, 2, 145},  // seen one packet late, without a restart
      {64, 9, 0},    // the settle's end restarts at the finger: its motion is dropped
  };
  for (const Case &c : cases) {
    Pad pad;
    for (int i = 0; i < 3 && pad->MotionState != MOTION_SETTLE; ++i) Step(pad, 1000, 700, 40);
    ASSERT_EQ(int(pad->MotionState), MOTION_SETTLE);
    int x = 1000, total = 0, movingAt = 0;
    for (int packet = 1; packet <= 9; ++packet) {
      x += c.Speed;
      Motion m = Step(pad, x, 700, 40);
      total += m.Dx;
      if (movingAt == 0 && m.State == MOTION_MOVING) movingAt = packet;
    }
    for (int i = 0; i < 20; ++i) total += Step(pad, x, 700, 40).Dx;
    EXPECT_EQ(movingAt, c.MovingAt) << c.Speed;
    EXPECT_EQ(total, c.Total) << c.Speed;
  }
}

TEST(MotionFilterTest, SteadyMovesFollowTwoPacketsLateAtTheirOwnSpeed) {
  struct Case {
    int FromX, FromY;  // raw units; the quarter position starts truncated
    int Dx, Dy;        // raw units per packet
    std::vector<int> StepsX, StepsY;
  };
  const std::vector<int> still(8, 0);
  const Case cases[] = {
      {1000, 700, 4, 0, {0, 0, 0, 0, 1, 1, 1, 1}, still},
      {1000, 700, 8, 0, {0, 0, 0, 1, 2, 2, 2, 2}, still},
      {1000, 700, 16, 0, {0, 0, 1, 3, 3, 4, 4, 4}, still},
      {1000, 700, 40, 0, {0, 0, 4, 7, 9, 9, 10, 10}, still},
      {1000, 700, 0, -16, still, {0, 0, -1, -3, -4, -4, -4, -4}},
      {1000, 700, -40, 40, {0, 0, -4, -8, -9, -9, -10, -10}, {0, 0, 4, 7, 9, 9, 10, 10}},
      {1003, 702, 16, -16, {0, 0, 1, 3, 4, 4, 3, 4}, {0, 0, -1, -3, -3, -4, -4, -4}},
  };
  for (const Case &c : cases) {
    Pad pad;
    Settle(pad, c.FromX, c.FromY, 40);
    std::vector<int> xs, ys;
    for (int i = 1; i <= 8; ++i) {
      Motion m = Step(pad, c.FromX + i * c.Dx, c.FromY + i * c.Dy, 40);
      xs.push_back(m.Dx);
      ys.push_back(m.Dy);
    }
    EXPECT_EQ(xs, c.StepsX) << c.FromX << " by " << c.Dx << ", " << c.Dy;
    EXPECT_EQ(ys, c.StepsY) << c.FromX << " by " << c.Dx << ", " << c.Dy;
  }
}

TEST(MotionFilterTest, AOneOffShiftOfUpToTwoQuarterUnitsIsSwallowed) {
  // The average approaches from one side and is truncated: the dead band
  // is not symmetric.
  const std::pair<int, int> cases[] = {{4, 0}, {8, 0}, {12, 1}, {-4, 0}, {-8, -1}, {-12, -2}};
  for (const auto &[shift, total] : cases) {
    Pad pad;
    Settle(pad, 1000, 700, 40);
    int sumX = 0, sumY = 0;
    for (int i = 0; i < 20; ++i) {
      Motion m = Step(pad, 1000 + shift, 700 + shift, 40);
      sumX += m.Dx;
      sumY += m.Dy;
    }
    EXPECT_EQ(sumX, total) << shift;
    EXPECT_EQ(sumY, total) << shift;
  }
}

TEST(MotionFilterTest, NothingMovesForTenPacketsAfterALift) {
  Pad pad;
  Settle(pad, 1000, 700, 40);
  Motion lift = Step(pad, 1000, 700, 0);
  EXPECT_EQ(lift.State, MOTION_IDLE);
  EXPECT_EQ(int(pad->MotionCounter), 10);
  // A new touch at once, moving fast: the pause ignores it.
  int x = 1000;
  for (int i = 1; i <= 10; ++i) {
    x += 100;
    Motion m = Step(pad, x, 700, 40);
    ASSERT_EQ(m.State, MOTION_IDLE) << i;
    ASSERT_EQ(m.Dx, 0) << i;
  }
  EXPECT_EQ(Step(pad, x + 100, 700, 40).State, MOTION_SETTLE);

  // A state the filter does not know falls back to the pause.
  pad->MotionState = 9;
  Motion unknown = Step(pad, x, 700, 40);
  EXPECT_EQ(unknown.State, MOTION_IDLE);
  EXPECT_EQ(unknown.Dx, 0);
  EXPECT_EQ(int(pad->MotionCounter), 10);
}

TEST(MotionFilterTest, AFastLiftCoastsThreePacketsAndASlowOneIsDropped) {
  struct Case {
    int Dx, Dy, LiftZ;  // the lift packet's Z: no finger, or a pressure fall to 80 %
    std::vector<Motion> AfterLift;  // the lift packet and the four after it
  };
  const int C = MOTION_COAST, I = MOTION_IDLE;
  const Case cases[] = {
      {120, 0, 0, {{29, 0, C}, {30, 0, C}, {15, 0, C}, {7, 0, C}, {0, 0, I}}},
      {120, 0, 32, {{29, 0, C}, {30, 0, C}, {15, 0, C}, {7, 0, C}, {0, 0, I}}},
      {97, 0, 0, {{23, 0, C}, {24, 0, C}, {12, 0, C}, {6, 0, C}, {0, 0, I}}},
      {50, 47, 0, {{12, 12, C}, {12, 11, C}, {6, 6, C}, {3, 3, C}, {0, 0, I}}},  // speed 97
      {96, 0, 0, {{0, 0, I}, {0, 0, I}, {0, 0, I}, {0, 0, I}, {0, 0, I}}},
      {49, 47, 0, {{0, 0, I}, {0, 0, I}, {0, 0, I}, {0, 0, I}, {0, 0, I}}},
  };
  for (const Case &c : cases) {
    Pad pad;
    Settle(pad, 1000, 700, 40);
    int x = 1000, y = 700;
    for (int i = 0; i < 6; ++i) Step(pad, x += c.Dx, y += c.Dy, 40);
    std::vector<Motion> after{Step(pad, x, y, c.LiftZ)};
    for (int i = 0; i < 4; ++i) after.push_back(Step(pad, x, y, 0));
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].Dx, c.AfterLift[i].Dx) << c.Dx << ", " << c.Dy << " packet " << i;
      EXPECT_EQ(after[i].Dy, c.AfterLift[i].Dy) << c.Dx << ", " << c.Dy << " packet " << i;
      EXPECT_EQ(after[i].State, c.AfterLift[i].State) << c.Dx << ", " << c.Dy << " packet " << i;
    }
    // The full pause starts when the coast ends; a dropped lift's has run four packets.
    EXPECT_EQ(int(pad->MotionCounter), c.AfterLift[0].State == C ? 10 : 6);
  }
}

TEST(MotionFilterTest, TheLiftThresholdAndPressureFallByModel) {
  struct Case {
    UCHAR Model;
    USHORT Firmware;
    UCHAR RestZ, NextZ;
    bool Lifts;
  };
  const Case cases[] = {
      {PAD_MODEL_CLEVERHERON, 0x0400, 12, 11, true},  // below 12
      {PAD_MODEL_CLEVERHERON, 0x0400, 12, 12, false},
      {PAD_MODEL_CLEVERHERON, 0x0400, 40, 32, true},  // down to 80 %
      {PAD_MODEL_CLEVERHERON, 0x0400, 40, 33, false},
      {PAD_MODEL_CLEVERHERON, 0x0500, 24, 23, false},
      {PAD_MODEL_CLEVERHERON, 0x0500, 40, 32, true},
      {PAD_MODEL_ROVERHERON, 0x0400, 24, 23, false},
      {PAD_MODEL_ROVERHERON, 0x0400, 40, 32, true},
      {PAD_MODEL_ROVERHERON, 0x0600, 40, 32, true},
      {PAD_MODEL_ROVERHERON, 0x0500, 24, 23, true},  // below 24
      {PAD_MODEL_ROVERHERON, 0x0500, 24, 24, false},
      {PAD_MODEL_ROVERHERON, 0x0500, 40, 27, true},  // down to 67 %
      {PAD_MODEL_ROVERHERON, 0x05FF, 40, 28, false},
      {PAD_MODEL_ROVERHERON, 0x0500, 40, 32, false},
      // The product wraps at 256: from 205 on, any pressure reads as a fall.
      {PAD_MODEL_CLEVERHERON, 0x0400, 204, 204, false},
      {PAD_MODEL_CLEVERHERON, 0x0400, 204, 205, true},
  };
  for (const Case &c : cases) {
    Pad pad(c.Model, c.Firmware);
    Settle(pad, 1000, 700, c.RestZ);
    Motion m = Step(pad, 1000, 700, c.NextZ);
    EXPECT_EQ(m.State, c.Lifts ? MOTION_IDLE : MOTION_MOVING)
        << "model " << int(c.Model) << " firmware " << std::hex << c.Firmware << std::dec << " "
        << int(c.RestZ) << " -> " << int(c.NextZ);
  }
}

TEST(MotionFilterTest, AHardPressCannotMoveThePointerUnlessTheFirmwareCapsIt) {
  struct Case {
    USHORT Firmware;
    UCHAR Z;
    bool Moves;
  };
  const Case cases[] = {
      {0x0400, 204, true},
      {0x0400, 205, false},
      {0x0400, 255, false},
      {0x0600, 230, false},
      {0x0500, 255, true},  // scaled to 64 first
  };
  for (const Case &c : cases) {
    Pad pad(PAD_MODEL_CLEVERHERON, c.Firmware);
    int x = 1000, total = 0, settling = 0;
    bool moving = false;
    for (int packet = 0; packet < 120; ++packet) {
      if (packet >= 24) x += 40;
      pad->X = USHORT(x);
      pad->Y = 700;
      pad->Z = c.Z;
      ConditionZ(pad.get());
      RunInputFilters(pad.get(), &pad.settings());
      total += pad->DeltaX;
      moving = moving || pad->MotionState == MOTION_MOVING;
      settling += pad->MotionState == MOTION_SETTLE;
    }
    EXPECT_EQ(moving, c.Moves) << int(c.Z);
    if (c.Moves) {
      EXPECT_GT(total, 0) << int(c.Z);
    } else {
      EXPECT_EQ(total, 0) << int(c.Z);
      // Each settle lifts at once, then pauses ten packets: 1 packet in 12.
      EXPECT_EQ(settling, 10) << int(c.Z);
    }
  }
}

}  // namespace
