// The device link. Device errors are exceptions so that bring-up can fail
// as a whole (no extension object, no page); the requests the pages make
// while they run report FALSE instead.
#include "tactovxd.h"

#include <afxwin.h>

#include <padregistry.h>
#include <vxdsvc.h>

#include <cstdio>
#include <cstring>
#include <new>

CTactoVxd *g_pTactoVxd = nullptr;
volatile BOOL g_bStopFeedback = FALSE;

IMPLEMENT_DYNAMIC(CTactoVxdException, CException)

namespace {

CTactoVxdException g_tactoVxdException;

const char *const kModelNames[] = PAD_MODEL_NAMES;

// String ids of the resource library for the display name.
constexpr UINT IDS_SUFFIX = 101;
constexpr UINT IDS_PS2 = 102;
constexpr UINT IDS_COM = 103;
constexpr UINT IDS_KIND_STD = 106;
constexpr UINT IDS_KIND_PAD = 107;
constexpr UINT IDS_KIND_WHEEL = 108;
constexpr UINT IDS_KIND_ROVER = 109;
constexpr UINT IDS_USB = 114;
constexpr UINT IDS_NO_SOFTWARE_KEY = 12;
constexpr UINT IDS_NO_PRODUCT_KEY = 13;

CString Loaded(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

}  // namespace

BOOL CTactoVxdException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  CString text = Loaded(IDS_TACTOVXD_ERROR);
  lstrcpynA(lpszError, text, int(nMaxError));
  return !text.IsEmpty();
}

void ThrowTactoVxdException() { throw static_cast<CTactoVxdException *>(&g_tactoVxdException); }

CTactoVxd::CTactoVxd()
    : m_hDevice(nullptr),
      m_hFeedbackDevice(nullptr),
      m_hFeedbackThread(nullptr),
      m_hFeedbackEvent(nullptr),
      m_dwFeedbackThreadId(0),
      m_feedbackRequest{},
      m_versionMajor(0),
      m_versionMinor(0),
      m_osvi{},
      m_settings{},
      m_pSettings(nullptr),
      m_kind(0),
      m_slot(0),
      m_model(0),
      m_deviceInfo{},
      m_saved{},
      m_slotKeys{},
      m_hProductKey(nullptr),
      m_currentSlot(0),
      m_savedValid{},
      m_nUsers(1) {
  m_osvi.dwOSVersionInfoSize = sizeof m_osvi;
  GetVersionExA(&m_osvi);
  InitializeCriticalSection(&m_feedbackLock);
}

CTactoVxd::~CTactoVxd() {
  CloseDeviceKeys();
  Close();
  DeleteCriticalSection(&m_feedbackLock);
}

// ---- The device ----------------------------------------------------------------------------

