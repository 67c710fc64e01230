// The keyboard and mouse as user32 sees them: the keys' state, injected
// input (keybd_event, mouse_event, SendInput), the cursor and what the
// mouse class driver reports; the virtual-key to scan-code map; system
// metrics and parameters; focus and the foreground window; user32's
// exports for the loader.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// Windows 2000's standard scheme on a 1024 x 768 screen.
const std::map<int, int> kDefaultMetrics = {
    {SM_CXSCREEN, 1024},  {SM_CYSCREEN, 768},  {SM_CXVSCROLL, 16},    {SM_CYHSCROLL, 16},
    {SM_CYCAPTION, 19},   {SM_CXBORDER, 1},    {SM_CYBORDER, 1},      {SM_CXDLGFRAME, 3},
    {SM_CYDLGFRAME, 3},   {SM_CYVTHUMB, 16},   {SM_CXHTHUMB, 16},     {SM_CXICON, 32},
    {SM_CYICON, 32},      {SM_CXCURSOR, 32},   {SM_CYCURSOR, 32},     {SM_CYMENU, 19},
    {SM_MOUSEPRESENT, 1}, {SM_CYVSCROLL, 16},  {SM_CXHSCROLL, 16},    {SM_SWAPBUTTON, 0},
    {SM_CXMIN, 112},      {SM_CYMIN, 27},      {SM_CXFRAME, 4},       {SM_CYFRAME, 4},
    {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4}, {SM_CMOUSEBUTTONS, 3}, {SM_MOUSEWHEELPRESENT, 1},
};

