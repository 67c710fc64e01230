// mpbitmaps.dll: bitmaps whose headers the pages' picture loader must read
// right, or refuse.
#include <windows.h>

#include "pictures.h"

namespace {

using txcpres::PackedDib;

constexpr RGBQUAD Grey(int i) { return {BYTE(i * 10), BYTE(i * 10 + 1), BYTE(i * 10 + 2), 0}; }

// 8 bits per pixel, 20 colours given by biClrUsed.
struct Used20 {
  BITMAPINFOHEADER Header;
  RGBQUAD ColorTable[20];
  BYTE Pixels[4 * 2];
};
constexpr Used20 MakeUsed20() {
  Used20 d{};
  d.Header = {40, 4, 2, 1, 8, BI_RGB, 0, 0, 0, 20, 0};
  for (int i = 0; i < 20; ++i) d.ColorTable[i] = Grey(i);
  for (int i = 0; i < 8; ++i) d.Pixels[i] = BYTE(i);
  return d;
}
constexpr Used20 kUsed20 = MakeUsed20();

// 8 bits per pixel, 10 wide, biSizeImage 0: rows of 12 bytes.
struct Width10 {
  BITMAPINFOHEADER Header;
  RGBQUAD ColorTable[256];
  BYTE Pixels[12 * 3];
};
constexpr Width10 MakeWidth10() {
  Width10 d{};
  d.Header = {40, 10, 3, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 36; ++i) d.Pixels[i] = BYTE(100 + i);
  return d;
}
constexpr Width10 kWidth10 = MakeWidth10();

// A true-colour bitmap has no colour table to make a palette from.
struct TrueColour {
  BITMAPINFOHEADER Header;
  BYTE Pixels[4 * 2 * 3];
};
constexpr TrueColour kTrueColour = {{40, 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};

// An OS/2 core header, 12 bytes.
struct CoreHeader {
  DWORD Size;
  WORD Width, Height, Planes, BitCount;
  RGBQUAD ColorTable[2];
  BYTE Pixels[8];
};
constexpr CoreHeader kCore = {12, 8, 2, 1, 1, {}, {}};

// More colours than any palette bitmap has.
struct TooManyColours {
  BITMAPINFOHEADER Header;
  RGBQUAD ColorTable[300];
  BYTE Pixels[4];
};
constexpr TooManyColours kTooMany = {{40, 1, 1, 1, 8, BI_RGB, 0, 0, 0, 300, 0}, {}, {}};

// A header promising more pixels than the resource holds.
struct Truncated {
  BITMAPINFOHEADER Header;
  RGBQUAD ColorTable[2];
  BYTE Pixels[4];
};
constexpr Truncated kTruncated = {{40, 32, 64, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {}, {}};

// A sprite that hides nothing: a black picture under an all-white mask.
using Square = PackedDib<16, 16, 16, 4>;
using SquareMask = PackedDib<2, 16, 16, 1>;
constexpr Square kBlack = Square::Make(txcpres::kVga, [](int, int) { return 0; });
constexpr SquareMask kAllWhite = SquareMask::Make(txcpres::kMono, [](int, int) { return 1; });

}  // namespace

BEGIN_RESOURCES
RESOURCE_ENTRY(RT_BITMAP, 150, txcpres::kMark)
RESOURCE_ENTRY(RT_BITMAP, 154, txcpres::kBall)
RESOURCE_ENTRY(RT_BITMAP, 157, txcpres::kBallMask)
RESOURCE_ENTRY(RT_BITMAP, 200, kBlack)
RESOURCE_ENTRY(RT_BITMAP, 201, kAllWhite)
{RT_BITMAP, "USED20", &kUsed20, sizeof kUsed20},
{RT_BITMAP, "WIDTH10", &kWidth10, sizeof kWidth10},
{RT_BITMAP, "TRUECOLOUR", &kTrueColour, sizeof kTrueColour},
{RT_BITMAP, "CORE", &kCore, sizeof kCore},
{RT_BITMAP, "TOOMANY", &kTooMany, sizeof kTooMany},
{RT_BITMAP, "TRUNCATED", &kTruncated, sizeof kTruncated},
END_RESOURCES
