// padsim: boots the simulated PC with padfilter loaded, plugs a PS/2 pad and
// prints what happened.
#include <cstdio>

#include "machine.h"

int main() {
  machine::Machine pc;
  auto *ps2 = pc.Plug("PS/2 port");
  // A RoverHeron touchpad on the PS/2 port, firmware 4.2.
  pc.Arrive(ps2, {0x8005, 0, 0x0402, 0});
  for (const auto &line : pc.Log()) std::printf("%s\n", line.c_str());
  return 0;
}
