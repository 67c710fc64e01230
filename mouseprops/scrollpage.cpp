// The scrolling page. The check boxes and the radio group only mirror the
// device link's working record; every handler edits the record and sends
// it whole. The wheel lines are the user's desktop value, which the agent
// re-reads when told.
#include "scrollpage.h"

#include <afxwin.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <padregistry.h>

#include "tactovxd.h"

namespace {

// The numbering matters: ShowScrollControls walks 1060 to 1076 as one block, so a control that
// should come and go with the scrolling options needs an id inside it. IDC_NOT_AVAILABLE lies
// outside because it is shown when the block is hidden.
constexpr int IDC_SCROLL_FIRST = 1060;
constexpr int IDC_SCROLL_OFF = 1061;
constexpr int IDC_SCROLL_REGIONS = 1062;
constexpr int IDC_SCROLL_REGIONS_PICTURE = 1063;
constexpr int IDC_SCROLL_WHEEL = 1064;
constexpr int IDC_SCROLL_LINES = 1066;
// The range 1067 to 1072 holds the four region check boxes. The sound boxes follow it, so that
// enabling the regions leaves them to their own update methods, while disabling can run on through
// IDC_PREVNEXT_SOUND.
constexpr int IDC_REGIONS_FIRST = 1067;
constexpr int IDC_VERTICAL = 1068;
constexpr int IDC_HORIZONTAL = 1069;
constexpr int IDC_ZOOM = 1070;
constexpr int IDC_DATAZOOM = 1071;
constexpr int IDC_REGIONS_LAST = 1072;
constexpr int IDC_AREA_SOUND = 1073;
constexpr int IDC_ZOOM_SOUND = 1074;
constexpr int IDC_PREVNEXT_SOUND = 1075;
constexpr int IDC_SCROLL_LAST = 1076;
constexpr int IDC_NOT_AVAILABLE = 1077;

constexpr int IDC_LINES_MODE = 1081;
constexpr int IDC_LINES_EDIT = 1082;
constexpr int IDC_LINES_SPIN = 1083;
constexpr int IDC_PAGE_MODE = 1084;

constexpr UINT IDS_NO_DEVICE = 1;
constexpr ULONG_PTR HELP_CONTEXT_SCROLL = 3;
// The stored value that means a page at a time. As text it is 4294967295, ten digits, the longest
// number the page writes.
constexpr unsigned long kPageLines = 0xFFFFFFFFUL;
// The first number refused; 32767, the top of the spin control's range, still passes.
constexpr unsigned long kMostLines = 32768;
// The value's text with its terminating zero, always written whole.
constexpr DWORD kLinesValueSize = 11;

const char kDesktopKey[] = "Control Panel\\desktop";

// Registered when the library loads; 0 when registration failed.
const UINT g_controlPanelMessage = ::RegisterWindowMessageA("TactraControlPanel");

// An id the dialog lacks gives a null window, which EnableWindow leaves alone, so the ranges
// walked with this may have gaps.
void Enable(HWND dialog, int id, BOOL enable) { ::EnableWindow(::GetDlgItem(dialog, id), enable); }

// The driver's settings key depends on the platform, and the NT5 test has to come before the
// general NT one. With no device link the plain Software key is read. A key or value that can't be
// read counts as not configured.
BOOL DataZoomConfigured() {
  LPCSTR path = "Software\\Velmor\\Tactra";
  if (g_pTactoVxd != nullptr && g_pTactoVxd->IsNT5OrLater())
    path = "SYSTEM\\CurrentControlSet\\Services\\padfilter\\parameters";
  else if (g_pTactoVxd != nullptr && g_pTactoVxd->IsNT())
    path = "SYSTEM\\CurrentControlSet\\Services\\txmoucls\\parameters";
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  // Zeroed so that a value shorter than four bytes reads as zero in the rest. A longer one makes
  // the query fail and so gives FALSE.
  BYTE data[4] = {};
  DWORD size = sizeof data;
  LONG result = ::RegQueryValueExA(key, "Config1", nullptr, nullptr, data, &size);
  ::RegCloseKey(key);
  DWORD config1 = 0;
  std::memcpy(&config1, data, sizeof config1);
  return result == ERROR_SUCCESS && (config1 & CONFIG1_DATAZOOM) != 0;
}

// Null when there is no device link or it has no record, so callers test the result before use. A
// record that isn't null also proves that g_pTactoVxd can be used directly.
DeviceSettings *WorkingRecord() {
  return g_pTactoVxd != nullptr ? g_pTactoVxd->m_pSettings : nullptr;
}

}  // namespace

