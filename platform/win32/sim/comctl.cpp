// The common controls: the toolbar (buttons of one bitmap's images, their
// states, clicks and tooltips), the tooltip window it owns and the
// trackbar. Their classes belong to the process that starts the controls.
#include <algorithm>
#include <cstring>

#include "desktop.h"
#include "dialogsim.h"
#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// The width in pixels of a separator, whatever its own record says; RectOf adds it up to place the
// buttons that follow.
constexpr int kSeparatorWidth = 8;
// Sent by the control surface, never by a program.
constexpr UINT kTipRequest = WM_USER + 0x7E01;
// Posted by DragTrackbar with the wanted position in lParam, and handled in TrackbarProc on the
// trackbar's own thread.
constexpr UINT kUserDrag = WM_USER + 0x7E02;

struct Toolbar {
  // The distance in bytes between two buttons in the array a caller passes to TB_ADDBUTTONSA. The
  // stored buttons have the size of this build's TBBUTTON regardless.
  UINT StructSize = sizeof(TBBUTTON);
  SIZE ImageSize{16, 15};
  SIZE ButtonSize{24, 22};
  HINSTANCE BitmapInstance = nullptr;
  UINT_PTR BitmapId = 0;
  int Images = 0;
  std::vector<TBBUTTON> Buttons;
  HWND ToolTips = nullptr;
  int Held = -1;  // the command the left button went down on
};

struct Trackbar {
  int Min = 0, Max = 100, Pos = 0;
};

// Pos is kept within Min and Max by clamping on every change. A change of range can move Pos
// without an entry in Positions, so the last entry need not equal Pos.
struct ProgressBar {
  HWND Window = nullptr;
  int Min = 0, Max = 100, Pos = 0, Step = 10;
  std::vector<int> Positions;  // every position it was set to, in order
};

struct ComctlState {
  std::string Mark;
  std::map<HWND, Toolbar> Toolbars;
  std::map<HWND, Trackbar> Trackbars;
  std::map<HWND, ProgressBar> Progress;
  std::vector<ProgressBar> EndedProgress;  // as each was when destroyed
};

// The state is replaced as a whole when S().Mark changes. Pointers and references taken from it
// are dead after that, so they are fetched again for each message.
ComctlState &Cc() {
  static ComctlState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new ComctlState;
    state->Mark = mark;
  }
  return *state;
}

// The pointer leads into a std::map node: it stays good while other toolbars come and go, and dies
// when this toolbar's WM_NCDESTROY erases the node.
Toolbar *ToolbarOf(HWND h) {
  auto it = Cc().Toolbars.find(h);
  return it == Cc().Toolbars.end() ? nullptr : &it->second;
}

// Gives the first button with this command, or -1. Separators are passed over, so one that carries
// the same number is not taken for the button.
int IndexOf(const Toolbar &t, int command) {
  for (size_t i = 0; i < t.Buttons.size(); ++i)
    if (!(t.Buttons[i].fsStyle & TBSTYLE_SEP) && t.Buttons[i].idCommand == command) return int(i);
  return -1;
}

// The index must be within Buttons. The left edge is the sum of the widths before it, with hidden
// buttons taking no room. With the default 24 by 22 buttons, the second button in "button,
// separator, button" starts at 24 + 8 = 32 and gets {32, 0, 56, 22}. A hidden button still gets a
// rectangle here.
RECT RectOf(const Toolbar &t, size_t index) {
  LONG x = 0;
  for (size_t i = 0; i < index; ++i) {
    if (t.Buttons[i].fsState & TBSTATE_HIDDEN) continue;
    x += (t.Buttons[i].fsStyle & TBSTYLE_SEP) ? kSeparatorWidth : t.ButtonSize.cx;
  }
  LONG width = (t.Buttons[index].fsStyle & TBSTYLE_SEP) ? kSeparatorWidth : t.ButtonSize.cx;
  return {x, 0, x + width, t.ButtonSize.cy};
}

