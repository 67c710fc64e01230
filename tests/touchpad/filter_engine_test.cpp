// The feed's filter engine on scripted fingers: which samples make records,
// what each sub-record holds, and when each path starts, follows and stops.
// Positions are chosen where they can be worked out by hand: X and Y that
// are multiples of 64 carry no ripple correction, and pressures above 45
// none at all. Sample numbers count from 0 after InitFilterState.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "filterengine.h"

// Refuses the next nothrow array allocations when asked: the record buffers.
namespace {
int g_refuseArrays = 0;
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  if (g_refuseArrays > 0) {
    --g_refuseArrays;
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr DWORD ALL_PARTS = FEED_RAW | FEED_FILTER_A | FEED_FILTER_B;

// `Count` samples at (X, Y) and pressure Z, moving by (DX, DY) a sample.
struct Segment {
  int Count;
  int X, Y, Z;
  int DX = 0, DY = 0;
  BYTE Buttons = 0, Flags = 0;
};
using Script = std::vector<Segment>;

std::vector<FeedSample> Samples(const Script &script) {
  std::vector<FeedSample> samples;
  for (const Segment &run : script)
    for (int k = 0; k < run.Count; ++k) {
      FeedSample sample = {};
      sample.X = WORD(run.X + run.DX * k);
      sample.Y = WORD(run.Y + run.DY * k);
      sample.Z = WORD(run.Z);
      sample.Buttons = run.Buttons;
      sample.TapFlags = run.Flags;
      samples.push_back(sample);
    }
  return samples;
}

// "0*5 2 3*3" -> 0 0 0 0 0 2 3 3 3, as one character per sample.
std::string Runs(const std::string &text) {
  std::istringstream in(text);
  std::string token, out;
  while (in >> token) {
    size_t star = token.find('*');
    int count = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
    out.append(count, token[0]);
  }
  return out;
}

// One sample's outcome, read through the public record layout.
struct Outcome {
  bool Record = false;
  DWORD Mask = 0;
  std::optional<FeedRawPart> Raw;
  std::optional<FeedFilterPart> A, B;
};

Outcome Decode(const FeedItem &item) {
  Outcome out;
  if (!item.Valid) {
    EXPECT_EQ(item.Buffer, nullptr);
    EXPECT_EQ(item.Size, 0);
    return out;
  }
  const FeedRecord *record = item.Record();
  out.Record = true;
  out.Mask = record->TypeMask;
  EXPECT_EQ(out.Mask & ~ALL_PARTS, 0u) << "mask " << out.Mask;
  int parts = 0;
  if (out.Mask & FEED_RAW) out.Raw = record->Parts[parts++].Raw;
  if (out.Mask & FEED_FILTER_A) out.A = record->Parts[parts++].Filter;
  if (out.Mask & FEED_FILTER_B) out.B = record->Parts[parts++].Filter;
  EXPECT_NE(parts, 0) << "a record with no sub-record";
  EXPECT_EQ(item.Size, 4 + 8 * parts) << "mask " << out.Mask;
  return out;
}

// A feed's engine with its flags, as the processor thread drives it.
class Feed {
 public:
  explicit Feed(DWORD flags) : flags_(flags) { InitFilterState(state_, flags); }

  Outcome Push(const FeedSample &sample) { return Decode(BuildRecord(sample, flags_, state_)); }
  std::vector<Outcome> Play(const Script &script) {
    std::vector<Outcome> out;
    for (const FeedSample &sample : Samples(script)) out.push_back(Push(sample));
    return out;
  }
  FilterState &State() { return state_; }
  void SetFlags(DWORD flags) { flags_ = flags; }

 private:
  DWORD flags_;
  FilterState state_;
};

// One character per sample: '-' no record, else the mask as a hex digit.
std::string Masks(const std::vector<Outcome> &outcomes) {
  std::string out;
  for (const Outcome &o : outcomes) out += o.Record ? "0123456789ABCDEF"[o.Mask & 0xF] : '-';
  return out;
}

using Point = std::pair<int, int>;

// Samples First..Last carry the path at (X + DX (s - First), Y); X < 0: at
// any position.
struct Span {
  int First, Last;
  int X, Y;
  int DX = 0;
};

void ExpectPath(const std::vector<Outcome> &outcomes, char path, const std::vector<Span> &spans) {
  for (int s = 0; s < int(outcomes.size()); ++s) {
    const std::optional<FeedFilterPart> &part = path == 'A' ? outcomes[s].A : outcomes[s].B;
    const Span *span = nullptr;
    for (const Span &candidate : spans)
      if (s >= candidate.First && s <= candidate.Last) span = &candidate;
    if (!span) {
      EXPECT_FALSE(part) << "path " << path << " at sample " << s << ": (" << part->X << ", "
                         << part->Y << ")";
      continue;
    }
    if (!part) {
      ADD_FAILURE() << "no path " << path << " at sample " << s;
      continue;
    }
    if (span->X < 0) continue;
    EXPECT_EQ(Point(part->X, part->Y), Point(span->X + span->DX * (s - span->First), span->Y))
        << "path " << path << " at sample " << s;
  }
}

// One finger resting at (1000, 800): 5 samples without pressure, 30 at Z 40
// and 20 without. It is light (Z <= 45), so the rings hold it corrected:
// X 1000 -> 1006, Y 800 -> 796, which the paths report as (1006, 796) / 4
// rounded, one count short of the start at 0: (251, 198).
const Script kStationary = {{5, 1000, 800, 0}, {30, 1000, 800, 40}, {20, 1000, 800, 0}};

extern "C" void FeedRecordLayoutFromC(size_t layout[6]);

TEST(FeedRecordLayoutTest, CClientsSeeTheSameRecords) {
  size_t layout[6];
  FeedRecordLayoutFromC(layout);
  const size_t expected[6] = {28, 12, 24, 27, 8, 0xF};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(layout[k], expected[k]) << "entry " << k;
}

// ---- The tables and the output stages -------------------------------------------------

TEST(FilterTablesTest, CosTableIsAQuarterCosineInHundredths) {
  const double pi = std::acos(-1.0);
  for (int k = 0; k < FILTER_RING_SIZE; ++k)
    EXPECT_EQ(CosTable[k], DWORD(std::lround(100 * std::cos(k * pi / 2 / 32)))) << "entry " << k;
  EXPECT_EQ(CosTable[0], 100u);
  EXPECT_EQ(CosTable[3], 99u);
  EXPECT_EQ(CosTable[30], 10u);
  EXPECT_EQ(CosTable[31], 5u);
}

TEST(RippleCorrectTest, SubtractsTheRippleOfThePosition) {
  struct Case {
    WORD Value;
    int Amplitude;
    WORD Out;
  };
  const Case cases[] = {
      {32, 7, 25},      // bit 5 set, p 0: the full amplitude off
      {96, 7, 103},     // bit 6 set too: added
      {0, 7, 0},        // k 31: 7 x 5 / 100 truncates to 0
      {64, 7, 64},      //
      {16, 7, 11},      // k 15: 7 x 74 / 100 = 5
      {80, 7, 85},      // negative, truncated toward zero: -5.18 -> -5
      {1000, 7, 1006},  // p 8, bits 5 and 6: -6.44 -> -6
      {1000, 4, 1003},  // -3.68 -> -3 (flooring would give 1004)
      {800, 4, 796},    //
      {1024, 7, 1024},  // multiples of 64 carry no correction
      {768, 4, 768},    //
  };
  for (const Case &c : cases)
    EXPECT_EQ(RippleCorrect(c.Value, c.Amplitude), c.Out) << c.Value << ", " << c.Amplitude;
}

TEST(InsertSampleTest, OnlyLightSamplesAreCorrectedAndOnlyZsLowByteCounts) {
  struct Case {
    WORD Z;
    WORD X, Y;  // as the rings hold them
  };
  const Case cases[] = {
      {0, 25, 796},
      {45, 25, 796},
      {46, 32, 800},
      {0x012D, 25, 796},  // low byte 45
      {0x012E, 32, 800},  // low byte 46
      {0x0100, 25, 796},  // low byte 0
  };
  for (const Case &c : cases) {
    Feed feed(ALL_PARTS);
    FeedSample sample = {32, 800, c.Z, 0, 0};
    feed.Push(sample);
    const FilterState &s = feed.State();
    EXPECT_EQ(Point(s.XRing[s.RingIndex], s.YRing[s.RingIndex]), Point(c.X, c.Y)) << "Z " << c.Z;
    EXPECT_EQ(s.ZRing[s.RingIndex], c.Z & 0xFF) << "Z " << c.Z;
  }
}

TEST(OutputStageTest, ResolutionShiftRoundsHalfUp) {
  struct Case {
    WORD Value;
    BYTE Shift;
    WORD Out;
  };
  const Case cases[] = {
      {1023, 2, 256}, {1021, 2, 255}, {1022, 2, 256}, {2, 2, 1},         {1, 2, 0},
      {1023, 1, 512}, {1022, 1, 511}, {1, 1, 1},      {65535, 1, 32768}, {65535, 2, 16384},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ResolutionShift(c.Value, c.Shift), c.Out) << c.Value << " >> " << int(c.Shift);
}

TEST(OutputStageTest, DeadBandArrivesOneCountShort) {
  struct Case {
    WORD Value, Out;
  };
  const Case cases[] = {{101, 100}, {105, 104}, {99, 100}, {95, 96}, {100, 100}};
  for (const Case &c : cases) {
    WORD previous = 100;
    EXPECT_EQ(DeadBand(c.Value, previous), c.Out) << c.Value;
    EXPECT_EQ(previous, c.Out) << "the output becomes the previous value";
  }
}

TEST(BlendFirTest, TheSharpOutputTakesOverAsTheFiltersPart) {
  struct Case {
    WORD SharpX, SmoothX, SharpY, SmoothY;
    WORD X, Y;
  };
  const Case cases[] = {
      {500, 500, 300, 300, 500, 300},  // agreeing: the smooth output
      {503, 500, 300, 300, 500, 300},  // d = 1 still
      {504, 500, 300, 300, 502, 300},  // d = 2: half and half
      {400, 440, 300, 300, 403, 300},  // d = 11: h = -9
      {899, 500, 300, 300, 895, 300},  // 399 apart: h = -1
      {900, 500, 300, 300, 900, 300},  // 400 apart: the sharp output
      {700, 500, 500, 300, 700, 500},  // 400 apart over both axes
  };
  for (const Case &c : cases) {
    Feed feed(FEED_FILTER_B);
    FilterState &s = feed.State();
    s.SharpX = c.SharpX;
    s.SmoothX = c.SmoothX;
    s.SharpY = c.SharpY;
    s.SmoothY = c.SmoothY;
    BlendFir(s);
    EXPECT_EQ(Point(s.BlendX, s.BlendY), Point(c.X, c.Y))
        << "sharp (" << c.SharpX << ", " << c.SharpY << "), smooth (" << c.SmoothX << ", "
        << c.SmoothY << ")";
  }
}

// The FIR filters on rings set by hand, around data position n = 10 judged
// by class position c = 15, every position classed a touch unless said.
class FirTest : public ::testing::Test {
 protected:
  static constexpr BYTE c = 15, n = 10;
  FirTest() : feed_(FEED_FILTER_B), s_(feed_.State()) {
    for (int k = 0; k < FILTER_RING_SIZE; ++k) {
      s_.XRing[k] = 1000;
      s_.YRing[k] = 2000;
      s_.ClassRing[k] = SAMPLE_TOUCH;
    }
  }
  WORD &X(int d) { return s_.XRing[(n + d) & 31]; }
  BYTE &Class(int d) { return s_.ClassRing[(c + d) & 31]; }
  Point Filter() {
    SharpFir(s_, c, n);
    SmoothFir(s_, c, n);
    return Point(s_.SharpX, s_.SmoothX);
  }

  Feed feed_;
  FilterState &s_;
};

// A sample 930 (sharp) or 460 (smooth) above the rest moves the output by
// ten times its tap.
TEST_F(FirTest, EachTapWeighsItsSample) {
  const int sharp[8] = {31, 27, 11, -1, -5, -3, 0, 2};
  const int smooth[8] = {6, 6, 5, 4, 3, 2, 0, 0};
  for (int d = -7; d <= 7; ++d) {
    X(d) = 1930;
    SharpFir(s_, c, n);
    X(d) = 1460;
    SmoothFir(s_, c, n);
    X(d) = 1000;
    EXPECT_EQ(s_.SharpX, 1000 + 10 * sharp[std::abs(d)]) << "distance " << d;
    EXPECT_EQ(s_.SmoothX, 1000 + 10 * smooth[std::abs(d)]) << "distance " << d;
    EXPECT_EQ(Point(s_.SharpY, s_.SmoothY), Point(2000, 2000)) << "distance " << d;
  }
}

// A position judged idle ends the touch on its side: from there on, the
// last sample before it stands in, even where later positions are touches
// again; each side holds its own.
TEST_F(FirTest, HoldsTheLastSampleOfTheTouchOnEachSide) {
  for (int side : {1, -1})
    for (int k = 1; k <= 7; ++k) {
      for (int d = k; d <= 7; ++d) X(side * d) = 5000;
      Class(side * k) = SAMPLE_IDLE;
      EXPECT_EQ(Filter(), Point(1000, 1000)) << "idle at distance " << side * k;
      Class(side * k) = SAMPLE_TOUCH;
      for (int d = k; d <= 7; ++d) X(side * d) = 1000;
    }

  X(7) = 3000;  // forward, and valid: only the sharp filter's last tap weighs it
  Class(-1) = SAMPLE_IDLE;
  EXPECT_EQ(Filter(), Point((93 * 1000 + 2 * 2000 + 46) / 93, 1000));
}

// ---- Records ------------------------------------------------------------------------------

TEST(FeedRecordTest, FlagsChooseTheSubRecordsOfEachSample) {
  struct Case {
    const char *Name;
    DWORD Flags;
    const char *Masks;
  };
  const Case cases[] = {
      {"no flags", 0, "-*55"},
      {"raw", FEED_RAW, "2*55"},
      {"raw, by SendMessage", FEED_RAW | FEED_SENDMESSAGE, "2*55"},
      {"path A", FEED_FILTER_A, "-*5 4*30 -*20"},
      {"path B", FEED_FILTER_B, "-*19 8*29 -*7"},
      {"both paths", FEED_FILTER_A | FEED_FILTER_B, "-*5 4*14 C*16 8*13 -*7"},
      {"everything", ALL_PARTS | FEED_SENDMESSAGE, "2*5 6*14 E*16 A*13 2*7"},
  };
  for (const Case &c : cases) {
    Feed feed(c.Flags);
    EXPECT_EQ(Masks(feed.Play(kStationary)), Runs(c.Masks)) << c.Name;
    if (!(c.Flags & (FEED_FILTER_A | FEED_FILTER_B))) {
      const FilterState &s = feed.State();
      for (int k = 0; k < FILTER_RING_SIZE; ++k)
        EXPECT_TRUE(s.TouchRing[k] == 0 && s.ClassRing[k] == 0) << c.Name << ": a path ran";
    }
  }
}

// Path B's position is 13 samples old, but its status bytes are the newest
// sample's, as path A's are; the raw part is the sample byte for byte, its Z
// high byte included, though the paths see only the low byte.
TEST(FeedRecordTest, SubRecordsCarryTheSampleAsReadAndItsStatusBytes) {
  Script script;
  int s = 0;
  for (const Segment &run : kStationary)
    for (int k = 0; k < run.Count; ++k, ++s)
      script.push_back({1, run.X, run.Y, run.Z | 0x100, 0, 0, BYTE(s & 7), BYTE((s * 4) & 0xFC)});
  std::vector<FeedSample> samples = Samples(script);

  Feed feed(ALL_PARTS);
  std::vector<Outcome> out = feed.Play(script);
  ExpectPath(out, 'A', {{5, 34, 251, 198}});
  ExpectPath(out, 'B', {{19, 47, 251, 198}});
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i].Raw) << "sample " << i;
    EXPECT_EQ(std::memcmp(&*out[i].Raw, &samples[i], sizeof samples[i]), 0) << "sample " << i;
    for (const std::optional<FeedFilterPart> &part : {out[i].A, out[i].B}) {
      if (!part) continue;
      EXPECT_EQ(part->Reserved, 0) << "sample " << i;
      EXPECT_EQ(part->Buttons, samples[i].Buttons) << "sample " << i;
      EXPECT_EQ(part->Flags, samples[i].TapFlags) << "sample " << i;
    }
  }
}

