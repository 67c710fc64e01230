// The device work of the Windows 2000 install: the hardware-id tables, the
// OEM INF copies of the INF folder, installing a driver for every row and
// removing the touchpad devices.
#pragma once

#include <windows.h>

#include "tweak.h"

struct DeviceTableRow {
  DWORD RebootRequired;  // written by the driver install of the row
  const char *DeviceName;
  const char *HardwareId;
  const char *InfName;
};

constexpr DWORD kDeviceRows = 21;
// The maker's names, and the edition's; the same ids and INF files.
extern DeviceTableRow g_makerDevices[kDeviceRows];
extern DeviceTableRow g_editionDevices[kDeviceRows];

BOOL IsKnownVendor(const char *text);

class CInf {
 public:
  CInf();
  ~CInf();
  CInf(const CInf &) = delete;
  CInf &operator=(const CInf &) = delete;
  BOOL OpenInf(const char *path);
  // out holds 256 bytes.
  BOOL GetVersionValue(const char *key, char *out);

 private:
  void *m_inf = nullptr;
  DWORD m_count = 0;
  char *m_buffer = nullptr;
  char **m_strings = nullptr;
};

#pragma pack(push, 1)
struct OEMInfRecord {
  BYTE Deleted;
  SYSTEMTIME LastWrite;  // UTC
  char Name[50];
};
#pragma pack(pop)
static_assert(sizeof(OEMInfRecord) == 67, "an OEM INF record is 67 bytes");

class CInfFileList {
 public:
  // Null: the INF folder of the Windows directory.
  explicit CInfFileList(const char *directory);
  ~CInfFileList();
  CInfFileList(const CInfFileList &) = delete;
  CInfFileList &operator=(const CInfFileList &) = delete;
  DWORD BuildOEMInfFileList();
  BOOL ReturnOEMInfFileName(DWORD index, char *out);
  BOOL DeleteOEMInfFileFromSystem(DWORD index);
  void ClearOEMInfFileList();
  BOOL ClearListOfFiles(OEMInfRecord *list);
  DWORD BuildListOfFiles(const DWORD *limit, const char *pattern, OEMInfRecord *records);
  DWORD Count() const { return m_count; }

 private:
  char m_directory[MAX_PATH];
  OEMInfRecord *m_lpOEMFileList = nullptr;
  DWORD m_count = 0;
};

class CDrvUninst2k {
 public:
  CDrvUninst2k(DeviceTableRow *table, DWORD rows);
  ~CDrvUninst2k();
  CDrvUninst2k(const CDrvUninst2k &) = delete;
  CDrvUninst2k &operator=(const CDrvUninst2k &) = delete;
  // The most steps RemoveDevices posts: one per row of each device class.
  DWORD EnableStatusUpdates(HWND dialog, UINT message);
  void SetStatusWindow(HWND text) { m_status = text; }
  BOOL RemoveOldInfFiles();
  BOOL RemoveDevices();

 private:
  DeviceTableRow *m_table;
  DWORD m_rows;
  UINT m_message = 0;
  HWND m_status = nullptr;
  HWND m_dialog = nullptr;
};

struct INF_FILES;

class CDrvSetup2k : public CTweak {
 public:
  CDrvSetup2k(DeviceTableRow *table, DWORD rows);
  ~CDrvSetup2k();
  BOOL SetInstallPath(const char *path);
  DWORD EnableStatusUpdates(HWND dialog, UINT message);
  BOOL InstallDevices(BOOL *reboot);
  DWORD GetInfFiles(INF_FILES *buffer);
  BOOL SeedInfFiles();

 private:
  DeviceTableRow *m_table;
  DWORD m_rows;
  char *m_installPath = nullptr;
  UINT m_message = 0;
  HWND m_dialog = nullptr;
  DWORD m_infCount = 0;
  const char *m_infNames[5] = {};
};