// Gives the command under a point in client coordinates, or -1 over a separator, a gap left at the
// end or the outside. Hidden buttons must be skipped, since RectOf gives them the same left edge
// as the button that follows.
int CommandAt(const Toolbar &t, POINT p) {
  for (size_t i = 0; i < t.Buttons.size(); ++i) {
    const TBBUTTON &b = t.Buttons[i];
    if ((b.fsStyle & TBSTYLE_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
    RECT r = RectOf(t, i);
    if (PtInRect(&r, p)) return b.idCommand;
  }
  return -1;
}

struct TipRequest {
  int Command;
  std::string Text;
};

// What a tooltip shows for a button: asked of the toolbar's owner, as the
// tooltip's TTN_NEEDTEXTA reaches it through the toolbar.
void AskTip(HWND h, Toolbar &t, TipRequest *request) {
  HWND parent = GetParent(h);
  // On these early returns the request's text stays as the caller set it, which ToolTipText makes
  // the empty string.
  if (t.ToolTips == nullptr || parent == nullptr || IndexOf(t, request->Command) < 0) return;
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = t.ToolTips;
  info.hdr.idFrom = UINT_PTR(request->Command);
  info.hdr.code = TTN_NEEDTEXTA;
  // The pointer starts at the structure's own buffer, so the owner may answer in three ways: fill
  // szText, point lpszText at its own string, or put a string resource number there with hinst.
  info.lpszText = info.szText;
  SendMessageA(parent, WM_NOTIFY, WPARAM(request->Command), LPARAM(&info));
  if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACKA) return;
  // A pointer value that fits in 16 bits is a resource number and must not be read as a string.
  if (IS_INTRESOURCE(info.lpszText)) {
    char text[256];
    if (info.hinst && LoadStringA(info.hinst, UINT(ULONG_PTR(info.lpszText)), text, sizeof text))
      request->Text = text;
    return;
  }
  // The length is bounded by the buffer when the owner used szText, which need not end in a zero
  // if filled to the brim; a string of the owner's is read up to 1024 characters.
  size_t limit = info.lpszText == info.szText ? sizeof info.szText : 1024;
  request->Text.assign(info.lpszText, strnlen(info.lpszText, limit));
}

// Returns the index of the first image added, or -1 if the resource can't be used; CreateToolbarEx
// takes a negative answer as failure.
LRESULT AddBitmap(Toolbar &t, int count, const TBADDBITMAP *add) {
  if (add == nullptr) return -1;
  const RESOURCEENTRY *r =
      FindModuleResource(add->hInst, RT_BITMAP, reinterpret_cast<LPCSTR>(add->nID));
  if (r == nullptr || r->cbData < 16) return -1;
  LONG width;
  // A bitmap resource starts with its info header, without a file header, so the width lies 4
  // bytes in, after the header's size field. It is copied out because resource data need not be
  // aligned.
  std::memcpy(&width, static_cast<const BYTE *>(r->lpData) + 4, sizeof width);
  // The images stand side by side in one strip. A strip 160 wide with images 16 wide holds 10, so
  // a count of 12 adds 10, and the next bitmap's first index is 10. ImageSize must therefore be
  // set before the bitmap is added.
  int fits = t.ImageSize.cx > 0 ? int(width / t.ImageSize.cx) : 0;
  // One bitmap is remembered: a later TB_ADDBITMAP replaces these two while Images keeps adding
  // up.
  t.BitmapInstance = add->hInst;
  t.BitmapId = add->nID;
  int first = t.Images;
  t.Images += std::min(count, fits);
  return first;
}

// The tooltip window needs no state of its own; its text is fetched through the toolbar by AskTip.
LRESULT CALLBACK ToolTipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(h, msg, wParam, lParam);
}