// Scan codes (set 1) of the US keyboard. Where two keys share a code
// (the arrows and the keypad), the first listed is what the code maps back to.
struct KeyCode {
  UINT Vk;
  // The code carries no extended prefix, so a left and right pair can share one: both Ctrl keys
  // are 0x1D and both Alt keys 0x38. Shift is the exception, with 0x2A on the left and 0x36 on the
  // right, which is why SpecificKey tells Shift by scan code and the other two by the extended
  // flag.
  UINT Scan;
};
// The order matters for the modifiers too. VK_SHIFT, VK_CONTROL and VK_MENU stand before their
// left and right forms, so a search by scan code meets the generic key first; moving VK_LSHIFT
// above VK_SHIFT would change what MapVirtualKeyA answers for 0x2A under map type 1.
const KeyCode kKeys[] = {
    {VK_ESCAPE, 0x01},  {'1', 0x02},         {'2', 0x03},         {'3', 0x04},
    {'4', 0x05},        {'5', 0x06},         {'6', 0x07},         {'7', 0x08},
    {'8', 0x09},        {'9', 0x0A},         {'0', 0x0B},         {VK_BACK, 0x0E},
    {VK_TAB, 0x0F},     {'Q', 0x10},         {'W', 0x11},         {'E', 0x12},
    {'R', 0x13},        {'T', 0x14},         {'Y', 0x15},         {'U', 0x16},
    {'I', 0x17},        {'O', 0x18},         {'P', 0x19},         {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D}, {'A', 0x1E},         {'S', 0x1F},         {'D', 0x20},
    {'F', 0x21},        {'G', 0x22},         {'H', 0x23},         {'J', 0x24},
    {'K', 0x25},        {'L', 0x26},         {VK_SHIFT, 0x2A},    {'Z', 0x2C},
    {'X', 0x2D},        {'C', 0x2E},         {'V', 0x2F},         {'B', 0x30},
    {'N', 0x31},        {'M', 0x32},         {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38},
    {VK_SPACE, 0x39},   {VK_CAPITAL, 0x3A},  {VK_F1, 0x3B},       {VK_F2, 0x3C},
    {VK_F3, 0x3D},      {VK_F4, 0x3E},       {VK_F5, 0x3F},       {VK_F6, 0x40},
    {VK_F7, 0x41},      {VK_F8, 0x42},       {VK_F9, 0x43},       {VK_F10, 0x44},
    {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46},   {VK_HOME, 0x47},     {VK_UP, 0x48},
    {VK_PRIOR, 0x49},   {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B},     {VK_NUMPAD5, 0x4C},
    {VK_RIGHT, 0x4D},   {VK_ADD, 0x4E},      {VK_END, 0x4F},      {VK_DOWN, 0x50},
    {VK_NEXT, 0x51},    {VK_INSERT, 0x52},   {VK_DELETE, 0x53},   {VK_F11, 0x57},
    {VK_F12, 0x58},     {VK_LWIN, 0x5B},     {VK_RWIN, 0x5C},     {VK_APPS, 0x5D},
    {VK_NUMPAD7, 0x47}, {VK_NUMPAD8, 0x48},  {VK_NUMPAD9, 0x49},  {VK_NUMPAD4, 0x4B},
    {VK_NUMPAD6, 0x4D}, {VK_NUMPAD1, 0x4F},  {VK_NUMPAD2, 0x50},  {VK_NUMPAD3, 0x51},
    {VK_NUMPAD0, 0x52}, {VK_DECIMAL, 0x53},  {VK_DIVIDE, 0x35},   {VK_LSHIFT, 0x2A},
    {VK_RSHIFT, 0x36},  {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {VK_LMENU, 0x38},
    {VK_RMENU, 0x38},
};

// The key a generic code stands for, by its scan code or extended flag.
int SpecificKey(int vk, UINT scan, bool extended) {
  // Anything but scan code 0x36 counts as the left Shift, so an injected VK_SHIFT with scan code 0
  // presses VK_LSHIFT. Keys that are already specific, and all other keys, pass through unchanged.
  switch (vk) {
    case VK_SHIFT:
      return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
    default:
      return vk;
  }
}

// The keys whose on/off state Press keeps in Toggled, beside whether they are held.
bool Toggles(int vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// The one place in these functions where Down and Toggled change. It expects a specific key:
// IsDown reads only the left and right entries for Shift, Ctrl and Alt, so a press stored under
// the generic code would not be seen.
void Press(int vk, bool down) {
  Desktop &d = D();
  // Codes outside 1 to 0xFF are dropped here, so callers may pass an unchecked code without
  // indexing past the tables.
  if (vk <= 0 || vk > 0xFF) return;
  // The toggle flips only when the key goes from up to down. Caps Lock pressed, repeated while
  // held and then released flips once, at the first press, so this test has to come before Down is
  // updated.
  if (down && !d.Down[size_t(vk)] && Toggles(vk)) d.Toggled[size_t(vk)] = !d.Toggled[size_t(vk)];
  d.Down[size_t(vk)] = down;
}

// Mouse buttons live in the same table under their VK_ codes, so this answers for them as well.
// The generic modifiers have no state of their own and are worked out from their two sides; a code
// out of range reads as up.
bool IsDown(int vk) {
  const auto &down = D().Down;
  switch (vk) {
    case VK_SHIFT:
      return down[VK_LSHIFT] || down[VK_RSHIFT];
    case VK_CONTROL:
      return down[VK_LCONTROL] || down[VK_RCONTROL];
    case VK_MENU:
      return down[VK_LMENU] || down[VK_RMENU];
    default:
      return vk > 0 && vk <= 0xFF && down[size_t(vk)];
  }
}

// Where the system puts keyboard and wheel input: the focus window of the
// foreground window's thread, else the foreground window.
HWND InputTarget() {
  Desktop &d = D();
  // The stored foreground handle is looked up again rather than trusted, as its window may be
  // gone. With no foreground window there is no target, and DeliverKey and DeliverWheel then post
  // nothing, although the key state has already changed.
  Window *fg = Find(d.Foreground);
  if (fg == nullptr) return nullptr;
  Queue *q = QueueOf(fg->Thread);
  // A focus handle that no longer resolves falls back to the foreground window, so input is not
  // posted to a window that has gone.
  return q != nullptr && Find(q->Focus) != nullptr ? q->Focus : d.Foreground;
}

// The inverse of SpecificKey: messages carry the generic code in wParam even when the caller
// injected a left or right key.
int GenericKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

// A key with Alt held (and not Ctrl), Alt itself and F10 are system keys.
void DeliverKey(int vk, WORD scan, DWORD flags, bool wasDown) {
  HWND target = InputTarget();
  if (target == nullptr) return;
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  int generic = GenericKey(vk);
  // Key has already applied this event, so Alt reads as down during its own press and, unless the
  // other Alt is held, as up during its own release. The test on VK_MENU below is what still makes
  // that release a WM_SYSKEYUP.
  bool alt = IsDown(VK_MENU);
  bool system = (alt && !IsDown(VK_CONTROL)) || generic == VK_MENU || generic == VK_F10;
  UINT msg = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  // Bits 0-15 hold a repeat count of 1, 16-23 the scan code, 24 the extended flag, 29 Alt, 30 the
  // state before this event and 31 the release. Pressing 'A' (scan 0x1E) gives 0x001E0001 and
  // releasing it 0xC01E0001; pressing left Alt (scan 0x38) gives 0x20380001.
  DWORD lParam = 1 | DWORD(scan & 0xFF) << 16 | ((flags & KEYEVENTF_EXTENDEDKEY) ? 1u << 24 : 0) |
                 (alt ? 1u << 29 : 0) | (wasDown ? 1u << 30 : 0) | (up ? 1u << 31 : 0);
  PostInput(target, msg, WPARAM(generic), LPARAM(lParam));
}

void Key(WORD vk, WORD scan, DWORD flags) {
  int specific = SpecificKey(vk, scan, (flags & KEYEVENTF_EXTENDEDKEY) != 0);
  // The earlier state has to be read before Press overwrites it; it becomes bit 30 of lParam, by
  // which a window tells an auto-repeat from a first press.
  bool wasDown = specific > 0 && specific <= 0xFF && D().Down[size_t(specific)];
  Press(specific, !(flags & KEYEVENTF_KEYUP));
  DeliverKey(vk, scan, flags, wasDown);
}

// WM_MOUSEWHEEL: the notch in the high word, the keys and buttons down in
// the low one, the cursor in lParam.
void DeliverWheel(SHORT delta) {
  // The wheel goes where the keyboard goes, to the focus, and not to the window under the cursor.
  // Nothing in the desktop's state changes, so with no target the notch is lost.
  HWND target = InputTarget();
  if (target == nullptr) return;
  WORD keys = (IsDown(VK_LBUTTON) ? MK_LBUTTON : 0) | (IsDown(VK_RBUTTON) ? MK_RBUTTON : 0) |
              (IsDown(VK_MBUTTON) ? MK_MBUTTON : 0) | (IsDown(VK_SHIFT) ? MK_SHIFT : 0) |
              (IsDown(VK_CONTROL) ? MK_CONTROL : 0);
  POINT at = D().Cursor;
  // The delta is signed but travels as a word: one notch towards the user is -120, which puts
  // 0xFF88 in the high half of wParam.
  PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, WORD(delta)), MAKELPARAM(at.x, at.y));
}