// Flags and state are given apart: a path that runs but is not asked for
// must not leave a record of the mask alone, and one asked for that does not
// run adds nothing.
TEST(FeedRecordTest, OnlyPathsThatRunAndAreAskedForAddParts) {
  struct Case {
    DWORD StateFlags, Flags;
    const char *Masks;
  };
  const Case cases[] = {
      {FEED_FILTER_A | FEED_FILTER_B, 0, "-*55"},
      {FEED_FILTER_A | FEED_FILTER_B, FEED_FILTER_B, "-*19 8*29 -*7"},
      {FEED_FILTER_A | FEED_FILTER_B, FEED_RAW, "2*55"},
      {FEED_FILTER_A, ALL_PARTS, "2*5 6*30 2*20"},
      {FEED_FILTER_B, ALL_PARTS, "2*19 A*29 2*7"},
  };
  for (const Case &c : cases) {
    Feed feed(c.StateFlags);
    feed.SetFlags(c.Flags);
    EXPECT_EQ(Masks(feed.Play(kStationary)), Runs(c.Masks))
        << "state " << c.StateFlags << ", flags " << c.Flags;
  }
}

TEST(FeedRecordTest, ARecordWithoutMemoryIsLostAndTheFeedGoesOn) {
  Feed feed(FEED_RAW | FEED_FILTER_A);
  std::vector<FeedSample> samples = Samples(kStationary);
  for (int s = 0; s < 10; ++s) feed.Push(samples[s]);
  g_refuseArrays = 1;
  Outcome lost = feed.Push(samples[10]);
  g_refuseArrays = 0;
  EXPECT_FALSE(lost.Record);
  Outcome next = feed.Push(samples[11]);
  ASSERT_TRUE(next.A);
  EXPECT_EQ(Point(next.A->X, next.A->Y), Point(251, 198));
}

