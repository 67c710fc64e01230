// The options page. Device values follow every page's way (the working
// record, sent whole at once, written on Apply); the AutoJump level is the
// user's own value and the agent's, told at the click.
#include "optionspage.h"

#include <afxwin.h>

#include "tactovxd.h"

namespace {

constexpr int IDC_EXTENDERS_0 = 1081;
constexpr int IDC_EXTENDERS_1 = 1082;
constexpr int IDC_EXTENDERS_2 = 1083;
constexpr int IDC_LEFT_TAP_SOUND = 1085;
constexpr int IDC_RIGHT_TAP_SOUND = 1086;
constexpr int IDC_EXT_REGION_SOUND = 1087;
constexpr int IDC_DRAG_SOUND = 1088;
constexpr int IDC_PAD_FIRST = 1080;
constexpr int IDC_PAD_LAST = 1088;
constexpr int IDC_AUTOJUMP_0 = 1089;
constexpr int IDC_AUTOJUMP_1 = 1090;
constexpr int IDC_AUTOJUMP_2 = 1091;
constexpr int IDC_AUTOJUMP_3 = 1092;
constexpr int IDC_CALIBRATE = 1094;
constexpr int IDC_CALIBRATION_TEXT = 1095;
constexpr int IDC_CALIBRATION_HINT = 1096;
constexpr int IDC_CALIBRATION_FRAME = 1097;
constexpr int IDC_RESET_ROTATION = 1140;

constexpr UINT IDS_NO_DEVICE = 1;
constexpr UINT IDS_NO_PRODUCT_KEY = 13;
constexpr ULONG_PTR HELP_CONTEXT_OPTIONS = 4;

constexpr USHORT SOUND_DRAG = 0x0200;
constexpr USHORT SOUND_LEFT_TAP = 0x0400;
constexpr USHORT SOUND_RIGHT_TAP = 0x0800;
constexpr USHORT SOUND_EXT_REGION = 0x1000;

DeviceSettings *WorkingRecord() {
  return g_pTactoVxd != nullptr ? g_pTactoVxd->m_pSettings : nullptr;
}

int Bit(const DeviceSettings &r, USHORT bit) { return (r.SoundFlags & bit) ? 1 : 0; }

}  // namespace

IMPLEMENT_DYNAMIC(COptionsPage, CShellExtPropertyPage)

BEGIN_MESSAGE_MAP(COptionsPage, CShellExtPropertyPage)
  ON_BN_CLICKED(IDC_EXTENDERS_2, OnExtenders2)
  ON_BN_CLICKED(IDC_EXTENDERS_1, OnExtenders1)
  ON_BN_CLICKED(IDC_EXTENDERS_0, OnExtenders0)
  ON_BN_CLICKED(IDC_LEFT_TAP_SOUND, OnLeftTapSound)
  ON_BN_CLICKED(IDC_RIGHT_TAP_SOUND, OnRightTapSound)
  ON_BN_CLICKED(IDC_DRAG_SOUND, OnDragSound)
  ON_BN_CLICKED(IDC_EXT_REGION_SOUND, OnExtRegionSound)
  ON_BN_CLICKED(IDC_AUTOJUMP_0, OnAutoJump0)
  ON_BN_CLICKED(IDC_AUTOJUMP_1, OnAutoJump1)
  ON_BN_CLICKED(IDC_AUTOJUMP_2, OnAutoJump2)
  ON_BN_CLICKED(IDC_AUTOJUMP_3, OnAutoJump3)
  ON_BN_CLICKED(IDC_RESET_ROTATION, ResetRotation)
  ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

COptionsPage::COptionsPage()
    : CShellExtPropertyPage(138),
      m_motionExtenders(0),
      m_extRegionSoundBox(0),
      m_leftTapSoundBox(0),
      m_dragSoundBox(0),
      m_rightTapSoundBox(0),
      m_autoJump(0) {}

void COptionsPage::DoDataExchange(CDataExchange *pDX) {
  CShellExtPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CALIBRATION_TEXT, m_calibrationText);
  DDX_Control(pDX, IDC_CALIBRATION_HINT, m_calibrationHint);
  DDX_Control(pDX, IDC_CALIBRATE, m_calibrateButton);
  DDX_Control(pDX, IDC_CALIBRATION_FRAME, m_calibrationFrame);
  DDX_Radio(pDX, IDC_EXTENDERS_0, m_motionExtenders);
  DDX_Check(pDX, IDC_EXT_REGION_SOUND, m_extRegionSoundBox);
  DDX_Check(pDX, IDC_LEFT_TAP_SOUND, m_leftTapSoundBox);
  DDX_Check(pDX, IDC_DRAG_SOUND, m_dragSoundBox);
  DDX_Check(pDX, IDC_RIGHT_TAP_SOUND, m_rightTapSoundBox);
  DDX_Radio(pDX, IDC_AUTOJUMP_0, m_autoJump);
}

BOOL COptionsPage::OnInitDialog() {
  OnSetActive();
  ReadAutoJump();
  CShellExtPropertyPage::OnInitDialog();
  ::ShowWindow(m_calibrationText.m_hWnd, SW_HIDE);
  // The rotation calibration is not part of this page yet.
  ::EnableWindow(m_calibrateButton.m_hWnd, FALSE);
  return TRUE;
}

