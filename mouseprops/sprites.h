// A small masked picture moved over a window without flicker: the scene is
// composed on the caller's memory surface, the background under the
// picture kept on a second one, and only the touched rectangles reach the
// screen.
#pragma once

#include "bitmaps.h"

class CSprite : public CObject {
 public:
  CSprite() = default;
  ~CSprite() override;

  // TRUE, or the resource error passed on with both images gone.
  BOOL LoadImages(WORD imageId, WORD maskId);
  // The first call after a load passes eraseOld FALSE: there is no old place yet.
  void Draw(int x, int y, int w, int h, BOOL eraseOld, CDC *screenDc, CDC *backDc, CDC *saveDc);

  CResDib *Image() const { return m_image; }
  CResDib *Mask() const { return m_mask; }

 private:
  static bool Ready(const CResDib *dib);

  CResDib *m_image = nullptr;  // black where the background shows
  CResDib *m_mask = nullptr;   // white where the background shows, black under the picture
};
