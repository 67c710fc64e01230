/*
 * Loads bitmaps from resources and draws them with a palette made from their own colours. One
 * class keeps the raw header and bits of a resource and paints them straight from memory; the
 * other owns a GDI bitmap with a matching palette, and a static control shows such an image.
 * Loading comes first: drawing without an image does nothing and says so in its result. On palette
 * displays the logical palette has to be selected and realized before the pixels are copied, or
 * the colours are matched against the wrong entries.
 */
#include "bitmaps.h"

#include <cstdio>
#include <cstring>
#include <new>

BOOL CDibPalette::CreateFromDib(CResDib *dib) {
  // An image without a colour table, such as one of 24 bits, gets no palette and fails here.
  if (dib == nullptr || dib->GetColorCount() == 0) return FALSE;
  int n = dib->GetColorCount();
  // The palette header takes 4 bytes and each entry 4, so 16 colours need 68 bytes and 72 are
  // allocated. The nothrow form lets a failed allocation return FALSE.
  auto *block = static_cast<LOGPALETTE *>(::operator new(4 * n + 8, std::nothrow));
  if (block == nullptr) return FALSE;
  block->palVersion = 0x300;
  block->palNumEntries = WORD(n);
  const RGBQUAD *colors = dib->GetColorTable();
  // The entries are converted one by one because RGBQUAD stores blue first and PALETTEENTRY red
  // first.
  for (int i = 0; i < n; ++i)
    block->palPalEntry[i] = {colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
  BOOL made = CreatePalette(block);
  ::operator delete(block);
  return made;
}

CResDib::CResDib() : m_header(nullptr), m_bits(nullptr), m_palette(nullptr), m_width(0), m_height(0) {}

CResDib::~CResDib() {
  FreeHeader();
  delete[] m_bits;
  delete m_palette;
}

void CResDib::FreeHeader() {
  delete[] m_header;
  // The null makes a second call harmless and marks the image as not loaded for Draw.
  m_header = nullptr;
}

// Failure shows in two ways: a resource that is missing or cannot be loaded throws, as does any
// failure after the header check, while a loaded resource with a bad header returns FALSE. The
// image held before survives only failures up to that check.
BOOL CResDib::LoadFromResource(LPCSTR name) {
  HINSTANCE library = AfxGetResourceHandle();
  HGLOBAL resource = nullptr;
  const BYTE *data = nullptr;
  DWORD available = 0;
  try {
    HRSRC info = FindResourceA(library, name, RT_BITMAP);
    if (info == nullptr) AfxThrowResourceException();
    resource = LoadResource(library, info);
    if (resource == nullptr) AfxThrowResourceException();
    available = SizeofResource(library, info);
    data = static_cast<const BYTE *>(LockResource(resource));
    if (data == nullptr || available < sizeof(BITMAPINFOHEADER) ||
        reinterpret_cast<const BITMAPINFOHEADER *>(data)->biSize != sizeof(BITMAPINFOHEADER))
      AfxThrowResourceException();
  } catch (CResourceException *e) {
    if (resource == nullptr) throw;
    // The exception ends here, so it must be deleted; the other handlers rethrow it and leave that
    // to whoever catches it.
    e->Delete();
    FreeResource(resource);
    return FALSE;
  }

  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  try {
    // A zero biClrUsed means the full table for the depth: 2, 16 or 256 colours, and none above 8
    // bits.
    if (h.biClrUsed != 0)
      m_colorCount = int(h.biClrUsed);
    else
      m_colorCount = h.biBitCount == 1 ? 2 : h.biBitCount == 4 ? 16 : h.biBitCount == 8 ? 256 : 0;
    FreeHeader();
    // A table larger than the header block is refused rather than overrun.
    if (h.biClrUsed > 256) AfxThrowResourceException();
    m_header = new (std::nothrow) BYTE[HEADER_BLOCK];
    if (m_header == nullptr) AfxThrowResourceException();
    // The colour table follows the header directly, so 256 colours give 40 + 256 * 4 = 1064 bytes,
    // and the bits start right after.
    DWORD headerSize = h.biSize + DWORD(m_colorCount) * 4;
    m_width = WORD(h.biWidth);
    m_height = WORD(h.biHeight);
    DWORD rows = DWORD(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // Uncompressed images may leave biSizeImage at zero, so the size is worked out from rows
    // padded to 4 bytes: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 * 4 = 8 bytes a row.
    DWORD size = h.biSizeImage != 0
                     ? h.biSizeImage
                     : rows * ((DWORD(h.biWidth) * h.biBitCount + 31) / 32 * 4);
    // The resource must hold what its header promises.
    if (headerSize > available || size > available - headerSize) AfxThrowResourceException();
    std::memcpy(m_header, data, headerSize);
    delete[] m_bits;
    m_bits = new (std::nothrow) BYTE[size ? size : 1];
    if (m_bits == nullptr) AfxThrowResourceException();
    std::memcpy(m_bits, data + headerSize, size);
  } catch (CResourceException *) {
    FreeHeader();
    FreeResource(resource);
    throw;
  }

  FreeResource(resource);
  try {
    delete m_palette;
    m_palette = new (std::nothrow) CDibPalette;
    // The palette reads the colour table from m_header, so it can be made only after the copy
    // above.
    if (m_palette == nullptr || !m_palette->CreateFromDib(this)) AfxThrowResourceException();
  } catch (CResourceException *) {
    FreeHeader();
    delete m_palette;
    m_palette = nullptr;
    throw;
  }
  return TRUE;
}

WORD CResDib::LoadFromResourceId(WORD id) {
  char name[16];
  // The "#101" form makes FindResourceA look up the integer id 101.
  std::snprintf(name, sizeof name, "#%d", int(short(id)));
  return WORD(LoadFromResource(name));
}

BOOL CResDib::GetImageSize(WORD &width, WORD &height) const {
  width = m_width;
  height = m_height;
  return TRUE;
}

int CResDib::Draw(CDC *dc, int x, int y, int w, int h) {
  return Draw(dc ? dc->GetSafeHdc() : nullptr, x, y, w, h);
}

int CResDib::Draw(HDC dc, int x, int y, int w, int h) {
  if (m_header == nullptr || m_bits == nullptr) return 0;
  const BITMAPINFOHEADER &info = Header()->bmiHeader;
  return StretchDIBits(dc, x, y, w, h, 0, 0, WORD(info.biWidth), WORD(info.biHeight), m_bits,
                       Header(), DIB_RGB_COLORS, SRCCOPY);
}

// The nearest class with run-time information is CObject.
IMPLEMENT_DYNAMIC(CDib, CObject)

CDib::CDib() : m_bitmap{} {}

CDib::~CDib() { Clear(); }

BOOL CDib::LoadResource(HINSTANCE instance, LPCSTR nameOrId) {
  HANDLE h = LoadImageA(instance, nameOrId, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
  return AttachBitmap(static_cast<HBITMAP>(h));
}

// On success this object owns the bitmap, and Clear deletes it. The old image is released first,
// so a null handle from a failed load leaves the object empty.
BOOL CDib::AttachBitmap(HBITMAP handle) {
  if (m_hObject != nullptr) Clear();
  if (!Attach(handle)) return FALSE;
  if (GetObjectA(handle, sizeof m_bitmap, &m_bitmap) == 0) return FALSE;
  m_palette.DeleteObject();
  RGBQUAD table[256];
  HDC screen = ::GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // GetDIBColorTable reads from the bitmap selected in a device context, so a temporary one is
  // made for it.
  HGDIOBJ old = ::SelectObject(memory, handle);
  UINT n = GetDIBColorTable(memory, 0, 256, table);
  ::SelectObject(memory, old);
  DeleteDC(memory);
  BOOL made;
  if (n > 0) {
    auto *block = static_cast<LOGPALETTE *>(::operator new(4 * n + 8, std::nothrow));
    made = block != nullptr;
    if (made) {
      block->palVersion = 0x300;
      block->palNumEntries = WORD(n);
      for (UINT i = 0; i < n; ++i)
        block->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
      made = m_palette.CreatePalette(block);
      ::operator delete(block);
    }
  } else {
    // No colour table means more than 8 bits a pixel; a halftone palette then gives a general
    // spread of colours.
    made = m_palette.Attach(CreateHalftonePalette(screen));
  }
  ::ReleaseDC(nullptr, screen);
  return made;
}

void CDib::Clear() {
  m_palette.DeleteObject();
  m_bitmap = BITMAP{};
  DeleteObject();
}

CSize CDib::GetImageSize() const {
  BITMAP b{};
  if (m_hObject == nullptr || GetObjectA(m_hObject, sizeof b, &b) == 0) return CSize(0, 0);
  return CSize(b.bmWidth, b.bmHeight);
}

BOOL CDib::Draw(CDC *dc, const CRect *destRect, const CRect *sourceRect, CPalette *palette,
                BOOL foreground) {
  if (m_hObject == nullptr || dc == nullptr) return FALSE;
  if (palette == nullptr) palette = &m_palette;
  HPALETTE oldPalette = nullptr;
  if (palette->m_hObject != nullptr) {
    // The last argument forces the palette into the background, hence the negation.
    oldPalette = SelectPalette(*dc, *palette, !foreground);
    RealizePalette(*dc);
  }
  CSize size = GetImageSize();
  CRect source = sourceRect ? *sourceRect : CRect(0, 0, size.cx, size.cy);
  // Without a destination the image is drawn unscaled at the source's own coordinates.
  CRect dest = destRect ? *destRect : source;
  CDC memory;
  BOOL drawn = FALSE;
  if (memory.CreateCompatibleDC(dc)) {
    HGDIOBJ oldBitmap = memory.SelectObject(m_hObject);
    if (dest.Width() == source.Width() && dest.Height() == source.Height()) {
      drawn = dc->BitBlt(dest.left, dest.top, dest.Width(), dest.Height(), &memory, source.left,
                         source.top, SRCCOPY);
    } else {
      // COLORONCOLOR drops surplus rows and columns when shrinking; the default mode would combine
      // their pixels and spoil the colours.
      SetStretchBltMode(*dc, COLORONCOLOR);
      drawn = StretchBlt(*dc, dest.left, dest.top, dest.Width(), dest.Height(), memory,
                         source.left, source.top, source.Width(), source.Height(), SRCCOPY);
    }
    // The bitmap must leave the memory context, since it can be selected into only one at a time.
    memory.SelectObject(oldBitmap);
  }
  if (oldPalette != nullptr) SelectPalette(*dc, oldPalette, TRUE);
  return drawn;
}

BEGIN_MESSAGE_MAP(CDibStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CDibStatic::SetImage(WORD id) {
  return m_image.LoadResource(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

void CDibStatic::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Painting realizes in the background, so a repaint does not take the system palette from the
  // active window.
  m_image.Draw(&dc, &client, nullptr, m_image.GetPalette(), FALSE);
}

UINT CDibStatic::RealizeImagePalette(BOOL foreground) {
  HDC dc = ::GetDC(m_hWnd);
  if (dc == nullptr) return 0;
  UINT changed = 0;
  if (m_image.GetPalette()->m_hObject != nullptr) {
    HPALETTE old = SelectPalette(dc, *m_image.GetPalette(), !foreground);
    changed = RealizePalette(dc);
    // Pixels already drawn used the old colour mapping, so the control is repainted, without
    // erasing because the image covers the whole client area.
    if (changed != GDI_ERROR && changed > 0) InvalidateRect(m_hWnd, nullptr, FALSE);
    if (old != nullptr) SelectPalette(dc, old, TRUE);
  }
  ::ReleaseDC(m_hWnd, dc);
  // Callers get the number of changed entries, with a failure counted as none.
  return changed == GDI_ERROR ? 0 : changed;
}