// Relative motion moves the cursor one pixel a unit (no acceleration);
// absolute motion is in 65536ths of the screen.
void Mouse(DWORD flags, LONG dx, LONG dy, DWORD data, CursorMove::Source from) {
  Desktop &d = D();
  // Motion is applied before the buttons, so an event that both moves and clicks clicks at the new
  // position. Without MOUSEEVENTF_MOVE, dx, dy and the absolute flag have no effect.
  if (flags & MOUSEEVENTF_MOVE) {
    if (flags & MOUSEEVENTF_ABSOLUTE) {
      // Only the low 16 bits count, and the product is widened to 64 bits before the shift. On a
      // screen 1024 wide, 32768 gives 512 and 65535 gives 1023, the last column.
      d.Cursor.x = LONG((LONGLONG(ULONG(dx) & 0xFFFF) * Metric(SM_CXSCREEN)) >> 16);
      d.Cursor.y = LONG((LONGLONG(ULONG(dy) & 0xFFFF) * Metric(SM_CYSCREEN)) >> 16);
    } else {
      d.Cursor.x += dx;
      d.Cursor.y += dy;
    }
    // Clamping comes first because RecordCursor logs the stored position and then tells the scroll
    // bar and window code that the mouse moved; they must not see a point off the screen.
    ClampCursor();
    RecordCursor(from);
  }
  bool leftWasDown = IsDown(VK_LBUTTON);
  if (flags & MOUSEEVENTF_LEFTDOWN) Press(VK_LBUTTON, true);
  if (flags & MOUSEEVENTF_LEFTUP) Press(VK_LBUTTON, false);
  // The left button's followers hear of a change of state, not of an event, so a second press
  // while the button is held is not announced again. The scroll bar code is told before the
  // general handler.
  if (IsDown(VK_LBUTTON) != leftWasDown) {
    ScrollBarButton(!leftWasDown);
    LeftButtonChanged(!leftWasDown);
  }
  if (flags & MOUSEEVENTF_RIGHTDOWN) Press(VK_RBUTTON, true);
  if (flags & MOUSEEVENTF_RIGHTUP) Press(VK_RBUTTON, false);
  if (flags & MOUSEEVENTF_MIDDLEDOWN) Press(VK_MBUTTON, true);
  if (flags & MOUSEEVENTF_MIDDLEUP) Press(VK_MBUTTON, false);
  if (flags & (MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP)) {
    // One call moves the extra buttons in one direction, with data choosing which; if both flags
    // are set, the press wins. ApplyMouseInput therefore makes separate calls for releases and
    // presses.
    bool down = (flags & MOUSEEVENTF_XDOWN) != 0;
    if (data & XBUTTON1) Press(VK_XBUTTON1, down);
    if (data & XBUTTON2) Press(VK_XBUTTON2, down);
  }
  if (flags & MOUSEEVENTF_WHEEL) DeliverWheel(SHORT(WORD(data)));
}

