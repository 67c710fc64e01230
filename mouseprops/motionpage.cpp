// The pointer-motion page. Sensitivity and acceleration live in the device
// link's working record and the driver; the trails are Windows' own, set
// without saving while the page runs and saved on Apply.
#include "motionpage.h"

#include <afxwin.h>
#include <commctrl.h>

#include "tactovxd.h"

namespace {

constexpr int IDC_TRAILS_SLIDER = 1040;
constexpr int IDC_SENSITIVITY_SLIDER = 1041;
constexpr int IDC_ACCELERATION_SLIDER = 1042;
constexpr int IDC_TRAILS_CHECK = 1043;
constexpr int IDC_TRAILS_LABEL_FIRST = 1235;
constexpr UINT IDS_NO_DEVICE = 1;
constexpr ULONG_PTR HELP_CONTEXT_MOTION = 2;

constexpr int kFirstPosition = 5;
constexpr int kLastPosition = 35;
constexpr int kMiddlePosition = 20;

constexpr int kSensitivityTable[36] = {
    0,   0,   0,   0,   0,   25,  30,  35,  40,  45,  50,  55,  60,  65,  70,  75,  80,  85,
    90,  95,  100, 117, 133, 150, 167, 183, 200, 217, 233, 250, 267, 283, 300, 317, 333, 350};

void SetTrails(int trails, UINT flags) {
  ::SystemParametersInfoA(SPI_SETMOUSETRAILS, UINT(trails), nullptr, flags);
}

}  // namespace

IMPLEMENT_DYNAMIC(CMotionPage, CShellExtPropertyPage)

BEGIN_MESSAGE_MAP(CMotionPage, CShellExtPropertyPage)
  ON_BN_CLICKED(IDC_TRAILS_CHECK, OnTrailsCheck)
  ON_WM_HSCROLL()
  ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CMotionPage::CMotionPage()
    : CShellExtPropertyPage(140), m_trails(2), m_trailsToSave(0), m_trailsAtOpen(0) {
  // The sliders' class, whatever the host has registered.
  ::InitCommonControls();
}

int CMotionPage::SensitivityFromPosition(int position) {
  // Positions off the slider's range read as its ends, never past the table.
  if (position < kFirstPosition) position = kFirstPosition;
  if (position > kLastPosition) position = kLastPosition;
  return kSensitivityTable[position];
}

int CMotionPage::PositionFromSensitivity(int value) {
  for (int p = kFirstPosition; p <= kLastPosition; ++p)
    if (kSensitivityTable[p] == value) return p;
  return kMiddlePosition;
}

void CMotionPage::DoDataExchange(CDataExchange *pDX) {
  CShellExtPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SENSITIVITY_SLIDER, m_sensitivitySlider);
  DDX_Control(pDX, IDC_ACCELERATION_SLIDER, m_accelerationSlider);
  DDX_Control(pDX, IDC_TRAILS_SLIDER, m_trailsSlider);
  DDX_Control(pDX, IDC_TRAILS_CHECK, m_trailsCheck);
  for (int i = 0; i < 5; ++i) DDX_Control(pDX, IDC_TRAILS_LABEL_FIRST + i, m_trailsLabels[i]);
}

BOOL CMotionPage::OnInitDialog() {
  CShellExtPropertyPage::OnInitDialog();
  UINT current = 0;
  if (::SystemParametersInfoA(SPI_GETMOUSETRAILS, 0, &current, 0)) m_trails = int(current);
  m_trailsAtOpen = m_trails;
  m_trailsSlider.SendMessage(TBM_SETRANGE, TRUE, MAKELONG(2, 7));
  m_trailsToSave = m_trails;
  BOOL on = m_trails > 1;
  ::CheckDlgButton(m_hWnd, IDC_TRAILS_CHECK, on ? BST_CHECKED : BST_UNCHECKED);
  ::EnableWindow(m_trailsSlider.m_hWnd, on);
  if (on) m_trailsSlider.SendMessage(TBM_SETPOS, TRUE, m_trails);
  m_accelerationSlider.SendMessage(TBM_SETRANGE, TRUE, MAKELONG(0, 6));
  m_sensitivitySlider.SendMessage(TBM_SETRANGE, TRUE, MAKELONG(kFirstPosition, kLastPosition));
  m_sensitivitySlider.SendMessage(TBM_SETTIC, 0, kMiddlePosition);
  m_sensitivitySlider.SendMessage(TBM_SETPAGESIZE, 0, 5);
  if (g_pTactoVxd != nullptr && g_pTactoVxd->IsNT()) {
    // Windows NT has no pointer trails.
    ::ShowWindow(m_trailsSlider.m_hWnd, SW_HIDE);
    ::ShowWindow(m_trailsCheck.m_hWnd, SW_HIDE);
    for (CStatic &label : m_trailsLabels) ::ShowWindow(label.m_hWnd, SW_HIDE);
  }
  OnSetActive();
  return TRUE;
}

