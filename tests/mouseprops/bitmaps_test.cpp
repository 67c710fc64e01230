// Palette bitmaps out of the resource library: the colour tables and pixel
// rows their headers describe, the palettes made from them, the headers
// refused, and the stretched drawing.
#include <gmock/gmock.h>

#include <cstring>
#include <memory>

#include "bitmaps.h"
#include "picture_fixture.h"

namespace mousepropstest {
namespace {

using BitmapsTest = PictureTest;

// The expected bytes are read straight from the locked resource, so the loader's header, colour
// table, rows and palette are compared with the very memory they were made from.
TEST_F(BitmapsTest, CopiesTheColourTableAndRowsTheHeaderDescribes) {
  struct Case {
    const char *name;
    int colors;
    WORD width, height;
    // Rows are padded to a multiple of 4 bytes. Sixteen pixels at 4 bits take 8 bytes a row, 128
    // in all; ten pixels at 8 bits are rounded up to 12 bytes, 36 for three rows.
    size_t pixelBytes;
  };
  const Case cases[] = {
      {"#150", 16, 16, 16, 8 * 16},  // 4 bits, biClrUsed 0
      {"USED20", 20, 4, 2, 4 * 2},   // 8 bits, biClrUsed 20
      {"WIDTH10", 256, 10, 3, 12 * 3},  // 8 bits, biSizeImage 0: rows padded to 12 bytes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside the body returns from the lambda only, so the remaining cases still
    // run.
    Run([&] {
      HRSRC info = FindResourceA(library_, c.name, RT_BITMAP);
      ASSERT_NE(info, nullptr);
      auto *resource = static_cast<const BYTE *>(LockResource(LoadResource(library_, info)));
      CResDib dib;
      ASSERT_TRUE(dib.LoadFromResource(c.name));
      EXPECT_EQ(dib.GetColorCount(), c.colors);
      WORD w = 0, h = 0;
      EXPECT_TRUE(dib.GetImageSize(w, h));
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      // The table follows the 40-byte header at 4 bytes a colour, so the pixels of USED20 start at
      // 40 + 20 * 4 = 120. One memcmp up to there also requires Header() to keep the table
      // directly behind the header.
      size_t tableEnd = 40 + size_t(c.colors) * 4;
      EXPECT_EQ(std::memcmp(dib.Header(), resource, tableEnd), 0);
      EXPECT_EQ(std::memcmp(dib.Bits(), resource + tableEnd, c.pixelBytes), 0);

      std::vector<PALETTEENTRY> palette = win32sim::PaletteEntries(*dib.Palette());
      ASSERT_EQ(palette.size(), size_t(c.colors));
      // RGBQUAD stores blue first and PALETTEENTRY red first, so the entries are compared field by
      // field and not as memory.
      auto *table = reinterpret_cast<const RGBQUAD *>(resource + 40);
      for (int i = 0; i < c.colors; ++i) {
        EXPECT_EQ(palette[i].peRed, table[i].rgbRed) << i;
        EXPECT_EQ(palette[i].peGreen, table[i].rgbGreen) << i;
        EXPECT_EQ(palette[i].peBlue, table[i].rgbBlue) << i;
        EXPECT_EQ(palette[i].peFlags, 0) << i;
      }
    });
  }
}

TEST_F(BitmapsTest, RefusesWhatItCannotLoadAndKeepsNothing) {
  struct Case {
    const char *name;
    // An unreadable header is an answer the caller can test for; the other failures arrive as
    // exceptions.
    bool throws;  // else returns FALSE
  };
  const Case cases[] = {
      {"CORE", false},        // a 12-byte header
      {"TRUECOLOUR", true},   // no colour table to make a palette from
      {"MISSING", true},      // no such resource
      {"TOOMANY", true},      // 300 colours: more than the header block holds
      {"TRUNCATED", true},    // fewer pixels than the header promises
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The object lives outside the bodies passed to Run, so it survives the failed load and its
    // state can be looked at afterwards.
    CResDib *dib = nullptr;
    BOOL result = TRUE;
    Run([&] { dib = new CResDib; });
    EXPECT_EQ(Throws([&] { result = dib->LoadFromResource(c.name); }), c.throws);
    // After a throw, result still holds its initial TRUE, so it means something only in the case
    // that returns.
    if (!c.throws) {
      EXPECT_FALSE(result);
    }
    EXPECT_EQ(dib->Header(), nullptr);
    EXPECT_EQ(dib->Palette(), nullptr);
    EXPECT_EQ(win32sim::LiveGdiObjects(panel_), 0u);
    Run([&] {
      // The cast picks the overload: Draw takes an HDC or a CDC pointer, and a bare nullptr would
      // fit both.
      EXPECT_EQ(dib->Draw(HDC(nullptr), 0, 0, 8, 8), 0);
      delete dib;
    });
  }
}

// The core header must be refused before the old picture is given up. Draw still returning the 16
// lines of bitmap 150 shows that its header, pixels and palette were not dropped.
TEST_F(BitmapsTest, AHeaderItCannotReadLeavesThePictureLoadedBefore) {
  Run([&] {
    CResDib dib;
    ASSERT_EQ(dib.LoadFromResourceId(150), 1);
    EXPECT_FALSE(dib.LoadFromResource("CORE"));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(dib.Draw(screen, 0, 0, 16, 16), 16);
    ReleaseDC(nullptr, screen);
  });
}

TEST_F(BitmapsTest, DrawsTheWholePictureStretchedIntoTheRectangle) {
  HWND window = nullptr;
  Run([&] {
    window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    CDC dc;
    dc.Attach(GetDC(window));
    CResDib dib;
    EXPECT_EQ(dib.Draw(&dc, 5, 6, 32, 40), 0);  // nothing loaded yet
    EXPECT_TRUE(win32sim::GdiCallsOn(window).empty());
    ASSERT_EQ(dib.LoadFromResourceId(150), 1);
    // The result counts source scan lines, as StretchDIBits does: 16 for this bitmap, although the
    // target is 40 high. The recorded rectangle ends at 5 + 32 = 37 and 6 + 40 = 46.
    EXPECT_EQ(dib.Draw(&dc, 5, 6, 32, 40), 16);
    // Detach takes the handle back first, because CDC's destructor would otherwise delete a DC
    // that belongs to GetDC and ReleaseDC.
    ReleaseDC(window, dc.Detach());
  });
  std::vector<win32sim::GdiCall> calls = win32sim::GdiCallsOn(window);
  ASSERT_EQ(calls.size(), 1u);
  const win32sim::GdiCall &c = calls[0];
  EXPECT_EQ(c.What, win32sim::GdiCall::Op::StretchDIBits);
  EXPECT_EQ(c.Rect.left, 5);
  EXPECT_EQ(c.Rect.top, 6);
  EXPECT_EQ(c.Rect.right, 37);
  EXPECT_EQ(c.Rect.bottom, 46);
  EXPECT_EQ(c.SourceAt.x, 0);
  EXPECT_EQ(c.SourceAt.y, 0);
  EXPECT_EQ(c.SourceSize.cx, 16);
  EXPECT_EQ(c.SourceSize.cy, 16);
  EXPECT_EQ(c.Rop, SRCCOPY);
}

TEST_F(BitmapsTest, ANewLoadReplacesThePaletteAndTheDestructorFreesIt) {
  Run([&] {
    auto dib = std::make_unique<CResDib>();
    ASSERT_EQ(dib->LoadFromResourceId(150), 1);
    ASSERT_TRUE(dib->LoadFromResource("USED20"));
    // Two loads leave one live object; a count of 2 would mean that the 16-entry palette of the
    // first load was leaked.
    EXPECT_EQ(win32sim::LiveGdiObjects(panel_), 1u);
    EXPECT_EQ(win32sim::PaletteEntries(*dib->Palette()).size(), 20u);
    dib.reset();
    EXPECT_EQ(win32sim::LiveGdiObjects(panel_), 0u);
  });
}

TEST_F(BitmapsTest, ASectionTakesItsPaletteFromItsColourTableOrHalftone) {
  struct Case {
    const char *name;
    LONG width, height;
    size_t entries;
  };
  const Case cases[] = {{"#150", 16, 16, 16}, {"USED20", 4, 2, 20}, {"TRUECOLOUR", 4, 2, 256}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run([&] {
      CDib dib;
      ASSERT_TRUE(dib.LoadResource(library_, c.name));
      EXPECT_EQ(dib.GetImageSize().cx, c.width);
      EXPECT_EQ(dib.GetImageSize().cy, c.height);
      std::vector<PALETTEENTRY> palette = win32sim::PaletteEntries(*dib.GetPalette());
      ASSERT_EQ(palette.size(), c.entries);
      // Here 256 entries mark the halftone palette of the true-colour bitmap, which has no table
      // in the resource to compare with. A case with a real 256-colour table would be skipped by
      // this test too.
      if (c.entries != 256) {
        auto *table = reinterpret_cast<const RGBQUAD *>(
            static_cast<const BYTE *>(LockResource(
                LoadResource(library_, FindResourceA(library_, c.name, RT_BITMAP)))) + 40);
        for (size_t i = 0; i < c.entries; ++i) EXPECT_EQ(palette[i].peRed, table[i].rgbRed) << i;
      }
    });
  }
  EXPECT_EQ(win32sim::LiveGdiObjects(panel_), 0u);
}

TEST_F(BitmapsTest, ASectionIsCopiedAtItsSizeAndStretchedOtherwise) {
  HWND window = nullptr;
  HPALETTE own = nullptr, before = nullptr, after = nullptr;
  Run([&] {
    window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    CDC dc;
    dc.Attach(GetDC(window));
    CDib dib;
    EXPECT_FALSE(dib.Draw(&dc));  // nothing held
    // CDib reports a missing resource by returning FALSE, where CResDib throws.
    EXPECT_FALSE(dib.LoadResource(library_, "MISSING"));
    ASSERT_TRUE(dib.LoadResource(library_, "TRUECOLOUR"));
    // The handle is kept only to be compared with the recorded call; the palette itself goes with
    // dib at the end of the body.
    own = *dib.GetPalette();
    before = win32sim::PaletteIn(dc);
    // The bitmap is 4 by 2. The first rectangle has just that size and is copied, the second is
    // ten times as large each way and is stretched.
    CRect same(10, 10, 14, 12), bigger(0, 0, 40, 20);
    EXPECT_TRUE(dib.Draw(&dc, &same));
    EXPECT_TRUE(dib.Draw(&dc, &bigger));
    after = win32sim::PaletteIn(dc);
    ReleaseDC(window, dc.Detach());
  });
  std::vector<win32sim::GdiCall> calls = win32sim::GdiCallsOn(window);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].What, win32sim::GdiCall::Op::BitBlt);
  EXPECT_EQ(calls[0].Rect.right, 14);
  EXPECT_EQ(calls[0].Palette, own);
  EXPECT_EQ(calls[1].What, win32sim::GdiCall::Op::StretchBlt);
  EXPECT_EQ(calls[1].StretchMode, COLORONCOLOR);
  EXPECT_EQ(calls[1].SourceSize.cx, 4);
  EXPECT_EQ(calls[1].SourceSize.cy, 2);
  EXPECT_EQ(calls[1].Rect.right, 40);
  EXPECT_EQ(after, before);  // the DC's palette is put back
}

TEST_F(BitmapsTest, TheStaticControlPaintsItsImageOverItsClientArea) {
  HWND control = nullptr;
  // It starts at 1 so that the 0 expected below can only come from RealizeImagePalette.
  UINT changed = 1;
  Run([&] {
    control = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 48, 32, nullptr,
                              nullptr, nullptr, nullptr);
    CDibStatic picture;
    ASSERT_TRUE(picture.SubclassWindow(control));
    ASSERT_TRUE(picture.SetImage(150));
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    // A true-colour display changes no entry.
    changed = picture.RealizeImagePalette(TRUE);
    DestroyWindow(control);
  });
  EXPECT_EQ(changed, 0u);
  std::vector<win32sim::GdiCall> calls = win32sim::GdiCallsOn(control);
  ASSERT_FALSE(calls.empty());
  // Only the last call is checked, so painting may make other calls before the image is drawn.
  EXPECT_EQ(calls.back().What, win32sim::GdiCall::Op::StretchBlt);
  EXPECT_EQ(calls.back().Rect.right, 48);
  EXPECT_EQ(calls.back().Rect.bottom, 32);
  EXPECT_EQ(calls.back().SourceSize.cx, 16);
}

}  // namespace
}  // namespace mousepropstest