void RecordInput(InjectedInput::Source from, DWORD type, WORD vk, WORD scan, LONG dx, LONG dy,
                 DWORD data, DWORD flags, DWORD time, ULONG_PTR extra) {
  // Two times are kept: the simulated clock's now and the time the caller put in its INPUT.
  // keybd_event and mouse_event have no such argument and pass 0.
  D().InputLog.push_back(
      {from, ntsim::Now(), CurrentProcessId(), type, vk, scan, dx, dy, data, flags, time, extra});
}

void RecordFocus(FocusCall::Call what, HWND window, bool succeeded) {
  // The handle is logged as the caller gave it, so a refused call shows the bad handle with
  // succeeded false.
  D().FocusLog.push_back(
      {what, ntsim::Now(), window, ntsim::ThreadId(ntsim::CurrentThread()), succeeded});
}

// What SPIF_UPDATEINIFILE writes: the user's "Control Panel" values, as
// decimal text with its terminating zero.
void Persist(const char *key, const char *value, long number) {
  // A key that cannot be opened or created is passed over silently: the setting in the desktop's
  // state has changed already, and the caller still reports success.
  HKEY k = nullptr;
  std::string path = std::string("Control Panel\\") + key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return;
  char text[16];
  int n = std::snprintf(text, sizeof text, "%ld", number);
  // The size counts the terminating zero, hence n + 1: "500" is stored as 4 bytes.
  RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), DWORD(n + 1));
  RegCloseKey(k);
}

}  // namespace

namespace win32sim::impl {

// A value set in the desktop's own Metrics wins over the default scheme, and an index in neither
// gives 0. Cursor clamping and absolute motion read the screen size through here, so they follow a
// changed resolution.
int Metric(int index) {
  const auto &metrics = D().Metrics;
  auto it = metrics.find(index);
  if (it != metrics.end()) return it->second;
  auto def = kDefaultMetrics.find(index);
  return def == kDefaultMetrics.end() ? 0 : def->second;
}

void ClampCursor() {
  Desktop &d = D();
  // The inner max keeps the upper bound from falling below the lower one when the screen size is
  // 0, since std::clamp is undefined for reversed bounds. The last valid column is width - 1, so x
  // = 5000 on a screen 1024 wide becomes 1023.
  d.Cursor.x = std::clamp<LONG>(d.Cursor.x, 0, std::max(0, Metric(SM_CXSCREEN) - 1));
  d.Cursor.y = std::clamp<LONG>(d.Cursor.y, 0, std::max(0, Metric(SM_CYSCREEN) - 1));
}

// To be called after the cursor is stored and clamped. It logs each move request, even one that
// leaves the cursor where it was, and only then notifies the scroll bar and mouse code.
void RecordCursor(CursorMove::Source from) {
  D().CursorLog.push_back({from, ntsim::Now(), D().Cursor, CurrentProcessId()});
  ScrollBarCursorMoved();
  MouseMoved();
}

}  // namespace win32sim::impl

namespace win32sim {

// Translates a class driver record into mouse_event flags and sends it down the same path as
// injected input, but marked as coming from the mouse class and without an InputLog entry.
void ApplyMouseInput(const MOUSE_INPUT_DATA &record) {
  DWORD flags = 0;
  USHORT b = record.ButtonFlags;
  // Relative motion has no flag bit of its own, so it is recognised by a nonzero distance. An
  // absolute record always counts as a move, because 0, 0 is then a real position, the top left
  // corner.
  if (record.LastX != 0 || record.LastY != 0 || (record.Flags & MOUSE_MOVE_ABSOLUTE))
    flags |= MOUSEEVENTF_MOVE;
  if (record.Flags & MOUSE_MOVE_ABSOLUTE) flags |= MOUSEEVENTF_ABSOLUTE;
  if (b & MOUSE_LEFT_BUTTON_DOWN) flags |= MOUSEEVENTF_LEFTDOWN;
  if (b & MOUSE_LEFT_BUTTON_UP) flags |= MOUSEEVENTF_LEFTUP;
  if (b & MOUSE_RIGHT_BUTTON_DOWN) flags |= MOUSEEVENTF_RIGHTDOWN;
  if (b & MOUSE_RIGHT_BUTTON_UP) flags |= MOUSEEVENTF_RIGHTUP;
  if (b & MOUSE_MIDDLE_BUTTON_DOWN) flags |= MOUSEEVENTF_MIDDLEDOWN;
  if (b & MOUSE_MIDDLE_BUTTON_UP) flags |= MOUSEEVENTF_MIDDLEUP;
  if (b & MOUSE_WHEEL) flags |= MOUSEEVENTF_WHEEL;
  // One record may end one extra button and start the other.
  DWORD up = ((b & MOUSE_BUTTON_4_UP) ? XBUTTON1 : 0) | ((b & MOUSE_BUTTON_5_UP) ? XBUTTON2 : 0);
  DWORD down =
      ((b & MOUSE_BUTTON_4_DOWN) ? XBUTTON1 : 0) | ((b & MOUSE_BUTTON_5_DOWN) ? XBUTTON2 : 0);
  if (up) Mouse(MOUSEEVENTF_XUP, 0, 0, up, CursorMove::Source::MouseClass);
  if (down) Mouse(MOUSEEVENTF_XDOWN, 0, 0, down, CursorMove::Source::MouseClass);
  Mouse(flags, record.LastX, record.LastY, record.ButtonData, CursorMove::Source::MouseClass);
}

// Sets the state alone: no message is posted and nothing is logged. A generic modifier goes down
// on its left side but comes up on both, so that after a release IsDown gives false whichever side
// was held.
void SetKeyDown(int vk, bool down) {
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    Press(SpecificKey(vk, 0, false), down);
    if (!down) Press(SpecificKey(vk, vk == VK_SHIFT ? 0x36 : 0, true), false);
    return;
  }
  Press(vk, down);
}

