// The filter engine: ring input with ripple correction, path A's touch
// detector and smoothing, path B's classifier, FIR filters and blend, the
// output stage of both paths, and the record they make.
#include "filterengine.h"

#include <cstring>
#include <new>

// BuildRecord copies the sample's bytes straight into a raw part, which fits only while both have
// the same size.
static_assert(sizeof(FeedSample) == sizeof(FeedRawPart), "the raw part is the sample as read");

namespace {

// A mask wraps correctly only for a power of two. The ring must also hold the oldest position a
// filter reads, 13 + 7 = 20 back.
constexpr BYTE RING_MASK = FILTER_RING_SIZE - 1;

// The ripple of the sensor's grid shows on light touches only.
constexpr BYTE RIPPLE_MAX_Z = 45;
constexpr int RIPPLE_X = 7;
constexpr int RIPPLE_Y = 4;

// Path A's touch detector.
constexpr BYTE TOUCH_START_Z = 16;  // a touch starts above it, continues at it
// The D2 limits apply to the second difference of the position, which is 0 at steady speed and
// large when the position jumps.
constexpr DWORD TOUCH_START_D2 = 70;
constexpr LONG TOUCH_DROP_Z = 15;  // pressure may fall this much in two samples

// Path B's classifier.
constexpr BYTE FIRM_Z = 33;
constexpr BYTE LIGHT_Z = 16;
constexpr DWORD ONSET_D2 = 70;
constexpr BYTE HOLD_Z = 26;
constexpr BYTE FADE_Z = 20;
constexpr DWORD FADE_D2 = 50;

// Path B reports the position of the sample 13 back, judged 8 back.
constexpr int CLASS_DELAY = 8;
// The delays differ by 5 because the classifier looks up to 5 samples back: the class stored 8
// back had the sample 13 back as its oldest main evidence. The newest class a filter reads is 8 -
// 7 = 1 back, so FIR_REACH must not exceed CLASS_DELAY.
constexpr int DATA_DELAY = 13;
constexpr int FIR_REACH = 7;

// The divisors are the sums of the taps with both sides counted, 31 + 2 * 31 = 93 and 6 + 2 * 20 =
// 46, so a resting position passes unchanged. Change them together with the taps.
constexpr LONG SHARP_DIVISOR = 93;
constexpr LONG SMOOTH_DIVISOR = 46;

// The mask also wraps a negative difference: in a ring of 32, 3 back from index 1 is 30.
BYTE Back(BYTE index, int k) {
  return (BYTE)((index - k) & RING_MASK);
}

LONG Magnitude(LONG value) {
  return value < 0 ? -value : value;
}

// The taps' overshoot can take an output below 0 near the pad's low edges
// (or above 0xFFFF): held at the range, it never wraps to the far side.
WORD Saturate(LONG value) {
  if (value < 0) return 0;
  if (value > 0xFFFF) return 0xFFFF;
  return (WORD)value;
}

// Filters around position n and uses the classes around c to find the ends of the touch. On either
// side, the last position before the first idle class stands in for all farther ones, so positions
// outside the touch do not pull the result: if the class 3 older is idle, taps 3 to 7 on that side
// use the position 2 older. The centre's class is not tested here; RunPathB does that.
WORD Fir(const WORD *values, const BYTE *classes, BYTE c, BYTE n, const LONG *taps, LONG divisor) {
  LONG sum = taps[0] * values[n];
  for (int side : {1, -1}) {
    LONG held = values[n];
    bool stopped = false;
    for (int d = 1; d <= FIR_REACH; ++d) {
      if (!stopped && classes[(c + side * d) & RING_MASK] != SAMPLE_IDLE)
        held = values[(n + side * d) & RING_MASK];
      else
        stopped = true;
      sum += taps[d] * held;
    }
  }
  return Saturate((sum + divisor / 2) / divisor);
}

// ---- The classifier, one handler per previous class ----

BYTE ClassifyFromIdle(const FilterState &s, BYTE i) {
  auto z = [&](int k) { return s.ZRing[Back(i, k)]; };
  // A firm press starts a touch on pressure alone, without the movement test below.
  if (z(5) > FIRM_Z && z(4) > FIRM_Z && z(3) > FIRM_Z) return SAMPLE_FIRM_ONSET;
  if (z(5) <= LIGHT_Z || z(4) <= LIGHT_Z || z(3) <= LIGHT_Z) return SAMPLE_IDLE;
  bool allLight = true;
  for (int k = 0; k <= 5; ++k) allLight = allLight && z(k) <= FIRM_Z;
  // Pressures of 20, 25, 30, 34, 36 and 38, oldest first, get past this line because of the 34,
  // and become a light onset if the position is steady.
  if (allLight) return SAMPLE_IDLE;
  for (int k = 1; k <= 4; ++k)
    if (s.D2XRing[Back(i, k)] >= ONSET_D2 || s.D2YRing[Back(i, k)] >= ONSET_D2) return SAMPLE_IDLE;
  return SAMPLE_LIGHT_ONSET;
}

// The newest pressure is not used. Pressures of 24, 22, 12, 5 and 0, from 5 back to 1 back, give
// FADING if the position is steady; one sample later the 12 is 4 back and the class is RELEASE.
BYTE ClassifyFromTouch(const FilterState &s, BYTE i) {
  auto z = [&](int k) { return s.ZRing[Back(i, k)]; };
  bool held = true;
  for (int k = 1; k <= 5; ++k) held = held && z(k) >= HOLD_Z;
  if (held) return SAMPLE_TOUCH;
  if (z(5) > FADE_Z && z(4) > FADE_Z) {
    bool still = true;
    for (int k = 4; k <= 5; ++k)
      still = still && s.D2XRing[Back(i, k)] < FADE_D2 && s.D2YRing[Back(i, k)] < FADE_D2;
    if (still) return SAMPLE_FADING;
  }
  return SAMPLE_RELEASE;
}

// ---- The two paths ----

void RunPathA(FilterState &s) {
  // Cleared first, so both early returns leave no output for this sample.
  s.AValid = 0;
  if (!(s.PathBits & FEED_FILTER_A)) return;
  UpdateTouch(s);
  BYTE i = s.RingIndex;
  if (!s.TouchRing[i]) return;
  BYTE i1 = Back(i, 1), i2 = Back(i, 2);
  s.ASmoothedX = (WORD)((s.XRing[i2] + 2 * s.XRing[i1] + s.XRing[i]) >> 2);
  s.ASmoothedY = (WORD)((s.YRing[i2] + 2 * s.YRing[i1] + s.YRing[i]) >> 2);
  s.AValid = 1;
  // Read once, so X and Y of one record share a resolution even if the shift is changed in
  // between.
  BYTE shift = s.AShift.load();
  s.AOutputX = DeadBand(ResolutionShift(s.ASmoothedX, shift), s.APreviousX);
  s.AOutputY = DeadBand(ResolutionShift(s.ASmoothedY, shift), s.APreviousY);
}

void RunPathB(FilterState &s) {
  s.BValid = 0;
  if (!(s.PathBits & FEED_FILTER_B)) return;
  ClassifySample(s);
  BYTE c = Back(s.RingIndex, CLASS_DELAY);
  BYTE n = Back(s.RingIndex, DATA_DELAY);
  BYTE judged = s.ClassRing[c];
  // While idle, the filter results keep their last values and the blend repeats them.
  if (judged != SAMPLE_IDLE) {
    SharpFir(s, c, n);
    SmoothFir(s, c, n);
  }
  BlendFir(s);
  // The dead band follows the blend on every sample, so the first valid
  // output already starts from the touch's own position.
  BYTE shift = s.BShift.load();
  s.BOutputX = DeadBand(ResolutionShift(s.BlendX, shift), s.BPreviousX);
  s.BOutputY = DeadBand(ResolutionShift(s.BlendY, shift), s.BPreviousY);
  // An onset runs the filters but is not reported; a release still is, as the end of the touch.
  s.BValid = judged == SAMPLE_TOUCH || judged == SAMPLE_FADING || judged == SAMPLE_RELEASE;
}

int PartCount(DWORD mask) {
  return ((mask & FEED_RAW) != 0) + ((mask & FEED_FILTER_A) != 0) + ((mask & FEED_FILTER_B) != 0);
}

FeedFilterPart FilterPart(WORD x, WORD y, const FeedSample &sample) {
  FeedFilterPart part = {};
  part.X = x;
  part.Y = y;
  part.Buttons = sample.Buttons;
  part.Flags = sample.TapFlags;
  return part;
}

}  // namespace

