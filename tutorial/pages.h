// The tutorial's wizard and its eight pages.
#pragma once

#include <afxdlgs.h>

#include "mystatic.h"

class CWelcomePage : public CPropertyPage {
  DECLARE_DYNCREATE(CWelcomePage)
 public:
  CWelcomePage();
  int m_runAtStartup;  // check box 1000
  HICON m_icon;

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnDestroy();
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  DECLARE_MESSAGE_MAP()
};

// The six lesson and practice pages share one body, each with its own copy.
#define TUTORIAL_PRACTICE_PAGE(name)                       \
  class name : public CPropertyPage {                      \
    DECLARE_DYNCREATE(name)                                \
   public:                                                 \
    name();                                                \
    CMyStatic m_area;                                      \
                                                           \
   protected:                                              \
    void DoDataExchange(CDataExchange *pDX) override;      \
    BOOL OnInitDialog() override;                          \
    BOOL OnKillActive() override;                          \
  };

TUTORIAL_PRACTICE_PAGE(CDoubleTapPage)
TUTORIAL_PRACTICE_PAGE(CDoubleTapPracticePage)
TUTORIAL_PRACTICE_PAGE(CDraggingPage)
TUTORIAL_PRACTICE_PAGE(CDraggingPracticePage)
TUTORIAL_PRACTICE_PAGE(CSingleTapPage)
TUTORIAL_PRACTICE_PAGE(CSingleTapPracticePage)

class CMoreHintsPage : public CPropertyPage {
  DECLARE_DYNCREATE(CMoreHintsPage)
 public:
  CMoreHintsPage();
  int m_openControlPanel;  // check box 1002

 protected:
  void DoDataExchange(CDataExchange *pDX) override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

class CWizard : public CPropertySheet {
 public:
  CWizard();
  CWelcomePage m_welcome;
  CDoubleTapPage m_doubleTap;
  CDoubleTapPracticePage m_doubleTapPractice;
  CDraggingPage m_dragging;
  CDraggingPracticePage m_draggingPractice;
  CSingleTapPage m_singleTap;
  CSingleTapPracticePage m_singleTapPractice;
  CMoreHintsPage m_moreHints;
};

class CTutorialApp : public CWinApp {
 public:
  BOOL InitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
