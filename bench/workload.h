// A packet workload for the packet path: a simulated PC with padfilter
// loaded, one device set up for the case, and a repeating packet script
// handed straight to the driver's packet routine at device level, as
// padport hands its packets. Between batches the clock advances by the
// packets' time, so that the driver's timers, DPCs and the agent run as on
// a live machine, outside what is measured.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "padport_sim.h"

namespace machine {
class Machine;
}
namespace peers {
class AgentPeer;
}

namespace bench {

enum class Case {
  ActivePad,   // a RoverHeron moved, tapped, scrolled and clicked, with taps,
               // regions, shortcuts and every motion transform on
  RestingPad,  // the same pad with no finger on it
  WheelMouse,  // a plain USB wheel mouse moved and rolled
};
const char *CaseName(Case c);

class Workload {
 public:
  explicit Workload(Case c);
  ~Workload();
  Workload(const Workload &) = delete;
  Workload &operator=(const Workload &) = delete;

  // Sends `packets` packets; returns the nanoseconds spent inside the
  // packet routine, measured per batch.
  double Run(size_t packets);
  size_t Sent() const { return sent_; }
  size_t Reported() const { return reported_; }
  // Pool blocks the driver took inside its packet routine, over all packets.
  size_t PacketPathAllocations() const { return allocations_; }

 private:
  void Batch(size_t count, double *ns);

  Case case_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<peers::AgentPeer> agent_;
  padport::Device *device_ = nullptr;
  std::vector<padport::Packet> script_;
  size_t next_ = 0;
  size_t sent_ = 0;
  size_t reported_ = 0;
  size_t allocations_ = 0;
  long long interval_ = 0;
};

}  // namespace bench
