// The pages' pictures: palette bitmaps copied out of the resource library,
// each with a palette built from its own colour table and drawn by
// stretching; and DIB sections from the image loader, drawn through a
// memory DC, alone or as a static control.
#pragma once

#include <afxwin.h>

class CResDib;

class CDibPalette : public CPalette {
 public:
  BOOL CreateFromDib(CResDib *dib);
};

class CResDib : public CObject {
 public:
  CResDib();
  ~CResDib() override;

  // FALSE for a resource that cannot be locked or whose header is not a
  // BITMAPINFOHEADER; any other failure throws CResourceException after
  // freeing what the failing step allocated.
  BOOL LoadFromResource(LPCSTR name);
  WORD LoadFromResourceId(WORD id);
  BOOL GetImageSize(WORD &width, WORD &height) const;
  // The scan lines drawn; 0 before a load.
  int Draw(CDC *dc, int x, int y, int w, int h);
  int Draw(HDC dc, int x, int y, int w, int h);
  int GetColorCount() const { return m_colorCount; }
  const RGBQUAD *GetColorTable() const {
    return reinterpret_cast<const RGBQUAD *>(m_header + sizeof(BITMAPINFOHEADER));
  }

  const BITMAPINFO *Header() const { return reinterpret_cast<const BITMAPINFO *>(m_header); }
  const BYTE *Bits() const { return m_bits; }
  CDibPalette *Palette() const { return m_palette; }

  // Header, colour table for 256 entries and some spare.
  static constexpr size_t HEADER_BLOCK = 40 + 256 * 4 + 50;

 private:
  friend class CSprite;

  void FreeHeader();

  BYTE *m_header;
  BYTE *m_bits;
  int m_colorCount = 0;
  CDibPalette *m_palette;
  RECT m_lastRect;  // where a sprite last drew this picture
  WORD m_width;
  WORD m_height;
};

class CDib : public CBitmap {
  DECLARE_DYNAMIC(CDib)
 public:
  CDib();
  ~CDib() override;

  BOOL LoadResource(HINSTANCE instance, LPCSTR nameOrId);
  BOOL AttachBitmap(HBITMAP handle);
  void Clear();
  CSize GetImageSize() const;
  CPalette *GetPalette() { return &m_palette; }
  // The whole image by default, to a rectangle of the source's size.
  BOOL Draw(CDC *dc, const CRect *destRect = nullptr, const CRect *sourceRect = nullptr,
            CPalette *palette = nullptr, BOOL foreground = FALSE);

 private:
  BITMAP m_bitmap;
  CPalette m_palette;
};

class CDibStatic : public CStatic {
 public:
  CDibStatic() = default;
  // Callers repaint.
  BOOL SetImage(WORD id);
  // The entries that changed; the control repaints when any did.
  UINT RealizeImagePalette(BOOL foreground);
  CDib &Image() { return m_image; }

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CDib m_image;
};