// ---- The scroll-lines dialog ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScrollLinesDlg, CDialog)
  ON_BN_CLICKED(IDC_PAGE_MODE, OnPageMode)
  ON_BN_CLICKED(IDC_LINES_MODE, OnLinesMode)
  ON_CONTROL(EN_CHANGE, IDC_LINES_EDIT, OnLinesChanged)
END_MESSAGE_MAP()

CScrollLinesDlg::CScrollLinesDlg() : CDialog(610), m_linesText("3"), m_pageMode(0), m_editWindow(nullptr) {}

void CScrollLinesDlg::DoDataExchange(CDataExchange *pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_LINES_EDIT, m_linesText);
  // The radio index is the mode: 0 for a number of lines, 1 for a page at a time.
  DDX_Radio(pDX, IDC_LINES_MODE, m_pageMode);
}

void CScrollLinesDlg::EnableLines(BOOL enable) {
  Enable(m_hWnd, IDC_LINES_EDIT, enable);
  Enable(m_hWnd, IDC_LINES_SPIN, enable);
}

BOOL CScrollLinesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendDlgItemMessageA(m_hWnd, IDC_LINES_SPIN, UDM_SETRANGE, 0, MAKELONG(32767, 0));
  // Kept for PreTranslateMessage, which compares it with each key message's target. It is fetched
  // again on every run because the page reuses one dialog object.
  m_editWindow = ::GetDlgItem(m_hWnd, IDC_LINES_EDIT);
  // The base call has already put the members into the controls. Page mode has no number to edit,
  // so its empty text must not keep OK disabled.
  if (m_pageMode == 1) {
    EnableLines(FALSE);
    Enable(m_hWnd, IDOK, TRUE);
  }
  return TRUE;
}

void CScrollLinesDlg::OnPageMode() {
  m_linesText.Empty();
  m_pageMode = 1;
  UpdateData(FALSE);
  EnableLines(FALSE);
  // OnLinesChanged may have disabled OK when the user emptied the edit; page mode needs no number,
  // so OK is turned on again.
  Enable(m_hWnd, IDOK, TRUE);
}

void CScrollLinesDlg::OnLinesMode() {
  // Going back to lines starts from 3, since OnPageMode has cleared the earlier number.
  m_linesText = "3";
  m_pageMode = 0;
  UpdateData(FALSE);
  EnableLines(TRUE);
}

void CScrollLinesDlg::OnLinesChanged() {
  HWND ok = ::GetDlgItem(m_hWnd, IDOK);
  // Changes that arrive while the dialog is still being set up, before OK is visible, are ignored.
  if (ok == nullptr || !::IsWindowVisible(ok)) return;
  UpdateData(TRUE);
  ::EnableWindow(ok, !m_linesText.IsEmpty());
}

