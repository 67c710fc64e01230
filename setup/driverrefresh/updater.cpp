// The driver updater: for every INF file of a folder, updates the drivers
// of the present devices it serves (mode 1), removes them (mode 2), or
// clears old INF copies and device keys (mode 16). The library's one
// export, UpdateDrivers.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "devices.h"

namespace {

constexpr DWORD kModeUpdate = 1;
constexpr DWORD kModeUninstall = 2;
constexpr DWORD kModeCleanUp = 16;
constexpr UINT kSetRange = WM_USER + 1;  // PBM_SETRANGE
constexpr UINT kSetPos = WM_USER + 2;    // PBM_SETPOS

// Drive and folder of a path, with its trailing backslash; and its file name.
std::string FolderPart(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) return path.substr(0, slash + 1);
  return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
}
std::string NamePart(const std::string &path) { return path.substr(FolderPart(path).size()); }

std::string Rule(char c) { return std::string(75, c); }

struct CDriverUpdater : CLogHead {
  CDriverUpdater(HWND parent, const char *logPath, const char *infPath);
  ~CDriverUpdater();
  CDriverUpdater(const CDriverUpdater &) = delete;
  CDriverUpdater &operator=(const CDriverUpdater &) = delete;

  BYTE Run(DWORD mode, HWND progress, DWORD *reboot);
  int DeleteOldFiles(const char *infPath, HWND progress);
  int DeleteOldRegistryKeys(int which);
  BOOL RemoveDevice(SP_DEVINFO_DATA device);
  BYTE CopyOemInf();
  void RunSetup95(DWORD mode);
  BYTE UpdateDriver98(SP_DEVINFO_DATA device, SP_DRVINFO_DATA_A *driver, DWORD *reboot);
  BYTE CopyFilterList(SP_DEVINFO_DATA device, const char *valueName, DWORD property, DWORD type);
  int ScanInfFolders(StringList *list, const char *infPath, HWND progress);
  int FindInfFiles(StringList *list, const char *pattern, const char *infPath, HWND progress);

  HWND Parent;
  const char *InfPath;
  HDEVINFO Set = INVALID_HANDLE_VALUE;
  CCfgMgrLib *CfgMgr;
  CNewDevLib *NewDev;
  CSetupApiLib *SetupApi;
  CDeviceSet *Devices;
};

CDriverUpdater::CDriverUpdater(HWND parent, const char *logPath, const char *infPath)
    : Parent(parent), InfPath(infPath) {
  Flag = 0;
  SetLogPath(this, logPath);
  if (LogPath[0] != 0) {
    LogLine(this, "%s", Rule('>').c_str());
    LogDate(this);
    LogBuild(this, g_module);
    char host[16] = {};
    DWORD size = sizeof host;
    if (!GetComputerNameA(host, &size)) host[0] = 0;
    LogLine(this, "HOST:  %s", host);
    LogCpuAndUptime(this);
    LogOperatingSystem(this);
    LogLanguage(this);
  }
  CfgMgr = new CCfgMgrLib(LogPath);
  SetupApi = new CSetupApiLib(LogPath);
  NewDev = new CNewDevLib(LogPath);
  Devices = new CDeviceSet(LogPath, CfgMgr, SetupApi, InfPath);
  Set = Devices->CreateSet(false);
}

CDriverUpdater::~CDriverUpdater() {
  delete Devices;
  delete NewDev;
  delete SetupApi;
  delete CfgMgr;
  LogDate(this);
  LogLine(this, "%s", Rule('<').c_str());
}

