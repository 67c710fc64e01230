// The resource library's pictures, drawn in code: 16-colour bitmaps (a
// 1-bit mask for the calibration ball) in the packed layout of a .bmp
// file, header, colour table and bottom-up rows.
#pragma once

#include <windows.h>

namespace txcpres {

template <int Colors, int Width, int Height, int Bits>
struct PackedDib {
  static constexpr int kRow = (Width * Bits + 31) / 32 * 4;
  BITMAPINFOHEADER Header;
  RGBQUAD ColorTable[Colors];
  BYTE Pixels[kRow * Height];

  // `pixel(x, y)` gives the colour index of the pixel x across, y down.
  template <typename F>
  static constexpr PackedDib Make(const RGBQUAD (&colors)[Colors], F pixel) {
    PackedDib d{};
    d.Header = {sizeof(BITMAPINFOHEADER), Width, Height, 1, Bits, BI_RGB, DWORD(kRow * Height),
                0, 0, 0, 0};
    for (int i = 0; i < Colors; ++i) d.ColorTable[i] = colors[i];
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        int index = pixel(x, y);
        BYTE &byte = d.Pixels[(Height - 1 - y) * kRow + x * Bits / 8];
        int shift = 8 - Bits - (x * Bits) % 8;
        byte = BYTE(byte | (index << shift));
      }
    return d;
  }
};

constexpr RGBQUAD kVga[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
constexpr RGBQUAD kMono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

constexpr bool InDisc(int x, int y, int size) {
  int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
  return dx * dx + dy * dy <= size * size;
}

using Ball = PackedDib<16, 16, 16, 4>;
using BallMask = PackedDib<2, 16, 16, 1>;
using Icon = PackedDib<16, 16, 16, 4>;
using Picture = PackedDib<16, 48, 128, 4>;

// The calibration ball: red on black, and its mask, white around it.
constexpr Ball kBall = Ball::Make(kVga, [](int x, int y) { return InDisc(x, y, 16) ? 9 : 0; });
constexpr BallMask kBallMask =
    BallMask::Make(kMono, [](int x, int y) { return InDisc(x, y, 16) ? 0 : 1; });
// A flag near the top of the calibration picture.
constexpr Icon kMark = Icon::Make(kVga, [](int x, int y) { return x < 3 || y > 7 ? 7 : 12; });
// A pad and any other pointing device, before the names in the device list.
constexpr Icon kPadIcon =
    Icon::Make(kVga, [](int x, int y) { return x > 1 && x < 14 && y > 2 && y < 13 ? 8 : 15; });
constexpr Icon kDeviceIcon = Icon::Make(kVga, [](int x, int y) {
  return InDisc(x, y, 16) && y < 12 ? 7 : (x == 8 && y >= 12 ? 0 : 15);
});
// The calibration's track, red while it runs and green when it is done.
constexpr Picture kTrackRed =
    Picture::Make(kVga, [](int x, int) { return x > 18 && x < 30 ? 12 : 15; });
constexpr Picture kTrackGreen =
    Picture::Make(kVga, [](int x, int) { return x > 18 && x < 30 ? 10 : 15; });

}  // namespace txcpres

#define TXCPRES_PICTURES                                        \
  RESOURCE_ENTRY(RT_BITMAP, 150, txcpres::kMark)                \
  RESOURCE_ENTRY(RT_BITMAP, 154, txcpres::kBall)                \
  RESOURCE_ENTRY(RT_BITMAP, 157, txcpres::kBallMask)            \
  RESOURCE_ENTRY(RT_BITMAP, 160, txcpres::kPadIcon)             \
  RESOURCE_ENTRY(RT_BITMAP, 161, txcpres::kDeviceIcon)          \
  {RT_BITMAP, "GROTAT", &txcpres::kTrackGreen, sizeof txcpres::kTrackGreen}, \
  {RT_BITMAP, "RROTAT", &txcpres::kTrackRed, sizeof txcpres::kTrackRed},