// Hundredths of a cosine over a quarter wave; RippleCorrect unfolds them into a full one.
const DWORD CosTable[FILTER_RING_SIZE] = {
    100, 100, 100, 99, 98, 97, 96, 94, 92, 90, 88, 86, 83, 80, 77, 74,
    71,  67,  63,  60, 56, 51, 47, 43, 38, 34, 29, 24, 20, 15, 10, 5,
};
// One half of a symmetric filter, centre first. The negative taps are what lets the result
// overshoot.
const LONG SharpTaps[8] = {31, 27, 11, -1, -5, -3, 0, 2};
const LONG SmoothTaps[8] = {6, 6, 5, 4, 3, 2, 0, 0};

const char *SampleClassName(BYTE sampleClass) {
  switch (sampleClass) {
    case SAMPLE_IDLE:
      return "SAMPLE_IDLE";
    case SAMPLE_LIGHT_ONSET:
      return "SAMPLE_LIGHT_ONSET";
    case SAMPLE_FIRM_ONSET:
      return "SAMPLE_FIRM_ONSET";
    case SAMPLE_TOUCH:
      return "SAMPLE_TOUCH";
    case SAMPLE_FADING:
      return "SAMPLE_FADING";
    case SAMPLE_RELEASE:
      return "SAMPLE_RELEASE";
    default:
      return "?";
  }
}