BYTE CDriverUpdater::Run(DWORD mode, HWND progress, DWORD *reboot) {
  if (!SetupApi->Ready) return 0;
  BYTE result = 0;
  if (mode == kModeCleanUp) {
    LogLine(this, "CLEANING UP");
    DeleteOldRegistryKeys(4);
    DeleteOldFiles(InfPath, progress);
    *reboot = 1;
    result = 1;
  } else if (Set != INVALID_HANDLE_VALUE) {
    if (mode == kModeUninstall) {
      LogLine(this, "UNINSTALLING DEVICES");
      DeleteOldRegistryKeys(2);
    } else if (mode == kModeUpdate) {
      LogLine(this, "UPDATING DRIVERS");
      DeleteOldRegistryKeys(2);
      DeleteOldFiles(InfPath, progress);
    }
    DWORD localReboot = 0;
    bool updated = false;
    bool any = false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupApi->SetupDiEnumDeviceInfo(Set, i, &device); ++i) {
      any = true;
      Devices->SetDriverPath(device);
      if (!SetupApi->SetupDiBuildDriverInfoList(Set, &device, SPDIT_COMPATDRIVER))
        LogError(this, "SetupDiBuildDriverInfoList call failed(0x%X) call failed",
                 unsigned(device.DevInst));
      SP_DRVINFO_DATA_A driver{};
      driver.cbSize = sizeof driver;
      if (SetupApi->SetupDiEnumDriverInfoA(Set, &device, SPDIT_COMPATDRIVER, 0, &driver)) {
        if (mode == kModeUpdate) {
          // A zeroed buffer one byte longer than the read keeps the id terminated.
          char hardwareId[257] = {};
          if (SetupApi->SetupDiGetDeviceRegistryPropertyA(Set, &device, SPDRP_HARDWAREID, nullptr,
                                                          reinterpret_cast<PBYTE>(hardwareId), 256,
                                                          nullptr)) {
            LogLine(this, "0x%08X: Updating driver for %s", unsigned(device.DevInst), hardwareId);
            LogLine(this, "  Type:         %s (%d)",
                    driver.DriverType == SPDIT_CLASSDRIVER ? "Class" : "Compatible",
                    int(driver.DriverType));
            LogLine(this, "  Description:  %s", driver.Description);
            LogLine(this, "  Manufacturer: %s", driver.MfgName);
            LogLine(this, "  Provider:     %s", driver.ProviderName);
            if (NewDev->Ready) {
              BOOL needReboot = FALSE;
              if (NewDev->UpdateDriverForPlugAndPlayDevicesA(Parent, hardwareId, InfPath,
                                                             INSTALLFLAG_FORCE, &needReboot)) {
                LogLine(this, "0x%08X: Driver updated successfully", unsigned(device.DevInst));
                updated = true;
              } else {
                LogError(this, "UpdateDriverForPlugAndPlayDevices call failed");
              }
              if (needReboot) localReboot = 1;
            } else {
              updated = UpdateDriver98(device, &driver, &localReboot) != 0;
            }
          } else {
            LogError(this, "SetupDiGetDeviceRegistryProperty(0x%X,SPDRP_HARDWAREID) call failed",
                     unsigned(device.DevInst));
            RemoveDevice(device);
          }
          *reboot |= localReboot;
        } else if (mode == kModeUninstall) {
          LogLine(this, "Uninstalling %s (0x%X) ..", driver.Description, unsigned(device.DevInst));
          RemoveDevice(device);
          *reboot = 1;
          updated = true;
        }
      }
      DWORD error = GetLastError();
      if (error == ERROR_NO_MORE_ITEMS) {
        char id[256] = {};
        SetupApi->SetupDiGetDeviceInstanceIdA(Set, &device, id, sizeof id, nullptr);
        LogLine(this, "No compatible drivers found for %s", id);
        *reboot = 1;
      } else if (error != 0) {
        LogError(this, "SetupDiEnumDriverInfo call failed");
      }
      if (!SetupApi->SetupDiDestroyDriverInfoList(Set, &device, SPDIT_COMPATDRIVER))
        LogError(this, "SetupDiDestroyDriverInfoList call failed");
    }
    DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_ITEMS && error != 0) LogError(this, "SetupDiEnumDeviceInfo call failed");
    result = updated ? 1 : 0;
    if (!any || !updated) {
      result = CopyOemInf();
      if (Flag) RunSetup95(mode);
    }
  }
  LogLine(this, *reboot ? "REBOOT is REQUIRED" : "REBOOT is NOT REQUIRED");
  return result;
}