// A digit that would take the lines to 32768 or more is refused before the
// edit sees it.
BOOL CScrollLinesDlg::PreTranslateMessage(MSG *pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_editWindow && m_editWindow != nullptr &&
      pMsg->wParam >= '0' && pMsg->wParam <= '9') {
    // Fetches the edit's present text first, so a digit tried here on an earlier key press doesn't
    // pile up in m_linesText.
    UpdateData(TRUE);
    char digit[2] = {char(pMsg->wParam), 0};
    m_linesText += digit;
    // With 3276 in the edit, 7 makes 32767 and goes through, while 8 makes 32768 and is refused.
    // Returning TRUE drops the key press before it is translated into a character.
    if (std::strtoul(m_linesText, nullptr, 10) >= kMostLines) {
      ::MessageBeep(0xFFFFFFFF);
      ::PostMessageA(m_editWindow, EM_SETSEL, 0, 0);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// ---- The page -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CScrollPage, CShellExtPropertyPage)

BEGIN_MESSAGE_MAP(CScrollPage, CShellExtPropertyPage)
  ON_BN_CLICKED(IDC_SCROLL_OFF, OnScrollOff)
  ON_BN_CLICKED(IDC_SCROLL_REGIONS, OnScrollRegions)
  ON_BN_CLICKED(IDC_SCROLL_WHEEL, OnScrollWheel)
  ON_BN_CLICKED(IDC_VERTICAL, OnToggleVertical)
  ON_BN_CLICKED(IDC_HORIZONTAL, OnToggleHorizontal)
  ON_BN_CLICKED(IDC_ZOOM, OnToggleZoom)
  ON_BN_CLICKED(IDC_DATAZOOM, OnToggleDataZoom)
  ON_BN_CLICKED(IDC_AREA_SOUND, OnToggleAreaSound)
  ON_BN_CLICKED(IDC_PREVNEXT_SOUND, OnTogglePrevNextSound)
  ON_BN_CLICKED(IDC_ZOOM_SOUND, OnToggleZoomSound)
  ON_BN_CLICKED(IDC_SCROLL_LINES, OnScrollLines)
  ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CScrollPage::CScrollPage()
    : CShellExtPropertyPage(136),
      m_scrollType(-1),
      m_verticalBox(0),
      m_horizontalBox(0),
      m_dataZoomBox(0),
      m_zoomBox(0),
      m_areaSoundBox(0),
      m_prevNextSoundBox(0),
      m_zoomSoundBox(0),
      m_dataZoomAvailable(DataZoomConfigured()) {
  ::InitCommonControls();
}

void CScrollPage::DoDataExchange(CDataExchange *pDX) {
  CShellExtPropertyPage::DoDataExchange(pDX);
  // The index in the radio group equals the record's ScrollType: 0 off, 1 regions, 2 wheel. The
  // constructor's -1 selects none until a record has been read.
  DDX_Radio(pDX, IDC_SCROLL_OFF, m_scrollType);
  DDX_Check(pDX, IDC_VERTICAL, m_verticalBox);
  DDX_Check(pDX, IDC_HORIZONTAL, m_horizontalBox);
  DDX_Check(pDX, IDC_DATAZOOM, m_dataZoomBox);
  DDX_Check(pDX, IDC_ZOOM, m_zoomBox);
  DDX_Check(pDX, IDC_AREA_SOUND, m_areaSoundBox);
  DDX_Check(pDX, IDC_PREVNEXT_SOUND, m_prevNextSoundBox);
  DDX_Check(pDX, IDC_ZOOM_SOUND, m_zoomSoundBox);
}

BOOL CScrollPage::OnInitDialog() {
  CShellExtPropertyPage::OnInitDialog();
  // Fills the controls from the record straight away, over the constructor's defaults that the
  // base call has just shown.
  OnSetActive();
  return TRUE;
}

void CScrollPage::ShowScrollControls(BOOL show) {
  for (int id = IDC_SCROLL_FIRST; id <= IDC_SCROLL_LAST; ++id)
    ::ShowWindow(::GetDlgItem(m_hWnd, id), show ? SW_SHOWNORMAL : SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_NOT_AVAILABLE), show ? SW_HIDE : SW_SHOWNORMAL);
}

// Both ends are included.
void CScrollPage::EnableRange(int first, int last, BOOL enable) {
  for (int id = first; id <= last; ++id) Enable(m_hWnd, id, enable);
}

// The area sound can be chosen while scrolling is on and at least one of the two directions is.
// This changes whether the box is enabled, not its tick or the stored value, so the choice
// survives switching scrolling off and on. The two methods below do the same for zoom and data
// zoom.
void CScrollPage::UpdateAreaSoundBox() {
  const DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  Enable(m_hWnd, IDC_AREA_SOUND, r->ScrollType != 0 && (r->ScrollVertical || r->ScrollHor));
}

void CScrollPage::UpdateZoomSoundBox() {
  const DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  Enable(m_hWnd, IDC_ZOOM_SOUND, r->ScrollType != 0 && r->ScrollZoom);
}

void CScrollPage::UpdateDataZoomSoundBox() {
  const DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  Enable(m_hWnd, IDC_PREVNEXT_SOUND, r->ScrollType != 0 && r->ScrollDataZoom);
}

BOOL CScrollPage::OnSetActive() {
  const DeviceSettings *r = WorkingRecord();
  // Returning TRUE lets the page become active even without a device; its controls stay as they
  // were.
  if (r == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return TRUE;
  }
  if (g_pTactoVxd->m_kind == DEVICE_KIND_PAD) {
    ShowScrollControls(TRUE);
    m_scrollType = r->ScrollType;
    m_verticalBox = r->ScrollVertical;
    m_horizontalBox = r->ScrollHor;
    m_zoomBox = r->ScrollZoom;
    m_dataZoomBox = r->ScrollDataZoom;
    m_areaSoundBox = r->ScrollAreaSound;
    m_prevNextSoundBox = r->PreviousNextSound;
    m_zoomSoundBox = r->ZoomSound;
    // The wheel branch disables these two, and the current device may have changed since the last
    // activation, so they are enabled again here.
    Enable(m_hWnd, IDC_SCROLL_REGIONS, TRUE);
    Enable(m_hWnd, IDC_SCROLL_REGIONS_PICTURE, TRUE);
    Enable(m_hWnd, IDC_SCROLL_LINES, r->ScrollType == 2);
    // Must be followed by the three sound updates, because this range stops short of the sound
    // boxes.
    EnableRange(IDC_REGIONS_FIRST, IDC_REGIONS_LAST, r->ScrollType != 0);
    UpdateAreaSoundBox();
    UpdateZoomSoundBox();
    UpdateDataZoomSoundBox();
  } else if (g_pTactoVxd->m_kind == DEVICE_KIND_WHEEL) {
    ShowScrollControls(TRUE);
    // Clears what the page shows and leaves the record's own values alone.
    m_verticalBox = m_horizontalBox = m_zoomBox = m_dataZoomBox = 0;
    m_areaSoundBox = m_prevNextSoundBox = m_zoomSoundBox = 0;
    EnableRange(IDC_REGIONS_FIRST, IDC_PREVNEXT_SOUND, FALSE);
    // A wheel mouse has no regions: a record that asks for them shows off.
    m_scrollType = r->ScrollType == 1 ? 0 : r->ScrollType;
    Enable(m_hWnd, IDC_SCROLL_LINES, m_scrollType == 2);
    Enable(m_hWnd, IDC_SCROLL_REGIONS, FALSE);
    Enable(m_hWnd, IDC_SCROLL_REGIONS_PICTURE, FALSE);
  } else {
    // Any other kind of device gets just the not-available text.
    ShowScrollControls(FALSE);
  }
  // Has to come after ShowScrollControls, which shows the whole block, these two included.
  if (!m_dataZoomAvailable) {
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_DATAZOOM), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PREVNEXT_SOUND), SW_HIDE);
  }
  // The controls show the record on every activation, the first included.
  UpdateData(FALSE);
  return CShellExtPropertyPage::OnSetActive();
}

