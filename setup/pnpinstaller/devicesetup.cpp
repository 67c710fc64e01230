// The device setup classes. Every step is logged; failures pass on as BOOL
// results and nothing is shown to the user.
#include "devicesetup.h"

#include <newdev.h>
#include <setupapi.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "setuphelpers.h"
#include "setuplog.h"

namespace {

const char *const kKnownVendors[] = {"Velmor", "Brantec"};

// The HID class, then the Mouse class.
const GUID kRemoveClasses[] = {
    {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}},
    {0x4D36E96F, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}},
};

constexpr DWORD kValueBuffer = 256;

void CopyName(char *out, size_t size, const char *text) {
  // As strncpy does: the rest of the field zeroed.
  size_t n = 0;
  while (n + 1 < size && text[n] != 0) ++n;
  std::memset(out, 0, size);
  std::memcpy(out, text, n);
}

}  // namespace

DeviceTableRow g_makerDevices[kDeviceRows] = {
    {0, "Velmor PS2 Tactra", "*PNP0F03", "tacto.inf"},
    {0, "Velmor PS2 Tactra", "*PNP0F0E", "tacto.inf"},
    {0, "Velmor PS2 Tactra", "*PNP0F12", "tacto.inf"},
    {0, "Velmor PS2 Tactra", "*PNP0F13", "tacto.inf"},
    {0, "Velmor PS2 Tactra", "*PNP0F19", "tacto.inf"},
    {0, "Velmor Serial Tactra", "SERENUM\\VLM0001", "tacto.inf"},
    {0, "Velmor Serial Simple Heron", "SERENUM\\VLM0010", "tacto.inf"},
    {0, "Velmor Serial Clever Heron", "SERENUM\\VLM0011", "tacto.inf"},
    {0, "Velmor Serial Strong Heron", "SERENUM\\VLM0012", "tacto.inf"},
    {0, "Velmor Serial Rover Heron", "SERENUM\\VLM0014", "tacto.inf"},
    {0, "Velmor Serial Calm Heron", "SERENUM\\VLM0018", "tacto.inf"},
    {0, "Velmor Serial Simple Heron", "SERENUM\\VLM0020", "tacto.inf"},
    {0, "Velmor Serial Rover Heron", "SERENUM\\VLM0028", "tacto.inf"},
    {0, "Velmor Serial Calm Heron", "SERENUM\\VLM0024", "tacto.inf"},
    {0, "Velmor USB Simple Heron", "USB\\VID_0A3E&PID_0010", "tactousb.inf"},
    {0, "Velmor USB Clever Heron", "USB\\VID_0A3E&PID_0011", "tactousb.inf"},
    {0, "Velmor USB Strong Heron", "USB\\VID_0A3E&PID_0012", "tactousb.inf"},
    {0, "Velmor USB Rover Heron", "USB\\VID_0A3E&PID_0014", "tactousb.inf"},
    {0, "Velmor USB Calm Heron", "USB\\VID_0A3E&PID_0018", "tactousb.inf"},
    {0, "Velmor USB Simple Heron", "USB\\VID_0A3E&PID_0020", "tactousb.inf"},
    {0, "Velmor USB Rover Heron", "USB\\VID_0A3E&PID_0024", "tactousb.inf"},
};

