// Scroll bars: the data of a window's own bars and of ScrollBar controls
// (GetScrollInfo, SetScrollInfo, the control's SBM_ messages), and the
// system's tracking of the bar the left button presses: an arrow gives a
// line, the track a page, the thumb follows the cursor until the button
// comes up. Tracking goes by posted notices to the bar's window (or the
// control's parent); the cursor may leave the bar meanwhile, the thumb
// does not snap back, and a held arrow or track does not repeat.
#include <algorithm>

#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

constexpr const char *kScrollBarClass = "ScrollBar";

// A bar that was never given data has none: GetScrollInfo fails for it.
// A partial SetScrollInfo starts from the documented defaults.
constexpr SCROLLINFO kStandardDefault{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
constexpr SCROLLINFO kControlDefault{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};

bool IsControl(const Window &w) {
  return w.Class->Process == nullptr &&
         ntsim::detail::Upper(w.Class->Name) == ntsim::detail::Upper(kScrollBarClass);
}

bool ValidSize(UINT cbSize) {
  return cbSize == sizeof(SCROLLINFO) || cbSize == sizeof(SCROLLINFO) - sizeof(int);
}

// As SetScrollInfo documents: the page within 0..nMax-nMin+1, the position
// within nMin..nMax-max(nPage-1,0).
void Validate(SCROLLINFO &si) {
  LONGLONG range = std::max<LONGLONG>(LONGLONG(si.nMax) - si.nMin + 1, 0);
  if (LONGLONG(si.nPage) > range) si.nPage = UINT(range);
  LONGLONG last = LONGLONG(si.nMax) - std::max<LONGLONG>(LONGLONG(si.nPage) - 1, 0);
  LONGLONG pos = std::max<LONGLONG>(std::min<LONGLONG>(si.nPos, last), si.nMin);
  si.nPos = int(pos);
}

int Store(Window &w, int bar, const SCROLLINFO &in) {
  SCROLLINFO si = w.Bars[bar] ? *w.Bars[bar] : (bar == SB_CTL ? kControlDefault : kStandardDefault);
  if (in.fMask & SIF_RANGE) {
    si.nMin = in.nMin;
    si.nMax = in.nMax;
  }
  if (in.fMask & SIF_PAGE) si.nPage = in.nPage;
  if (in.fMask & SIF_POS) si.nPos = in.nPos;
  Validate(si);
  w.Bars[bar] = si;
  return si.nPos;
}

bool Read(const Window &w, int bar, SCROLLINFO &out) {
  if (!w.Bars[bar] || !(out.fMask & SIF_ALL)) return false;
  const SCROLLINFO &si = *w.Bars[bar];
  if (out.fMask & SIF_RANGE) {
    out.nMin = si.nMin;
    out.nMax = si.nMax;
  }
  if (out.fMask & SIF_PAGE) out.nPage = si.nPage;
  if (out.fMask & SIF_POS) out.nPos = si.nPos;
  if ((out.fMask & SIF_TRACKPOS) && out.cbSize == sizeof(SCROLLINFO)) {
    const ScrollTrack &t = D().Tracking;
    bool dragged = t.Active && t.Window == w.Handle && t.Bar == bar && t.Part == SB_THUMBTRACK;
    out.nTrackPos = dragged ? t.Pos : si.nPos;
  }
  return true;
}

LRESULT CALLBACK ScrollBarProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hWnd);
  switch (Msg) {
    case SBM_SETSCROLLINFO: {
      auto *si = reinterpret_cast<const SCROLLINFO *>(lParam);
      if (w == nullptr || si == nullptr || !ValidSize(si->cbSize)) return 0;
      return Store(*w, SB_CTL, *si);
    }
    case SBM_GETSCROLLINFO: {
      auto *si = reinterpret_cast<SCROLLINFO *>(lParam);
      if (w == nullptr || si == nullptr || !ValidSize(si->cbSize)) return FALSE;
      return Read(*w, SB_CTL, *si);
    }
    default:
      return DefWindowProcA(hWnd, Msg, wParam, lParam);
  }
}

// ---- The system's tracking --------------------------------------------------------------------

struct Geometry {
  RECT Bar;       // screen
  bool Vertical;
  LONG Arrow;     // the arrows' length along the bar
  LONG Start;     // the thumb's, from the bar's top or left edge
  LONG Length;
  LONG Room;      // how far the thumb can move
  LONGLONG Span;  // positions over that room
};

bool BarRect(const Window &w, int bar, RECT *r, bool *vertical) {
  if (bar == SB_CTL) {
    *r = ScreenRect(w);
    *vertical = (w.Style & SBS_VERT) != 0;
    return true;
  }
  RECT client = ClientRectOf(w);
  POINT o = ClientOrigin(w);
  OffsetRect(&client, o.x, o.y);
  *vertical = bar == SB_VERT;
  if (bar == SB_VERT)
    *r = {client.right, client.top, client.right + Metric(SM_CXVSCROLL), client.bottom};
  else
    *r = {client.left, client.bottom, client.right, client.bottom + Metric(SM_CYHSCROLL)};
  return true;
}

