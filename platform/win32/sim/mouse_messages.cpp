// The mouse as window messages: the capture, and the moves and left-button
// changes of the cursor posted to the capture window or to the window under
// the cursor, in its client coordinates. A static control without
// SS_NOTIFY is transparent to the mouse; a second press soon enough and
// near enough on the same window of a CS_DBLCLKS class is a double click.
#include <cstdlib>

#include "desktop.h"
#include "mousesim.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

struct MouseState {
  std::string Mark;
  bool On = false;
  HWND Capture = nullptr;
  // The last press that may begin a double click.
  HWND PressedOn = nullptr;
  DWORD PressedAt = 0;
  POINT PressedWhere{0, 0};
};

MouseState &M() {
  static MouseState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new MouseState;
    state->Mark = mark;
  }
  return *state;
}

bool Transparent(const Window &w) {
  return w.Class && lstrcmpiA(w.Class->Name.c_str(), "Static") == 0 && !(w.Style & SS_NOTIFY);
}

HWND Target() {
  MouseState &m = M();
  if (m.Capture != nullptr && Find(m.Capture) == nullptr) m.Capture = nullptr;
  if (m.Capture != nullptr) return m.Capture;
  HWND h = WindowFromPoint(D().Cursor);
  while (h != nullptr) {
    Window *w = Find(h);
    if (w == nullptr || !Transparent(*w)) break;
    h = w->Parent;
  }
  return h;
}

WPARAM Keys() {
  return (GetAsyncKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) |
         (GetAsyncKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : 0) |
         (GetAsyncKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) |
         (GetAsyncKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
}

void Post(HWND target, UINT msg) {
  POINT at = D().Cursor;
  ScreenToClient(target, &at);
  PostInput(target, msg, Keys(), MAKELPARAM(WORD(SHORT(at.x)), WORD(SHORT(at.y))));
}

}  // namespace

namespace win32sim {

void DeliverMouseMessages(bool on) { M().On = on; }

}  // namespace win32sim

namespace win32sim::impl {

void MouseMoved() {
  if (!M().On) return;
  if (HWND target = Target()) Post(target, WM_MOUSEMOVE);
}

void LeftButtonChanged(bool down) {
  MouseState &m = M();
  if (!m.On) return;
  HWND target = Target();
  if (target == nullptr) return;
  if (!down) {
    Post(target, WM_LBUTTONUP);
    return;
  }
  Window *w = Find(target);
  POINT at = D().Cursor;
  DWORD now = TickNow();
  bool doubled = m.PressedOn == target && w->Class && (w->Class->Style & CS_DBLCLKS) &&
                 now - m.PressedAt <= GetDoubleClickTime() &&
                 std::abs(at.x - m.PressedWhere.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                 std::abs(at.y - m.PressedWhere.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (doubled) {
    m.PressedOn = nullptr;
    Post(target, WM_LBUTTONDBLCLK);
    return;
  }
  m.PressedOn = target;
  m.PressedAt = now;
  m.PressedWhere = at;
  Post(target, WM_LBUTTONDOWN);
}

}  // namespace win32sim::impl

extern "C" {

// One capture on the desktop; only its own thread may release it.
HWND WINAPI SetCapture(HWND hWnd) {
  MouseState &m = M();
  HWND previous = GetCapture();
  if (FindLive(hWnd) != nullptr) m.Capture = hWnd;
  return previous;
}

BOOL WINAPI ReleaseCapture(VOID) {
  MouseState &m = M();
  Window *w = Find(m.Capture);
  if (w != nullptr && w->Thread == ntsim::CurrentThread()) m.Capture = nullptr;
  return TRUE;
}

HWND WINAPI GetCapture(VOID) {
  MouseState &m = M();
  Window *w = Find(m.Capture);
  return w != nullptr && w->Thread == ntsim::CurrentThread() ? m.Capture : nullptr;
}

}  // extern "C"