BOOL CMotionPage::OnSetActive() {
  if (g_pTactoVxd == nullptr || g_pTactoVxd->m_pSettings == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return TRUE;
  }
  const DeviceSettings &record = *g_pTactoVxd->m_pSettings;
  m_accelerationSlider.SendMessage(TBM_SETPOS, TRUE, LPARAM(record.Acceleration));
  m_sensitivitySlider.SendMessage(TBM_SETPOS, TRUE,
                                  PositionFromSensitivity(record.PointerSensitivity));
  return CShellExtPropertyPage::OnSetActive();
}

void CMotionPage::OnTrailsCheck() {
  if (m_hWnd == nullptr) return;
  BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_TRAILS_CHECK) == BST_CHECKED;
  if (on) {
    m_trails = int(m_trailsSlider.SendMessage(TBM_GETPOS));
    SetTrails(m_trails, 0);
    m_trailsToSave = m_trails;
  } else {
    SetTrails(0, 0);
    m_trailsToSave = 0;
  }
  ::EnableWindow(m_trailsSlider.m_hWnd, on);
  SetModified(TRUE);
}

// Each position the thumb passes goes out at once. The position is the
// slider's own: the message's is not valid for every code.
void CMotionPage::OnHScroll(UINT, UINT, CWnd *pScrollBar) {
  HWND from = pScrollBar ? pScrollBar->m_hWnd : nullptr;
  if (from == nullptr) return;
  if (from == m_trailsSlider.m_hWnd) {
    if (m_hWnd == nullptr) return;
    m_trails = int(m_trailsSlider.SendMessage(TBM_GETPOS));
    SetTrails(m_trails, 0);
    m_trailsToSave = m_trails;
    SetModified(TRUE);
  } else if (from == m_accelerationSlider.m_hWnd) {
    if (g_pTactoVxd == nullptr) {
      AfxMessageBox(IDS_NO_DEVICE, MB_OK);
      return;
    }
    g_pTactoVxd->SetAcceleration(int(m_accelerationSlider.SendMessage(TBM_GETPOS)));
    // The record takes the driver's own view of the new type.
    if (g_pTactoVxd->m_pSettings != nullptr) g_pTactoVxd->ReloadCurrentSettings();
    SetModified(TRUE);
  } else if (from == m_sensitivitySlider.m_hWnd) {
    if (m_hWnd == nullptr) return;
    if (g_pTactoVxd == nullptr || g_pTactoVxd->m_pSettings == nullptr) {
      AfxMessageBox(IDS_NO_DEVICE, MB_OK);
      return;
    }
    int position = int(m_sensitivitySlider.SendMessage(TBM_GETPOS));
    g_pTactoVxd->m_pSettings->PointerSensitivity = USHORT(SensitivityFromPosition(position));
    g_pTactoVxd->ApplyCurrentSettings();
    SetModified(TRUE);
  }
}

void CMotionPage::SaveSettings(int slot) {
  SetTrails(m_trailsToSave, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  m_trailsAtOpen = m_trailsToSave;
  if (g_pTactoVxd == nullptr || g_pTactoVxd->m_pSettings == nullptr) return;
  const DeviceSettings &record = *g_pTactoVxd->m_pSettings;
  g_pTactoVxd->WriteDeviceValue(slot, "PointerSensitivity", record.PointerSensitivity);
  g_pTactoVxd->WriteDeviceValue(slot, "Acceleration", int(record.Acceleration));
}

void CMotionPage::RestoreOnCancel() { SetTrails(m_trailsAtOpen, 0); }

void CMotionPage::OnHelp() { ::WinHelpA(m_hWnd, "Tacto.hlp>NORMAL", HELP_CONTEXT, HELP_CONTEXT_MOTION); }