BOOL COptionsPage::OnSetActive() {
  const DeviceSettings *r = WorkingRecord();
  if (r == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return TRUE;
  }
  BOOL pad = g_pTactoVxd->m_kind == DEVICE_KIND_PAD;
  if (pad) {
    m_motionExtenders = r->MotionExtenders;
    m_leftTapSoundBox = Bit(*r, SOUND_LEFT_TAP);
    m_rightTapSoundBox = Bit(*r, SOUND_RIGHT_TAP);
    m_dragSoundBox = Bit(*r, SOUND_DRAG);
    m_extRegionSoundBox = Bit(*r, SOUND_EXT_REGION);
  }
  if (m_hWnd != nullptr) {
    for (int id = IDC_PAD_FIRST; id <= IDC_PAD_LAST; ++id)
      ::EnableWindow(::GetDlgItem(m_hWnd, id), pad);
    // The controls show the record on every activation.
    UpdateData(FALSE);
  }
  return CShellExtPropertyPage::OnSetActive();
}

void COptionsPage::SetExtenders(int value) {
  DeviceSettings *r = WorkingRecord();
  if (r == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return;
  }
  r->MotionExtenders = UCHAR(value);
  g_pTactoVxd->ApplyCurrentSettings();
  SetModified(TRUE);
}

void COptionsPage::OnExtenders0() { SetExtenders(0); }
void COptionsPage::OnExtenders1() { SetExtenders(1); }
void COptionsPage::OnExtenders2() { SetExtenders(2); }

void COptionsPage::ToggleSound(USHORT bit) {
  DeviceSettings *r = WorkingRecord();
  if (r == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return;
  }
  r->SoundFlags ^= bit;
  g_pTactoVxd->ApplyCurrentSettings();
  SetModified(TRUE);
}

void COptionsPage::OnLeftTapSound() { ToggleSound(SOUND_LEFT_TAP); }
void COptionsPage::OnRightTapSound() { ToggleSound(SOUND_RIGHT_TAP); }
void COptionsPage::OnDragSound() { ToggleSound(SOUND_DRAG); }
void COptionsPage::OnExtRegionSound() { ToggleSound(SOUND_EXT_REGION); }

// The agent takes the level at once; Cancel does not take it back.
void COptionsPage::SetAutoJump(int level) {
  if (WorkingRecord() == nullptr) {
    AfxMessageBox(IDS_NO_DEVICE, MB_OK);
    return;
  }
  m_autoJump = level;
  SetModified(TRUE);
  HWND agent = ::FindWindowA("MouseZ", "Magellan MSWHEEL");
  if (agent != nullptr) ::SendMessageA(agent, PADMSG_SETAUTOJUMP, WPARAM(level), 0);
}

void COptionsPage::OnAutoJump0() { SetAutoJump(0); }
void COptionsPage::OnAutoJump1() { SetAutoJump(1); }
void COptionsPage::OnAutoJump2() { SetAutoJump(2); }
void COptionsPage::OnAutoJump3() { SetAutoJump(3); }

void COptionsPage::ReadAutoJump() {
  if (g_pTactoVxd == nullptr || g_pTactoVxd->m_hProductKey == nullptr) return;
  HKEY common = nullptr;
  if (::RegOpenKeyExA(g_pTactoVxd->m_hProductKey, "Common", 0, KEY_ALL_ACCESS, &common) !=
      ERROR_SUCCESS)
    return;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegQueryValueExA(common, "AutoJump", nullptr, nullptr, reinterpret_cast<BYTE *>(&value),
                         &size) == ERROR_SUCCESS &&
      value <= 3)  // a level out of range would select no radio
    m_autoJump = int(value);
  ::RegCloseKey(common);
}

void COptionsPage::SaveSettings(int slot) {
  const DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  g_pTactoVxd->WriteDeviceValue(slot, "Rotation", r->Rotation);
  HKEY common = nullptr;
  DWORD disposition = 0;
  char emptyClass[] = "";
  if (g_pTactoVxd->m_hProductKey == nullptr ||
      ::RegCreateKeyExA(g_pTactoVxd->m_hProductKey, "Common", 0, emptyClass,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &common,
                        &disposition) != ERROR_SUCCESS) {
    AfxMessageBox(IDS_NO_PRODUCT_KEY, MB_OK);
    return;
  }
  DWORD level = DWORD(m_autoJump);
  ::RegSetValueExA(common, "AutoJump", 0, REG_BINARY, reinterpret_cast<const BYTE *>(&level),
                   sizeof level);
  ::RegCloseKey(common);
  if (g_pTactoVxd->m_kind != DEVICE_KIND_PAD) return;
  g_pTactoVxd->WriteDeviceValue(slot, "MotionExtenders", r->MotionExtenders);
  g_pTactoVxd->WriteDeviceValue(slot, "LeftTapSound", Bit(*r, SOUND_LEFT_TAP));
  g_pTactoVxd->WriteDeviceValue(slot, "RightTapSound", Bit(*r, SOUND_RIGHT_TAP));
  g_pTactoVxd->WriteDeviceValue(slot, "DragSound", Bit(*r, SOUND_DRAG));
  g_pTactoVxd->WriteDeviceValue(slot, "ExtendedRegionSound", Bit(*r, SOUND_EXT_REGION));
}

void COptionsPage::ResetRotation() {
  DeviceSettings *r = WorkingRecord();
  if (r == nullptr) return;
  r->Rotation = 0;
  g_pTactoVxd->ApplyCurrentSettings();
  SetModified(TRUE);
}

void COptionsPage::OnHelp() { ::WinHelpA(m_hWnd, "Tacto.hlp>NORMAL", HELP_CONTEXT, HELP_CONTEXT_OPTIONS); }