HANDLE CTactoVxd::OpenHandle() {
  CString path = CString("\\\\.\\") + m_strDevice;
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

BOOL CTactoVxd::Open(LPCSTR name) {
  m_strDevice = name;
  m_hDevice = OpenHandle();
  if (m_hDevice == nullptr) ThrowTactoVxdException();
  return TRUE;
}

BOOL CTactoVxd::Request(DWORD ntCode, DWORD vxdService, LPVOID in, DWORD inSize, LPVOID out,
                        DWORD outSize, HANDLE device) {
  DWORD bytes = 0;
  return DeviceIoControl(device ? device : m_hDevice, IsNT() ? ntCode : vxdService, in, inSize,
                         out, outSize, &bytes, nullptr);
}

BOOL CTactoVxd::QueryVersion() {
  if (m_hDevice == nullptr) return FALSE;
  InterfaceVersion version{};
  if (!Request(IOCTL_PAD_GET_VERSION, VXD_PAD_GET_VERSION, nullptr, 0, &version, sizeof version))
    ThrowTactoVxdException();
  m_versionMajor = version.Major;
  m_versionMinor = version.Minor;
  return TRUE;
}

BOOL CTactoVxd::IsVersionSupported() const {
  return m_versionMajor == INTERFACE_VERSION_MAJOR && m_versionMinor == INTERFACE_VERSION_MINOR;
}

BOOL CTactoVxd::RefreshDeviceInfo() {
  if (m_hDevice == nullptr) return FALSE;
  if (!Request(IOCTL_PAD_GET_DEVICE_INFO, VXD_PAD_GET_DEVICE_INFO, &m_deviceInfo,
               sizeof m_deviceInfo, &m_deviceInfo, sizeof m_deviceInfo))
    ThrowTactoVxdException();
  return TRUE;
}

BOOL CTactoVxd::InitDevices() {
  SelectDevice(m_deviceInfo.ActiveSlot);
  SaveAllSettings();
  OpenDeviceKeys();
  return TRUE;
}

BOOL CTactoVxd::Close() {
  StopFeedbackThread();
  if (m_hFeedbackEvent) {
    CloseHandle(m_hFeedbackEvent);
    m_hFeedbackEvent = nullptr;
  }
  if (m_hFeedbackDevice) {
    CloseHandle(m_hFeedbackDevice);
    m_hFeedbackDevice = nullptr;
  }
  if (m_hDevice) {
    CloseHandle(m_hDevice);
    m_hDevice = nullptr;
  }
  return TRUE;
}

// ---- The device table and the current device ------------------------------------------------

// Out-of-range slots read as an empty entry rather than past the table.
BYTE CTactoVxd::GetEntryKind(int slot) const {
  return slot >= 0 && slot < MAX_DEVICE_SLOTS ? m_deviceInfo.Entries[slot].Kind : 0;
}
BYTE CTactoVxd::GetEntrySlot(int slot) const {
  return slot >= 0 && slot < MAX_DEVICE_SLOTS ? m_deviceInfo.Entries[slot].Slot : SLOT_NONE;
}
BYTE CTactoVxd::GetEntryModel(int slot) const {
  return slot >= 0 && slot < MAX_DEVICE_SLOTS ? m_deviceInfo.Entries[slot].Model : 0;
}

void CTactoVxd::CheckSlot(int slot) const {
  if (m_hDevice == nullptr || slot < 0 || slot >= MAX_DEVICE_SLOTS ||
      m_deviceInfo.Entries[slot].Present == 0)
    ThrowTactoVxdException();
}

DeviceSettings *CTactoVxd::SelectDevice(int slot) {
  CheckSlot(slot);
  m_pSettings = nullptr;
  if (!ReadSettings(slot, m_settings)) ThrowTactoVxdException();
  m_pSettings = &m_settings;
  const DeviceSlotEntry &e = m_deviceInfo.Entries[slot];
  m_kind = e.Kind;
  m_slot = e.Slot;
  m_model = e.Model;
  m_currentSlot = WORD(slot);
  return m_pSettings;
}

BOOL CTactoVxd::IsNT() const { return m_osvi.dwPlatformId == VER_PLATFORM_WIN32_NT; }

BOOL CTactoVxd::IsNT5OrLater() const { return IsNT() && m_osvi.dwMajorVersion > 4; }

void CTactoVxd::GetDisplayName(BYTE model, BYTE kind, BYTE slot, CString &text) {
  CString kindText;
  switch (kind) {
    case DEVICE_KIND_STD:
      kindText = Loaded(IDS_KIND_STD);
      break;
    case DEVICE_KIND_PAD:
      kindText = Loaded(model == PAD_MODEL_ROVERHERON ? IDS_KIND_ROVER : IDS_KIND_PAD);
      break;
    case DEVICE_KIND_WHEEL:
      kindText = Loaded(IDS_KIND_WHEEL);
      break;
    default:
      break;
  }
  CString suffix = Loaded(IDS_SUFFIX);
  if (slot == SLOT_PS2)
    text.Format("%s %s %s", LPCSTR(kindText), LPCSTR(Loaded(IDS_PS2)), LPCSTR(suffix));
  else if (slot <= SLOT_COM4)
    text.Format("%s %s%d %s", LPCSTR(kindText), LPCSTR(Loaded(IDS_COM)), slot, LPCSTR(suffix));
  else
    text.Format("%s %s%d %s", LPCSTR(kindText), LPCSTR(Loaded(IDS_USB)), slot - SLOT_COM4,
                LPCSTR(suffix));
}

// ---- Settings records -------------------------------------------------------------------------

BOOL CTactoVxd::ReadSettings(int slot, DeviceSettings &record) {
  CheckSlot(slot);
  WORD s = WORD(slot);
  return Request(IOCTL_PAD_GET_SETTINGS, VXD_PAD_GET_SETTINGS, &s, sizeof s, &record,
                 sizeof record);
}

BOOL CTactoVxd::WriteSettings(int slot, const DeviceSettings *record) {
  CheckSlot(slot);
  if (record == nullptr) ThrowTactoVxdException();
  SettingsWriteRequest request{};
  request.Slot = USHORT(slot);
  std::memcpy(&request.Settings, record, sizeof request.Settings);
  return Request(IOCTL_PAD_SET_SETTINGS, VXD_PAD_SET_SETTINGS, &request, sizeof request, nullptr,
                 0);
}

BOOL CTactoVxd::ApplyCurrentSettings() { return WriteSettings(m_currentSlot, m_pSettings); }

BOOL CTactoVxd::ReloadCurrentSettings() {
  if (m_pSettings == nullptr) ThrowTactoVxdException();
  return ReadSettings(m_currentSlot, *m_pSettings);
}

void CTactoVxd::SaveAllSettings() {
  for (int slot = 0; slot < MAX_DEVICE_SLOTS; ++slot)
    if (GetEntryKind(slot) != DEVICE_KIND_NONE)
      m_savedValid[slot] = ReadSettings(slot, m_saved[slot]);
}

void CTactoVxd::RefreshSavedSettings(int slot) {
  RefreshDeviceInfo();
  if (GetEntryKind(slot) != DEVICE_KIND_NONE)
    m_savedValid[slot] = ReadSettings(slot, m_saved[slot]);
}

void CTactoVxd::RestoreAllSettings() {
  RefreshDeviceInfo();
  for (int slot = 0; slot < MAX_DEVICE_SLOTS; ++slot)
    if (GetEntryKind(slot) != DEVICE_KIND_NONE && m_savedValid[slot])
      WriteSettings(slot, &m_saved[slot]);
}

// ---- Other requests -----------------------------------------------------------------------------

BOOL CTactoVxd::SetAcceleration(int type) {
  if (m_hDevice == nullptr) return FALSE;
  SlotCommand command{m_currentSlot, USHORT(type)};
  return Request(IOCTL_PAD_SET_ACCELERATION, VXD_PAD_SET_ACCELERATION, &command, sizeof command,
                 nullptr, 0);
}

BOOL CTactoVxd::Reload(int what) {
  if (m_hDevice == nullptr) return FALSE;
  SlotCommand command{m_currentSlot, USHORT(what)};
  return Request(IOCTL_PAD_RELOAD, VXD_PAD_RELOAD, &command, sizeof command, nullptr, 0);
}

BOOL CTactoVxd::RequestTapFeedback(int mode, HWND window, UINT message) {
  if (m_hDevice == nullptr) return FALSE;
  TapFeedbackRequest request{m_currentSlot, USHORT(mode), ULONG(ULONG_PTR(window)), message};
  EnterCriticalSection(&m_feedbackLock);
  m_feedbackRequest = request;
  LeaveCriticalSection(&m_feedbackLock);
  if (!IsNT() || window == nullptr)
    return Request(IOCTL_PAD_TAP_FEEDBACK, VXD_PAD_TAP_FEEDBACK, &request, sizeof request,
                   nullptr, 0);
  if (!StartFeedbackThread()) return FALSE;
  SetEvent(m_hFeedbackEvent);
  return TRUE;
}

BOOL CTactoVxd::StartFeedbackThread() {
  if (m_hFeedbackDevice == nullptr) {
    m_hFeedbackDevice = OpenHandle();
    if (m_hFeedbackDevice == nullptr) ThrowTactoVxdException();
  }
  if (m_hFeedbackEvent == nullptr) m_hFeedbackEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (m_hFeedbackThread == nullptr && m_hFeedbackEvent != nullptr) {
    g_bStopFeedback = FALSE;
    m_hFeedbackThread = CreateThread(nullptr, 0, FeedbackThread, this, 0, &m_dwFeedbackThreadId);
  }
  return m_hFeedbackDevice && m_hFeedbackThread && m_hFeedbackEvent;
}

DWORD WINAPI CTactoVxd::FeedbackThread(LPVOID parameter) {
  CTactoVxd *link = static_cast<CTactoVxd *>(parameter);
  while (!g_bStopFeedback) {
    WaitForSingleObject(link->m_hFeedbackEvent, INFINITE);
    ResetEvent(link->m_hFeedbackEvent);
    if (g_bStopFeedback) break;
    EnterCriticalSection(&link->m_feedbackLock);
    TapFeedbackRequest request = link->m_feedbackRequest;
    LeaveCriticalSection(&link->m_feedbackLock);
    TapFeedbackReply reply{};
    DWORD bytes = 0;
    if (!DeviceIoControl(link->m_hFeedbackDevice, IOCTL_PAD_TAP_FEEDBACK, &request,
                         sizeof request, &reply, sizeof reply, &bytes, nullptr))
      continue;
    if (g_bStopFeedback) break;
    if (reply.Window != 0 && reply.Message != 0)
      PostMessageA(reinterpret_cast<HWND>(ULONG_PTR(reply.Window)), reply.Message,
                   WPARAM(reply.Value), LPARAM(reply.SecondValue));
  }
  return 0;
}

void CTactoVxd::StopFeedbackThread() {
  if (m_hFeedbackThread == nullptr) return;
  g_bStopFeedback = TRUE;
  RequestTapFeedback(TAPFB_CANCEL, nullptr, 0);
  SetEvent(m_hFeedbackEvent);
  WaitForSingleObject(m_hFeedbackThread, INFINITE);
  CloseHandle(m_hFeedbackThread);
  m_hFeedbackThread = nullptr;
}

// ---- Registry keys ------------------------------------------------------------------------------

CString CTactoVxd::DeviceKeyName(BYTE slot, BYTE kind, BYTE model) {
  CString kindName;
  if (kind == DEVICE_KIND_STD)
    kindName = PAD_KIND_NAME_STD;
  else if (kind == DEVICE_KIND_WHEEL)
    kindName = PAD_KIND_NAME_WHEEL;
  else if (kind == DEVICE_KIND_PAD)
    kindName = kModelNames[model <= PAD_MODEL_CALMHERON ? model : PAD_MODEL_UNKNOWN];
  CString name;
  if (slot == SLOT_PS2)
    name.Format("%s %s", "PS2", LPCSTR(kindName));
  else if (slot <= SLOT_COM4)
    name.Format("%s%d %s", "COM", slot, LPCSTR(kindName));
  else
    name.Format("%s%d %s", "USB", slot - SLOT_COM4, LPCSTR(kindName));
  return name;
}

BOOL CTactoVxd::OpenDeviceKeys() {
  HKEY software = nullptr, maker = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) !=
      ERROR_SUCCESS) {
    AfxMessageBox(IDS_NO_SOFTWARE_KEY, MB_OK);
    return FALSE;
  }
  DWORD disposition = 0;
  char emptyClass[] = "";
  if (RegCreateKeyExA(software, "Velmor", 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &maker, &disposition) != ERROR_SUCCESS ||
      RegCreateKeyExA(maker, "Tactra", 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &m_hProductKey, &disposition) != ERROR_SUCCESS) {
    AfxMessageBox(IDS_NO_PRODUCT_KEY, MB_OK);
    m_hProductKey = nullptr;
    if (maker) RegCloseKey(maker);
    RegCloseKey(software);
    return FALSE;
  }
  RefreshDeviceInfo();
  for (int slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    if (GetEntryKind(slot) == DEVICE_KIND_NONE) continue;
    CString name = DeviceKeyName(GetEntrySlot(slot), GetEntryKind(slot), GetEntryModel(slot));
    if (RegCreateKeyExA(m_hProductKey, name, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &m_slotKeys[slot],
                        &disposition) != ERROR_SUCCESS) {
      m_slotKeys[slot] = nullptr;
      AfxMessageBox(IDS_NO_PRODUCT_KEY, MB_OK);
      RegCloseKey(software);
      RegCloseKey(maker);
      RegCloseKey(m_hProductKey);
      m_hProductKey = nullptr;
      return FALSE;
    }
  }
  RegCloseKey(maker);
  RegCloseKey(software);
  return TRUE;
}