DeviceTableRow g_editionDevices[kDeviceRows] = {
    {0, "Brantec PS2 Tactra", "*PNP0F03", "tacto.inf"},
    {0, "Brantec PS2 Tactra", "*PNP0F0E", "tacto.inf"},
    {0, "Brantec PS2 Tactra", "*PNP0F12", "tacto.inf"},
    {0, "Brantec PS2 Tactra", "*PNP0F13", "tacto.inf"},
    {0, "Brantec PS2 Tactra", "*PNP0F19", "tacto.inf"},
    {0, "Brantec Serial Tactra", "SERENUM\\VLM0001", "tacto.inf"},
    {0, "Brantec Serial Touchpad", "SERENUM\\VLM0010", "tacto.inf"},
    {0, "Brantec Serial Touchpad", "SERENUM\\VLM0011", "tacto.inf"},
    {0, "Brantec Serial Touchpad", "SERENUM\\VLM0012", "tacto.inf"},
    {0, "Brantec Serial Internet Touchpad", "SERENUM\\VLM0014", "tacto.inf"},
    {0, "Brantec Serial Touchpad Keyboard", "SERENUM\\VLM0018", "tacto.inf"},
    {0, "Brantec Serial Touchpad", "SERENUM\\VLM0020", "tacto.inf"},
    {0, "Brantec Serial Internet Touchpad", "SERENUM\\VLM0028", "tacto.inf"},
    {0, "Brantec Serial Touchpad Keyboard", "SERENUM\\VLM0024", "tacto.inf"},
    {0, "Brantec USB Touchpad", "USB\\VID_0A3E&PID_0010", "tactousb.inf"},
    {0, "Brantec USB Touchpad", "USB\\VID_0A3E&PID_0011", "tactousb.inf"},
    {0, "Brantec USB Touchpad", "USB\\VID_0A3E&PID_0012", "tactousb.inf"},
    {0, "Brantec USB Internet Touchpad", "USB\\VID_0A3E&PID_0014", "tactousb.inf"},
    {0, "Brantec USB Touchpad Keyboard", "USB\\VID_0A3E&PID_0018", "tactousb.inf"},
    {0, "Brantec USB Touchpad", "USB\\VID_0A3E&PID_0020", "tactousb.inf"},
    {0, "Brantec USB Internet Touchpad", "USB\\VID_0A3E&PID_0024", "tactousb.inf"},
};

BOOL IsKnownVendor(const char *text) {
  if (text == nullptr) return FALSE;
  for (const char *vendor : kKnownVendors)
    if (StringContainsNoCase(vendor, text)) return TRUE;
  return FALSE;
}

// ---- CInf -----------------------------------------------------------------------------------

CInf::CInf() { LogText("CInf :: CInf()\n"); }

CInf::~CInf() {
  if (m_inf != nullptr) SetupCloseInfFile(m_inf);
  delete[] m_buffer;
  delete[] m_strings;
  LogText("CInf :: ~CInf()\n");
  LogText("END CLASS CInf\n");
}

BOOL CInf::OpenInf(const char *path) {
  if (m_inf != nullptr || path == nullptr) return FALSE;
  HINF inf = SetupOpenInfFileA(path, nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return FALSE;
  m_inf = inf;
  DWORD size = 0;
  if (!SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, nullptr, 0, &size) || size == 0)
    return TRUE;
  auto *info = reinterpret_cast<PSP_INF_INFORMATION>(new (std::nothrow) BYTE[size]);
  if (info == nullptr) return TRUE;
  if (m_buffer == nullptr &&
      SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, info, size, nullptr)) {
    DWORD need = 0;
    if (SetupQueryInfVersionInformationA(info, 0, nullptr, nullptr, 0, &need) && need > 0) {
      m_buffer = new (std::nothrow) char[need + 1];
      if (m_buffer != nullptr &&
          SetupQueryInfVersionInformationA(info, 0, nullptr, m_buffer, need, nullptr)) {
        m_buffer[need] = 0;
        // Consecutive strings ending with an empty one.
        DWORD count = 0;
        for (DWORD at = 0; at < need && m_buffer[at]; at += DWORD(std::strlen(m_buffer + at)) + 1)
          ++count;
        m_strings = new (std::nothrow) char *[count ? count : 1];
        if (m_strings != nullptr) {
          DWORD at = 0;
          for (DWORD i = 0; i < count; ++i) {
            m_strings[i] = m_buffer + at;
            at += DWORD(std::strlen(m_buffer + at)) + 1;
          }
          m_count = count;
        }
      }
    }
  }
  delete[] reinterpret_cast<BYTE *>(info);
  return TRUE;
}