LRESULT CALLBACK ToolbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // The record begins here. Messages that come before WM_CREATE find none and go to
    // DefWindowProcA below.
    Toolbar &t = Cc().Toolbars[h];
    if (GetWindowLongA(h, GWL_STYLE) & TBSTYLE_TOOLTIPS)
      t.ToolTips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0,
                                   h, nullptr, nullptr, nullptr);
    return 0;
  }
  Toolbar *t = ToolbarOf(h);
  if (t == nullptr) return DefWindowProcA(h, msg, wParam, lParam);
  // Worked out for every message, but it has a meaning just where wParam is a command;
  // TB_GETBUTTON and TB_GETITEMRECT take wParam as an index instead.
  int index = IndexOf(*t, int(wParam));
  switch (msg) {
    case TB_BUTTONSTRUCTSIZE:
      t->StructSize = UINT(wParam);
      return 0;
    case TB_SETBITMAPSIZE:
      t->ImageSize = {LOWORD(lParam), HIWORD(lParam)};
      return TRUE;
    case TB_SETBUTTONSIZE:
      t->ButtonSize = {LOWORD(lParam), HIWORD(lParam)};
      return TRUE;
    case TB_ADDBITMAP:
      return AddBitmap(*t, int(wParam), reinterpret_cast<const TBADDBITMAP *>(lParam));
    case TB_ADDBUTTONSA: {
      // A stride shorter than TBBUTTON would make the copies below overlap into the next element
      // and run past the last one.
      if (lParam == 0 || t->StructSize < sizeof(TBBUTTON)) return FALSE;
      auto *from = reinterpret_cast<const BYTE *>(lParam);
      for (UINT i = 0; i < UINT(wParam); ++i) {
        TBBUTTON b;
        // Elements are StructSize bytes apart but sizeof b bytes are taken: with a stride of 24,
        // the third button is read at byte 48 and whatever a longer structure adds is left out.
        std::memcpy(&b, from + i * t->StructSize, sizeof b);
        t->Buttons.push_back(b);
      }
      return TRUE;
    }
    case TB_BUTTONCOUNT:
      return LRESULT(t->Buttons.size());
    case TB_COMMANDTOINDEX:
      return index;
    case TB_GETSTATE:
      return index < 0 ? -1 : t->Buttons[size_t(index)].fsState;
    case TB_SETSTATE:
      if (index < 0) return FALSE;
      // Replaces the whole state, so a bit missing from the new value is cleared, unlike the four
      // messages below that change one bit.
      t->Buttons[size_t(index)].fsState = BYTE(LOWORD(lParam));
      return TRUE;
    case TB_ENABLEBUTTON:
    case TB_PRESSBUTTON:
    case TB_CHECKBUTTON:
    case TB_HIDEBUTTON: {
      if (index < 0) return FALSE;
      BYTE bit = msg == TB_ENABLEBUTTON  ? TBSTATE_ENABLED
                 : msg == TB_PRESSBUTTON ? TBSTATE_PRESSED
                 : msg == TB_CHECKBUTTON ? TBSTATE_CHECKED
                                         : TBSTATE_HIDDEN;
      BYTE &state = t->Buttons[size_t(index)].fsState;
      // The other bits are kept: an enabled button (0x04) that is hidden (0x08) becomes 0x0C, and
      // showing it again gives 0x04.
      state = LOWORD(lParam) ? BYTE(state | bit) : BYTE(state & ~bit);
      return TRUE;
    }
    case TB_ISBUTTONENABLED:
      return index >= 0 && (t->Buttons[size_t(index)].fsState & TBSTATE_ENABLED);
    case TB_ISBUTTONPRESSED:
      return index >= 0 && (t->Buttons[size_t(index)].fsState & TBSTATE_PRESSED);
    case TB_ISBUTTONCHECKED:
      return index >= 0 && (t->Buttons[size_t(index)].fsState & TBSTATE_CHECKED);
    case TB_ISBUTTONHIDDEN:
      return index >= 0 && (t->Buttons[size_t(index)].fsState & TBSTATE_HIDDEN);
    case TB_GETBUTTON:
      if (wParam >= t->Buttons.size() || lParam == 0) return FALSE;
      std::memcpy(reinterpret_cast<void *>(lParam), &t->Buttons[wParam], sizeof(TBBUTTON));
      return TRUE;
    case TB_GETITEMRECT:
      if (wParam >= t->Buttons.size() || lParam == 0) return FALSE;
      *reinterpret_cast<RECT *>(lParam) = RectOf(*t, wParam);
      return TRUE;
    case TB_GETTOOLTIPS:
      return LRESULT(t->ToolTips);
    case TB_AUTOSIZE:
      return 0;
    case WM_LBUTTONDOWN: {
      // Mouse coordinates are signed 16-bit values. Without the casts to short, a point left of or
      // above the window, such as -1, would read as 65535.
      int command = CommandAt(*t, {short(LOWORD(lParam)), short(HIWORD(lParam))});
      int i = IndexOf(*t, command);
      if (i < 0 || !(t->Buttons[size_t(i)].fsState & TBSTATE_ENABLED)) return 0;
      t->Buttons[size_t(i)].fsState |= TBSTATE_PRESSED;
      t->Held = command;
      return 0;
    }
    case WM_LBUTTONUP: {
      int held = t->Held;
      // Cleared before anything else, so a second button-up, or one without a button-down, finds
      // -1 and does not click.
      t->Held = -1;
      int i = IndexOf(*t, held);
      if (i < 0) return 0;
      TBBUTTON &b = t->Buttons[size_t(i)];
      // The button comes up wherever the mouse is released; whether that was a click is decided
      // next.
      b.fsState &= BYTE(~TBSTATE_PRESSED);
      bool over = CommandAt(*t, {short(LOWORD(lParam)), short(HIWORD(lParam))}) == held;
      // A click needs the release over the button that was pressed, and the button still enabled.
      // The command is sent last and neither t nor b is used after it, because the handler may
      // destroy the toolbar or add buttons, which would leave both dangling.
      if (over && (b.fsState & TBSTATE_ENABLED) && GetParent(h) != nullptr)
        SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(WORD(held), BN_CLICKED), LPARAM(h));
      return 0;
    }
    case WM_NOTIFY:
      // Passes the tooltip's notifications on to the toolbar's parent and hands the parent's
      // answer back.
      return GetParent(h) ? SendMessageA(GetParent(h), WM_NOTIFY, wParam, lParam) : 0;
    case kTipRequest:
      AskTip(h, *t, reinterpret_cast<TipRequest *>(lParam));
      return 0;
    case WM_DESTROY:
      // The tooltip is a popup, so CreateWindowFor makes the toolbar's top-level window its owner,
      // not the toolbar. It would outlive a toolbar destroyed alone, so the toolbar takes it down
      // here.
      if (t->ToolTips != nullptr && IsWindow(t->ToolTips)) DestroyWindow(t->ToolTips);
      break;
    case WM_NCDESTROY:
      Cc().Toolbars.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