BOOL CTactoVxd::CloseDeviceKeys() {
  for (HKEY &key : m_slotKeys) {
    if (key) RegCloseKey(key);
    key = nullptr;
  }
  if (m_hProductKey) RegCloseKey(m_hProductKey);
  m_hProductKey = nullptr;
  return TRUE;
}

BOOL CTactoVxd::WriteDeviceValue(int slot, LPCSTR name, int value) {
  if (slot < 0 || slot >= MAX_DEVICE_SLOTS || m_slotKeys[slot] == nullptr) return FALSE;
  char text[16];
  int length = std::snprintf(text, sizeof text, "%d", value);
  return RegSetValueExA(m_slotKeys[slot], name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        DWORD(length)) == ERROR_SUCCESS;
}

// ---- Bring-up ---------------------------------------------------------------------------------

void BringUpTactoVxd() {
  if (g_pTactoVxd != nullptr) {
    g_pTactoVxd->m_nUsers++;
    return;
  }
  CTactoVxd *link = new (std::nothrow) CTactoVxd;
  if (link == nullptr) ThrowTactoVxdException();
  g_pTactoVxd = link;
  try {
    link->Open(link->IsNT() ? "TACTRA" : "TACTO.VXD");
    link->QueryVersion();
    if (!link->IsVersionSupported()) ThrowTactoVxdException();
    link->RefreshDeviceInfo();
    link->InitDevices();
  } catch (CTactoVxdException *) {
    // No extension object will own the half-made link.
    g_pTactoVxd = nullptr;
    delete link;
    throw;
  }
}

void TakeDownTactoVxd() {
  if (g_pTactoVxd == nullptr || --g_pTactoVxd->m_nUsers > 0) return;
  g_pTactoVxd->Close();
  delete g_pTactoVxd;
  g_pTactoVxd = nullptr;
}
