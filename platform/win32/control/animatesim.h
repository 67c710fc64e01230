// The control surface of the simulated animation control: the clip it has
// open and the plays it was asked for. System code never includes it.
#pragma once

#include <windows.h>

#include <vector>

namespace win32sim {

struct AnimationPlay {
  UINT From, To, Repeat;
};
struct AnimationState {
  UINT Clip;  // the AVI resource's id; 0 when none is open
  std::vector<AnimationPlay> Plays;
};

AnimationState InspectAnimation(HWND animation);

}  // namespace win32sim
