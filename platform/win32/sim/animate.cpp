// comctl32's animation control (class "SysAnimate32"): the AVI clip it
// opened by resource id and the plays it was asked for; no frames are drawn.
// And user32's SetDoubleClickTime, the session-only setting.
#include <commctrl.h>

#include <map>
#include <string>

#include "animatesim.h"
#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

struct AnimationStore {
  std::string Mark;
  std::map<HWND, AnimationState> Animations;
};

AnimationStore &Store() {
  static AnimationStore *store = nullptr;
  if (store == nullptr || store->Mark != S().Mark) {
    delete store;
    store = new AnimationStore;
    store->Mark = S().Mark;
  }
  return *store;
}

LRESULT CALLBACK AnimateProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case ACM_OPENA: {
      AnimationState &a = Store().Animations[h];
      a.Plays.clear();
      // Only clips named by id are in the resources the tests build.
      a.Clip = IS_INTRESOURCE(reinterpret_cast<LPCSTR>(lParam)) ? UINT(lParam) : 0;
      return a.Clip != 0;
    }
    case ACM_PLAY: {
      AnimationState &a = Store().Animations[h];
      if (a.Clip == 0) return FALSE;
      a.Plays.push_back({LOWORD(lParam), HIWORD(lParam), UINT(wParam)});
      return TRUE;
    }
    case ACM_STOP:
      return TRUE;
    case WM_NCDESTROY:
      Store().Animations.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

namespace win32sim::impl {

void RegisterAnimateClass() { SystemClass(ANIMATE_CLASSA, AnimateProc); }

}  // namespace win32sim::impl

namespace win32sim {

AnimationState InspectAnimation(HWND animation) {
  auto it = Store().Animations.find(animation);
  return it == Store().Animations.end() ? AnimationState{0, {}} : it->second;
}

}  // namespace win32sim

extern "C" {

BOOL WINAPI SetDoubleClickTime(UINT uInterval) {
  return SystemParametersInfoA(SPI_SETDOUBLECLICKTIME, uInterval, nullptr, 0);
}

}  // extern "C"