// ---- FeedItem ----

FeedItem::FeedItem(const FeedItem &other) {
  CopyFrom(other);
}

FeedItem &FeedItem::operator=(const FeedItem &other) {
  // Without this test, Release would free the very buffer about to be copied.
  if (this != &other) {
    Release();
    CopyFrom(other);
  }
  return *this;
}

FeedItem::FeedItem(FeedItem &&other) noexcept
    : Buffer(other.Buffer), Valid(other.Valid), Size(other.Size) {
  // The source gives up the buffer; otherwise both destructors would delete it.
  other.Buffer = nullptr;
  other.Valid = FALSE;
  other.Size = 0;
}

FeedItem &FeedItem::operator=(FeedItem &&other) noexcept {
  if (this != &other) {
    Release();
    Buffer = other.Buffer;
    Valid = other.Valid;
    Size = other.Size;
    other.Buffer = nullptr;
    other.Valid = FALSE;
    other.Size = 0;
  }
  return *this;
}

FeedItem::~FeedItem() {
  Release();
}

void FeedItem::Release() {
  delete[] Buffer;
  Buffer = nullptr;
  Valid = FALSE;
  Size = 0;
}

// A copy that cannot get a buffer stays empty: one record is lost, and no
// exception reaches the feed's threads.
void FeedItem::CopyFrom(const FeedItem &other) {
  // Expects this item to hold no buffer, which is why operator= calls Release first.
  if (other.Size == 0 || !other.Buffer) return;
  Buffer = new (std::nothrow) BYTE[other.Size];
  if (!Buffer) return;
  std::memcpy(Buffer, other.Buffer, other.Size);
  Size = other.Size;
  Valid = TRUE;
}

// ---- The engine ----

void InitFilterState(FilterState &s, DWORD flags) {
  s.InputX = s.InputY = 0;
  s.InputZ = 0;
  s.PathBits = 0;
  std::memset(s.XRing, 0, sizeof s.XRing);
  std::memset(s.YRing, 0, sizeof s.YRing);
  std::memset(s.ZRing, 0, sizeof s.ZRing);
  // InsertSample steps before it writes, so the first sample goes into slot 1.
  s.RingIndex = 0;
  s.BPreviousX = s.BPreviousY = 0;
  s.APreviousX = s.APreviousY = 0;
  std::memset(s.D2XRing, 0, sizeof s.D2XRing);
  std::memset(s.D2YRing, 0, sizeof s.D2YRing);
  std::memset(s.ClassRing, 0, sizeof s.ClassRing);
  std::memset(s.TouchRing, 0, sizeof s.TouchRing);
  s.AShift = 0;
  s.BShift = 0;
  s.ASmoothedX = s.ASmoothedY = 0;
  s.SharpX = s.SharpY = 0;
  s.SmoothX = s.SmoothY = 0;
  s.Motion = 0;
  s.BlendX = s.BlendY = 0;
  s.BValid = 0;
  s.BOutputX = s.BOutputY = 0;
  s.AValid = 0;
  s.AOutputX = s.AOutputY = 0;

  // PathBits decides whether a path runs; a shift of 2 divides its output by 4.
  if (flags & FEED_FILTER_A) {
    s.PathBits |= FEED_FILTER_A;
    s.AShift = 2;
  }
  if (flags & FEED_FILTER_B) {
    s.PathBits |= FEED_FILTER_B;
    s.BShift = 2;
  }
}

