/*
 * Builds a list of pad packets from chained finger steps and then sends them through a port.
 * Position, pressure and buttons persist between steps, and Emit turns the current state into one
 * packet. Feed leaves the script unchanged, so it can be replayed.
 */
#include "touch_script.h"

#include <algorithm>

namespace testsupport {

namespace {

int Clamp(int v, int low, int high) { return std::min(std::max(v, low), high); }

}  // namespace

void TouchScript::Emit(int z) {
  // The clamped pressure is kept for Hold and Move; after a Lift they therefore repeat Z 0.
  z_ = Clamp(z, 0, 255);
  padport::Packet p;
  p.X = USHORT(x_);
  p.Y = USHORT(y_);
  p.Z = UCHAR(z_);
  p.Wheel = CHAR(wheel_);
  std::copy(buttons_, buttons_ + 4, p.Buttons);
  packets_.push_back(p);
  wheel_ = 0;  // a wheel count belongs to one packet
}

TouchScript &TouchScript::At(int x, int y) {
  x_ = Clamp(x, 0, kMaxX);
  y_ = Clamp(y, 0, kMaxY);
  return *this;
}

TouchScript &TouchScript::Down(int z, int packets) {
  for (int i = 0; i < packets; ++i) Emit(z);
  return *this;
}

TouchScript &TouchScript::Ramp(int from, int to, int packets) {
  // Integer division truncates: 0 to 50 in 4 packets gives 0, 16, 33, 50. The single-packet case
  // avoids dividing by zero.
  for (int i = 0; i < packets; ++i)
    Emit(packets == 1 ? to : from + (to - from) * i / (packets - 1));
  return *this;
}

TouchScript &TouchScript::Hold(int packets) {
  for (int i = 0; i < packets; ++i) Emit(z_);
  return *this;
}

TouchScript &TouchScript::Move(int vx, int vy, int packets) {
  for (int i = 0; i < packets; ++i) {
    // Clamped at each step: from X 2040, moving 8 gives 2047, and further steps stay there.
    At(x_ + vx, y_ + vy);
    Emit(z_);
  }
  return *this;
}

TouchScript &TouchScript::Lift(int packets) {
  for (int i = 0; i < packets; ++i) Emit(0);
  return *this;
}

TouchScript &TouchScript::Idle(int packets) { return Lift(packets); }

TouchScript &TouchScript::Tap(int packets, int z) { return Down(z, packets).Lift(); }

TouchScript &TouchScript::DoubleTap(int packets, int gap, int z) {
  Tap(packets, z);
  // Tap already adds one lifted packet, so a gap of 3 needs 2 more. A gap below 1 still yields
  // one.
  if (gap > 1) Idle(gap - 1);
  return Tap(packets, z);
}

TouchScript &TouchScript::Button(int i, bool down) {
  if (i >= 1 && i <= 4) buttons_[i - 1] = down ? 1 : 0;
  return *this;
}

TouchScript &TouchScript::Wheel(int count) {
  wheel_ = Clamp(count, -128, 127);
  return *this;
}

std::vector<padport::PacketResult> TouchScript::Feed(padport::Port &port, padport::Device *device,
                                                     KIRQL level) const {
  std::vector<padport::PacketResult> results;
  results.reserve(packets_.size());
  for (const padport::Packet &p : packets_) results.push_back(port.Send(device, p, level));
  return results;
}

}  // namespace testsupport
