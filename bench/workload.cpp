/*
 * Times a driver's packet routine by feeding it a looping script on a simulated PC and adding up
 * only the time spent inside the calls. The constructor sets up registry values, device and agent
 * in that order, then picks the script for the case. Run splits the requested count into batches;
 * Batch converts the packets, times the calls and then moves the simulated clock on. Script
 * position and totals carry over between runs, so a later Run continues where a warm-up stopped.
 */
#include "workload.h"

#include <padport.h>

#include <chrono>
#include <cmath>
#include <string>

#include "agent_peer.h"
#include "machine.h"
#include "ntsim.h"
#include "simregistry.h"

namespace bench {

namespace {

// Batch sizes its packet array by this, so no batch may be larger. At 12.5 ms per pad packet, a
// full batch moves the clock on by 200 ms.
constexpr size_t kBatch = 16;
// Above DISPATCH_LEVEL, so CaptureSample and ArmIdleTimer take their DPC paths.
constexpr KIRQL kDeviceLevel = 5;
// Names both the registry hive and the agent's user. The two must match, or the values written to
// the hive would not be the agent's.
const char *const kUser = "S-1-5-21-1000-1001";

padport::Packet Pad(int x, int y, int z, UCHAR button1 = 0, UCHAR button2 = 0) {
  padport::Packet p;
  p.X = USHORT(x);
  p.Y = USHORT(y);
  p.Z = UCHAR(z);
  p.Buttons[0] = button1;
  p.Buttons[1] = button2;
  return p;
}

// About two seconds of a user at a pad: a circling finger, a tap, a double
// tap, a scroll down the right strip, a hot-zone tap, a remapped button.
std::vector<padport::Packet> ActiveScript() {
  // The script has 197 packets, 2.46 seconds at 12.5 ms each. As 197 is no multiple of 16, batch
  // boundaries shift from pass to pass.
  std::vector<padport::Packet> s;
  for (int i = 0; i < 60; ++i)
    s.push_back(Pad(1000 + int(300 * std::cos(i / 9.0)), 700 + int(250 * std::sin(i / 9.0)), 60));
  for (int i = 0; i < 8; ++i) s.push_back(Pad(0, 0, 0));
  for (int tap = 0; tap < 2; ++tap) {
    for (int i = 0; i < 3; ++i) s.push_back(Pad(1000, 700, 50));
    for (int i = 0; i < 6; ++i) s.push_back(Pad(0, 0, 0));
  }
  for (int i = 0; i < 20; ++i) s.push_back(Pad(0, 0, 0));
  for (int i = 0; i < 30; ++i) s.push_back(Pad(1950, 500 + 20 * i, 60));
  for (int i = 0; i < 12; ++i) s.push_back(Pad(0, 0, 0));
  for (int i = 0; i < 3; ++i) s.push_back(Pad(100, 700, 50));
  for (int i = 0; i < 40; ++i) s.push_back(Pad(0, 0, 0));
  s.push_back(Pad(0, 0, 0, 0, 1));
  s.push_back(Pad(0, 0, 0, 0, 1));
  for (int i = 0; i < 4; ++i) s.push_back(Pad(0, 0, 0));
  return s;
}

std::vector<padport::Packet> WheelScript() {
  std::vector<padport::Packet> s;
  for (int i = 0; i < 64; ++i) {
    padport::Packet p;
    // A negative step keeps its 16-bit two's complement form: -8 is stored as 0xFFF8.
    p.X = USHORT(SHORT(int(8 * std::cos(i / 5.0))));
    p.Y = USHORT(SHORT(int(8 * std::sin(i / 5.0))));
    // Each pass of 64 packets has 8 wheel steps, and the button is down in packets 0, 1, 32 and
    // 33.
    p.Wheel = CHAR(i % 8 == 0 ? 1 : 0);
    p.Buttons[0] = UCHAR(i % 32 < 2);
    s.push_back(p);
  }
  return s;
}

}  // namespace

const char *CaseName(Case c) {
  switch (c) {
    case Case::ActivePad: return "active pad";
    case Case::RestingPad: return "resting pad";
    case Case::WheelMouse: return "wheel mouse";
  }
  return "?";
}

Workload::Workload(Case c) : case_(c) {
  pc_ = std::make_unique<machine::Machine>();
  const bool pad = c != Case::WheelMouse;
  std::string hive = ntsim::registry::UserHive(kUser);
  ntsim::registry::CreateKey(hive);
  if (pad) {
    // Every transform and extender on, scroll-bar sessions, and shortcuts
    // for a button and the corner tap.
    std::string key = hive + "\\Software\\Velmor\\Tactra\\PS2 RoverHeron";
    const char *values[][2] = {{"Rotation", "30"},          {"PointerSensitivity", "150"},
                               {"Acceleration", "4"},       {"MotionExtenders", "1"},
                               {"ScrollType", "1"},         {"ScrollDataZoom", "1"},
                               {"LeftTapSound", "1"},       {"DragSound", "1"},
                               {"ExtendedRegionSound", "1"}, {"ScrollSound", "1"}};
    for (auto &v : values) ntsim::registry::SetString(key, v[0], v[1]);
    ntsim::registry::SetBinary(key + "\\ShortCuts\\Btn2", "0", {0x03});
    ntsim::registry::SetBinary(key + "\\ShortCuts\\Tap2", "0", {0x06});
  }
  auto *stack = pc_->Plug(pad ? "PS/2 port" : "USB port 1");
  // The device table decodes 0x8005 as a PS/2 pad of model 4 and 0x0202 as a USB wheel device.
  padport::DeviceSpec spec{USHORT(pad ? 0x8005 : 0x0202), 0, USHORT(pad ? 0x0402 : 0), 0};
  device_ = pc_->Arrive(stack, spec);
  interval_ = pad ? ntsim::Us(12500) : ntsim::Us(8000);
  // The agent's first wait loads its user's values into the device.
  agent_ = std::make_unique<peers::AgentPeer>(ntsim::CreateProcess("padagent.exe", kUser));
  agent_->AnswerLikeAnAgent();
  agent_->Start();
  if (c == Case::ActivePad)
    script_ = ActiveScript();
  else if (c == Case::RestingPad)
    script_.assign(1, Pad(0, 0, 0));
  else
    script_ = WheelScript();
}

Workload::~Workload() {
  // The agent goes first, while the machine it works with still exists.
  agent_.reset();
  pc_.reset();
}

void Workload::Batch(size_t count, double *ns) {
  auto routine = reinterpret_cast<PORT_PACKET_ROUTINE>(device_->PacketRoutine);
  PVOID context = reinterpret_cast<PVOID>(device_->Context);
  PortPacket packets[kBatch];
  for (size_t i = 0; i < count; ++i) {
    // Converted before the clock starts, so neither the conversion nor the script lookup is
    // measured.
    packets[i] = padport::ToPortPacket(script_[next_]);
    next_ = (next_ + 1) % script_.size();
  }
  MOUSE_INPUT_DATA record;
  KIRQL old;
  KeRaiseIrql(kDeviceLevel, &old);
  size_t pool = ntsim::PoolAllocations();
  // Two clock reads per batch spread their cost over up to 16 calls. The end is read before
  // KeLowerIrql, so DPCs that run on lowering stay out of the time.
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < count; ++i) reported_ += routine(context, &packets[i], &record);
  auto end = std::chrono::steady_clock::now();
  allocations_ += ntsim::PoolAllocations() - pool;
  KeLowerIrql(old);
  *ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
  sent_ += count;
  // The packets' own time, in which the driver's DPCs, timers and the agent run.
  ntsim::Advance(interval_ * LONGLONG(count));
}

double Workload::Run(size_t packets) {
  double ns = 0;
  while (packets > 0) {
    // The last batch takes the rest: 100 packets run as six batches of 16 and one of 4.
    size_t n = packets < kBatch ? packets : kBatch;
    Batch(n, &ns);
    packets -= n;
  }
  return ns;
}

}  // namespace bench