BYTE CDriverUpdater::UpdateDriver98(SP_DEVINFO_DATA device, SP_DRVINFO_DATA_A *driver,
                                    DWORD *reboot) {
  BYTE result = 1;
  HSPFILEQ queue = SetupApi->SetupOpenFileQueue();
  if (queue == INVALID_HANDLE_VALUE) {
    LogError(this, "SetupOpenFileQueue call failed");
  } else {
    std::string root = FolderPart(InfPath);
    HINF inf = SetupApi->SetupOpenInfFileA(InfPath, nullptr, INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE) LogError(this, "Failed to open %s", InfPath);
    PVOID context = SetupApi->SetupInitDefaultQueueCallbackEx(Parent, nullptr, 0, 0, nullptr);
    if (GetLastError() != 0) LogError(this, "SetupInitDefaultQueueCallbackEx call failed");
    SP_DRVINFO_DETAIL_DATA_A detail;
    std::memset(&detail, 0, sizeof detail);
    detail.cbSize = sizeof detail;
    if (!SetupApi->SetupDiGetDriverInfoDetailA(Set, &device, driver, &detail, sizeof detail,
                                               nullptr) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      LogError(this, "SetupDiGetDriverInfoDetail call failed");
    detail.SectionName[LINE_LEN - 1] = 0;
    LogLine(this, "  Section:      %s", detail.SectionName);
    if (inf == INVALID_HANDLE_VALUE ||
        !SetupApi->SetupInstallFilesFromInfSectionA(inf, nullptr, queue, detail.SectionName,
                                                    root.c_str(), SP_COPY_NEWER))
      LogError(this, "SetupInstallFilesFromInfSection call failed");
    if (!SetupApi->SetupCommitFileQueue(Parent, queue, SetupApi->SetupDefaultQueueCallback,
                                        context))
      LogError(this, "SetupCommitFileQueue call failed");
    if (context) SetupApi->SetupTermDefaultQueueCallback(context);
    SetupApi->SetupCloseFileQueue(queue);
    if (inf != INVALID_HANDLE_VALUE) SetupApi->SetupCloseInfFile(inf);
  }
  unsigned devInst = unsigned(device.DevInst);
  if (!Devices->SetDevInstallParamsFlag(device, DI_QUIETINSTALL, true))
    LogError(this, "SetDevInstallParamsFlag(DI_QUIETINSTALL) call failed (0x%X)", devInst);
  if (!Devices->SetDevInstallParamsFlag(device, DI_NOFILECOPY, true))
    LogError(this, "SetDevInstallParamsFlag(DI_NOFILECOPY) call failed (0x%X)", devInst);
  if (Devices->ChangeDeviceState(device, DICS_DISABLE)) {
    static const struct {
      DI_FUNCTION Function;
      const char *Text;
    } kSteps[] = {
        {DIF_SELECTBESTCOMPATDRV, "SetupDiCallClassInstaller(DIF_SELECTBESTCOMPATDRV) call failed (0x%X)"},
        {DIF_INSTALLDEVICE, "SetupDiCallClassInstaller(DIF_INSTALLDEVICE) call failed (0x%X)"},
        {DIF_INSTALLINTERFACES, "SetupDiCallClassInstaller(DIF_INSTALLINTERFACES) call failed (0x%X)"}};
    for (auto &step : kSteps)
      if (!SetupApi->SetupDiCallClassInstaller(step.Function, Set, &device)) {
        LogError(this, step.Text, devInst);
        result = 0;
      }
    CopyFilterList(device, "LowerFilters", SPDRP_LOWERFILTERS, REG_SZ);
    CopyFilterList(device, "UpperFilters", SPDRP_UPPERFILTERS, REG_SZ);
    Devices->ChangeDeviceState(device, DICS_ENABLE);
    if (result == 1)
      LogLine(this, "0x%08X: Driver updated successfully", devInst);
    else
      LogError(this, "UpdateDriver98(0x%X) call failed", devInst);
  } else {
    LogLine(this, "0x%08X: Driver updated successfully", devInst);
  }
  *reboot = Devices->TestDevInstallParamsFlag(device, DI_NEEDREBOOT) ? 1 : 0;
  return result;
}

BYTE CDriverUpdater::CopyFilterList(SP_DEVINFO_DATA device, const char *valueName, DWORD property,
                                    DWORD type) {
  // Two bytes past the read stay zero, so the list always ends in a pair of NULs.
  BYTE data[258] = {};
  DWORD actual = 0;
  if (!SetupApi->SetupDiGetDeviceRegistryPropertyA(Set, &device, property, &actual, data, 256,
                                                   nullptr))
    return 0;
  if (actual == type) return 0;
  if (actual == REG_MULTI_SZ)
    for (size_t i = 0; i + 1 < 256; ++i) {
      if (data[i] == 0 && data[i + 1] == 0) break;
      if (data[i] == 0) data[i] = ',';
    }
  LogLine(this, "[OK] \"%s\" updated", valueName);
  HKEY key = SetupApi->SetupDiOpenDevRegKey(Set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                            KEY_ALL_ACCESS);
  if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) {
    LogError(this, "SetupDiOpenDevRegKey call failed");
    return 0;
  }
  LONG r = RegSetValueExA(key, valueName, 0, type, data, 256);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? 1 : 0;
}