BOOL CInf::GetVersionValue(const char *key, char *out) {
  if (key == nullptr || out == nullptr || m_count < 2) return FALSE;
  for (DWORD i = 0; i + 1 < m_count; ++i)
    if (std::strcmp(m_strings[i], key) == 0) {
      CopyName(out, kValueBuffer, m_strings[i + 1]);
      return TRUE;
    }
  return FALSE;
}

// ---- CInfFileList ----------------------------------------------------------------------------

CInfFileList::CInfFileList(const char *directory) {
  if (directory != nullptr) {
    CopyName(m_directory, sizeof m_directory, directory);
  } else {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::snprintf(m_directory, sizeof m_directory, "%s\\INF", windows);
  }
  LogText("\n");
  LogText("CInfFileList :: CInfFileList()\n");
  LogText("Inf path: ");
  LogText(m_directory);
  LogText("\n");
}

CInfFileList::~CInfFileList() {
  ClearOEMInfFileList();
  LogText("CInfFileList :: ~CInfFileList()\n");
  LogText("END CLASS CInfFileList\n");
}

DWORD CInfFileList::BuildOEMInfFileList() {
  LogText("CInfFileList :: BuildOEMInfFileList()\n");
  if (m_lpOEMFileList != nullptr) return 0;
  LogText("Getting number of files..\n");
  DWORD count = BuildListOfFiles(nullptr, "OEM*.INF", nullptr);
  m_lpOEMFileList = new (std::nothrow) OEMInfRecord[count ? count : 1]();
  if (m_lpOEMFileList == nullptr) return 0;
  LogText("Adding files to m_lpOEMFileList..\n");
  m_count = BuildListOfFiles(&count, "OEM*.INF", m_lpOEMFileList);
  LogNumber("Files added\n", int(m_count));
  return m_count;
}

