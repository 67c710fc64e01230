// The Buttons page's tap-speed dialog: the current device's tap time by a
// slider or by measuring the user's own tap through the driver's tap
// feedback, and the system double-click time by a slider or by
// double-clicking; both take effect at once and are kept on the page's Apply.
#pragma once

#include <afxwin.h>

#include <padproto.h>

class CTapSpeedDlg : public CDialog {
 public:
  explicit CTapSpeedDlg(CWnd *pParent = nullptr);

  virtual INT_PTR DoModalWithTapping(BOOL bTapping);
  void SaveSettings(int slot);
  void Revert();
  int HitZone(int x, int y) const;

  CSliderCtrl m_tapSlider;
  CSliderCtrl m_dblClickSlider;
  CAnimateCtrl m_tapTestAnim;
  CAnimateCtrl m_tapTimeAnim;
  CAnimateCtrl m_dblTestAnim;
  CAnimateCtrl m_dblSetAnim;
  RECT m_zones[4];
  BOOL m_bTapping;
  HCURSOR m_hZoneCursor;
  BYTE m_nSavedTapTime;
  BYTE m_nTapTime;
  LONG m_nSavedDblClick;
  LONG m_nDblClick;
  DWORD m_dwLastClick;
  LONG m_nZone;
  BOOL m_bPressed;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *pDX) override;
  void OnOK() override;
  void OnCancel() override;

  LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnHScroll(UINT nSBCode, UINT nPos, CWnd *pScrollBar);
  LRESULT OnTapFeedback(WPARAM wParam, LPARAM lParam);
  void OnDefaults();
  void OnHelp();

  DECLARE_MESSAGE_MAP()

 private:
  void SetTapTime(BYTE value);
  // The cursor is now in `zone` (0: none): leaving and entering as it moves.
  void EnterZone(int zone);
  static void PlayOnce(CAnimateCtrl &animation);
};

// Template and controls of the dialog in the resource library.
constexpr UINT IDD_TAPSPEED = 611;
constexpr int IDC_TAPSPEED_DEFAULTS = 1196;