bool KeyDown(int vk) { return IsDown(vk); }

// In ascending order, mouse buttons included. A held Shift appears as VK_LSHIFT or VK_RSHIFT,
// since Press is given the specific key.
std::vector<int> KeysDown() {
  std::vector<int> out;
  for (int vk = 1; vk <= 0xFF; ++vk)
    if (D().Down[size_t(vk)]) out.push_back(vk);
  return out;
}

void FollowMouseClass() {
  // The reporting device is ignored, so all mice drive the one cursor and one set of buttons.
  ntsim::SetMouseListener(
      [](ntsim::DevNode *, const MOUSE_INPUT_DATA &record) { ApplyMouseInput(record); });
}

}  // namespace win32sim

extern "C" {

// ---- Injected input -----------------------------------------------------------------------

VOID WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
  // Logged before it takes effect, and whether or not a window is there to receive the key.
  RecordInput(InjectedInput::Source::KeybdEvent, INPUT_KEYBOARD, bVk, bScan, 0, 0, 0, dwFlags, 0,
              dwExtraInfo);
  Key(bVk, bScan, dwFlags);
}

VOID WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo) {
  RecordInput(InjectedInput::Source::MouseEvent, INPUT_MOUSE, 0, 0, LONG(dx), LONG(dy), dwData,
              dwFlags, 0, dwExtraInfo);
  Mouse(dwFlags, LONG(dx), LONG(dy), dwData, CursorMove::Source::Injected);
}

UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
  // A wrong cbSize would make the array's stride wrong, so the call is refused before any element
  // is read.
  if (pInputs == nullptr || cInputs == 0 || cbSize != int(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < cInputs; ++i) {
    const INPUT &in = pInputs[i];
    switch (in.type) {
      case INPUT_MOUSE:
        RecordInput(InjectedInput::Source::SendInput, in.type, 0, 0, in.mi.dx, in.mi.dy,
                    in.mi.mouseData, in.mi.dwFlags, in.mi.time, in.mi.dwExtraInfo);
        Mouse(in.mi.dwFlags, in.mi.dx, in.mi.dy, in.mi.mouseData, CursorMove::Source::Injected);
        break;
      case INPUT_KEYBOARD:
        RecordInput(InjectedInput::Source::SendInput, in.type, in.ki.wVk, in.ki.wScan, 0, 0, 0,
                    in.ki.dwFlags, in.ki.time, in.ki.dwExtraInfo);
        Key(in.ki.wVk, in.ki.wScan, in.ki.dwFlags);
        break;
      case INPUT_HARDWARE:
        // Hardware input is only logged, with uMsg in the data field. It changes no state but
        // still counts as inserted.
        RecordInput(InjectedInput::Source::SendInput, in.type, 0, 0, 0, 0, in.hi.uMsg, 0, 0, 0);
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        // The elements before the bad one have already been applied and stay so; the return value
        // is their number. With a bad type in the third element the result is 2.
        return i;
    }
  }
  return cInputs;
}