DWORD CInfFileList::BuildListOfFiles(const DWORD *limit, const char *pattern,
                                     OEMInfRecord *records) {
  LogText("-- CInfFileList :: BuildListOfFiles()\n");
  if (pattern == nullptr) return 0;
  char search[MAX_PATH];
  if (!CombinePath(search, m_directory, pattern)) return 0;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(search, &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD count = 0;
  do {
    // A name the record cannot hold is not one of the system's copies.
    if (std::strlen(found.cFileName) >= sizeof(OEMInfRecord::Name)) continue;
    if (records != nullptr) {
      if (limit == nullptr || count >= *limit) {
        LogText("file count excedes allocated amount\n");
        break;
      }
      OEMInfRecord &r = records[count];
      r.Deleted = 0;
      CopyName(r.Name, sizeof r.Name, found.cFileName);
      // The packed record's time is not aligned for the call: copied in.
      SYSTEMTIME lastWrite{};
      FileTimeToSystemTime(&found.ftLastWriteTime, &lastWrite);
      std::memcpy(&r.LastWrite, &lastWrite, sizeof lastWrite);
    }
    ++count;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return count;
}

BOOL CInfFileList::ReturnOEMInfFileName(DWORD index, char *out) {
  LogText("CInfFileList :: ReturnOEMInfFileName()\n");
  BOOL ok = m_lpOEMFileList != nullptr && out != nullptr && index < m_count &&
            !m_lpOEMFileList[index].Deleted &&
            CombinePath(out, m_directory, m_lpOEMFileList[index].Name);
  LogResult(ok, ":: ReturnOEMInfFileName() ");
  return ok;
}

BOOL CInfFileList::DeleteOEMInfFileFromSystem(DWORD index) {
  LogText("CInfFileList :: DeleteOEMInfFileFromSystem()\n");
  BOOL ok = FALSE;
  if (m_lpOEMFileList != nullptr && index < m_count && !m_lpOEMFileList[index].Deleted) {
    char path[MAX_PATH];
    if (CombinePath(path, m_directory, m_lpOEMFileList[index].Name)) {
      SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
      if (DeleteFileA(path)) {
        LogText("-- Deleted :");
        LogText(path);
        LogText("\n");
        m_lpOEMFileList[index].Deleted = 1;
        ok = TRUE;
      }
      // The compiled form goes whether or not the INF itself could.
      char *dot = std::strrchr(path, '.');
      char *slash = std::strrchr(path, '\\');
      if (dot == nullptr || (slash != nullptr && dot < slash)) dot = path + std::strlen(path);
      if (size_t(dot - path) + 5 <= sizeof path) {
        std::memcpy(dot, ".pnf", 5);
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileA(path)) {
          LogText("-- Deleted :");
          LogText(path);
          LogText("\n");
        }
      }
    }
  }
  LogResult(ok, ":: DeleteOEMInfFileFromSystem() ");
  return ok;
}

void CInfFileList::ClearOEMInfFileList() {
  LogText("CInfFileList :: ClearOEMInfFileList()\n");
  if (m_lpOEMFileList == nullptr) return;
  LogText("Sending m_lpOEMFileList to ClearListOfFiles()\n");
  ClearListOfFiles(m_lpOEMFileList);
  m_lpOEMFileList = nullptr;
  m_count = 0;
}

BOOL CInfFileList::ClearListOfFiles(OEMInfRecord *list) {
  LogText("-- CInfFileList :: ClearListOfFiles()\n");
  BOOL ok = list != nullptr;
  if (ok) {
    LogText("Deleting lpFileList..\n");
    delete[] list;
  }
  LogResult(ok, ":: ClearListOfFiles() ");
  return ok;
}

// ---- CDrvUninst2k ----------------------------------------------------------------------------

namespace {

// The next device of the set from *next on whose instance id holds the
// hardware id; *next starts over at 0 at the end of the set.
BOOL FindDevice(const char *hardwareId, HDEVINFO set, SP_DEVINFO_DATA *device, BOOL *vendorMatch,
                DWORD *next) {
  for (DWORD i = *next;; ++i) {
    device->cbSize = sizeof *device;
    if (!SetupDiEnumDeviceInfo(set, i, device)) break;
    char id[kValueBuffer];
    if (!SetupDiGetDeviceInstanceIdA(set, device, id, sizeof id, nullptr)) continue;
    if (!StringContainsNoCase(hardwareId, id)) continue;
    char maker[kValueBuffer] = {};
    DWORD type = 0;
    if (SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_MFG, &type,
                                          reinterpret_cast<BYTE *>(maker), sizeof maker - 1,
                                          nullptr)) {
      LogNumber(id, int(i));
      *vendorMatch = IsKnownVendor(maker);
      LogText(*vendorMatch ? "- VEND MATCH\n" : "\n");
    } else {
      *vendorMatch = FALSE;
    }
    *next = i + 1;
    return TRUE;
  }
  *next = 0;
  return FALSE;
}

BOOL RemoveDevice(HDEVINFO set, SP_DEVINFO_DATA *device) {
  if (SetupDiSetDeviceRegistryPropertyA(set, device, SPDRP_UPPERFILTERS, nullptr, 0))
    LogText("SPDRP_UPPERFILTERS - REMOVED\n");
  if (SetupDiSetDeviceRegistryPropertyA(set, device, SPDRP_LOWERFILTERS, nullptr, 0))
    LogText("SPDRP_LOWERFILTERS - REMOVED\n");
  return SetupDiRemoveDevice(set, device);
}

}  // namespace

CDrvUninst2k::CDrvUninst2k(DeviceTableRow *table, DWORD rows) : m_table(table), m_rows(rows) {
  LogText("CDrvUninst2K :: CDrvUninst2k()\n");
}

CDrvUninst2k::~CDrvUninst2k() { LogText("CDrvUninst2K :: ~CDrvUninst2k()\n"); }

DWORD CDrvUninst2k::EnableStatusUpdates(HWND dialog, UINT message) {
  LogText("CDrvUninst2k :: EnableStatusUpdates()\n");
  m_dialog = dialog;
  m_message = message;
  return 2 * m_rows;
}

