// driverrefresh's numbered log, the error logger, the run-time bindings of
// SETUPAPI.DLL, NEWDEV.DLL and CFGMGR32.DLL, and the system report.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>
#include <newdev.h>
#include <setupapi.h>

// The head every driverrefresh object begins with, so that the log takes any.
struct CLogHead {
  BYTE Flag = 0;  // the Windows 95 flag of CDriverUpdater; 0 elsewhere
  char LogPath[MAX_PATH] = {};  // empty: no logging
};

void SetLogPath(CLogHead *object, const char *path);
void LogLine(const CLogHead *object, const char *format, ...) __attribute__((format(printf, 2, 3)));
BOOL LogError(const CLogHead *object, const char *format, ...) __attribute__((format(printf, 2, 3)));
void LogSetupApiErrorName(const CLogHead *object, DWORD error);
void LogModuleFile(const CLogHead *object, const char *fileName);
void LogBuild(const CLogHead *object, HMODULE module);
void LogCpuAndUptime(const CLogHead *object);
// Sets the object's flag on Windows 95.
bool LogOperatingSystem(CLogHead *updater);
void LogLanguage(const CLogHead *object);
// "DATE: " and the local time.
void LogDate(const CLogHead *object);

// The library's own module, kept by DllMain.
extern HMODULE g_module;

#define SETUPAPI_ENTRIES(X)                                                                   \
  X(SetupCloseFileQueue) X(SetupCommitFileQueue) X(SetupDefaultQueueCallback)                 \
  X(SetupInitDefaultQueueCallbackEx) X(SetupInstallFilesFromInfSectionA) X(SetupOpenFileQueue) \
  X(SetupTermDefaultQueueCallback) X(SetupCloseInfFile) X(SetupDiBuildDriverInfoList)          \
  X(SetupDiCallClassInstaller) X(SetupDiClassGuidsFromNameA) X(SetupDiCreateDeviceInfoList)    \
  X(SetupDiCreateDeviceInfoA) X(SetupDiDeleteDevRegKey) X(SetupDiDestroyDeviceInfoList)        \
  X(SetupDiDestroyDriverInfoList) X(SetupDiEnumDeviceInfo) X(SetupDiEnumDriverInfoA)           \
  X(SetupDiGetClassDevsA) X(SetupDiGetClassInstallParamsA) X(SetupDiGetDeviceInstallParamsA)   \
  X(SetupDiGetDeviceInstanceIdA) X(SetupDiGetDeviceRegistryPropertyA)                          \
  X(SetupDiGetDriverInfoDetailA) X(SetupDiGetINFClassA) X(SetupDiOpenDeviceInfoA)              \
  X(SetupDiOpenDevRegKey) X(SetupDiRemoveDevice) X(SetupDiSetClassInstallParamsA)              \
  X(SetupDiSetDeviceInstallParamsA) X(SetupDiSetDeviceRegistryPropertyA) X(SetupFindFirstLineA) \
  X(SetupFindNextLine) X(SetupGetLineTextA) X(SetupGetStringFieldA)                            \
  X(SetupInstallFromInfSectionA) X(SetupOpenInfFileA)

#define CFGMGR32_ENTRIES(X)                                                                     \
  X(CM_Get_Device_IDA) X(CM_Create_DevNodeA) X(CM_Get_Device_ID_ListA)                          \
  X(CM_Get_Device_ID_List_SizeA) X(CM_Get_Device_ID_Size) X(CM_Get_DevNode_Registry_PropertyA) \
  X(CM_Get_DevNode_Status) X(CM_Get_Parent) X(CM_Locate_DevNodeA) X(CM_Open_Class_KeyA)        \
  X(CM_Open_DevNode_Key) X(CM_Reenumerate_DevNode) X(CM_Set_DevNode_Registry_PropertyA)        \
  X(CM_Uninstall_DevNode)

#define DECLARE_ENTRY(name) decltype(&::name) name = nullptr;

// The libraries are never linked: each binding loads its library by name,
// reports every entry point and frees the library when deleted.
struct CSetupApiLib : CLogHead {
  explicit CSetupApiLib(const char *logPath);
  ~CSetupApiLib();
  CSetupApiLib(const CSetupApiLib &) = delete;
  CSetupApiLib &operator=(const CSetupApiLib &) = delete;
  BYTE HasCopyOemInf = 0;
  BYTE Ready = 0;
  SETUPAPI_ENTRIES(DECLARE_ENTRY)
  decltype(&::SetupCopyOEMInfA) SetupCopyOEMInfA = nullptr;
  HMODULE Module = nullptr;
};

struct CNewDevLib : CLogHead {
  explicit CNewDevLib(const char *logPath);
  ~CNewDevLib();
  CNewDevLib(const CNewDevLib &) = delete;
  CNewDevLib &operator=(const CNewDevLib &) = delete;
  BYTE Ready = 0;
  decltype(&::UpdateDriverForPlugAndPlayDevicesA) UpdateDriverForPlugAndPlayDevicesA = nullptr;
  HMODULE Module = nullptr;
};

struct CCfgMgrLib : CLogHead {
  explicit CCfgMgrLib(const char *logPath);
  ~CCfgMgrLib();
  CCfgMgrLib(const CCfgMgrLib &) = delete;
  CCfgMgrLib &operator=(const CCfgMgrLib &) = delete;
  BYTE Ready = 0;
  CFGMGR32_ENTRIES(DECLARE_ENTRY)
  HMODULE Module = nullptr;
};

#undef DECLARE_ENTRY
