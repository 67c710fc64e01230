// The pages' pictures in a control-panel process whose resource library
// is a test image of bitmaps; and the drawing calls replayed on pixels,
// enough of GDI's raster operations to see what a sequence of copies
// leaves on the screen.
#pragma once

#include <afxwin.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "gdisim.h"
#include "link_fixture.h"

namespace mousepropstest {

class Canvas {
 public:
  // A surface drawn on: a window (client coordinates) or a memory bitmap.
  void Add(const void *surface, int width, int height, COLORREF fill) {
    surfaces_[surface] = {width, height, std::vector<COLORREF>(size_t(width * height), fill)};
  }
  void Paint(const void *surface, int x, int y, COLORREF color) { *At(surface, x, y) = color; }
  COLORREF Pixel(const void *surface, int x, int y) { return *At(surface, x, y); }
  std::vector<COLORREF> Pixels(const void *surface) { return surfaces_[surface].Pixels; }

  void Replay(const std::vector<win32sim::GdiCall> &calls) {
    for (const win32sim::GdiCall &c : calls) Apply(c);
  }

 private:
  struct Surface {
    int Width = 0, Height = 0;
    std::vector<COLORREF> Pixels;
  };
  COLORREF *At(const void *surface, int x, int y) {
    auto it = surfaces_.find(surface);
    if (it == surfaces_.end() || x < 0 || y < 0 || x >= it->second.Width || y >= it->second.Height)
      return nullptr;
    return &it->second.Pixels[size_t(y * it->second.Width + x)];
  }
  static COLORREF Raster(DWORD rop, COLORREF dst, COLORREF src) {
    switch (rop) {
      case SRCCOPY: return src;
      case SRCAND: return dst & src;
      case SRCPAINT: return dst | src;
      case SRCINVERT: return dst ^ src;
    }
    ADD_FAILURE() << "raster operation " << std::hex << rop;
    return dst;
  }
  // A palette bitmap's pixel, x across and y down from the top.
  static COLORREF DibPixel(const BITMAPINFO *info, const BYTE *bits, int x, int y) {
    const BITMAPINFOHEADER &h = info->bmiHeader;
    int row = (h.biWidth * h.biBitCount + 31) / 32 * 4;
    int line = h.biHeight > 0 ? h.biHeight - 1 - y : y;
    BYTE byte = bits[line * row + x * h.biBitCount / 8];
    int index = (byte >> (8 - h.biBitCount - (x * h.biBitCount) % 8)) & ((1 << h.biBitCount) - 1);
    const RGBQUAD &q = info->bmiColors[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  void Apply(const win32sim::GdiCall &c) {
    using Op = win32sim::GdiCall::Op;
    const void *dst = c.Window ? static_cast<const void *>(c.Window) : c.Bitmap;
    const void *src = c.SourceWindow ? static_cast<const void *>(c.SourceWindow) : c.SourceBitmap;
    if (!surfaces_.count(dst)) return;
    int w = c.Rect.right - c.Rect.left, h = c.Rect.bottom - c.Rect.top;
    std::vector<COLORREF> copied;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF *d = At(dst, c.Rect.left + x, c.Rect.top + y);
        COLORREF s = 0;
        if (c.What == Op::StretchDIBits) {
          EXPECT_EQ(w, c.SourceSize.cx) << "stretched";
          s = DibPixel(c.Info, static_cast<const BYTE *>(c.Bits), c.SourceAt.x + x, c.SourceAt.y + y);
        } else if (c.What == Op::BitBlt) {
          COLORREF *from = At(src, c.SourceAt.x + x, c.SourceAt.y + y);
          if (from == nullptr) {
            copied.push_back(d ? *d : 0);
            continue;
          }
          s = *from;
        } else {
          return;
        }
        copied.push_back(d ? Raster(c.Rop, *d, s) : 0);
      }
    // Source and destination may be one surface: write after reading.
    size_t i = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (COLORREF *d = At(dst, c.Rect.left + x, c.Rect.top + y)) *d = copied[i++];
        else ++i;
  }

  std::map<const void *, Surface> surfaces_;
};

class PictureTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    Panel();
    Run([&] {
      library_ = LoadLibraryA("C:\\Program Files\\Tactra\\mpbitmaps.dll");
      AfxSetResourceHandle(library_);
    });
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    Run([&] {
      AfxSetResourceHandle(nullptr);
      FreeLibrary(library_);
    });
    LinkTest::TearDown();
  }
  // Runs `body` on the panel's thread; whether it let out the class
  // library's resource error.
  bool Throws(const std::function<void()> &body) {
    bool thrown = false;
    Run([&] {
      try {
        body();
      } catch (CResourceException *e) {
        thrown = true;
        e->Delete();
      }
    });
    return thrown;
  }
  // The calls drawn since the last time asked.
  std::vector<win32sim::GdiCall> NewCalls() {
    std::vector<win32sim::GdiCall> all = win32sim::GdiCalls();
    std::vector<win32sim::GdiCall> out(all.begin() + std::min(seen_, all.size()), all.end());
    seen_ = all.size();
    return out;
  }

  HMODULE library_ = nullptr;
  size_t seen_ = 0;
};

}  // namespace mousepropstest
