// The INF reader and the device set of one INF file.
#pragma once

#include <string>
#include <vector>

#include "setuplog.h"

using StringList = std::vector<std::string>;

// Byte order, adjacent duplicates dropped.
void SortUnique(StringList *list);

struct CInfReader : CLogHead {
  CInfReader(CSetupApiLib *setupApi, const char *logPath, const char *infPath);
  bool GetInfClass(const char *infPath, std::string *out, bool wantGuid);
  bool GetProvider(const char *infPath, std::string *out);
  void GetModelSections(const char *classFilter, StringList *list);
  void GetHardwareIds(const char *classFilter, StringList *list);
  bool IsOldInf(const char *infPath);
  static bool UpperCaseContains(const std::string &text, const std::string &part);

  const char *InfPath;
  GUID ClassGuid{};
  std::string ClassName;
  std::string Provider;
  CSetupApiLib *SetupApi;
};

struct CDeviceSet : CLogHead {
  CDeviceSet(const char *logPath, CCfgMgrLib *cfgMgr, CSetupApiLib *setupApi, const char *infPath);
  ~CDeviceSet();
  CDeviceSet(const CDeviceSet &) = delete;
  CDeviceSet &operator=(const CDeviceSet &) = delete;

  HDEVINFO CreateSet(bool useGuid);
  void DestroySet();
  void CollectDeviceIds();
  void AddDeviceIdsForHardwareId(const std::string &hardwareId);
  bool TestDevInstallParamsFlag(SP_DEVINFO_DATA device, DWORD flag);
  BYTE SetDevInstallParamsFlag(SP_DEVINFO_DATA device, DWORD flag, bool set);
  BYTE SetDriverPath(SP_DEVINFO_DATA device);
  BYTE ChangeDeviceState(SP_DEVINFO_DATA device, DWORD state);

  CInfReader *Reader;
  HWND Parent = nullptr;
  const char *InfPath;
  HDEVINFO Set = INVALID_HANDLE_VALUE;
  StringList DeviceIds;
  CCfgMgrLib *CfgMgr;
  CSetupApiLib *SetupApi;
};
