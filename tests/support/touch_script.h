// A finger on the pad, packet by packet: a small builder of the samples
// padport hands to padfilter (X, Y, Z, wheel, four buttons), for tests that
// drive the packet path end to end.
//
//   TouchScript s;
//   s.At(1024, 768).Tap(3, 50).Idle(20);            // a single tap
//   s.At(1800, 700).Down(40).Move(8, 0, 10).Lift();  // a stroke to the right
//   s.Feed(*stack->Port, device, HIGH_LEVEL - 4);    // at a device level
//
// Every step appends packets; the finger keeps its position and pressure
// from one step to the next, and positions stay on the pad (X 0..2047,
// Y 0..1535).
#pragma once

#include <vector>

#include "padport_sim.h"

namespace testsupport {

class TouchScript {
 public:
  static constexpr int kMaxX = 2047;
  static constexpr int kMaxY = 1535;

  // Where the finger is (and goes down next); no packet.
  TouchScript &At(int x, int y);
  // The finger goes down at pressure z: `packets` packets at z.
  TouchScript &Down(int z, int packets = 1);
  // Pressure from `from` to `to` in `packets` even steps, both ends included
  // (one packet: `to` only).
  TouchScript &Ramp(int from, int to, int packets);
  // Repeats the finger as it is (position, pressure, buttons).
  TouchScript &Hold(int packets);
  // Moves by (vx, vy) raw units per packet for `packets` packets, at the
  // current pressure.
  TouchScript &Move(int vx, int vy, int packets);
  // The finger leaves: `packets` packets at Z 0, at the last position.
  TouchScript &Lift(int packets = 1);
  // Packets with no finger; the same as Lift.
  TouchScript &Idle(int packets);
  // Down for `packets` packets at z, then one lifted packet.
  TouchScript &Tap(int packets, int z = 50);
  // Two taps with `gap` lifted packets between them (the gap includes the
  // first tap's lift packet), ending with the second tap's lift.
  TouchScript &DoubleTap(int packets, int gap, int z = 50);
  // Physical button i (1..4) down or up from the next packet on.
  TouchScript &Button(int i, bool down);
  // The wheel count of the next packet only.
  TouchScript &Wheel(int count);

  const std::vector<padport::Packet> &Packets() const { return packets_; }
  size_t Size() const { return packets_.size(); }
  const padport::Packet &operator[](size_t i) const { return packets_[i]; }

  // Hands every packet to the device's packet routine through padport at
  // `level`, one result per packet.
  std::vector<padport::PacketResult> Feed(padport::Port &port, padport::Device *device,
                                          KIRQL level = DISPATCH_LEVEL) const;

 private:
  void Emit(int z);

  int x_ = 1024;
  int y_ = 768;
  int z_ = 0;
  int wheel_ = 0;
  UCHAR buttons_[4] = {0, 0, 0, 0};
  std::vector<padport::Packet> packets_;
};

}  // namespace testsupport
