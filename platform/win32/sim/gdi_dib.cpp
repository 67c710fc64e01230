// Palettes, stretched copies and device-independent bitmaps drawn from a
// program's memory, recorded like the rest of GDI; and a module's
// resources by type and name, handed out in place.
#include <cstdlib>

#include "gdisim.h"
#include "kernel32.h"

using namespace win32sim;

namespace win32sim::impl {
// These are defined in gdi.cpp, whose Dc and Object types are private to it. The declarations are
// repeated here by hand, so a signature has to change in both places.
bool GdiCallFor(HDC hdc, GdiCall::Op op, GdiCall *call);
bool GdiSourceOf(HDC hdc, GdiCall *call);
void RecordGdiCall(const GdiCall &call);
HPALETTE NewGdiPalette(std::vector<PALETTEENTRY> entries);
const std::vector<PALETTEENTRY> *GdiPaletteEntries(HGDIOBJ h);
HGDIOBJ *GdiDcPalette(HDC hdc);
int *GdiDcStretchMode(HDC hdc);
HBITMAP NewGdiDibSection(int cx, int cy, int bitsPixel, std::vector<PALETTEENTRY> colors);
bool GdiBitmapOf(HGDIOBJ h, int *cx, int *cy, int *bitsPixel, std::vector<PALETTEENTRY> *colors);
HGDIOBJ GdiDcBitmap(HDC hdc);
}  // namespace win32sim::impl

using namespace win32sim::impl;

namespace win32sim {

HPALETTE PaletteIn(HDC dc) {
  HGDIOBJ *slot = GdiDcPalette(dc);
  return slot ? static_cast<HPALETTE>(*slot) : nullptr;
}

// A copy, empty for a handle that is not a palette.
std::vector<PALETTEENTRY> PaletteEntries(HPALETTE palette) {
  const std::vector<PALETTEENTRY> *entries = GdiPaletteEntries(palette);
  return entries ? *entries : std::vector<PALETTEENTRY>{};
}

}  // namespace win32sim

