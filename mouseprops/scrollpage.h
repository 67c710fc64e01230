// The scrolling page: the current device's scroll type, regions and region
// sounds, sent to the driver at once, and in wheel mode the system's wheel
// lines, edited in the scroll-lines dialog and announced to the agent on Apply.
#pragma once

#include <padproto.h>

#include "pagebase.h"

class CScrollLinesDlg : public CDialog {
 public:
  CScrollLinesDlg();

  CString m_linesText;
  int m_pageMode;  // 0 lines, 1 one page
  HWND m_editWindow;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG *pMsg) override;
  void OnPageMode();
  void OnLinesMode();
  void OnLinesChanged();

  DECLARE_MESSAGE_MAP()

 private:
  void EnableLines(BOOL enable);
};

class CScrollPage : public CShellExtPropertyPage {
  DECLARE_DYNAMIC(CScrollPage)
 public:
  CScrollPage();

  void SaveSettings(int slot) override;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnScrollOff();
  void OnScrollRegions();
  void OnScrollWheel();
  void OnToggleVertical();
  void OnToggleHorizontal();
  void OnToggleZoom();
  void OnToggleDataZoom();
  void OnToggleAreaSound();
  void OnTogglePrevNextSound();
  void OnToggleZoomSound();
  void OnScrollLines();
  void OnHelp();

  DECLARE_MESSAGE_MAP()

 public:
  int m_scrollType;
  int m_verticalBox;
  int m_horizontalBox;
  int m_dataZoomBox;
  int m_zoomBox;
  int m_areaSoundBox;
  int m_prevNextSoundBox;
  int m_zoomSoundBox;
  int m_dataZoomAvailable;
  CScrollLinesDlg m_linesDialog;

 private:
  void ShowScrollControls(BOOL show);
  void UpdateAreaSoundBox();
  void UpdateZoomSoundBox();
  void UpdateDataZoomSoundBox();
  void EnableRange(int first, int last, BOOL enable);
  void SetScrollType(int type);
  void Toggle(UCHAR DeviceSettings::*field, void (CScrollPage::*update)());
};