// Where the thumb is drawn: a page's share of the track, at least half an
// arrow; an arrow's length without a page.
bool Measure(const Window &w, int bar, Geometry *g) {
  if (!w.Bars[bar] || !BarRect(w, bar, &g->Bar, &g->Vertical)) return false;
  const SCROLLINFO &si = *w.Bars[bar];
  g->Arrow = Metric(g->Vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
  LONG extent = g->Vertical ? g->Bar.bottom - g->Bar.top : g->Bar.right - g->Bar.left;
  LONGLONG track = LONGLONG(extent) - 2LL * g->Arrow;
  if (track <= 0) return false;
  LONGLONG range = std::max<LONGLONG>(LONGLONG(si.nMax) - si.nMin, 0);
  LONGLONG length;
  if (si.nPage == 0) {
    length = g->Arrow;
    g->Span = range;
  } else {
    length = std::max<LONGLONG>(LONGLONG(si.nPage) * track / (range + 1), g->Arrow / 2);
    g->Span = std::max<LONGLONG>(range + 1 - si.nPage, 0);
  }
  length = std::min(length, track);
  g->Length = LONG(length);
  g->Room = LONG(track - length);
  LONGLONG offset = g->Span > 0 ? (LONGLONG(si.nPos) - si.nMin) * g->Room / g->Span : 0;
  g->Start = LONG(g->Arrow + std::clamp<LONGLONG>(offset, 0, g->Room));
  return true;
}

LONG Along(const Geometry &g, POINT p) {
  return g.Vertical ? p.y - g.Bar.top : p.x - g.Bar.left;
}

// The bar under the cursor: a ScrollBar control (not a size box), or a
// window's own bar; with the window whose notices it sends and their lParam.
bool BarAt(POINT p, HWND *bar, int *which) {
  HWND h = WindowFromPoint(p);
  Window *w = Find(h);
  if (w == nullptr) return false;
  if (IsControl(*w)) {
    if (w->Style & SBS_SIZEBOX) return false;
    *bar = h;
    *which = SB_CTL;
    return true;
  }
  for (int b : {SB_VERT, SB_HORZ}) {
    if (!(w->Style & (b == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) continue;
    RECT r;
    bool vertical;
    BarRect(*w, b, &r, &vertical);
    if (!PtInRect(&r, p)) continue;
    *bar = h;
    *which = b;
    return true;
  }
  return false;
}

void Notify(const ScrollTrack &t, bool vertical, WORD code, WORD pos) {
  Window *w = Find(t.Window);
  if (w == nullptr) return;
  HWND to = t.Window;
  LPARAM control = 0;
  if (t.Bar == SB_CTL) {
    to = w->Parent ? w->Parent : w->Owner;
    control = LPARAM(t.Window);
  }
  if (to != nullptr) PostInput(to, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), control);
}

}  // namespace

namespace win32sim::impl {

void RegisterSystemClasses() { SystemClass(kScrollBarClass, ScrollBarProc); }

void ScrollBarButton(bool down) {
  ScrollTrack &t = D().Tracking;
  if (!down) {
    if (!t.Active) return;
    t.Active = false;
    Window *w = Find(t.Window);
    Geometry g;
    if (w == nullptr || !Measure(*w, t.Bar, &g)) return;
    if (t.Part == SB_THUMBTRACK) Notify(t, g.Vertical, SB_THUMBPOSITION, WORD(t.Pos));
    Notify(t, g.Vertical, SB_ENDSCROLL, 0);
    return;
  }
  POINT p = D().Cursor;
  HWND h;
  int which;
  if (!BarAt(p, &h, &which)) return;
  Geometry g;
  Window *w = Find(h);
  if (!Measure(*w, which, &g)) return;
  LONG along = Along(g, p);
  LONG extent = g.Vertical ? g.Bar.bottom - g.Bar.top : g.Bar.right - g.Bar.left;
  t = ScrollTrack{true, h, which, 0, 0, w->Bars[which]->nPos};
  if (along < g.Arrow)
    t.Part = SB_LINEUP;
  else if (along >= extent - g.Arrow)
    t.Part = SB_LINEDOWN;
  else if (along < g.Start)
    t.Part = SB_PAGEUP;
  else if (along >= g.Start + g.Length)
    t.Part = SB_PAGEDOWN;
  else
    t.Part = SB_THUMBTRACK;
  t.Grab = along - g.Start;
  if (t.Part != SB_THUMBTRACK) Notify(t, g.Vertical, WORD(t.Part), 0);
}

void ScrollBarCursorMoved() {
  ScrollTrack &t = D().Tracking;
  if (!t.Active || t.Part != SB_THUMBTRACK) return;
  Window *w = Find(t.Window);
  Geometry g;
  if (w == nullptr || !Measure(*w, t.Bar, &g)) return;
  LONG start = std::clamp<LONG>(Along(g, D().Cursor) - t.Grab, g.Arrow, g.Arrow + g.Room);
  const SCROLLINFO &si = *w->Bars[t.Bar];
  LONGLONG moved = g.Room > 0 ? (LONGLONG(start - g.Arrow) * g.Span * 2 + g.Room) / (2LL * g.Room) : 0;
  int pos = int(si.nMin + std::clamp<LONGLONG>(moved, 0, g.Span));
  if (pos == t.Pos) return;
  t.Pos = pos;
  Notify(t, g.Vertical, SB_THUMBTRACK, WORD(pos));
}

}  // namespace win32sim::impl

extern "C" {

// A window's own bar keeps its data in the window; a control's goes
// through the control's messages. The bar's style is left as it is.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  Window *w = FindLive(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpsi == nullptr || !ValidSize(lpsi->cbSize) || nBar < SB_HORZ || nBar > SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nBar == SB_CTL) return int(SendInternal(hwnd, SBM_SETSCROLLINFO, WPARAM(redraw), LPARAM(lpsi)));
  return Store(*w, nBar, *lpsi);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  Window *w = FindLive(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (lpsi == nullptr || !ValidSize(lpsi->cbSize) || nBar < SB_HORZ || nBar > SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nBar == SB_CTL) return BOOL(SendInternal(hwnd, SBM_GETSCROLLINFO, 0, LPARAM(lpsi)));
  if (!Read(*w, nBar, *lpsi)) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