// 0: virtual key to scan code; 1: scan code to virtual key (left and right
// alike); 2: virtual key to its unshifted character; 3: scan code to the
// left or right key.
UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    case 0:
      for (const KeyCode &k : kKeys)
        if (k.Vk == uCode) return k.Scan;
      return 0;
    case 1:
    case 3:
      // The table lists 0x36 under VK_RSHIFT alone, so without this line map type 1 would return
      // the right key instead of the generic VK_SHIFT.
      if (uCode == 0x36) return uMapType == 3 ? VK_RSHIFT : VK_SHIFT;
      for (const KeyCode &k : kKeys) {
        if (k.Scan != uCode) continue;
        // The first match is the generic key, and with the extended flag false it resolves to the
        // left side: 0x1D finds VK_CONTROL and returns VK_LCONTROL. Type 1 returns VK_CONTROL for
        // the same code.
        if (uMapType == 3) return UINT(SpecificKey(int(k.Vk), uCode, false));
        return k.Vk;
      }
      return 0;
    case 2:
      if ((uCode >= 'A' && uCode <= 'Z') || (uCode >= '0' && uCode <= '9') || uCode == VK_SPACE)
        return uCode;
      if (uCode == VK_RETURN) return '\r';
      if (uCode == VK_BACK) return '\b';
      if (uCode == VK_TAB) return '\t';
      if (uCode == VK_ESCAPE) return 0x1B;
      return 0;
    default:
      return 0;
  }
}

// The top bit says the key is held, which makes the SHORT negative; no other bit is set here.
SHORT WINAPI GetAsyncKeyState(int vKey) { return IsDown(vKey) ? SHORT(0x8000) : SHORT(0); }

// The thread's own key state is the system's here: nothing is queued
// between the two.
SHORT WINAPI GetKeyState(int nVirtKey) {
  SHORT state = GetAsyncKeyState(nVirtKey);
  // The low bit is the toggle: Caps Lock switched on gives 1 when released and 0x8001 while held.
  if (nVirtKey > 0 && nVirtKey <= 0xFF && D().Toggled[size_t(nVirtKey)]) state = SHORT(state | 1);
  return state;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *lpPoint = D().Cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  Desktop &d = D();
  d.Cursor = {X, Y};
  ClampCursor();
  RecordCursor(CursorMove::Source::SetCursorPos);
  return TRUE;
}

// ---- Focus and the foreground -------------------------------------------------------------------

HWND WINAPI GetForegroundWindow(VOID) {
  Sweep();
  HWND h = D().Foreground;
  // The handle is checked again on the way out, so the caller gets null rather than the handle of
  // a window that is gone.
  return Find(h) != nullptr ? h : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    RecordFocus(FocusCall::Call::SetForegroundWindow, hWnd, false);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SetForeground(hWnd);
  RecordFocus(FocusCall::Call::SetForegroundWindow, hWnd, true);
  return TRUE;
}