BOOL CDriverUpdater::RemoveDevice(SP_DEVINFO_DATA device) {
  if (Flag || Set == INVALID_HANDLE_VALUE) return FALSE;
  if (SetupApi->SetupDiCallClassInstaller(DIF_REMOVE, Set, &device)) {
    LogLine(this, "  Device uninstalled (0x%X)", unsigned(device.DevInst));
  } else {
    LogError(this, "SetupDiCallClassInstaller(DIF_REMOVE,0x%X) call failed", unsigned(device.DevInst));
    if (!SetupApi->SetupDiRemoveDevice(Set, &device))
      LogError(this, "SetupDiRemoveDevice(0x%X) call failed", unsigned(device.DevInst));
  }
  return TRUE;
}

BYTE CDriverUpdater::CopyOemInf() {
  LogLine(this, "Copying OEM files..");
  if (SetupApi->HasCopyOemInf) {
    if (!SetupApi->SetupCopyOEMInfA(InfPath, nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, nullptr, 0,
                                    nullptr, nullptr)) {
      if (GetLastError() == ERROR_FILE_EXISTS) {
        if (!SetupApi->SetupCopyOEMInfA(InfPath, nullptr, SPOST_PATH, SP_COPY_REPLACEONLY, nullptr,
                                        0, nullptr, nullptr))
          LogError(this, "SetupCopyOEMInf(SP_COPY_REPLACEONLY) call failed");
      } else {
        LogError(this, "SetupCopyOEMInf(SP_COPY_NOOVERWRITE) call failed");
      }
    }
  } else {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string target = std::string(windows) + "\\INF\\" + NamePart(InfPath);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    LogLine(this, "Copying %s to %s", InfPath, target.c_str());
    if (!CopyFileA(InfPath, target.c_str(), FALSE)) LogError(this, "CopyFile call failed");
  }
  return 1;
}

int CDriverUpdater::DeleteOldFiles(const char *infPath, HWND progress) {
  LogLine(this, "Deleting old files..");
  StringList list;
  int searched = ScanInfFolders(&list, nullptr, progress);
  ScanInfFolders(&list, infPath, progress);
  for (size_t i = 0; i < list.size(); ++i) {
    std::string path = list[i];
    if (path.size() < 4 || lstrcmpiA(path.c_str() + path.size() - 4, ".INF") != 0) continue;
    std::string pnf = path.substr(0, path.size() - 4) + ".PNF";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pnf.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) continue;
    FindClose(h);
    list.push_back(pnf);
    LogLine(this, "    Found \"%s\"", pnf.c_str());
  }
  SortUnique(&list);
  int deleted = 0;
  for (auto &path : list)
    if (SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(path.c_str())) {
      LogLine(this, "  Deleted \"%s\"", path.c_str());
      ++deleted;
    }
  LogLine(this, "Searched %d file(s), found %d file(s), deleted %d file(s)", searched,
          int(list.size()), deleted);
  return deleted;
}

int CDriverUpdater::ScanInfFolders(StringList *list, const char *infPath, HWND progress) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  int seen = 0;
  for (const char *folder : {"\\INF\\OTHER\\*.INF", "\\INF\\INTERNET\\*.INF", "\\INF\\*.INF"})
    seen += FindInfFiles(list, (std::string(windows) + folder).c_str(), infPath, progress);
  return seen;
}

int CDriverUpdater::FindInfFiles(StringList *list, const char *pattern, const char *infPath,
                                 HWND progress) {
  if (progress) SendMessageA(progress, kSetRange, 0, MAKELPARAM(0, 100));
  if (infPath) LogLine(this, "  Searching %s", pattern);
  int count = 0;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  if (h != INVALID_HANDLE_VALUE) {
    std::string folder = FolderPart(pattern);
    count = 1;
    std::string path = folder + found.cFileName;
    if (infPath && Devices->Reader->IsOldInf(path.c_str())) {
      list->push_back(path);
      LogLine(this, "    Found %s", path.c_str());
    }
    while (FindNextFileA(h, &found)) {
      ++count;
      if (progress) SendMessageA(progress, kSetPos, WPARAM(count % 100), 0);
      path = folder + found.cFileName;
      if (infPath && Devices->Reader->IsOldInf(path.c_str())) {
        list->push_back(path);
        LogLine(this, "    Found \"%s\"", path.c_str());
      }
    }
    FindClose(h);
  }
  if (progress) SendMessageA(progress, kSetPos, 100, 0);
  return count;
}

