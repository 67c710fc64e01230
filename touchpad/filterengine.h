// The filter engine of a data feed: turns each capture sample into at most
// one feed record, with the sample as read and two filtered positions.
// Path A smooths lightly while a touch is detected; path B classifies every
// sample, filters 13 samples late with two FIR filters that never reach
// across the start or end of a touch, and blends them. Integer arithmetic
// only. One FilterState serves one feed, on its processor thread; nothing
// here reads a clock: every delay is counted in samples.
#pragma once

#include <padproto.h>
#include <windows.h>

#include <atomic>

#include "feedrecord.h"

constexpr int FILTER_RING_SIZE = 32;

// Path B's classes of a sample position.
enum SampleClass : BYTE {
  SAMPLE_IDLE = 0,
  SAMPLE_LIGHT_ONSET = 1,
  SAMPLE_FIRM_ONSET = 2,
  SAMPLE_TOUCH = 3,
  SAMPLE_FADING = 4,
  SAMPLE_RELEASE = 5,
};
const char *SampleClassName(BYTE sampleClass);

// round(100 cos(k 90 / 32 degrees)), k = 0..31.
extern const DWORD CosTable[FILTER_RING_SIZE];
// Index 0 is the centre tap, index d the tap at distance d on either side.
extern const LONG SharpTaps[8];
extern const LONG SmoothTaps[8];

// The library's holder of one record: the buffer is the item's own, and a
// copy gets a buffer of its own.
class FeedItem {
 public:
  FeedItem() = default;
  FeedItem(const FeedItem &other);
  FeedItem &operator=(const FeedItem &other);
  FeedItem(FeedItem &&other) noexcept;
  FeedItem &operator=(FeedItem &&other) noexcept;
  ~FeedItem();

  const FeedRecord *Record() const { return reinterpret_cast<const FeedRecord *>(Buffer); }

  BYTE *Buffer = nullptr;  // null when empty
  BOOL Valid = FALSE;
  WORD Size = 0;

 private:
  void Release();
  void CopyFrom(const FeedItem &other);
};

// A feed's whole filter history. Zero after InitFilterState except the path
// bits and shifts it sets.
struct FilterState {
  WORD InputX, InputY;
  BYTE InputZ;    // low byte of the sample's Z
  WORD PathBits;  // FEED_FILTER_A and FEED_FILTER_B of the feed flags

  WORD XRing[FILTER_RING_SIZE], YRing[FILTER_RING_SIZE];  // ripple-corrected
  BYTE ZRing[FILTER_RING_SIZE];
  BYTE RingIndex;  // the newest sample in every ring

  WORD BPreviousX, BPreviousY;
  WORD APreviousX, APreviousY;

  DWORD D2XRing[FILTER_RING_SIZE], D2YRing[FILTER_RING_SIZE];  // |second differences|
  BYTE ClassRing[FILTER_RING_SIZE];                            // SampleClass of each position
  BYTE TouchRing[FILTER_RING_SIZE];                            // path A: 1 while touching

  // 2 (/ 4) when the path is on, 1 (/ 2) at high resolution. The client's
  // thread writes them while the processor thread reads them once a sample.
  std::atomic<BYTE> AShift, BShift;

  WORD ASmoothedX, ASmoothedY;
  WORD SharpX, SharpY;
  WORD SmoothX, SmoothY;
  WORD Motion;
  WORD BlendX, BlendY;

  BYTE BValid;
  WORD BOutputX, BOutputY;
  BYTE AValid;
  WORD AOutputX, AOutputY;
};

void InitFilterState(FilterState &state, DWORD flags);
// One sample through the engine; the item is valid when a record was made.
FeedItem BuildRecord(const FeedSample &sample, DWORD flags, FilterState &state);

// The engine's steps, in the order BuildRecord runs them.
void InsertSample(FilterState &state);
void RunPaths(FilterState &state);
WORD RippleCorrect(WORD value, int amplitude);
void UpdateTouch(FilterState &state);
void ClassifySample(FilterState &state);
// Around data position n, judged by class position c (n = c - 5).
void SharpFir(FilterState &state, BYTE c, BYTE n);
void SmoothFir(FilterState &state, BYTE c, BYTE n);
void BlendFir(FilterState &state);
// value / 2^shift, rounded half up.
WORD ResolutionShift(WORD value, BYTE shift);
// Moves toward the new value one count short; previous becomes the result.
WORD DeadBand(WORD value, WORD &previous);
