// The HAL's port I/O and stalls, with a model of the PC speaker: timer
// channel 2 of the interval timer (ports 0x42, 0x43) and the speaker control
// port 0x61 (bit 0 the timer's gate, bit 1 the speaker data).
#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

constexpr ULONG kTimerInputHz = 1193180;

struct Speaker {
  std::vector<PortAccess> Trace;
  std::vector<SpeakerSound> Timeline;
  std::vector<ULONG> Stalls;
  UCHAR Port61 = 0;
  // Timer channel 2
  USHORT Divisor = 0;
  USHORT Latch = 0;
  bool ExpectHigh = false;
  bool LowHighMode = false;
  ULONG Hz() const { return Divisor ? kTimerInputHz / Divisor : kTimerInputHz / 65536; }
};
Speaker g_speaker;

// Closes the sound in progress and opens the one the ports now make.
void UpdateSound() {
  auto &s = g_speaker;
  bool data = s.Port61 & 0x02;
  bool gate = s.Port61 & 0x01;
  SpeakerSound::Kind kind = gate ? SpeakerSound::Kind::Tone : SpeakerSound::Kind::Click;
  ULONG hz = gate ? s.Hz() : 0;
  SpeakerSound *open = (!s.Timeline.empty() && s.Timeline.back().End < 0) ? &s.Timeline.back() : nullptr;
  if (open && data && open->Type == kind && open->Hz == hz) return;
  if (open) open->End = g->Now;
  if (data) s.Timeline.push_back({kind, g->Now, -1, hz});
}

}  // namespace

extern "C" {

UCHAR NTAPI READ_PORT_UCHAR(PUCHAR Port) {
  USHORT port = USHORT(ULONG_PTR(Port));
  UCHAR value = 0xFF;
  if (port == 0x61) value = g_speaker.Port61;
  g_speaker.Trace.push_back({g->Now, port, value, false});
  return value;
}

VOID NTAPI WRITE_PORT_UCHAR(PUCHAR Port, UCHAR Value) {
  USHORT port = USHORT(ULONG_PTR(Port));
  auto &s = g_speaker;
  s.Trace.push_back({g->Now, port, Value, true});
  switch (port) {
    case 0x43:
      // Channel 2 with low-then-high access: the next two writes to 0x42 are the divisor.
      if ((Value >> 6) == 2) {
        s.LowHighMode = ((Value >> 4) & 3) == 3;
        s.ExpectHigh = false;
      }
      break;
    case 0x42:
      if (s.LowHighMode && !s.ExpectHigh) {
        s.Latch = Value;
        s.ExpectHigh = true;
      } else {
        s.Divisor = USHORT(s.LowHighMode ? (s.Latch | (Value << 8)) : Value);
        s.ExpectHigh = false;
        UpdateSound();
      }
      break;
    case 0x61:
      s.Port61 = Value;
      UpdateSound();
      break;
    default:
      break;
  }
  if (g->Hook.OnPortWrite) {
    auto hook = g->Hook.OnPortWrite;  // a hook that writes ports itself does not recurse
    g->Hook.OnPortWrite = nullptr;
    hook(port, Value);
    g->Hook.OnPortWrite = hook;
  }
}

VOID NTAPI KeStallExecutionProcessor(ULONG MicroSeconds) {
  g_speaker.Stalls.push_back(MicroSeconds);
  g->Now += LONGLONG(MicroSeconds) * 10;
}

}  // extern "C"

namespace ntsim {

std::vector<PortAccess> PortTrace() { return g_speaker.Trace; }
std::vector<SpeakerSound> SpeakerTimeline() { return g_speaker.Timeline; }
std::vector<ULONG> Stalls() { return g_speaker.Stalls; }
void ClearSpeaker() {
  g_speaker.Trace.clear();
  g_speaker.Timeline.clear();
  g_speaker.Stalls.clear();
}

namespace detail {
void ResetHal() { g_speaker = Speaker{}; }
}  // namespace detail

}  // namespace ntsim
