/*
 * The little of gdi32 that the system's programs use: the stock objects
 * they hand to window classes. Nothing is drawn.
 */
#ifndef _WINGDI_
#define _WINGDI_

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINGDIAPI

/* Brushes, pens, fonts and the palette share one index space, so a single int picks an object of
   whichever kind. Nothing is defined for 9, so a loop over the range must allow for a gap there. */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

WINGDIAPI HGDIOBJ WINAPI GetStockObject(int i);

/* A device-independent bitmap's header and colour table, as a .bmp file
 * and a bitmap resource hold them. */
#define BI_RGB 0L

/* biSize holds the header's own size, 40, and lets a reader find the colour table that follows it. */
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight; /* positive: the bottom row first */
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

/* Blue comes first here, while PALETTEENTRY and COLORREF start with red. Converting between them
   means swapping the fields; a plain memory copy would exchange red and blue. */
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

/* These records are read straight from file bytes, so padding would shift each later field. The
   header adds up as 3*4 + 2*2 + 6*4 = 40. */
_SIM_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBQUAD) == 4, "bitmap records");

/* ---- Device contexts, pens, brushes and bitmaps -------------------------------------------- */

DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HBITMAP);

/* Red lands in the low byte: RGB(0x11, 0x22, 0x33) gives 0x00332211. Each argument is cut to a
   byte first, so 256 becomes 0 and cannot spill into its neighbour. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
/* The WORD cast drops blue before the shift: 0x00332211 becomes 0x2211, then 0x22. */
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

/* RGB() leaves the top byte zero, so no colour it builds can equal this marker. */
#define CLR_INVALID 0xFFFFFFFF

#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5

/* BitBlt's raster operations. */
#define SRCCOPY (DWORD)0x00CC0020
/* OR and AND combine for masked drawing: SRCAND with a mask clears the shape's pixels, then
   SRCPAINT adds the picture over the hole. */
#define SRCPAINT (DWORD)0x00EE0086
#define SRCAND (DWORD)0x008800C6
#define SRCINVERT (DWORD)0x00660046
#define BLACKNESS (DWORD)0x00000042
#define WHITENESS (DWORD)0x00FF0062

WINGDIAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
WINGDIAPI BOOL WINAPI DeleteDC(HDC hdc);
WINGDIAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WINGDIAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINGDIAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
/* Returns the object that was selected before. Keep it and select it back before deleting the new
   object or the context. */
WINGDIAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINGDIAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
WINGDIAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINGDIAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                             DWORD rop);
WINGDIAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);

/* ---- Palettes and device-independent bitmaps ------------------------------------------------- */

DECLARE_HANDLE(HPALETTE);

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

/* palPalEntry is the first of palNumEntries entries, so the record is allocated larger than its
   sizeof: 256 entries take 4 + 256*4 = 1028 bytes. */
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

/* The colour table runs on past the single declared entry: a 256-colour bitmap needs 40 + 256*4 =
   1064 bytes. */
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

_SIM_STATIC_ASSERT(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8 &&
                       sizeof(BITMAPINFO) == 44,
                   "palette records");

/* Tells StretchDIBits how to read bmiColors: as RGBQUAD values, or as 16-bit indexes into the
   selected palette. */
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define GDI_ERROR 0xFFFFFFFFL

WINGDIAPI HPALETTE WINAPI CreatePalette(CONST LOGPALETTE *plpal);
/* The display is true-colour: realising a palette changes no entry. */
WINGDIAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
WINGDIAPI UINT WINAPI RealizePalette(HDC hdc);
WINGDIAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINGDIAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest,
                                 HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
/* The number of scan lines copied. */
WINGDIAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight,
                                   int xSrc, int ySrc, int SrcWidth, int SrcHeight,
                                   LPCVOID lpBits, CONST BITMAPINFO *lpbmi, UINT iUsage,
                                   DWORD rop);

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *LPBITMAP;
/* 4*4 + 2*2 leaves bmBits at offset 20, so the total of 24 holds only with 4-byte pointers. */
_SIM_STATIC_ASSERT(sizeof(BITMAP) == 24, "BITMAP");

WINGDIAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
#define GetObject GetObjectA
/* The colour table of the DIB section selected into `hdc`. */
WINGDIAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq);
WINGDIAPI HPALETTE WINAPI CreateHalftonePalette(HDC hdc);

#ifdef __cplusplus
}
#endif

#endif /* _WINGDI_ */