TEST(FeedItemTest, ACopyOwnsABufferOfItsOwn) {
  Feed feed(ALL_PARTS);
  FeedItem item;
  for (const FeedSample &sample : Samples(kStationary)) {
    item = BuildRecord(sample, ALL_PARTS, feed.State());
    if (item.Size == 28) break;
  }
  ASSERT_TRUE(item.Valid);
  ASSERT_EQ(item.Size, 28);

  FeedItem copy = item;
  ASSERT_TRUE(copy.Valid);
  ASSERT_EQ(copy.Size, 28);
  EXPECT_NE(copy.Buffer, item.Buffer);
  EXPECT_EQ(std::memcmp(copy.Buffer, item.Buffer, 28), 0);
  item.Buffer[4] ^= 0xFF;
  EXPECT_NE(copy.Buffer[4], item.Buffer[4]);

  FeedItem empty;
  FeedItem emptyCopy = empty;
  EXPECT_FALSE(emptyCopy.Valid);
  EXPECT_EQ(emptyCopy.Buffer, nullptr);
  copy = empty;
  EXPECT_FALSE(copy.Valid);
  EXPECT_EQ(copy.Size, 0);

  g_refuseArrays = 1;
  FeedItem refused = item;
  g_refuseArrays = 0;
  EXPECT_FALSE(refused.Valid);
  EXPECT_EQ(refused.Buffer, nullptr);
  EXPECT_EQ(refused.Size, 0);

  FeedItem moved = std::move(item);
  EXPECT_TRUE(moved.Valid);
  EXPECT_EQ(moved.Size, 28);
  EXPECT_EQ(item.Buffer, nullptr);
  EXPECT_FALSE(item.Valid);
}

