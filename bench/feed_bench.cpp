// The latency of a data feed: from the moment padfilter captures a sample
// to the moment the client's callback has its record, with all 13 slots
// holding touchpads that feed at their bus's packet rate (PS/2 80, serial
// 40, USB 125 a second) into one program through touchpad.dll, each feed
// with its raw part and both filtered paths.
//
// The machine's clock is virtual and the feed's threads take none of it,
// so the time is the host's: nanoseconds from the packet's hand-over to
// the driver's packet routine (which captures it) to the callback,
// through the capture's DPC, the held read's completion, the reader and
// the processor threads, the filter engine and the call.
//
//   feed_bench [SECONDS]     median and 99th percentile, over SECONDS of
//                            virtual time (default 20)
#include <windows.h>

#include <padport.h>
#include <padproto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine.h"
#include "ntsim.h"
#include "touchpad.h"
#include "win32sim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr KIRQL kDeviceLevel = 5;
constexpr int kSlots = MAX_DEVICE_SLOTS;
constexpr int kWarmUpPackets = 40;  // per device: the paths' rings fill first

LONGLONG IntervalOf(int slot) {
  return slot == SLOT_PS2 ? ntsim::Us(12500) : slot <= SLOT_COM4 ? ntsim::Us(25000) : ntsim::Us(8000);
}
USHORT PadCode(int slot) { return slot == SLOT_PS2 ? 0x8004 : slot <= SLOT_COM4 ? 0x8105 : 0x8204; }
UCHAR PortOf(int slot) {
  return UCHAR(slot == SLOT_PS2 ? 0 : slot <= SLOT_COM4 ? slot - SLOT_COM1 : slot - SLOT_USB1);
}
DeviceId IdOf(int slot) {
  int bus = slot == SLOT_PS2 ? BUS_PS2 : slot <= SLOT_COM4 ? BUS_SERIAL : BUS_USB;
  return DeviceId(bus << 16 | slot);
}

struct Feed {
  int Slot = 0;
  padport::Port *Port = nullptr;
  padport::Device *Device = nullptr;
  HPAD Pad = nullptr;
  LONGLONG Due = 0;
  unsigned Sent = 0;
  // The host time each sample went in, by its number; a circle's X and Y
  // carry the number (X + 2048 Y is unique within 3 million samples).
  std::vector<Clock::time_point> In;
  std::vector<double> *Latencies = nullptr;
  unsigned Delivered = 0;
};

padport::Packet Sample(unsigned n) {
  padport::Packet p;
  p.X = USHORT(200 + n % 1500);
  p.Y = USHORT(200 + (n / 1500) % 1100);
  p.Z = UCHAR(50 + n % 16);
  return p;
}
unsigned NumberOf(const FeedRawPart &raw) { return unsigned(raw.X - 200) + 1500u * unsigned(raw.Y - 200); }

void WINAPI OnRecord(HPAD, const FeedRecord *record, DWORD userData) {
  auto now = Clock::now();
  auto *feed = reinterpret_cast<Feed *>(ULONG_PTR(userData));
  ++feed->Delivered;
  if (!(record->TypeMask & FEED_RAW)) return;
  unsigned n = NumberOf(record->Parts[0].Raw);
  if (n >= feed->In.size() || n < kWarmUpPackets) return;
  feed->Latencies->push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - feed->In[n]).count()));
}

double Percentile(std::vector<double> &v, double p) {
  if (v.empty()) return 0;
  size_t k = size_t(p * double(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: feed_bench [SECONDS]\n");
    return 2;
  }
  std::vector<double> latencies;
  {
    machine::Machine pc;
    pc.LogOn("alice");
    PEPROCESS client = win32sim::NewProcess("feeder.exe", pc.UserSid("alice"));
    std::vector<Feed> feeds(kSlots);
    for (int slot = 0; slot < kSlots; ++slot) {
      Feed &f = feeds[size_t(slot)];
      f.Slot = slot;
      auto *stack = pc.Plug("Pointer" + std::to_string(slot));
      f.Device = pc.Arrive(stack, padport::DeviceSpec{PadCode(slot), PortOf(slot), 0x0402, 0});
      f.Port = stack->Port;
      f.Latencies = &latencies;
      if (f.Device == nullptr || !f.Device->Arrived()) {
        std::fprintf(stderr, "slot %d: no device\n", slot);
        return 1;
      }
    }
    HMODULE library = nullptr;
    {
      ntsim::ScopedProcess as(client);
      library = LoadLibraryA("touchpad.dll");
      auto getPad = reinterpret_cast<decltype(&::GetPad)>(GetProcAddress(library, "GetPad"));
      auto create = reinterpret_cast<decltype(&::CreateCallback)>(GetProcAddress(library, "CreateCallback"));
      auto start = reinterpret_cast<decltype(&::StartFeed)>(GetProcAddress(library, "StartFeed"));
      if (library == nullptr || !getPad || !create || !start) {
        std::fprintf(stderr, "touchpad.dll not loaded\n");
        return 1;
      }
      for (Feed &f : feeds) {
        f.Pad = getPad(IdOf(f.Slot));
        if (f.Pad == nullptr ||
            !create(f.Pad, OnRecord, FEED_RAW | FEED_FILTER_A | FEED_FILTER_B,
                    DWORD(reinterpret_cast<ULONG_PTR>(&f))) ||
            !start(f.Pad)) {
          std::fprintf(stderr, "slot %d: no feed\n", f.Slot);
          return 1;
        }
      }
    }
    ntsim::RunUntilIdle();
    LONGLONG begin = ntsim::Now();
    for (Feed &f : feeds) f.Due = begin + IntervalOf(f.Slot);
    LONGLONG end = begin + LONGLONG(seconds * 1000) * ntsim::kUnitsPerMs;
    for (;;) {
      LONGLONG due = feeds[0].Due;
      for (const Feed &f : feeds) due = std::min(due, f.Due);
      if (due > end) break;
      if (due > ntsim::Now()) ntsim::Advance(due - ntsim::Now());
      // Devices due at once hand in their packets one after another, as
      // their interrupts would on one processor.
      for (Feed &f : feeds) {
        if (f.Due != due) continue;
        padport::Packet p = Sample(f.Sent);
        f.In.push_back(Clock::now());
        f.Port->Send(f.Device, p, kDeviceLevel);
        ++f.Sent;
        f.Due += IntervalOf(f.Slot);
      }
      ntsim::RunUntilIdle();
    }
    unsigned sent = 0, delivered = 0;
    for (const Feed &f : feeds) {
      sent += f.Sent;
      delivered += f.Delivered;
    }
    {
      ntsim::ScopedProcess as(client);
      auto release = reinterpret_cast<decltype(&::ReleasePad)>(GetProcAddress(library, "ReleasePad"));
      for (Feed &f : feeds) release(f.Pad);
      FreeLibrary(library);
    }
    std::printf("%d feeds, %.0f s of virtual time, %u samples captured, %u records delivered\n",
                kSlots, seconds, sent, delivered);
  }
  size_t n = latencies.size();
  double median = Percentile(latencies, 0.5);
  double p99 = Percentile(latencies, 0.99);
  std::printf("capture to callback: median %.1f us, 99th percentile %.1f us (%zu samples)\n",
              median / 1000, p99 / 1000, n);
  return 0;
}
