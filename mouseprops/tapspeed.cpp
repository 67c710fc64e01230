#include "tapspeed.h"

#include <afxdraw.h>

#include <algorithm>

#include "tactovxd.h"

namespace {

constexpr int kTapMin = 6, kTapMax = 40, kTapDefault = 8;
constexpr LONG kDblMin = 100, kDblMax = 900, kDblDefault = 500;
constexpr UINT kZoneCursor = 182;
constexpr UINT kClipMeasure = 1215, kClipTest = 1216, kClipMeasureNoTap = 1217;
constexpr UINT kTappingText = 600, kNoTappingText = 601;
constexpr int kZoneControls[4] = {1185, 1191, 1193, 1195};

DeviceSettings &Record() { return *g_pTactoVxd->m_pSettings; }

}  // namespace

BEGIN_MESSAGE_MAP(CTapSpeedDlg, CDialog)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_HSCROLL()
  ON_MESSAGE(TAPFEEDBACK_MSG, OnTapFeedback)
  ON_BN_CLICKED(IDC_TAPSPEED_DEFAULTS, OnDefaults)
  ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

CTapSpeedDlg::CTapSpeedDlg(CWnd *pParent)
    : CDialog(IDD_TAPSPEED, pParent),
      m_zones{},
      m_bTapping(TRUE),
      m_hZoneCursor(LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kZoneCursor))),
      m_nSavedTapTime(Record().SingleTapTime),
      m_nTapTime(Record().SingleTapTime),
      m_nSavedDblClick(std::clamp(LONG(GetDoubleClickTime()), kDblMin, kDblMax)),
      m_nDblClick(m_nSavedDblClick),
      m_dwLastClick(0),
      m_nZone(0),
      m_bPressed(FALSE) {}

INT_PTR CTapSpeedDlg::DoModalWithTapping(BOOL bTapping) {
  m_bTapping = bTapping;
  return DoModal();
}

void CTapSpeedDlg::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 1188, m_tapSlider);
  DDX_Control(pDX, 1194, m_dblClickSlider);
  DDX_Control(pDX, 1191, m_tapTestAnim);
  DDX_Control(pDX, 1185, m_tapTimeAnim);
  DDX_Control(pDX, 1195, m_dblTestAnim);
  DDX_Control(pDX, 1193, m_dblSetAnim);
}