BOOL CDrvUninst2k::RemoveOldInfFiles() {
  LogText("CDrvUninst2K :: RemoveOldInfFiles()\n");
  {
    CInfFileList list(nullptr);
    DWORD count = list.BuildOEMInfFileList();
    for (DWORD i = 0; i < count; ++i) {
      char path[MAX_PATH];
      if (!list.ReturnOEMInfFileName(i, path)) continue;
      char provider[kValueBuffer] = {}, inf_class[kValueBuffer] = {};
      BOOL haveProvider = FALSE;
      {
        CInf inf;
        if (inf.OpenInf(path)) {
          haveProvider = inf.GetVersionValue("Provider", provider);
          inf.GetVersionValue("Class", inf_class);
        }
      }
      if (haveProvider) {
        LogText("Provider :");
        LogText(provider);
        LogText(" Class :");
        LogText(inf_class);
        LogText("\n");
        if (IsKnownVendor(provider)) {
          LogText("Provider matches a known manufacturer.\n");
          list.DeleteOEMInfFileFromSystem(i);
        }
      } else {
        LogText("Couldn't obtain a valid version field.\n");
      }
    }
    LogResult(TRUE, "\n:: RemoveOldInfFiles() ");
  }
  return TRUE;
}

BOOL CDrvUninst2k::RemoveDevices() {
  LogText("CDrvUninst2k :: RemoveDevices()\n");
  BOOL removed = FALSE;
  for (const GUID &cls : kRemoveClasses) {
    HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) continue;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, 0, &device)) {
      SetupDiDestroyDeviceInfoList(set);
      continue;
    }
    for (DWORD r = 0; r < m_rows; ++r) {
      const DeviceTableRow &row = m_table[r];
      if (m_dialog != nullptr && m_message != 0) PostMessageA(m_dialog, m_message, 0, 0);
      DWORD next = 0;
      BOOL vendor = FALSE;
      while (FindDevice(row.HardwareId, set, &device, &vendor, &next)) {
        if (!vendor) continue;
        LogText(row.DeviceName);
        LogText("\n");
        if (!RemoveDevice(set, &device)) continue;
        LogText("Device removed OK\n");
        if (m_status != nullptr) SetWindowTextA(m_status, row.DeviceName);
        // Long enough for the user to read the name.
        Sleep(1000);
        removed = TRUE;
      }
    }
    SetupDiDestroyDeviceInfoList(set);
  }
  LogResult(removed, ":: RemoveDevices() ");
  return removed;
}

// ---- CDrvSetup2k -----------------------------------------------------------------------------

CDrvSetup2k::CDrvSetup2k(DeviceTableRow *table, DWORD rows) : m_table(table), m_rows(rows) {
  LogText("\n");
  LogText("CDrvSetup2K :: CDrvSetup2k()\n");
}

CDrvSetup2k::~CDrvSetup2k() {
  delete[] m_installPath;
  LogText("CDrvSetup2k :: ~CDrvSetup2k()\n");
  LogText("END CLASS CDrvSetup2k\n");
}

BOOL CDrvSetup2k::SetInstallPath(const char *path) {
  LogText("CDrvSetup2k :: SetInstallPath()\n");
  BOOL ok = FALSE;
  if (path != nullptr && *path != 0) {
    size_t n = std::strlen(path);
    char *copy = new (std::nothrow) char[n + 1];
    if (copy != nullptr) {
      std::memcpy(copy, path, n + 1);
      delete[] m_installPath;
      m_installPath = copy;
      LogText(m_installPath);
      ok = TRUE;
    }
  }
  LogResult(ok, "\n:: SetInstallPath() ");
  return ok;
}

DWORD CDrvSetup2k::EnableStatusUpdates(HWND dialog, UINT message) {
  LogText("CDrvSetup2k :: EnableStatusUpdates()\n");
  m_dialog = dialog;
  m_message = message;
  return m_rows;
}