// Only a top-level window of the calling thread can be made active.
HWND WINAPI SetActiveWindow(HWND hWnd) {
  Window *w = FindLive(hWnd);
  Queue &q = MyQueue();
  // Child windows and windows of other threads are refused. Null is the failure value, but it is
  // also returned on success when no window was active before.
  if (w == nullptr || w->Parent != nullptr || w->Thread != ntsim::CurrentThread()) {
    RecordFocus(FocusCall::Call::SetActiveWindow, hWnd, false);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = Find(q.Active) ? q.Active : nullptr;
  q.Active = hWnd;
  // The focus stays put if it is already inside the window being activated, for instance on one of
  // its controls; otherwise it moves to the window itself.
  if (q.Focus == nullptr || RootOf(q.Focus) != hWnd) q.Focus = hWnd;
  Window *fg = Find(D().Foreground);
  // The foreground follows only if this thread already owns it, so a background thread can change
  // its own active window without taking the keyboard from another.
  if (fg != nullptr && fg->Thread == ntsim::CurrentThread()) D().Foreground = hWnd;
  RecordFocus(FocusCall::Call::SetActiveWindow, hWnd, true);
  return previous;
}

HWND WINAPI GetActiveWindow(VOID) {
  Sweep();
  Queue &q = MyQueue();
  return Find(q.Active) ? q.Active : nullptr;
}

HWND WINAPI SetFocus(HWND hWnd) {
  Sweep();
  Queue &q = MyQueue();
  HWND previous = Find(q.Focus) ? q.Focus : nullptr;
  // Null clears the thread's focus but leaves its active window; that is a success, whose result
  // is the previous focus.
  if (hWnd == nullptr) {
    q.Focus = nullptr;
    RecordFocus(FocusCall::Call::SetFocus, hWnd, true);
    return previous;
  }
  Window *w = Find(hWnd);
  if (w == nullptr || w->Thread != ntsim::CurrentThread()) {
    RecordFocus(FocusCall::Call::SetFocus, hWnd, false);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  q.Focus = hWnd;
  // Unlike SetActiveWindow this accepts a child, so the active window becomes the child's
  // top-level window to keep the two in step. The foreground window is left alone.
  q.Active = RootOf(hWnd);
  RecordFocus(FocusCall::Call::SetFocus, hWnd, true);
  return previous;
}

HWND WINAPI GetFocus(VOID) {
  Sweep();
  Queue &q = MyQueue();
  return Find(q.Focus) ? q.Focus : nullptr;
}

// ---- Metrics and parameters
// ----------------------------------------------------------------------

int WINAPI GetSystemMetrics(int nIndex) { return Metric(nIndex); }

UINT WINAPI GetDoubleClickTime(VOID) { return D().DoubleClickTime; }

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
  Desktop &d = D();
  bool nine = IsWindows9x(PsGetCurrentProcess());
  // Each case sets result on success and set when it changed something. A case that breaks early
  // leaves result FALSE and so ends in the shared log entry and ERROR_INVALID_PARAMETER below.
  bool set = false;
  BOOL result = FALSE;
  DWORD error = ERROR_INVALID_PARAMETER;
  switch (uiAction) {
    case SPI_GETWHEELSCROLLLINES:
      if (pvParam == nullptr) break;
      *static_cast<UINT *>(pvParam) = d.WheelLines;
      result = TRUE;
      break;
    case SPI_SETWHEELSCROLLLINES:
      d.WheelLines = uiParam;
      if (fWinIni & SPIF_UPDATEINIFILE) Persist("Desktop", "WheelScrollLines", long(uiParam));
      result = TRUE;
      set = true;
      break;
    case SPI_SETDOUBLECLICKTIME:
      // Zero restores the default of 500 milliseconds, and the value after that substitution is
      // what gets persisted.
      d.DoubleClickTime = uiParam ? uiParam : 500;
      if (fWinIni & SPIF_UPDATEINIFILE)
        Persist("Mouse", "DoubleClickSpeed", long(d.DoubleClickTime));
      result = TRUE;
      set = true;
      break;
    case SPI_GETMOUSE:
      if (pvParam == nullptr) break;
      // As many bytes as MouseParams holds are copied, in both directions, so the caller's buffer
      // must be at least that large. The order is the two thresholds and then the speed.
      std::memcpy(pvParam, d.MouseParams, sizeof d.MouseParams);
      result = TRUE;
      break;
    case SPI_SETMOUSE:
      if (pvParam == nullptr) break;
      std::memcpy(d.MouseParams, pvParam, sizeof d.MouseParams);
      if (fWinIni & SPIF_UPDATEINIFILE) {
        Persist("Mouse", "MouseThreshold1", d.MouseParams[0]);
        Persist("Mouse", "MouseThreshold2", d.MouseParams[1]);
        Persist("Mouse", "MouseSpeed", d.MouseParams[2]);
      }
      result = TRUE;
      set = true;
      break;
    // Pointer trails are a Windows 9x feature; Windows 2000 and NT 4 refuse them.
    case SPI_GETMOUSETRAILS:
      if (!nine || pvParam == nullptr) break;
      *static_cast<UINT *>(pvParam) = d.MouseTrails;
      result = TRUE;
      break;
    case SPI_SETMOUSETRAILS:
      if (!nine) break;
      d.MouseTrails = uiParam;
      if (fWinIni & SPIF_UPDATEINIFILE) Persist("Mouse", "MouseTrails", long(uiParam));
      result = TRUE;
      set = true;
      break;
    default:
      break;
  }
  // Refused and unknown actions are logged too, with result FALSE, so this stands before the error
  // return.
  d.SpiLog.push_back({ntsim::Now(), uiAction, uiParam, fWinIni, result, CurrentProcessId()});
  if (!result) {
    SetLastError(error);
    return FALSE;
  }
  // The change is announced without waiting on anyone, so a hung window
  // cannot hold the caller.
  if (set && (fWinIni & SPIF_SENDCHANGE))
    SendNotifyMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, uiAction, 0);
  return TRUE;
}

}  // extern "C"

