// The control surface of the simulated GDI, for tests: every drawing call a
// program made, on which window or memory bitmap, where and in what colour.
// Nothing is rendered; the calls are the picture. System code never
// includes it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

struct GdiCall {
  enum class Op { FillRect, Rectangle, Line, BitBlt, DrawIcon, StretchBlt, StretchDIBits };
  LONGLONG Time;
  Op What;
  HWND Window;     // the window drawn on, in its client coordinates; null for a bitmap
  HBITMAP Bitmap;  // the bitmap of the memory DC drawn on
  // FillRect, Rectangle and BitBlt: the rectangle covered; a line: from
  // (left, top) to (right, bottom); an icon: its corner.
  RECT Rect;
  COLORREF Color;  // the brush's for FillRect, else the pen's
  COLORREF Fill;   // Rectangle's brush
  int PenWidth;
  DWORD Rop;                // BitBlt's
  HWND SourceWindow;        // BitBlt's source window, or
  HBITMAP SourceBitmap;     // its source bitmap
  POINT SourceAt;
  ULONG ProcessId;
  // StretchBlt and StretchDIBits: the source's size; StretchDIBits: the
  // program's header and pixels, as passed (valid while the program keeps them).
  SIZE SourceSize;
  const BITMAPINFO *Info;
  LPCVOID Bits;
  HPALETTE Palette;  // the palette selected into the DC drawn on
  int StretchMode;   // StretchBlt's
};
std::vector<GdiCall> GdiCalls();
// The calls that drew on `window` (null: on memory bitmaps).
std::vector<GdiCall> GdiCallsOn(HWND window);
const char *GdiOpName(GdiCall::Op op);
// Device contexts got with GetDC and not released, and GDI objects made and
// not deleted, by `process`.
size_t OpenDcs(PEPROCESS process);
size_t LiveGdiObjects(PEPROCESS process);
// The palette selected into `dc`, and a palette's entries (empty when
// `palette` is not one).
HPALETTE PaletteIn(HDC dc);
std::vector<PALETTEENTRY> PaletteEntries(HPALETTE palette);

}  // namespace win32sim