BOOL CDrvSetup2k::InstallDevices(BOOL *reboot) {
  LogText("CDrvSetup2k :: InstallDevices()\n");
  BOOL any = FALSE;
  if (reboot != nullptr) {
    *reboot = FALSE;
    for (DWORD r = 0; r < m_rows; ++r) {
      DeviceTableRow &row = m_table[r];
      char inf[MAX_PATH];
      if (m_installPath == nullptr || !CombinePath(inf, m_installPath, row.InfName))
        CopyName(inf, sizeof inf, row.InfName);
      LogIndented(row.DeviceName);
      LogIndented(row.HardwareId);
      if (m_dialog != nullptr && m_message != 0) PostMessageA(m_dialog, m_message, 0, 0);
      BOOL rowReboot = FALSE;
      if (UpdateDriverForPlugAndPlayDevicesA(m_dialog, row.HardwareId, inf, INSTALLFLAG_FORCE,
                                             &rowReboot)) {
        row.RebootRequired = DWORD(rowReboot);
        if (row.RebootRequired) *reboot = TRUE;
        LogText("-Success");
        any = TRUE;
      } else {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_FLAGS)
          LogText("-Failure");
        else if (error == ERROR_NO_SUCH_DEVINST)
          LogText("-No Dev Present");
        else
          LogText("-Skipped");
      }
      LogText("\n");
    }
  }
  LogResult(any, ":: InstallDevices() ");
  return any;
}

DWORD CDrvSetup2k::GetInfFiles(INF_FILES *buffer) {
  LogText("CDrvSetup2k :: GetInfFiles()\n");
  m_infCount = 0;
  for (auto &name : m_infNames) name = nullptr;
  for (DWORD r = 0; r < m_rows && m_infCount < 5; ++r) {
    const char *inf = m_table[r].InfName;
    bool known = false;
    for (DWORD i = 0; i < m_infCount; ++i)
      if (std::strcmp(m_infNames[i], inf) == 0) known = true;
    if (known) continue;
    LogIndented(m_infCount == 0 ? "First iteration - Inf file added\n"
                                : "Another Inf file added to list\n");
    m_infNames[m_infCount++] = inf;
  }
  if (buffer == nullptr) {
    LogText("\nNo valid INF_FILES structure to fill\n");
    LogText("Just return number of INF files and internal pointer list.\n");
  }
  return m_infCount;
}

BOOL CDrvSetup2k::SeedInfFiles() {
  LogText("CDrvSetup2k :: SeedInfFiles()\n");
  if (m_infCount != 0) {
    LogText("Using existing list\n");
  } else {
    LogText("List hasn't been built, build now\n");
    GetInfFiles(nullptr);
  }
  BOOL result = TRUE;
  for (DWORD i = 0; i < m_infCount; ++i) {
    LogIndented("Looking for installed inf\n");
    char path[MAX_PATH];
    if (m_installPath == nullptr || !CombinePath(path, m_installPath, m_infNames[i]))
      CopyName(path, sizeof path, m_infNames[i]);
    LogText(path);
    LogText("\n");
    if (SetupCopyOEMInfA(path, nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, nullptr, 0, nullptr,
                         nullptr)) {
      LogText("SetupCopyOEMInf - INF file seeded.\n");
      continue;
    }
    DWORD error = GetLastError();
    LogText("SetupCopyOEMInf failed (may exist?)\n");
    result = FALSE;
    if (error == ERROR_INSUFFICIENT_BUFFER) {
      LogText("SetupCopyOEMInf failed - ERROR_INSUFFICIENT_BUFFER\n");
    } else if (SetupCopyOEMInfA(path, nullptr, SPOST_PATH, SP_COPY_REPLACEONLY, nullptr, 0, nullptr,
                                nullptr)) {
      result = TRUE;
      LogText("INF Exists, just update the path location.\n");
    }
  }
  LogResult(result, ":: SeedInfFiles() ");
  return result;
}