// ---- One resting finger, every path -------------------------------------------------------

// Path A reports while the touch is detected (samples 5..34). Path B judges
// each sample 5 samples late and reports it 8 samples after that: sample 5
// is judged a firm onset at 10, samples 6.. a touch from 11, the last ones
// fading at 36..38 and released at 39; records carry B from 11 + 8 = 19 to
// 39 + 8 = 47, for samples 6..34. At 18 the filters already run (onset) but
// B is not yet valid.
TEST(StationaryTouchTest, EachPathReportsItsSpan) {
  Feed feed(ALL_PARTS);
  std::vector<Outcome> out = feed.Play(kStationary);
  ASSERT_EQ(out.size(), 55u);
  ExpectPath(out, 'A', {{5, 34, 251, 198}});
  ExpectPath(out, 'B', {{19, 47, 251, 198}});
  for (const Outcome &o : out) EXPECT_TRUE(o.Raw);
}

// ---- Path A -------------------------------------------------------------------------------------

TEST(PathATest, TouchStartsAndEnds) {
  struct Case {
    const char *Name;
    Script Fingers;
    const char *Touching;
  };
  const Case cases[] = {
      {"Z 17 starts a touch", {{3, 1024, 768, 0}, {5, 1024, 768, 17}, {3, 1024, 768, 0}},
       "0*3 1*5 0*3"},
      {"Z 16 does not", {{3, 1024, 768, 0}, {5, 1024, 768, 16}, {3, 1024, 768, 0}}, "0*11"},
      {"a touch goes on at Z 16 and ends at 15",
       {{3, 1024, 768, 0}, {1, 1024, 768, 17}, {3, 1024, 768, 16}, {1, 1024, 768, 15},
        {2, 1024, 768, 0}},
       "0*3 1*4 0*3"},
      // After a reset the rings hold zeros: the first two second differences
      // are as large as the position.
      {"no start on the first two samples after a reset", {{5, 1024, 768, 17}}, "0*2 1*3"},
      {"second difference 69 in X lets a touch start",
       {{3, 1024, 768, 0}, {4, 1093, 768, 50}}, "0*3 1*4"},
      {"70 waits until the finger is still", {{3, 1024, 768, 0}, {4, 1094, 768, 50}}, "0*5 1*2"},
      {"69 in Y", {{3, 1024, 768, 0}, {4, 1024, 837, 50}}, "0*3 1*4"},
      {"70 in Y", {{3, 1024, 768, 0}, {4, 1024, 838, 50}}, "0*5 1*2"},
      // Z 40, 32, 24: 24 + 15 < 40 ends it; the next sample, still pressed
      // and still, starts a touch again.
      {"pressure falling 16 in two samples ends the touch",
       {{3, 1024, 768, 0}, {3, 1024, 768, 40}, {1, 1024, 768, 32}, {2, 1024, 768, 24}},
       "0*3 1*4 0 1"},
      {"falling 15 does not",
       {{3, 1024, 768, 0}, {3, 1024, 768, 40}, {1, 1024, 768, 32}, {2, 1024, 768, 25}},
       "0*3 1*6"},
      // Moving 8 a sample: motion 32, an allowance of 32 x 20 / 64 = 10 more.
      {"a moving finger may fall 25",
       {{3, 1024, 768, 0}, {6, 1024, 768, 90, 8}, {1, 1072, 768, 65}, {2, 1080, 768, 90, 8},
        {2, 1096, 768, 0}},
       "0*3 1*9 0*2"},
      {"but not 26",
       {{3, 1024, 768, 0}, {6, 1024, 768, 90, 8}, {1, 1072, 768, 64}, {2, 1080, 768, 90, 8},
        {2, 1096, 768, 0}},
       "0*3 1*6 0 1*2 0*2"},
      // 4 a sample on each axis: motion 16 + 16, the same allowance.
      {"nor a finger moving diagonally",
       {{3, 1024, 768, 0}, {6, 1024, 768, 90, 4, 4}, {1, 1048, 792, 65}, {2, 1052, 796, 90, 4, 4},
        {2, 1060, 804, 0}},
       "0*3 1*9 0*2"},
      {"a still finger may not fall 25",
       {{3, 1024, 768, 0}, {6, 1024, 768, 90}, {1, 1024, 768, 65}, {2, 1024, 768, 90},
        {2, 1024, 768, 0}},
       "0*3 1*6 0 1*2 0*2"},
  };
  for (const Case &c : cases) {
    Feed feed(FEED_FILTER_A);
    std::string touching;
    for (const Outcome &o : feed.Play(c.Fingers)) touching += o.A ? '1' : '0';
    EXPECT_EQ(touching, Runs(c.Touching)) << c.Name;
  }
}

