// Painting without pixels: update state, device contexts that name their
// window, recorded text, the system's icons and cursors, the cursor shape
// and GDI's stock objects.
#include <cstring>

#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// The system's icons and cursors, and the stock objects, as handles of
// their own ranges.
constexpr ULONG kCursorBase = 0x00060000;
constexpr ULONG kIconBase = 0x00070000;
constexpr ULONG kStockBase = 0x01900010;

bool IsSystemResource(LPCSTR name, ULONG first, ULONG last) {
  if (!IS_INTRESOURCE(name)) return false;
  ULONG id = ULONG(ULONG_PTR(name));
  return id >= first && id <= last;
}

void Invalidate(HWND hWnd, bool needs) {
  Window *w = Find(hWnd);
  if (w == nullptr) return;
  w->NeedsPaint = needs;
  if (needs)
    if (Queue *q = QueueOf(w->Thread)) Wake(*q);
}

}  // namespace

extern "C" {

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  Window *w = FindLive(hWnd);
  if (w == nullptr || lpPaint == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Desktop &d = D();
  HDC dc = reinterpret_cast<HDC>(ULONG_PTR(d.NextDc));
  d.NextDc += 4;
  d.PaintDcs[dc] = hWnd;
  std::memset(lpPaint, 0, sizeof *lpPaint);
  lpPaint->hdc = dc;
  lpPaint->fErase = TRUE;
  lpPaint->rcPaint = ClientRectOf(*w);
  w->NeedsPaint = false;
  return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, CONST PAINTSTRUCT *lpPaint) {
  UNREFERENCED_PARAMETER(hWnd);
  if (lpPaint != nullptr) D().PaintDcs.erase(lpPaint->hdc);
  return TRUE;
}

// Recorded; the height of one line of the system font is what it returns.
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (lpchText == nullptr || lprc == nullptr) return 0;
  Desktop &d = D();
  auto it = d.PaintDcs.find(hdc);
  std::string text = cchText < 0 ? std::string(lpchText) : std::string(lpchText, size_t(cchText));
  d.DrawLog.push_back(
      {ntsim::Now(), it == d.PaintDcs.end() ? nullptr : it->second, text, *lprc, format});
  return 16;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  Window *w = FindLive(hWnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->NeedsPaint && IsVisibleTree(*w)) SendInternal(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The whole client area is the update region; a null window means all.
BOOL WINAPI InvalidateRect(HWND hWnd, CONST RECT *lpRect, BOOL bErase) {
  UNREFERENCED_PARAMETER(lpRect);
  UNREFERENCED_PARAMETER(bErase);
  Sweep();
  if (hWnd == nullptr) {
    std::vector<HWND> all;
    for (auto &[h, w] : D().Windows) all.push_back(h);
    for (HWND h : all) Invalidate(h, true);
    return TRUE;
  }
  if (Find(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Invalidate(hWnd, true);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, CONST RECT *lpRect) {
  UNREFERENCED_PARAMETER(lpRect);
  if (FindLive(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Invalidate(hWnd, false);
  return TRUE;
}

// Only the system's icons and cursors exist: a program's own resources
// are not loaded here.
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (hInstance != nullptr || !IsSystemResource(lpIconName, 32512, 32517)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HICON>(ULONG_PTR(kIconBase + ULONG(ULONG_PTR(lpIconName))));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (hInstance != nullptr || !IsSystemResource(lpCursorName, 32512, 32651)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(ULONG_PTR(kCursorBase + ULONG(ULONG_PTR(lpCursorName))));
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  Desktop &d = D();
  HCURSOR previous = d.Shape;
  d.Shape = hCursor;
  return previous;
}

HCURSOR WINAPI GetCursor(VOID) { return D().Shape; }

// The display count starts at 0 (a mouse is present): the cursor shows
// while it is not negative.
int WINAPI ShowCursor(BOOL bShow) {
  Desktop &d = D();
  d.CursorCount += bShow ? 1 : -1;
  return d.CursorCount;
}

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < WHITE_BRUSH || i > DEFAULT_GUI_FONT || i == 9) return nullptr;
  return reinterpret_cast<HGDIOBJ>(ULONG_PTR(kStockBase + ULONG(i) * 4));
}

}  // extern "C"

namespace win32sim::impl {

HCURSOR ArrowCursor() { return LoadCursorA(nullptr, IDC_ARROW); }

}  // namespace win32sim::impl
