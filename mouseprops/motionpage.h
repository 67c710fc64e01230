// The pointer-motion page: the current device's sensitivity and
// acceleration, sent to the driver at once, and the Windows mouse trails,
// applied at once and undone on Cancel.
#pragma once

#include "pagebase.h"

class CMotionPage : public CShellExtPropertyPage {
  DECLARE_DYNAMIC(CMotionPage)
 public:
  CMotionPage();

  // The PointerSensitivity percentage of each slider position (5 to 35).
  static int SensitivityFromPosition(int position);
  // The first position whose percentage is `value`; the middle (20) when none is.
  static int PositionFromSensitivity(int value);

  void SaveSettings(int slot) override;
  void RestoreOnCancel() override;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnTrailsCheck();
  void OnHScroll(UINT nSBCode, UINT nPos, CWnd *pScrollBar);
  void OnHelp();

  DECLARE_MESSAGE_MAP()

 public:
  int m_trails;
  int m_trailsToSave;
  int m_trailsAtOpen;
  CWnd m_sensitivitySlider;
  CWnd m_accelerationSlider;
  CWnd m_trailsSlider;
  CStatic m_trailsLabels[5];
  CWnd m_trailsCheck;
};
