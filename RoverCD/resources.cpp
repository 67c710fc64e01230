/*
 * RoverCD's resources: dialog 101, the toolbar's bitmap 110 and the string
 * table.
 */
#include <windows.h>

#include <commctrl.h>

#include <array>

#include "resource.h"

namespace {

// Supplies what the program loads by id: the dialog template built on this control list, the
// toolbar's bitmap and the strings. MakeButtons computes the bitmap at compile time, asking Ink
// about each pixel, and Ink composes its shapes from Arrow and Box. Images and tip strings both
// follow the order of the command ids, so a new order must reach all three. Several controls start
// hidden or disabled, and InitPlayer decides which of them to show or enable.
const DLGITEMRESOURCE kPlayerControls[] = {
    {"Button", "Close", IDC_CLOSE, BS_DEFPUSHBUTTON | WS_TABSTOP, WS_EX_STATICEDGE, 51, 28, 24, 10},
    {"Static", "Insert Audio CD", IDC_DISPLAY, SS_CENTER | SS_SUNKEN, WS_EX_CLIENTEDGE, 1, 14, 108,
     11},
    {TRACKBAR_CLASSA, "", IDC_VOLUME, TBS_BOTH | TBS_NOTICKS | WS_DISABLED | WS_VISIBLE | WS_TABSTOP,
     0, 18, 28, 106, 10},
    {"Button", "Mute", IDC_MUTE, BS_AUTOCHECKBOX | WS_DISABLED | WS_VISIBLE | WS_TABSTOP, 0, 111,
     15, 28, 9},
    {"Static", "Vol.", IDC_VOLUME_LABEL, SS_LEFT | WS_DISABLED | WS_VISIBLE, 0, 2, 28, 15, 8},
};

// Sizes are in dialog units, which follow the 8-point Arial named here, so another font resizes
// the window and its controls. The centring styles override the 0, 0 position.
const DLGRESOURCE kPlayerDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SYSMODAL | DS_CENTER | DS_CENTERMOUSE |
        DS_SETFONT,
    WS_EX_TOOLWINDOW,
    0,
    0,
    139,
    38,
    "RoverCD",
    8,
    "Arial",
    sizeof kPlayerControls / sizeof kPlayerControls[0],
    kPlayerControls};

// Bitmap 110: eight 15 x 10 button images side by side, 16 colours, black
// on the buttons' silver.
constexpr int kImageWidth = 15, kImageHeight = 10, kImages = 8;
constexpr int kWidth = kImageWidth * kImages;
constexpr int kRowBytes = kWidth / 2;  // 4 bits a pixel; 60 is already a multiple of 4
constexpr int kPaletteBytes = 16 * 4;
// 40 bytes of header, 64 of palette and 10 rows of 60 make 704. A bitmap resource has no file
// header in front.
constexpr int kBitmapBytes = 40 + kPaletteBytes + kRowBytes * kImageHeight;
constexpr BYTE kInk = 0, kPaper = 7;

constexpr int Abs(int v) { return v < 0 ? -v : v; }

