#include "sprites.h"

#include <new>

CSprite::~CSprite() {
  delete m_image;
  delete m_mask;
}

BOOL CSprite::LoadImages(WORD imageId, WORD maskId) {
  delete m_image;
  m_image = nullptr;
  try {
    m_image = new (std::nothrow) CResDib;
    if (m_image == nullptr || m_image->LoadFromResourceId(imageId) < 1) AfxThrowResourceException();
    delete m_mask;
    m_mask = new (std::nothrow) CResDib;
    if (m_mask == nullptr || m_mask->LoadFromResourceId(maskId) < 1) AfxThrowResourceException();
  } catch (CException *) {
    delete m_image;
    delete m_mask;
    m_image = m_mask = nullptr;
    throw;
  }
  return TRUE;
}

bool CSprite::Ready(const CResDib *dib) {
  return dib != nullptr && dib->m_header != nullptr && dib->m_bits != nullptr &&
         dib->m_palette != nullptr;
}

void CSprite::Draw(int x, int y, int w, int h, BOOL eraseOld, CDC *screenDc, CDC *backDc,
                   CDC *saveDc) {
  if (!Ready(m_image) || !Ready(m_mask) || screenDc == nullptr || backDc == nullptr ||
      saveDc == nullptr)
    return;
  RECT &last = m_image->m_lastRect;
  if (eraseOld) {
    int lw = last.right - last.left, lh = last.bottom - last.top;
    backDc->BitBlt(last.left, last.top, lw, lh, saveDc, 0, 0, SRCCOPY);
    screenDc->BitBlt(last.left, last.top, lw, lh, backDc, last.left, last.top, SRCCOPY);
  }
  saveDc->BitBlt(0, 0, w, h, screenDc, x, y, SRCCOPY);
  SelectPalette(backDc->GetSafeHdc(), *m_image->m_palette, FALSE);
  RealizePalette(backDc->GetSafeHdc());
  StretchDIBits(backDc->GetSafeHdc(), x, y, w, h, 0, 0, w, h, m_mask->m_bits, m_mask->Header(),
                DIB_RGB_COLORS, SRCAND);
  StretchDIBits(backDc->GetSafeHdc(), x, y, w, h, 0, 0, w, h, m_image->m_bits, m_image->Header(),
                DIB_RGB_COLORS, SRCPAINT);
  screenDc->BitBlt(x, y, w, h, backDc, x, y, SRCCOPY);
  last = {x, y, x + w, y + h};
}