// The new type goes into the record and to the driver first; the controls are then matched to it,
// in a way that depends on the device. The update methods read the record, so the assignment must
// precede them.
void CScrollPage::SetScrollType(int type) {
  DeviceSettings *r = WorkingRecord();
  if (r == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return;
  }
  r->ScrollType = UCHAR(type);
  g_pTactoVxd->ApplyCurrentSettings();
  BOOL pad = g_pTactoVxd->m_kind == DEVICE_KIND_PAD;
  if (type == 0) {
    EnableRange(IDC_REGIONS_FIRST, IDC_PREVNEXT_SOUND, FALSE);
    // Takes back the tick that choosing wheel scrolling puts there on a wheel mouse. BM_SETCHECK
    // raises no click, so OnToggleVertical doesn't run and the record keeps its value.
    if (g_pTactoVxd->m_kind == DEVICE_KIND_WHEEL)
      ::SendDlgItemMessageA(m_hWnd, IDC_VERTICAL, BM_SETCHECK, 0, 0);
  } else if (type == 1 || pad) {
    // A pad keeps its region boxes usable with type 2 as well, so both types come here.
    EnableRange(IDC_REGIONS_FIRST, IDC_REGIONS_LAST, TRUE);
    UpdateAreaSoundBox();
    UpdateZoomSoundBox();
    UpdateDataZoomSoundBox();
  } else {
    // The vertical box tells a wheel mouse's user that wheel scrolling is on.
    ::SendDlgItemMessageA(m_hWnd, IDC_VERTICAL, BM_SETCHECK, 1, 0);
  }
  // Matches SaveSettings, which writes the wheel lines for type 2 alone.
  Enable(m_hWnd, IDC_SCROLL_LINES, type == 2);
  SetModified(TRUE);
}

void CScrollPage::OnScrollOff() { SetScrollType(0); }
void CScrollPage::OnScrollRegions() { SetScrollType(1); }
void CScrollPage::OnScrollWheel() { SetScrollType(2); }

// Flips one flag of the record, given as a member pointer: 0 becomes 1 and any other value becomes
// 0. The box's own state is not read, so box and record must agree beforehand, which OnSetActive
// sees to. The update method, if given, enables or disables the sound box that depends on the
// flag.
void CScrollPage::Toggle(UCHAR DeviceSettings::*field, void (CScrollPage::*update)()) {
  DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  r->*field = r->*field == 0 ? 1 : 0;
  g_pTactoVxd->ApplyCurrentSettings();
  if (update != nullptr) (this->*update)();
  SetModified(TRUE);
}