FeedItem BuildRecord(const FeedSample &sample, DWORD flags, FilterState &s) {
  // The state advances before it is known whether a record comes out, so samples must arrive in
  // order and once each, or the filters see a false movement.
  s.InputX = sample.X;
  s.InputY = sample.Y;
  s.InputZ = (BYTE)(sample.Z & 0xFF);
  InsertSample(s);
  RunPaths(s);

  // Taking FEED_RAW alone keeps the delivery flag out of the mask.
  DWORD mask = flags & FEED_RAW;
  if ((flags & FEED_FILTER_A) && s.AValid) mask |= FEED_FILTER_A;
  if ((flags & FEED_FILTER_B) && s.BValid) mask |= FEED_FILTER_B;
  // A path that runs without being asked for adds nothing: no empty record.
  FeedItem item;
  if (mask == 0) return item;

  WORD size = (WORD)(sizeof(DWORD) + PartCount(mask) * sizeof(FeedPart));
  BYTE *buffer = new (std::nothrow) BYTE[size]();
  if (!buffer) return item;  // this sample's record is lost, the state has moved on
  BYTE *at = buffer;
  std::memcpy(at, &mask, sizeof mask);
  at += sizeof mask;
  if (mask & FEED_RAW) {
    std::memcpy(at, &sample, sizeof sample);
    at += sizeof(FeedPart);
  }
  if (mask & FEED_FILTER_A) {
    FeedFilterPart part = FilterPart(s.AOutputX, s.AOutputY, sample);
    std::memcpy(at, &part, sizeof part);
    at += sizeof(FeedPart);
  }
  if (mask & FEED_FILTER_B) {
    FeedFilterPart part = FilterPart(s.BOutputX, s.BOutputY, sample);
    std::memcpy(at, &part, sizeof part);
  }
  // From here on the item owns the buffer and its destructor frees it.
  item.Buffer = buffer;
  item.Size = size;
  item.Valid = TRUE;
  return item;
}

void InsertSample(FilterState &s) {
  BYTE i = s.RingIndex = (BYTE)((s.RingIndex + 1) & RING_MASK);
  s.ZRing[i] = s.InputZ;
  if (s.InputZ <= RIPPLE_MAX_Z) {
    s.XRing[i] = RippleCorrect(s.InputX, RIPPLE_X);
    s.YRing[i] = RippleCorrect(s.InputY, RIPPLE_Y);
  } else {
    s.XRing[i] = s.InputX;
    s.YRing[i] = s.InputY;
  }
  auto x = [&](int k) -> LONG { return s.XRing[Back(i, k)]; };
  auto y = [&](int k) -> LONG { return s.YRing[Back(i, k)]; };
  // Compares the newest two positions with the two before, so the new one must already be in the
  // ring. A steady 10 units per sample in X gives (30 + 20) - (10 + 0) = 40.
  s.Motion = (WORD)(Magnitude(y(0) + y(1) - y(2) - y(3)) + Magnitude(x(0) + x(1) - x(2) - x(3)));
  // Positions 100, 110, 150 give 100 - 220 + 150 = 30.
  s.D2XRing[i] = (DWORD)Magnitude(x(2) - 2 * x(1) + x(0));
  s.D2YRing[i] = (DWORD)Magnitude(y(2) - 2 * y(1) + y(0));
}

void RunPaths(FilterState &s) {
  RunPathA(s);
  RunPathB(s);
}