// A finger moving right 16 a sample at Z 60 (no correction), from 1024 at
// sample 5 to 1488 at 34. Path A smooths [1 2 1] / 4, which on a straight
// line is the middle sample: one sample behind, then / 4 and one count short.
TEST(PathATest, FollowsAMovingFingerOneSampleBehind) {
  Feed feed(FEED_FILTER_A);
  std::vector<Outcome> out =
      feed.Play({{5, 1024, 768, 0}, {30, 1024, 768, 60, 16}, {20, 1488, 768, 0}});
  ExpectPath(out, 'A',
             {{5, 5, 255, 191},        // 1024 / 4 = 256, from 0
              {6, 6, 256, 191},        // (1024 + 2 x 1024 + 1040) / 4 = 1028 -> 257
              {7, 34, 259, 191, 4}});  // X of sample s - 1, / 4, less 1
}

// ---- Path B -------------------------------------------------------------------------------------

TEST(ClassifySampleTest, ClassesOfScriptedTouches) {
  struct Case {
    const char *Name;
    Script Fingers;
    const char *Classes;  // SampleClass of each sample position, one digit each
  };
  const Case cases[] = {
      {"a firm touch", {{5, 1024, 768, 0}, {30, 1024, 768, 40}, {10, 1024, 768, 0}},
       "0*10 2 3*25 4*3 5 0*5"},
      {"Z 33 is never firm", {{5, 1024, 768, 0}, {20, 1024, 768, 33}, {5, 1024, 768, 0}}, "0*30"},
      {"Z 34 is", {{5, 1024, 768, 0}, {20, 1024, 768, 34}, {5, 1024, 768, 0}},
       "0*10 2 3*15 4*3 5"},
      {"a light touch is never classified",
       {{5, 1024, 768, 0}, {20, 1024, 768, 25}, {5, 1024, 768, 0}}, "0*30"},
      {"a light lead-in makes a light onset once the pressure passes 33",
       {{5, 1024, 768, 0}, {10, 1024, 768, 30}, {10, 1024, 768, 40}, {10, 1024, 768, 0}},
       "0*15 1 3*10 4*3 5 0*5"},
      // The touch judges the lead-in at 20, below both 26 and the fade's 21.
      {"a lead-in at Z 20 is released at once and onsets again",
       {{5, 1024, 768, 0}, {10, 1024, 768, 20}, {10, 1024, 768, 34}, {10, 1024, 768, 0}},
       "0*15 1 3 5 0 1 3*6 4*3 5 0*5"},
      // Moving on the very sample that passes 33: only the motion before it counts.
      {"a light onset judges the motion before the newest sample",
       {{5, 1024, 768, 0}, {10, 1024, 768, 30}, {10, 1152, 768, 40}, {5, 1152, 768, 0}},
       "0*15 1 3*10 4*3 5"},
      {"a moving light lead-in waits for the finger to be still",
       {{5, 1024, 768, 0}, {7, 1024, 768, 30}, {3, 1152, 768, 30}, {10, 1152, 768, 40},
        {5, 1152, 768, 0}},
       "0*18 1 3*7 4*3 5"},
      {"a dip to 16 delays the onset",
       {{5, 1024, 768, 0}, {2, 1024, 768, 40}, {1, 1024, 768, 16}, {20, 1024, 768, 40},
        {5, 1024, 768, 0}},
       "0*13 2 3*15 4*3 5"},
      {"a dip to 17 makes a light onset that is released at once",
       {{5, 1024, 768, 0}, {2, 1024, 768, 40}, {1, 1024, 768, 17}, {20, 1024, 768, 40},
        {5, 1024, 768, 0}},
       "0*10 1 3 5 0 2 3*14 4*3 5"},
      {"a dip to 26 goes on touching",
       {{5, 1024, 768, 0}, {10, 1024, 768, 40}, {1, 1024, 768, 26}, {10, 1024, 768, 40},
        {5, 1024, 768, 0}},
       "0*10 2 3*16 4*3 5"},
      {"a dip to 21 fades and comes back",
       {{5, 1024, 768, 0}, {10, 1024, 768, 40}, {1, 1024, 768, 21}, {10, 1024, 768, 40},
        {5, 1024, 768, 0}},
       "0*10 2 3*5 4*5 3*6 4*3 5"},
      {"a dip to 20 is a release",
       {{5, 1024, 768, 0}, {10, 1024, 768, 40}, {1, 1024, 768, 20}, {10, 1024, 768, 40},
        {5, 1024, 768, 0}},
       "0*10 2 3*5 4*3 5 0 2 3*5 4*3 5"},
      // Moving as it fades, by 1076 - 1024 (corrected: 1073, second
      // differences of 49), then by 1077 - 1024 (1074: 50).
      {"a fading finger fades as long as it presses above 20 and barely moves",
       {{5, 1024, 768, 0}, {10, 1024, 768, 40}, {6, 1076, 768, 22}, {5, 1076, 768, 0}},
       "0*10 2 3*5 4*9 5"},
      {"a fading finger that moves is released",
       {{5, 1024, 768, 0}, {10, 1024, 768, 40}, {6, 1077, 768, 22}, {5, 1077, 768, 0}},
       "0*10 2 3*5 4*3 5 0*6"},
  };
  for (const Case &c : cases) {
    Feed feed(FEED_FILTER_B);
    std::string classes;
    for (const FeedSample &sample : Samples(c.Fingers)) {
      feed.Push(sample);
      classes += char('0' + feed.State().ClassRing[feed.State().RingIndex]);
    }
    std::string expected = Runs(c.Classes);
    EXPECT_EQ(classes, expected) << c.Name;
    for (size_t s = 0; s < classes.size() && s < expected.size(); ++s)
      if (classes[s] != expected[s]) {
        ADD_FAILURE() << c.Name << ": first difference at sample " << s << ": "
                      << SampleClassName(BYTE(classes[s] - '0')) << ", expected "
                      << SampleClassName(BYTE(expected[s] - '0'));
        break;
      }
  }
}