namespace win32sim::impl {

// Fills the name-to-address table through which the loader finds user32's functions. The macro
// takes both the key and the address from one identifier, so they cannot drift apart; a new
// function needs its own line here to be in the table.
void BuildExports(std::map<std::string, void *> &exports) {
#define TACTRA_EXPORT(name) exports[#name] = reinterpret_cast<void *>(&name)
  TACTRA_EXPORT(RegisterClassExA);
  TACTRA_EXPORT(RegisterClassA);
  TACTRA_EXPORT(UnregisterClassA);
  TACTRA_EXPORT(CreateWindowExA);
  TACTRA_EXPORT(DestroyWindow);
  TACTRA_EXPORT(ShowWindow);
  TACTRA_EXPORT(IsWindow);
  TACTRA_EXPORT(IsWindowVisible);
  TACTRA_EXPORT(IsWindowEnabled);
  TACTRA_EXPORT(EnableWindow);
  TACTRA_EXPORT(IsChild);
  TACTRA_EXPORT(FindWindowA);
  TACTRA_EXPORT(FindWindowExA);
  TACTRA_EXPORT(EnumWindows);
  TACTRA_EXPORT(EnumChildWindows);
  TACTRA_EXPORT(GetWindowThreadProcessId);
  TACTRA_EXPORT(GetClassNameA);
  TACTRA_EXPORT(GetWindowTextA);
  TACTRA_EXPORT(GetWindowTextLengthA);
  TACTRA_EXPORT(SetWindowTextA);
  TACTRA_EXPORT(GetWindowLongA);
  TACTRA_EXPORT(SetWindowLongA);
  TACTRA_EXPORT(GetParent);
  TACTRA_EXPORT(GetWindow);
  TACTRA_EXPORT(GetAncestor);
  TACTRA_EXPORT(GetDesktopWindow);
  TACTRA_EXPORT(GetWindowRect);
  TACTRA_EXPORT(GetClientRect);
  TACTRA_EXPORT(ClientToScreen);
  TACTRA_EXPORT(ScreenToClient);
  TACTRA_EXPORT(WindowFromPoint);
  TACTRA_EXPORT(ChildWindowFromPoint);
  TACTRA_EXPORT(ChildWindowFromPointEx);
  TACTRA_EXPORT(GetScrollInfo);
  TACTRA_EXPORT(SetScrollInfo);
  TACTRA_EXPORT(MoveWindow);
  TACTRA_EXPORT(SetWindowPos);
  TACTRA_EXPORT(SetRect);
  TACTRA_EXPORT(SetRectEmpty);
  TACTRA_EXPORT(CopyRect);
  TACTRA_EXPORT(IsRectEmpty);
  TACTRA_EXPORT(PtInRect);
  TACTRA_EXPORT(OffsetRect);
  TACTRA_EXPORT(InflateRect);
  TACTRA_EXPORT(IntersectRect);
  TACTRA_EXPORT(EqualRect);
  TACTRA_EXPORT(PostMessageA);
  TACTRA_EXPORT(PostThreadMessageA);
  TACTRA_EXPORT(SendMessageA);
  TACTRA_EXPORT(SendMessageTimeoutA);
  TACTRA_EXPORT(SendNotifyMessageA);
  TACTRA_EXPORT(GetMessageA);
  TACTRA_EXPORT(PeekMessageA);
  TACTRA_EXPORT(TranslateMessage);
  TACTRA_EXPORT(DispatchMessageA);
  TACTRA_EXPORT(PostQuitMessage);
  TACTRA_EXPORT(WaitMessage);
  TACTRA_EXPORT(InSendMessage);
  TACTRA_EXPORT(IsHungAppWindow);
  TACTRA_EXPORT(RegisterWindowMessageA);
  TACTRA_EXPORT(DefWindowProcA);
  TACTRA_EXPORT(CallWindowProcA);
  TACTRA_EXPORT(SetTimer);
  TACTRA_EXPORT(KillTimer);
  TACTRA_EXPORT(MessageBoxA);
  TACTRA_EXPORT(BeginPaint);
  TACTRA_EXPORT(EndPaint);
  TACTRA_EXPORT(DrawTextA);
  TACTRA_EXPORT(UpdateWindow);
  TACTRA_EXPORT(InvalidateRect);
  TACTRA_EXPORT(ValidateRect);
  TACTRA_EXPORT(LoadIconA);
  TACTRA_EXPORT(LoadCursorA);
  TACTRA_EXPORT(SetCursor);
  TACTRA_EXPORT(GetCursor);
  TACTRA_EXPORT(ShowCursor);
  TACTRA_EXPORT(keybd_event);
  TACTRA_EXPORT(mouse_event);
  TACTRA_EXPORT(SendInput);
  TACTRA_EXPORT(MapVirtualKeyA);
  TACTRA_EXPORT(GetAsyncKeyState);
  TACTRA_EXPORT(GetKeyState);
  TACTRA_EXPORT(GetCursorPos);
  TACTRA_EXPORT(SetCursorPos);
  TACTRA_EXPORT(GetForegroundWindow);
  TACTRA_EXPORT(SetForegroundWindow);
  TACTRA_EXPORT(SetActiveWindow);
  TACTRA_EXPORT(GetActiveWindow);
  TACTRA_EXPORT(SetFocus);
  TACTRA_EXPORT(GetFocus);
  TACTRA_EXPORT(GetSystemMetrics);
  TACTRA_EXPORT(SystemParametersInfoA);
  TACTRA_EXPORT(GetDoubleClickTime);
#undef TACTRA_EXPORT
}

// Returns the desktop's own map by reference, not a copy, so an entry removed from it is gone for
// later lookups too.
const std::map<std::string, void *> &User32Exports() { return D().Exports; }

}  // namespace win32sim::impl