// The wave repeats every 128 units: bit 5 selects its mirrored quarter and bit 6 its sign. With
// amplitude 7, the crest at 32 becomes 25 and the trough at 96 becomes 103.
WORD RippleCorrect(WORD value, int amplitude) {
  int p = value & 31;
  int k = (value & 0x20) ? p : 31 - p;
  LONG c = (LONG)CosTable[k];
  if (value & 0x40) c = -c;
  return (WORD)(value - amplitude * c / 100);
}

// Motion allows a larger fall in pressure before a touch ends. From 60 two samples ago, 45
// continues at rest and 44 does not; with Motion at 64 the limit is 20 lower, 25.
void UpdateTouch(FilterState &s) {
  BYTE i = s.RingIndex;
  LONG z = s.ZRing[i];
  bool touching;
  if (!s.TouchRing[Back(i, 1)])
    touching = z > TOUCH_START_Z && s.D2XRing[i] < TOUCH_START_D2 && s.D2YRing[i] < TOUCH_START_D2;
  else
    touching =
        z >= TOUCH_START_Z && z + TOUCH_DROP_Z + (LONG)s.Motion * 20 / 64 >= s.ZRing[Back(i, 2)];
  s.TouchRing[i] = touching ? 1 : 0;
}

// Derives one class from the previous one. An onset lasts one sample and becomes a touch untested.
// A release is followed by an idle sample, so there is an idle class between two touches for Fir
// to stop at.
void ClassifySample(FilterState &s) {
  BYTE i = s.RingIndex;
  BYTE next;
  switch (s.ClassRing[Back(i, 1)]) {
    case SAMPLE_IDLE:
      next = ClassifyFromIdle(s, i);
      break;
    case SAMPLE_LIGHT_ONSET:
    case SAMPLE_FIRM_ONSET:
      next = SAMPLE_TOUCH;
      break;
    case SAMPLE_TOUCH:
    case SAMPLE_FADING:
      next = ClassifyFromTouch(s, i);
      break;
    default:
      next = SAMPLE_IDLE;
      break;
  }
  s.ClassRing[i] = next;
}

void SharpFir(FilterState &s, BYTE c, BYTE n) {
  s.SharpX = Fir(s.XRing, s.ClassRing, c, n, SharpTaps, SHARP_DIVISOR);
  s.SharpY = Fir(s.YRing, s.ClassRing, c, n, SharpTaps, SHARP_DIVISOR);
}

void SmoothFir(FilterState &s, BYTE c, BYTE n) {
  s.SmoothX = Fir(s.XRing, s.ClassRing, c, n, SmoothTaps, SMOOTH_DIVISOR);
  s.SmoothY = Fir(s.YRing, s.ClassRing, c, n, SmoothTaps, SMOOTH_DIVISOR);
}

// The further the two filters part, the more the sharp one takes over.
void BlendFir(FilterState &s) {
  LONG sx = s.SharpX, sy = s.SharpY, mx = s.SmoothX, my = s.SmoothY;
  // The + 1 avoids a division by zero and makes the smooth filter count alone when both nearly
  // agree. A gap of 40 in X only gives d = 11 and h = -9: 91 percent sharp, 9 percent smooth.
  // Above d = 100 only the sharp one counts.
  LONG d = ((Magnitude(sx - mx) + Magnitude(sy - my)) >> 2) + 1;
  LONG h = -100 / d;
  s.BlendX = (WORD)(((100 + h) * sx + (-h) * mx) / 100);
  s.BlendY = (WORD)(((100 + h) * sy + (-h) * my) / 100);
}

WORD ResolutionShift(WORD value, BYTE shift) {
  if (shift == 0) return value;
  // Keeps one extra bit and rounds on it: with shift 2, 1021 becomes 255 and 1022 becomes 256.
  // Shift 0 returns earlier because shift - 1 would be negative.
  return (WORD)(((value >> (shift - 1)) + 1) >> 1);
}

// Pulls the value one unit towards the previous output, which hides jitter of one unit: after 100,
// inputs of 99 and 101 both give 100, and 105 gives 104. A step towards another WORD cannot wrap.
WORD DeadBand(WORD value, WORD &previous) {
  if (value > previous)
    value = (WORD)(value - 1);
  else if (value < previous)
    value = (WORD)(value + 1);
  previous = value;
  return value;
}
