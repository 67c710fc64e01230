// The wizard's pages: Welcome settles the Run value when the wizard closes,
// the six lesson and practice pages carry a practice area, More Hints opens
// the Mouse control panel when it was shown and its box left checked.
#include "pages.h"

#include <cstdlib>

#include "resource.h"

namespace {

const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

void SetWizardButtons(CWnd *page, DWORD flags) {
  if (CWnd *sheet = page->GetParent()) sheet->SendMessage(PSM_SETWIZBUTTONS, 0, LPARAM(flags));
}

CString RunValueName() {
  CString name;
  name.LoadString(IDS_RUN_VALUE);
  return name;
}

}  // namespace

// ---- Welcome ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWelcomePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CWelcomePage, CPropertyPage)
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CWelcomePage::CWelcomePage() : CPropertyPage(IDD_WELCOME), m_runAtStartup(FALSE) {
  m_psp.dwFlags &= ~DWORD(PSP_HASHELP);
  m_icon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_WRITE | KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    BYTE data[260];
    DWORD size = sizeof data, type = 0;
    if (RegQueryValueExA(key, RunValueName(), nullptr, &type, data, &size) == ERROR_SUCCESS)
      m_runAtStartup = TRUE;
    RegCloseKey(key);
  }
}

void CWelcomePage::DoDataExchange(CDataExchange *pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_RUN_AT_STARTUP, m_runAtStartup);
}

BOOL CWelcomePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetIcon(m_icon, TRUE);
  SetIcon(m_icon, FALSE);
  return TRUE;
}

BOOL CWelcomePage::OnSetActive() {
  SetWizardButtons(this, PSWIZB_NEXT);
  if (CWnd *sheet = GetParent())
    if (CWnd *cancel = sheet->GetDlgItem(IDCANCEL)) cancel->SetWindowText("Close");
  return CPropertyPage::OnSetActive();
}

BOOL CWelcomePage::OnKillActive() {
  SetWizardButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
  return CPropertyPage::OnKillActive();
}

void CWelcomePage::OnPaint() {
  if (!IsIconic()) {
    Default();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, WPARAM(dc.GetSafeHdc()), 0);
  CRect r;
  GetClientRect(&r);
  int x = (r.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (r.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
  dc.DrawIcon(x, y, m_icon);
}

HCURSOR CWelcomePage::OnQueryDragIcon() { return m_icon; }

// The wizard is closing: the box decides whether the tutorial runs at start-up.
void CWelcomePage::OnDestroy() {
  UpdateData(TRUE);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_WRITE | KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    CString name = RunValueName();
    if (m_runAtStartup) {
      char path[260];
      DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(path), n);
    } else {
      BYTE data[260];
      DWORD size = sizeof data, type = 0;
      if (RegQueryValueExA(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS)
        RegDeleteValueA(key, name);
    }
    RegCloseKey(key);
  }
  Default();
}

// ---- Lesson and practice pages ------------------------------------------------------------------------

#define TUTORIAL_PRACTICE_PAGE_BODY(name, dialog, mode)                                 \
  IMPLEMENT_DYNCREATE(name, CPropertyPage)                                              \
  name::name() : CPropertyPage(dialog), m_area(mode) { m_psp.dwFlags &= ~DWORD(PSP_HASHELP); } \
  void name::DoDataExchange(CDataExchange *pDX) {                                       \
    CPropertyPage::DoDataExchange(pDX);                                                 \
    DDX_Control(pDX, IDC_PRACTICE_AREA, m_area);                                        \
  }                                                                                     \
  BOOL name::OnInitDialog() {                                                           \
    CPropertyPage::OnInitDialog();                                                      \
    m_area.Init(IDC_MESSAGE_LINE);                                                      \
    return TRUE;                                                                        \
  }                                                                                     \
  BOOL name::OnKillActive() {                                                           \
    m_area.Stop();                                                                      \
    return CPropertyPage::OnKillActive();                                               \
  }

TUTORIAL_PRACTICE_PAGE_BODY(CDoubleTapPage, IDD_DOUBLE_TAP, MODE_DOUBLE_TAP_LESSON)
TUTORIAL_PRACTICE_PAGE_BODY(CDoubleTapPracticePage, IDD_DOUBLE_TAP_PRACTICE, MODE_DOUBLE_TAP_PRACTICE)
TUTORIAL_PRACTICE_PAGE_BODY(CDraggingPage, IDD_DRAGGING, MODE_DRAG_LESSON)
TUTORIAL_PRACTICE_PAGE_BODY(CDraggingPracticePage, IDD_DRAGGING_PRACTICE, MODE_DRAG_PRACTICE)
TUTORIAL_PRACTICE_PAGE_BODY(CSingleTapPage, IDD_SINGLE_TAP, MODE_SINGLE_TAP_LESSON)
TUTORIAL_PRACTICE_PAGE_BODY(CSingleTapPracticePage, IDD_SINGLE_TAP_PRACTICE, MODE_SINGLE_TAP_PRACTICE)

// ---- More Hints ------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMoreHintsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CMoreHintsPage, CPropertyPage)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMoreHintsPage::CMoreHintsPage() : CPropertyPage(IDD_MORE_HINTS), m_openControlPanel(TRUE) {
  m_psp.dwFlags &= ~DWORD(PSP_HASHELP);
}

void CMoreHintsPage::DoDataExchange(CDataExchange *pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_OPEN_CONTROL_PANEL, m_openControlPanel);
}

BOOL CMoreHintsPage::OnSetActive() {
  SetWizardButtons(this, PSWIZB_BACK);
  return CPropertyPage::OnSetActive();
}

BOOL CMoreHintsPage::OnKillActive() {
  SetWizardButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
  return CPropertyPage::OnKillActive();
}

// A page's window exists only once the page was shown, so the control
// panel opens only when the user reached this page.
void CMoreHintsPage::OnDestroy() {
  UpdateData(TRUE);
  if (m_openControlPanel) WinExec("CONTROL MOUSE", SW_SHOWNORMAL);
  Default();
}

// ---- The wizard and the program --------------------------------------------------------------------------

CWizard::CWizard() {
  m_psh.dwFlags &= ~DWORD(PSH_HASHELP);
  AddPage(&m_welcome);
  AddPage(&m_doubleTap);
  AddPage(&m_doubleTapPractice);
  AddPage(&m_dragging);
  AddPage(&m_draggingPractice);
  AddPage(&m_singleTap);
  AddPage(&m_singleTapPractice);
  AddPage(&m_moreHints);
  SetWizardMode();
}

BEGIN_MESSAGE_MAP(CTutorialApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CTutorialApp theApp;

// The seed is the current time in seconds, as the C run-time's time() gives it.
static unsigned SecondsNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return ((((unsigned(t.wYear) * 12 + t.wMonth) * 31 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 +
         t.wSecond;
}

BOOL CTutorialApp::InitInstance() {
  Enable3dControlsStatic();
  srand(SecondsNow());
  CWizard wizard;
  m_pMainWnd = &wizard;
  wizard.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