BOOL CTapSpeedDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tapSlider.SetRange(kTapMin, kTapMax);
  m_tapSlider.SetTicFreq(2);
  m_tapSlider.SetPos(m_bTapping ? Record().SingleTapTime : kTapDefault);
  UINT clip = m_bTapping ? kClipMeasure : kClipMeasureNoTap;
  m_tapTimeAnim.Open(clip);
  m_tapTestAnim.Open(clip + 1);
  for (int id = 1183; id <= 1191; ++id)
    if (HWND c = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(c, m_bTapping);
  m_dblClickSlider.SetRange(kDblMin, kDblMax);
  m_dblClickSlider.SetTicFreq(50);
  m_dblClickSlider.SetPos(m_nDblClick);
  m_dblSetAnim.Open(kClipMeasure);
  m_dblTestAnim.Open(kClipTest);
  CString text;
  text.LoadString(m_bTapping ? kTappingText : kNoTappingText);
  ::SetDlgItemTextA(m_hWnd, 1192, text);
  for (int i = 0; i < 4; ++i) {
    HWND c = ::GetDlgItem(m_hWnd, kZoneControls[i]);
    RECT r{};
    if (c != nullptr) ::GetWindowRect(c, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::ScreenToClient(m_hWnd, &corners[0]);
    ::ScreenToClient(m_hWnd, &corners[1]);
    m_zones[i] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  m_nZone = 0;
  Revert();
  return TRUE;
}

int CTapSpeedDlg::HitZone(int x, int y) const {
  POINT p{x, y};
  for (int i = 0; i < 4; ++i) {
    if (!::PtInRect(&m_zones[i], p)) continue;
    if (i < 2) return m_bTapping ? i + 1 : 0;
    return i + 1;
  }
  return 0;
}

void CTapSpeedDlg::SetTapTime(BYTE value) {
  Record().SingleTapTime = value;
  g_pTactoVxd->ApplyCurrentSettings();
}

// Frame 0xFFFF is the clip's last.
void CTapSpeedDlg::PlayOnce(CAnimateCtrl &animation) { animation.Play(0, 0xFFFF, 1); }

LRESULT CTapSpeedDlg::OnSetCursor(WPARAM, LPARAM) {
  POINT p;
  ::GetCursorPos(&p);
  ::ScreenToClient(m_hWnd, &p);
  if (HitZone(p.x, p.y) != 0) {
    ::SetCursor(m_hZoneCursor);
    return TRUE;
  }
  return Default();
}

void CTapSpeedDlg::OnMouseMove(UINT, CPoint point) {
  EnterZone(HitZone(point.x, point.y));
  Default();
}

void CTapSpeedDlg::EnterZone(int zone) {
  if (zone != m_nZone) {
    if (m_nZone == 1) {
      SetTapTime(m_nTapTime);
      g_pTactoVxd->RequestTapFeedback(TAPFB_TAP_TIME, nullptr, TAPFEEDBACK_MSG);
    }
    if (m_nZone == 3) g_pTactoVxd->RequestTapFeedback(TAPFB_TOUCH, nullptr, TAPFEEDBACK_MSG);
    if (zone == 1) {
      SetTapTime(kTapMax);
      g_pTactoVxd->RequestTapFeedback(TAPFB_TAP_TIME, m_hWnd, TAPFEEDBACK_MSG);
    }
    if (zone == 3) g_pTactoVxd->RequestTapFeedback(TAPFB_TOUCH, m_hWnd, TAPFEEDBACK_MSG);
    m_nZone = zone;
  }
}

void CTapSpeedDlg::OnLButtonDown(UINT, CPoint point) {
  if (HitZone(point.x, point.y) == 2) m_bPressed = TRUE;
  Default();
}

void CTapSpeedDlg::OnLButtonUp(UINT, CPoint point) {
  int zone = HitZone(point.x, point.y);
  if (m_bPressed) {
    if (zone == 2) PlayOnce(m_tapTestAnim);
    m_bPressed = FALSE;
  }
  if (zone == 3) {
    DWORD now = GetTickCount();
    DWORD gap = now - m_dwLastClick;
    if (m_dwLastClick != 0 && gap >= DWORD(kDblMin) && gap <= DWORD(kDblMax)) {
      m_nDblClick = LONG(gap);
      SystemParametersInfoA(SPI_SETDOUBLECLICKTIME, UINT(gap), nullptr, 0);
      m_dblClickSlider.SetPos(int(gap));
      PlayOnce(m_dblSetAnim);
      now = 0;
    }
    m_dwLastClick = now;
  }
  Default();
}

void CTapSpeedDlg::OnLButtonDblClk(UINT, CPoint point) {
  if (HitZone(point.x, point.y) == 4) PlayOnce(m_dblTestAnim);
  Default();
}

void CTapSpeedDlg::OnHScroll(UINT, UINT, CWnd *pScrollBar) {
  HWND from = pScrollBar ? pScrollBar->m_hWnd : nullptr;
  if (from == m_tapSlider.m_hWnd) {
    m_nTapTime = BYTE(m_tapSlider.GetPos());
    SetTapTime(m_nTapTime);
  } else if (from == m_dblClickSlider.m_hWnd) {
    m_nDblClick = m_dblClickSlider.GetPos();
    SetDoubleClickTime(UINT(m_nDblClick));
  }
}

LRESULT CTapSpeedDlg::OnTapFeedback(WPARAM wParam, LPARAM) {
  if (m_nZone == 1 && m_bTapping) {
    // The driver reports taps up to 50 packets, but it loads the stored
    // time only within the slider's range: a longer one would be lost at logon.
    m_nTapTime = BYTE(std::clamp(int(wParam & 0xFF), kTapMin, kTapMax));
    m_tapSlider.SetPos(m_nTapTime);
    SetTapTime(kTapMax);
    PlayOnce(m_tapTimeAnim);
    g_pTactoVxd->RequestTapFeedback(TAPFB_TAP_TIME, m_hWnd, TAPFEEDBACK_MSG);
  } else if (m_nZone == 3) {
    g_pTactoVxd->RequestTapFeedback(TAPFB_TOUCH, m_hWnd, TAPFEEDBACK_MSG);
  }
  return 0;
}

void CTapSpeedDlg::OnDefaults() {
  m_nTapTime = kTapDefault;
  m_tapSlider.SetPos(kTapDefault);
  SetTapTime(kTapDefault);
  m_nDblClick = kDblDefault;
  m_dblClickSlider.SetPos(kDblDefault);
  SetDoubleClickTime(UINT(kDblDefault));
}

void CTapSpeedDlg::OnHelp() { ::WinHelpA(m_hWnd, "Tacto.hlp>NORMAL", HELP_CONTEXT, 6); }

// Closing with the keyboard leaves the zone under the cursor too: else the
// record would keep the measuring tap time and the request a dead window.
void CTapSpeedDlg::OnOK() {
  EnterZone(0);
  CDialog::OnOK();
}

void CTapSpeedDlg::OnCancel() {
  EnterZone(0);
  Revert();
  CDialog::OnCancel();
}

void CTapSpeedDlg::Revert() {
  SetTapTime(m_nSavedTapTime);
  m_nTapTime = m_nSavedTapTime;
  SetDoubleClickTime(UINT(m_nSavedDblClick));
  m_nDblClick = m_nSavedDblClick;
}

void CTapSpeedDlg::SaveSettings(int slot) {
  m_nSavedTapTime = Record().SingleTapTime;
  g_pTactoVxd->WriteDeviceValue(slot, "SingleTapTime", m_nSavedTapTime);
  m_nSavedDblClick = m_nDblClick;
  SystemParametersInfoA(SPI_SETDOUBLECLICKTIME, UINT(m_nSavedDblClick), nullptr,
                        SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