// A triangle pointing right (or left) whose base is `width` columns from x0.
constexpr bool Arrow(int x, int y, int x0, int width, bool right) {
  // t counts columns from the base to the tip. Doubling y centres the ten rows on 4.5 without
  // fractions: with width 6, t = 0 allows 9 and fills all rows, while t = 5 allows 9 - 7 = 2 and
  // leaves rows 4 and 5.
  int t = right ? x - x0 : x0 + width - 1 - x;
  return t >= 0 && t < width && Abs(2 * y - 9) <= 9 - 9 * t / width;
}
// Both corners are inclusive: 3, 1 to 11, 8 covers 9 columns and 8 rows.
constexpr bool Box(int x, int y, int x0, int y0, int x1, int y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// x and y count within one image, with y = 0 at the top.
constexpr bool Ink(int image, int x, int y) {
  switch (image) {
    case 0:  // play / pause
      return Arrow(x, y, 1, 6, true) || Box(x, y, 9, 1, 10, 8) || Box(x, y, 12, 1, 13, 8);
    case 1:  // stop
      return Box(x, y, 3, 1, 11, 8);
    case 2:  // eject
      // The triangle grows by a column on each side per row, from 5 columns at y = 1 to 13 at y =
      // 5, as wide as the bar below it.
      return (y >= 1 && y <= 5 && Abs(x - 7) <= y + 1) || Box(x, y, 1, 7, 13, 8);
    case 3:  // previous
      return Box(x, y, 2, 1, 3, 8) || Arrow(x, y, 4, 7, false);
    case 4:  // scan back
      return Arrow(x, y, 1, 6, false) || Arrow(x, y, 7, 6, false);
    case 5:  // scan forward
      return Arrow(x, y, 1, 6, true) || Arrow(x, y, 7, 6, true);
    case 6:  // next
      return Arrow(x, y, 3, 7, true) || Box(x, y, 11, 1, 12, 8);
    default:  // mixer: a speaker
      // The cone leaves the box at its height, rows 3 to 6 at x = 5, and fills all ten rows at x =
      // 9.
      return Box(x, y, 2, 3, 4, 6) || (x >= 5 && x <= 9 && Abs(2 * y - 9) <= 3 + 2 * (x - 5)) ||
             (x == 12 && y >= 2 && y <= 7);
  }
}

// Writes the low byte first, the byte order of bitmap headers.
constexpr void Put32(std::array<BYTE, kBitmapBytes> &b, int at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[size_t(at + i)] = BYTE(v >> (8 * i));
}

constexpr std::array<BYTE, kBitmapBytes> MakeButtons() {
  // Zeroed because unwritten header fields must be 0 and the pixel loop ORs into these bytes.
  std::array<BYTE, kBitmapBytes> b{};
  Put32(b, 0, 40);
  Put32(b, 4, kWidth);
  // A positive height declares the rows bottom-up, hence the flipped y below.
  Put32(b, 8, kImageHeight);
  b[12] = 1;  // planes
  b[14] = 4;  // bits a pixel
  Put32(b, 16, BI_RGB);
  Put32(b, 20, kRowBytes * kImageHeight);
  Put32(b, 32, 16);
  // The 16 system colours, as blue, green, red, 0.
  constexpr DWORD colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    DWORD rgb = colours[i];
    b[size_t(40 + 4 * i)] = BYTE(rgb);
    b[size_t(41 + 4 * i)] = BYTE(rgb >> 8);
    b[size_t(42 + 4 * i)] = BYTE(rgb >> 16);
  }
  for (int row = 0; row < kImageHeight; ++row) {
    int y = kImageHeight - 1 - row;  // the bottom row comes first
    for (int x = 0; x < kWidth; ++x) {
      BYTE pixel = Ink(x / kImageWidth, x % kImageWidth, y) ? kInk : kPaper;
      size_t at = size_t(40 + kPaletteBytes + row * kRowBytes + x / 2);
      // The left pixel of a pair takes the high four bits. For example, x = 17 is column 2 of
      // image 1 and lands in the low half of the row's byte 8.
      b[at] = BYTE(b[at] | (x % 2 ? pixel : pixel << 4));
    }
  }
  return b;
}

constexpr std::array<BYTE, kBitmapBytes> kButtonImages = MakeButtons();

}  // namespace

BEGIN_RESOURCES
RESOURCE_ENTRY(RT_DIALOG, IDD_PLAYER, kPlayerDialog)
RESOURCE_ENTRY(RT_BITMAP, IDB_BUTTONS, kButtonImages)
END_RESOURCES

BEGIN_STRINGTABLE
STRINGTABLE_ENTRY(1, "Play / Pause CD")
STRINGTABLE_ENTRY(2, "Stop CD")
STRINGTABLE_ENTRY(3, "Eject CD")
STRINGTABLE_ENTRY(4, "Skip to previous track")
STRINGTABLE_ENTRY(5, "Scan backward through track")
STRINGTABLE_ENTRY(6, "Scan forward through track")
STRINGTABLE_ENTRY(7, "Skip to next track")
STRINGTABLE_ENTRY(8, "Sound Mixer")
STRINGTABLE_ENTRY(IDS_NOT_AVAILABLE,
                  "The CD player is not available.\n\nPlease make sure that the CD player is not "
                  "being used by another application and that it is installed correctly.")
END_STRINGTABLE