extern "C" {

HPALETTE WINAPI CreatePalette(CONST LOGPALETTE *plpal) {
  // An empty palette is refused here, before the entries behind the header are read; the caller's
  // block must really hold palNumEntries of them.
  if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewGdiPalette(
      std::vector<PALETTEENTRY>(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  HGDIOBJ *slot = GdiDcPalette(hdc);
  // Refuses any handle that is not a palette, just as SelectObject refuses palettes. The
  // background flag is ignored.
  if (slot == nullptr || GdiPaletteEntries(hPal) == nullptr) return nullptr;
  HGDIOBJ old = *slot;
  *slot = hPal;
  return static_cast<HPALETTE>(old);
}

// No entries are ever remapped, hence 0; the error is for an unknown DC.
UINT WINAPI RealizePalette(HDC hdc) { return GdiDcPalette(hdc) ? 0 : GDI_ERROR; }

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  int *slot = GdiDcStretchMode(hdc);
  // Valid modes start at 1, so 0 as a result can only mean failure.
  if (slot == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = *slot;
  *slot = mode;
  return old;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
  GdiCall c{};
  // The order matters: GdiCallFor writes the whole record and GdiSourceOf adds to it. Unlike
  // BitBlt, this needs a source DC.
  if (!GdiCallFor(hdcDest, GdiCall::Op::StretchBlt, &c) || !GdiSourceOf(hdcSrc, &c)) return FALSE;
  c.Rect = {xDest, yDest, xDest + wDest, yDest + hDest};
  c.SourceAt = {xSrc, ySrc};
  c.SourceSize = {wSrc, hSrc};
  c.Rop = rop;
  // Not null here, as GdiCallFor has already found the DC.
  c.StretchMode = *GdiDcStretchMode(hdcDest);
  RecordGdiCall(c);
  return TRUE;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                         int ySrc, int SrcWidth, int SrcHeight, LPCVOID lpBits,
                         CONST BITMAPINFO *lpbmi, UINT iUsage, DWORD rop) {
  GdiCall c{};
  // Both pointers are tested before the header is read.
  if (lpbmi == nullptr || lpBits == nullptr || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      iUsage > DIB_PAL_COLORS || !GdiCallFor(hdc, GdiCall::Op::StretchDIBits, &c))
    return 0;
  c.Rect = {xDest, yDest, xDest + DestWidth, yDest + DestHeight};
  c.SourceAt = {xSrc, ySrc};
  c.SourceSize = {SrcWidth, SrcHeight};
  // Info and Bits are the program's own pointers, not copies, so they can be read from the record
  // only while the program keeps that memory.
  c.Info = lpbmi;
  c.Bits = lpBits;
  c.Rop = rop;
  RecordGdiCall(c);
  // The height is negative for a top-down bitmap: -16 returns 16 lines.
  return std::abs(int(lpbmi->bmiHeader.biHeight));
}

HRSRC WINAPI FindResourceA(HINSTANCE hModule, LPCSTR lpName, LPCSTR lpType) {
  // Turns "#123" into the integer id 123. IS_INTRESOURCE comes first because an integer id is not
  // a pointer and must not be read as text.
  auto id = [](LPCSTR name) {
    if (!IS_INTRESOURCE(name) && name[0] == '#')
      return reinterpret_cast<LPCSTR>(ULONG_PTR(WORD(std::atoi(name + 1))));
    return name;
  };
  if (lpName == nullptr || lpType == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const RESOURCEENTRY *r = FindModuleResource(hModule, id(lpType), id(lpName));
  if (r == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The handle is the entry's own address, which LoadResource and SizeofResource cast back.
  return reinterpret_cast<HRSRC>(const_cast<RESOURCEENTRY *>(r));
}

HGLOBAL WINAPI LoadResource(HINSTANCE, HRSRC hResInfo) {
  if (hResInfo == nullptr) return nullptr;
  // The data's address in place, so LockResource has only to return it.
  return const_cast<void *>(reinterpret_cast<const RESOURCEENTRY *>(hResInfo)->lpData);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HINSTANCE, HRSRC hResInfo) {
  return hResInfo ? reinterpret_cast<const RESOURCEENTRY *>(hResInfo)->cbData : 0;
}

// Nothing was allocated, so there is nothing to free; FALSE is this function's success value.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

// A palette bitmap resource of the module: its size, depth and colour
// table; the pixels are not kept.
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int, int, UINT fuLoad) {
  if (type != IMAGE_BITMAP || !(fuLoad & LR_CREATEDIBSECTION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HRSRC info = FindResourceA(hInst, name, RT_BITMAP);
  // FindResourceA has already set the last error.
  if (info == nullptr) return nullptr;
  auto *h = static_cast<const BITMAPINFOHEADER *>(LockResource(LoadResource(hInst, info)));
  // The resource's size is checked first, so that biSize is read only when a whole header is
  // there.
  if (SizeofResource(hInst, info) < sizeof *h || h->biSize < sizeof *h) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // With biClrUsed 0 the depth decides: 4 bits give 16 colours, 8 give 256, 24 none.
  DWORD count = h->biClrUsed ? h->biClrUsed : h->biBitCount <= 8 ? 1u << h->biBitCount : 0;
  if (h->biSize + count * 4 > SizeofResource(hInst, info)) count = 0;
  // Starts after biSize bytes, not sizeof *h, since a header may be a longer version.
  auto *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const BYTE *>(h) + h->biSize);
  std::vector<PALETTEENTRY> colors;
  // Copied by field name, as RGBQUAD has blue first and PALETTEENTRY red.
  for (DWORD i = 0; i < count; ++i) colors.push_back({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
  return NewGdiDibSection(h->biWidth, std::abs(int(h->biHeight)), h->biBitCount, colors);
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  int cx, cy, bpp;
  std::vector<PALETTEENTRY> colors;
  if (!GdiBitmapOf(h, &cx, &cy, &bpp, &colors)) return 0;
  // A null buffer asks for the size needed.
  if (pv == nullptr) return sizeof(BITMAP);
  if (c < int(sizeof(BITMAP))) return 0;
  // Rows are rounded up to 16-bit words: 3 pixels of 8 bits give (24 + 15) / 16 * 2 = 4 bytes. The
  // pixel pointer is null, as no pixels are kept.
  BITMAP b{0, cx, cy, (cx * bpp + 15) / 16 * 2, 1, WORD(bpp), nullptr};
  *static_cast<BITMAP *>(pv) = b;
  return sizeof(BITMAP);
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq) {
  int cx, cy, bpp;
  std::vector<PALETTEENTRY> colors;
  // A window's DC has no bitmap, so it ends here with 0.
  if (prgbq == nullptr || !GdiBitmapOf(GdiDcBitmap(hdc), &cx, &cy, &bpp, &colors)) return 0;
  UINT n = 0;
  // Stops at whichever runs out first: of 256 colours, 16 asked for from 250 give 6.
  for (UINT i = iStart; i < colors.size() && n < cEntries; ++i, ++n)
    prgbq[n] = {colors[i].peBlue, colors[i].peGreen, colors[i].peRed, 0};
  return n;
}

// The 256 colours of Windows' halftone palette are not needed, only its size.
HPALETTE WINAPI CreateHalftonePalette(HDC hdc) {
  if (GdiDcPalette(hdc) == nullptr) return nullptr;
  std::vector<PALETTEENTRY> entries(256);
  // A cube of six levels per channel, 51 apart, red changing fastest: entry 43 is {51, 51, 51}.
  // The 216 combinations start over at entry 216, black again.
  for (int i = 0; i < 256; ++i)
    entries[i] = {BYTE((i % 6) * 51), BYTE((i / 6 % 6) * 51), BYTE((i / 36 % 6) * 51), 0};
  return NewGdiPalette(entries);
}

}  // extern "C"