int CDriverUpdater::DeleteOldRegistryKeys(int which) {
  LogLine(this, "Deleting old registry keys..");
  int count = 0;
  if (Set != INVALID_HANDLE_VALUE) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupApi->SetupDiEnumDeviceInfo(Set, i, &device); ++i) {
      char id[256] = {};
      SetupApi->SetupDiGetDeviceInstanceIdA(Set, &device, id, sizeof id, nullptr);
      unsigned devInst = unsigned(device.DevInst);
      if (which == 4 || which == 2) {
        if (!SetupApi->SetupDiDeleteDevRegKey(Set, &device, DICS_FLAG_GLOBAL, DWORD(-1), DIREG_DRV)) {
          if (GetLastError() == ERROR_ACCESS_DENIED) {
            LogLine(this, "[OK] DRV: %s (0x%X)", id, devInst);
            ++count;
          } else {
            LogError(this, "SetupDiDeleteDevRegKey(DIREG_DRV) call failed (0x%X)", devInst);
          }
        }
      }
      if (which == 4 || which == 1) {
        LogLine(this, "  DEV: %s (0x%X)", id, devInst);
        if (SetupApi->SetupDiDeleteDevRegKey(Set, &device, DICS_FLAG_GLOBAL, DWORD(-1), DIREG_DEV)) {
          LogLine(this, "[OK] DEV: %s (0x%X)", id, devInst);
          ++count;
        } else {
          LogError(this, "SetupDiDeleteDevRegKey(DIREG_DEV) call failed (0x%X)", devInst);
        }
      }
    }
  }
  LogLine(this, "Deleted %d key(s)", count);
  return count;
}

// Writes `text` at the end of the hand-off file; a line that cannot be
// written is skipped.
void AppendHandOff(const std::string &path, const std::string &text, bool create) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, create ? CREATE_ALWAYS : OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFilePointer(h, 0, nullptr, FILE_END);
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  DWORD written;
  WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr);
  CloseHandle(h);
}

void CDriverUpdater::RunSetup95(DWORD mode) {
  if (!Flag) return;
  char module[MAX_PATH] = {}, shortModule[MAX_PATH] = {}, shortInf[MAX_PATH] = {};
  GetModuleFileNameA(g_module, module, MAX_PATH);
  if (GetShortPathNameA(module, shortModule, MAX_PATH) == 0) lstrcpynA(shortModule, module, MAX_PATH);
  if (GetShortPathNameA(InfPath, shortInf, MAX_PATH) == 0) lstrcpynA(shortInf, InfPath, MAX_PATH);
  std::string folder = FolderPart(shortModule);
  std::string program = folder + "SETUP95" + ".EXE";
  std::string handOff = folder + "SETUP95" + ".INI";
  AppendHandOff(handOff, std::string(LogPath) + "\n" + shortInf + "\n", true);
  for (auto &id : Devices->DeviceIds) {
    std::string key = "Enum\\" + id;
    size_t first = id.find('\\');
    size_t second = first == std::string::npos ? std::string::npos : id.find('\\', first + 1);
    std::string shortId = id.substr(0, second);
    std::string name = first == std::string::npos ? shortId : shortId.substr(first + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    AppendHandOff(handOff, shortId + " " + key + "\n" + name + " " + key + "\n", false);
  }
  if (mode != kModeUpdate && mode != kModeUninstall) return;
  std::string commandLine = "\"" + program + "\"" + (mode == kModeUninstall ? " -r" : "");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  int result = -1;
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &info)) {
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    result = int(code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  if (result != 0)
    LogError(this, "%s returned: %d (%d)", program.c_str(), result, int(GetLastError()));
}

int ListInfFiles(StringList *list, const char *infPath) {
  std::string pattern = FolderPart(infPath) + "*" + ".INF";
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    list->push_back(FolderPart(infPath) + found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return int(list->size());
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI UpdateDrivers(HWND hwndParent, LPCSTR infPath, DWORD mode,
                                                HWND hwndProgress, DWORD *pReboot) {
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH || infPath == nullptr || pReboot == nullptr) return FALSE;
  std::string logPath = std::string(temp) + "driverrefresh.log";
  StringList infs;
  if (ListInfFiles(&infs, infPath) == 0) return FALSE;
  BOOL result = TRUE;
  for (auto &path : infs) {
    CDriverUpdater updater(hwndParent, logPath.c_str(), path.c_str());
    result = updater.Run(mode, hwndProgress, pReboot) && result;
  }
  return result;
}

BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH || fdwReason == DLL_THREAD_ATTACH) g_module = hinstDLL;
  return TRUE;
}

}  // extern "C"