// The moving finger of path A's test, through path B, and its mirror image
// moving left from 1488. On a straight line both FIR filters give the
// middle sample, so in mid-touch B reports sample s - 13 (/ 4, one count
// short). At the ends the filters hold the touch's last sample in place of
// what lies beyond it. Moving right:
// - sample 18 (onset, not valid) filters sample 5 with nothing held before
//   it: sharp 1028, smooth 1041, blend 1031 -> 258, 257 from 0;
// - sample 19 filters sample 6 (1040), sample 5 held on the far side: sharp
//   1039, smooth 1050, blend 1042 -> 261, reported 260;
// - sample 20: sharp 1054, smooth 1062, blend 1056 -> 264, reported 263;
// - sample 46 filters sample 33 (1472) with 34 (1488) held after it: sharp
//   1473, smooth 1462, blend 1469 -> 367, reported 366;
// - sample 47 filters sample 34, the last: sharp 1484, smooth 1471, blend
//   1480 -> 370, reported 369.
// Moving left the onset gives 1484, 1471, 1480 -> 370, 369 from 0; sample
// 19: 1473, 1462, 1469 -> 367, one short from above: 368; sample 20: 1458,
// 1450, 1455 -> 364, reported 365.
TEST(PathBTest, AMovingFingerThirteenSamplesLateWithItsEndsHeld) {
  struct Case {
    const char *Name;
    int From, DX;
    std::vector<Span> B;
  };
  const Case cases[] = {
      {"moving right", 1024, 16,
       {{19, 19, 260, 191},
        {20, 20, 263, 191},
        {21, 25, -1, 0},
        {26, 45, 287, 191, 4},  // (1024 + 16 (s - 18)) / 4 - 1
        {46, 46, 366, 191},
        {47, 47, 369, 191}}},
      {"moving left", 1488, -16,
       {{19, 19, 368, 191},
        {20, 20, 365, 191},
        {21, 25, -1, 0},
        {26, 41, 341, 191, -4},  // (1488 - 16 (s - 18)) / 4 + 1
        {42, 47, -1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Feed feed(FEED_FILTER_B);
    int to = c.From + 29 * c.DX;
    ExpectPath(feed.Play({{5, c.From, 768, 0}, {30, c.From, 768, 60, c.DX}, {20, to, 768, 0}}),
               'B', c.B);
  }
}

// Two resting touches far apart with a few idle samples between: every B
// output of each touch stays at that touch's own position (within the dead
// band's count), and each reports all its samples but the onset.
TEST(PathBTest, NeverReachesAcrossTheEndOrStartOfATouch) {
  const Point first(1024, 768), second(1536, 256);
  for (int gap : {1, 2, 5, 20}) {
    Feed feed(FEED_FILTER_B);
    const int start1 = 5, end1 = start1 + 19, start2 = end1 + 1 + gap, end2 = start2 + 19;
    std::vector<Outcome> out = feed.Play({{start1, first.first, first.second, 0},
                                         {20, first.first, first.second, 40},
                                         {gap, first.first, first.second, 0},
                                         {20, second.first, second.second, 40},
                                         {20, second.first, second.second, 0}});
    int reported1 = 0, reported2 = 0;
    for (int s = 0; s < int(out.size()); ++s) {
      if (!out[s].B) continue;
      int data = s - 13;
      bool inFirst = data >= start1 && data <= end1, inSecond = data >= start2 && data <= end2;
      ASSERT_TRUE(inFirst || inSecond) << "gap " << gap << ": sample " << s << " reports idle "
                                       << data;
      Point at = inFirst ? first : second;
      EXPECT_NEAR(out[s].B->X, at.first / 4, 1) << "gap " << gap << ", sample " << s;
      EXPECT_NEAR(out[s].B->Y, at.second / 4, 1) << "gap " << gap << ", sample " << s;
      ++(inFirst ? reported1 : reported2);
    }
    EXPECT_EQ(reported1, 19) << "gap " << gap;
    EXPECT_EQ(reported2, 19) << "gap " << gap;
  }
}

// A finger resting at a range end that then moves 100 counts inward: the
// sharp filter's negative taps overshoot past the end just before the move.
// The output holds at the range instead of wrapping to its far side.
TEST(PathBTest, OvershootAtTheRangeEndsNeverWraps) {
  struct Case {
    const char *Name;
    int From, To;
  };
  const Case cases[] = {{"at X 0, moving right", 0, 100},
                        {"at X 65535, moving left", 65535, 65435}};
  for (const Case &c : cases) {
    Feed feed(FEED_FILTER_B);
    std::vector<Outcome> out = feed.Play(
        {{5, c.From, 768, 0}, {10, c.From, 768, 60}, {10, c.To, 768, 60}, {20, c.To, 768, 0}});
    int low = std::min(c.From, c.To) / 4 - 1, high = std::max(c.From, c.To) / 4 + 1;
    int reported = 0;
    for (int s = 0; s < int(out.size()); ++s)
      if (out[s].B) {
        ++reported;
        EXPECT_GE(out[s].B->X, low) << c.Name << ", sample " << s;
        EXPECT_LE(out[s].B->X, high) << c.Name << ", sample " << s;
        EXPECT_EQ(out[s].B->Y, 191) << c.Name << ", sample " << s;
      }
    EXPECT_EQ(reported, 19) << c.Name;
  }
}

// ---- Resolution and the state's life -----------------------------------------------------

TEST(ResolutionTest, AShiftTakesEffectFromTheNextSample) {
  Feed feed(ALL_PARTS);
  std::vector<Outcome> out;
  std::vector<FeedSample> samples = Samples(kStationary);
  for (int s = 0; s < int(samples.size()); ++s) {
    if (s == 20) feed.State().AShift = 1;
    if (s == 25) feed.State().BShift = 1;
    if (s == 30) feed.State().AShift = 2;
    out.push_back(feed.Push(samples[s]));
  }
  // (1006, 796) / 2 = (503, 398), one short; back at / 4 from above:
  // (252, 199), one count above.
  ExpectPath(out, 'A', {{5, 19, 251, 198}, {20, 29, 502, 397}, {30, 34, 253, 200}});
  ExpectPath(out, 'B', {{19, 24, 251, 198}, {25, 47, 502, 397}});
}

// Stopping and starting a feed keeps the rings: a touch at the same place
// starts on its first sample. InitFilterState forgets everything, shifts
// included, as a new feed does.
TEST(FilterStateTest, RingsCarryOverUntilInitFilterState) {
  const Script resting = {{3, 1000, 800, 40}};
  Feed feed(ALL_PARTS);
  feed.Play(kStationary);
  ExpectPath(feed.Play(resting), 'A', {{0, 2, 251, 198}});

  InitFilterState(feed.State(), ALL_PARTS);
  ExpectPath(feed.Play(resting), 'A', {{2, 2, 251, 198}});

  // And after a reset it behaves as a fresh feed, byte for byte.
  feed.State().BShift = 1;
  feed.Play({{40, 300, 1200, 70, 9}});
  InitFilterState(feed.State(), ALL_PARTS);
  Feed fresh(ALL_PARTS);
  for (const FeedSample &sample : Samples(kStationary)) {
    FeedItem a = BuildRecord(sample, ALL_PARTS, feed.State());
    FeedItem b = BuildRecord(sample, ALL_PARTS, fresh.State());
    ASSERT_EQ(a.Size, b.Size);
    EXPECT_EQ(std::memcmp(a.Buffer, b.Buffer, a.Size), 0);
  }
}

}  // namespace