// Vertical and horizontal share one sound box, so both refresh the same one.
void CScrollPage::OnToggleVertical() { Toggle(&DeviceSettings::ScrollVertical, &CScrollPage::UpdateAreaSoundBox); }
void CScrollPage::OnToggleHorizontal() { Toggle(&DeviceSettings::ScrollHor, &CScrollPage::UpdateAreaSoundBox); }
void CScrollPage::OnToggleZoom() { Toggle(&DeviceSettings::ScrollZoom, &CScrollPage::UpdateZoomSoundBox); }
void CScrollPage::OnToggleDataZoom() {
  Toggle(&DeviceSettings::ScrollDataZoom, &CScrollPage::UpdateDataZoomSoundBox);
}
// Nothing else depends on a sound flag, so the three sound handlers pass no update method.
void CScrollPage::OnToggleAreaSound() { Toggle(&DeviceSettings::ScrollAreaSound, nullptr); }
void CScrollPage::OnTogglePrevNextSound() { Toggle(&DeviceSettings::PreviousNextSound, nullptr); }
void CScrollPage::OnToggleZoomSound() { Toggle(&DeviceSettings::ZoomSound, nullptr); }

// Called by the base page's OnApply with the current device's slot. The device values come from
// the working record, the wheel lines from the dialog object.
void CScrollPage::SaveSettings(int slot) {
  const DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  g_pTactoVxd->WriteDeviceValue(slot, "ScrollType", r->ScrollType);
  // With scrolling off just the type is written, so the stored region and sound choices stay as
  // they were.
  if (r->ScrollType != 0) {
    g_pTactoVxd->WriteDeviceValue(slot, "ScrollZoom", r->ScrollZoom);
    g_pTactoVxd->WriteDeviceValue(slot, "ScrollVertical", r->ScrollVertical);
    g_pTactoVxd->WriteDeviceValue(slot, "ScrollHor", r->ScrollHor);
    g_pTactoVxd->WriteDeviceValue(slot, "ScrollDataZoom", r->ScrollDataZoom);
    g_pTactoVxd->WriteDeviceValue(slot, "ScrollAreaSound", r->ScrollAreaSound);
    g_pTactoVxd->WriteDeviceValue(slot, "ZoomSound", r->ZoomSound);
    g_pTactoVxd->WriteDeviceValue(slot, "PreviousNextSound", r->PreviousNextSound);
  }
  if (r->ScrollType != 2) return;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  // Pasted text is not checked by the dialog: at most ten characters go
  // out, so that the value stays within its eleven bytes.
  char text[kLinesValueSize] = {};
  // The mode decides, since in page mode m_linesText is empty.
  if (m_linesDialog.m_pageMode == 1)
    std::snprintf(text, sizeof text, "%lu", kPageLines);
  else
    std::snprintf(text, sizeof text, "%s", LPCSTR(m_linesDialog.m_linesText));
  if (::RegSetValueExA(key, "WheelScrollLines", 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                       kLinesValueSize) == ERROR_SUCCESS) {
    // The agent is told after the value is stored, so that it reads the new one. SendMessage waits
    // until the agent has dealt with it.
    HWND agent = ::FindWindowA("MouseZ", "Magellan MSWHEEL");
    if (agent != nullptr && g_controlPanelMessage != 0)
      ::SendMessageA(agent, g_controlPanelMessage, 0, 0);
  }
  ::RegCloseKey(key);
}

// Loads the stored value into the dialog before running it. If the key or value can't be read, the
// dialog opens with what it last held.
void CScrollPage::OnScrollLines() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    // One byte longer than the query may fill, so text stored without its terminating zero still
    // ends in one.
    char text[kLinesValueSize + 1] = {};
    DWORD size = kLinesValueSize;
    if (::RegQueryValueExA(key, "WheelScrollLines", nullptr, nullptr,
                           reinterpret_cast<BYTE *>(text), &size) == ERROR_SUCCESS) {
      // 4294967295 selects page mode with an empty number; other text, such as 3, goes into the
      // edit as it stands.
      if (std::strtoul(text, nullptr, 10) == kPageLines) {
        m_linesDialog.m_pageMode = 1;
        m_linesDialog.m_linesText.Empty();
      } else {
        m_linesDialog.m_pageMode = 0;
        m_linesDialog.m_linesText = text;
      }
    }
    ::RegCloseKey(key);
  }
  // OK just marks the page as changed; the number reaches the registry when Apply runs
  // SaveSettings.
  if (m_linesDialog.DoModal() == IDOK) SetModified(TRUE);
}

// The part after > names the help window in which WinHelp opens the topic.
void CScrollPage::OnHelp() { ::WinHelpA(m_hWnd, "Tacto.hlp>NORMAL", HELP_CONTEXT, HELP_CONTEXT_SCROLL); }