// Tells the parent as a scroll bar would: the code in the low word, the position cut to 16 bits in
// the high word, and the trackbar's handle in lParam.
void NotifyTrack(HWND h, WORD code, int pos) {
  HWND parent = GetParent(h);
  if (parent == nullptr) return;
  UINT msg = (GetWindowLongA(h, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageA(parent, msg, MAKEWPARAM(code, WORD(pos)), LPARAM(h));
}

LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    Cc().Trackbars[h] = Trackbar{};
    return 0;
  }
  auto it = Cc().Trackbars.find(h);
  if (it == Cc().Trackbars.end()) return DefWindowProcA(h, msg, wParam, lParam);
  Trackbar &t = it->second;
  // The lower limit is applied last, so if Min is above Max the result is Min.
  auto clamp = [&t](LONG p) { return int(std::max<LONG>(t.Min, std::min<LONG>(p, t.Max))); };
  switch (msg) {
    case TBM_GETPOS:
      return t.Pos;
    case TBM_GETRANGEMIN:
      return t.Min;
    case TBM_GETRANGEMAX:
      return t.Max;
    case TBM_SETPOS:
      t.Pos = clamp(LONG(lParam));
      return 0;
    case TBM_SETRANGE:
      // Both limits are signed 16-bit halves of lParam, so a range such as -10 to 10 comes
      // through; TBM_SETRANGEMIN and TBM_SETRANGEMAX take full integers.
      t.Min = short(LOWORD(lParam));
      t.Max = short(HIWORD(lParam));
      t.Pos = clamp(t.Pos);
      return 0;
    case TBM_SETRANGEMIN:
      t.Min = int(lParam);
      t.Pos = clamp(t.Pos);
      return 0;
    case TBM_SETRANGEMAX:
      t.Max = int(lParam);
      t.Pos = clamp(t.Pos);
      return 0;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE:
      return 0;
    case kUserDrag: {
      if (!IsWindowEnabled(h)) return 0;
      int pos = clamp(LONG(lParam));
      // The position is stored before the parent hears of it, so TBM_GETPOS in its handler gives
      // the new value. After the first notification just h and the local pos are used, as a
      // handler may destroy the trackbar and its record.
      t.Pos = pos;
      NotifyTrack(h, TB_THUMBTRACK, pos);
      NotifyTrack(h, TB_THUMBPOSITION, pos);
      NotifyTrack(h, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_NCDESTROY:
      Cc().Trackbars.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

// A step past the end wraps to the start, as the control does.
LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    Cc().Progress[h] = ProgressBar{};
    Cc().Progress[h].Window = h;
    return 0;
  }
  auto it = Cc().Progress.find(h);
  if (it == Cc().Progress.end()) return DefWindowProcA(h, msg, wParam, lParam);
  ProgressBar &p = it->second;
  auto clamp = [&p](int v) { return std::max(p.Min, std::min(v, p.Max)); };
  // Returns the position before the move, as the messages answer it. A move to the same place is
  // recorded too: setting 50 twice leaves two entries.
  auto moveTo = [&p](int v) {
    int old = p.Pos;
    p.Pos = v;
    p.Positions.push_back(v);
    return LRESULT(old);
  };
  switch (msg) {
    case PBM_SETRANGE: {
      // The old range packed in two words: 0 to 100 gives 100 in the high word and 0 in the low
      // one.
      LRESULT old = MAKELONG(WORD(p.Min), WORD(p.Max));
      p.Min = LOWORD(lParam);
      p.Max = HIWORD(lParam);
      p.Pos = clamp(p.Pos);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(WORD(p.Min), WORD(p.Max));
      p.Min = int(wParam);
      p.Max = int(lParam);
      p.Pos = clamp(p.Pos);
      return old;
    }
    case PBM_SETPOS:
      return moveTo(clamp(int(wParam)));
    case PBM_DELTAPOS:
      return moveTo(clamp(p.Pos + int(wParam)));
    case PBM_SETSTEP: {
      int old = p.Step;
      p.Step = int(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int next = p.Pos + p.Step;
      // What goes beyond the end is carried over from the start: with 0 to 100 at 95, a step of 10
      // gives 105 and then 5. Landing on 100 exactly does not wrap.
      if (next > p.Max) next = p.Min + (next - p.Max);
      // The same for a negative step: from 5, a step of -10 gives -5 and then 95. A step longer
      // than the range can still lie outside after one wrap, and the clamp below holds it at a
      // limit.
      if (next < p.Min) next = p.Max - (p.Min - next);
      return moveTo(clamp(next));
    }
    case PBM_GETPOS:
      return p.Pos;
    case WM_NCDESTROY:
      // Copied before the erase, which ends p, so that EndedProgressBars can still report the
      // bar's positions after its window is gone.
      Cc().EndedProgress.push_back(p);
      Cc().Progress.erase(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

// The classes are the calling process's, as comctl32 registers them there.
void RegisterControlClasses() {
  PEPROCESS process = PsGetCurrentProcess();
  const std::pair<const char *, WNDPROC> classes[] = {
      {TOOLBARCLASSNAMEA, ToolbarProc}, {TRACKBAR_CLASSA, TrackbarProc}, {TOOLTIPS_CLASSA, ToolTipProc},
      {PROGRESS_CLASSA, ProgressProc}};
  // A class this process already has is left alone, so starting the controls repeatedly, as each
  // CreateToolbarEx does, adds no duplicates.
  for (const auto &[name, proc] : classes) {
    bool have = false;
    for (const auto &c : D().Classes)
      if (c->Process == process && lstrcmpiA(c->Name.c_str(), name) == 0) have = true;
    if (have) continue;
    auto c = std::make_shared<WindowClass>();
    c->Atom = AtomFor(name);
    c->Name = name;
    c->Process = process;
    c->Style = CS_GLOBALCLASS;
    c->Proc = proc;
    D().Classes.push_back(c);
  }
}

}  // namespace

namespace win32sim {

std::optional<ToolbarInfo> InspectToolbar(HWND toolbar) {
  Toolbar *t = ToolbarOf(toolbar);
  if (t == nullptr) return std::nullopt;
  ToolbarInfo info{t->BitmapInstance, t->BitmapId, t->Images, t->ImageSize, t->ButtonSize, {},
                   t->ToolTips};
  for (size_t i = 0; i < t->Buttons.size(); ++i) {
    const TBBUTTON &b = t->Buttons[i];
    info.Buttons.push_back({b.idCommand, b.iBitmap, b.fsState, b.fsStyle, RectOf(*t, i)});
  }
  return info;
}

namespace {
// The middle of the button in client coordinates: {32, 0, 56, 22} gives (44, 11). An unknown
// command gives (-1, -1), which lies outside every button, so the message posted with it presses
// nothing.
LPARAM CentreOf(HWND toolbar, int command) {
  Toolbar *t = ToolbarOf(toolbar);
  int i = t ? IndexOf(*t, command) : -1;
  if (i < 0) return MAKELPARAM(-1, -1);
  RECT r = RectOf(*t, size_t(i));
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
}  // namespace

// The point is worked out now and the message handled later; if the layout changes in between, the
// press lands on whatever is there by then.
void PressToolbarButton(HWND toolbar, int command) {
  PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(toolbar, command));
}
void ReleaseToolbarButton(HWND toolbar, int command) {
  PostMessageA(toolbar, WM_LBUTTONUP, 0, CentreOf(toolbar, command));
}
// Both messages are posted to the same window in this order, so the toolbar sees the press first
// and has Held set when the release comes.
void ClickToolbarButton(HWND toolbar, int command) {
  PressToolbarButton(toolbar, command);
  ReleaseToolbarButton(toolbar, command);
}

std::string ToolTipText(HWND toolbar, int command) {
  TipRequest request{command, ""};
  // The private message is sent just to a window known to be a toolbar, since another window could
  // give that number a different meaning.
  if (ToolbarOf(toolbar) == nullptr) return "";
  // Sent, not posted: request lives on this stack frame and must be filled before the function
  // returns.
  SendMessageA(toolbar, kTipRequest, 0, LPARAM(&request));
  return request.Text;
}

std::optional<TrackbarInfo> InspectTrackbar(HWND trackbar) {
  auto it = Cc().Trackbars.find(trackbar);
  if (it == Cc().Trackbars.end()) return std::nullopt;
  return TrackbarInfo{it->second.Min, it->second.Max, it->second.Pos};
}

void DragTrackbar(HWND trackbar, int position) {
  PostMessageA(trackbar, kUserDrag, 0, LPARAM(position));
}

std::optional<ProgressInfo> InspectProgressBar(HWND progress) {
  auto it = Cc().Progress.find(progress);
  if (it == Cc().Progress.end()) return std::nullopt;
  const ProgressBar &p = it->second;
  return ProgressInfo{p.Min, p.Max, p.Pos, p.Step, p.Positions};
}

// Lists the destroyed bars in the order in which they went, with their state at the end.
std::vector<ProgressInfo> EndedProgressBars() {
  std::vector<ProgressInfo> out;
  for (auto &p : Cc().EndedProgress) out.push_back({p.Min, p.Max, p.Pos, p.Step, p.Positions});
  return out;
}

}  // namespace win32sim

extern "C" {

VOID WINAPI InitCommonControls(VOID) { RegisterControlClasses(); }

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce) {
  // The size is the only field looked at; the classes asked for in dwICC make no difference, as
  // one call registers them all.
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  RegisterControlClasses();
  return TRUE;
}

HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst,
                            UINT_PTR wBMID, LPCTBBUTTON lpButtons, int iNumButtons, int dxButton,
                            int dyButton, int dxBitmap, int dyBitmap, UINT uStructSize) {
  RegisterControlClasses();
  // WS_CHILD is forced, so a null or unknown parent makes the creation fail. The size is a
  // starting value.
  HWND h = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, ws | WS_CHILD, 0, 0, 100, 30, hwnd,
                           reinterpret_cast<HMENU>(ULONG_PTR(wID)), hBMInst, nullptr);
  if (h == nullptr) return nullptr;
  // The order matters: the stride must be known before the buttons are read, and the image size
  // before the bitmap is counted. A zero dimension below keeps the default size.
  SendMessageA(h, TB_BUTTONSTRUCTSIZE, uStructSize, 0);
  if (dxBitmap && dyBitmap) SendMessageA(h, TB_SETBITMAPSIZE, 0, MAKELONG(dxBitmap, dyBitmap));
  if (dxButton && dyButton) SendMessageA(h, TB_SETBUTTONSIZE, 0, MAKELONG(dxButton, dyButton));
  TBADDBITMAP add{hBMInst, wBMID};
  // Without its images there is no toolbar.
  if (SendMessageA(h, TB_ADDBITMAP, WPARAM(nBitmaps), LPARAM(&add)) < 0 ||
      (iNumButtons > 0 && !SendMessageA(h, TB_ADDBUTTONSA, WPARAM(iNumButtons), LPARAM(lpButtons)))) {
    // The error is set after the destruction, whose handlers may set an error of their own.
    DestroyWindow(h);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return h;
}

}  // extern "C"
