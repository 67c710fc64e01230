// Which class, provider and hardware ids an INF declares, which present
// devices carry those ids, and the per-device steps the updater takes.
#include "devices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool IsZero(const GUID &g) {
  static const GUID zero{};
  return std::memcmp(&g, &zero, sizeof g) == 0;
}

std::string UpperCase(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

void SortUnique(StringList *list) {
  std::sort(list->begin(), list->end());
  list->erase(std::unique(list->begin(), list->end()), list->end());
}

// ---- CInfReader -------------------------------------------------------------------------------

CInfReader::CInfReader(CSetupApiLib *setupApi, const char *logPath, const char *infPath)
    : InfPath(infPath), SetupApi(setupApi) {
  SetLogPath(this, logPath);
  if (!SetupApi->Ready) return;
  GetInfClass(InfPath, &ClassName, true);
  GetProvider(InfPath, &Provider);
}

bool CInfReader::GetInfClass(const char *infPath, std::string *out, bool wantGuid) {
  if (!SetupApi->Ready) return false;
  GUID guid{};
  char name[32] = {};
  if (!SetupApi->SetupDiGetINFClassA(infPath, &guid, name, sizeof name, nullptr)) {
    WORD low = WORD(GetLastError() & 0xFFFF);
    if (low == 0x100 || low == 0x200 || low == 0x6A9) return false;
    return LogError(this, "SetupDiGetINFClass call failed for \"%s\"", infPath);
  }
  *out = name;
  if (!wantGuid) return true;
  if (IsZero(guid)) {
    DWORD required = 0;
    if (!SetupApi->SetupDiClassGuidsFromNameA(name, &guid, 1, &required))
      LogError(this, "SetupDiClassGuidsFromName call failed (%d)", int(required));
  }
  ClassGuid = guid;
  return true;
}

bool CInfReader::GetProvider(const char *infPath, std::string *out) {
  if (!SetupApi->Ready) return false;
  HINF inf = SetupApi->SetupOpenInfFileA(infPath, nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return false;
  char buffer[256] = {};
  SetupApi->SetupGetLineTextA(nullptr, inf, "Version", "Provider", buffer, sizeof buffer, nullptr);
  SetupApi->SetupCloseInfFile(inf);
  *out = buffer;
  return true;
}

void CInfReader::GetModelSections(const char *classFilter, StringList *list) {
  if (!SetupApi->Ready) return;
  HINF inf = SetupApi->SetupOpenInfFileA(InfPath, classFilter, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return;
  INFCONTEXT line;
  if (!SetupApi->SetupFindFirstLineA(inf, "Manufacturer", nullptr, &line)) {
    LogLine(this, "WRN: 'Manufacturer' section is absent");
  } else {
    do {
      char text[256] = {};
      if (SetupApi->SetupGetLineTextA(&line, nullptr, nullptr, nullptr, text, sizeof text, nullptr))
        list->push_back(text);
    } while (SetupApi->SetupFindNextLine(&line, &line));
  }
  SetupApi->SetupCloseInfFile(inf);
  if (list->size() > 1) SortUnique(list);
}

void CInfReader::GetHardwareIds(const char *classFilter, StringList *list) {
  StringList sections;
  GetModelSections(classFilter, &sections);
  if (sections.empty()) return;
  LogLine(this, "  Retrieving hardware IDs..");
  HINF inf = SetupApi->SetupOpenInfFileA(InfPath, classFilter, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) {
    LogLine(this, "Could not open \"%s\"", InfPath);
    return;
  }
  for (auto &section : sections) {
    INFCONTEXT line;
    if (!SetupApi->SetupFindFirstLineA(inf, section.c_str(), nullptr, &line)) {
      LogLine(this, "WRN: '%s' section is empty", section.c_str());
      continue;
    }
    do {
      char field[256];
      for (DWORD i = 2;
           SetupApi->SetupGetStringFieldA(&line, i, field, sizeof field, nullptr); ++i)
        list->push_back(field);
    } while (SetupApi->SetupFindNextLine(&line, &line));
  }
  SetupApi->SetupCloseInfFile(inf);
  LogLine(this, "    %d hardware ID(s) were found in \"%s\"", int(list->size()), InfPath);
  if (!list->empty()) {
    if (list->size() > 1) SortUnique(list);
    LogLine(this, "    %d hardware ID(s) are unique", int(list->size()));
  }
}

bool CInfReader::IsOldInf(const char *infPath) {
  std::string theirClass, theirProvider;
  if (!GetInfClass(infPath, &theirClass, false)) return false;
  if (!UpperCaseContains(theirClass, ClassName) || !UpperCaseContains(ClassName, theirClass))
    return false;
  GetProvider(infPath, &theirProvider);
  return UpperCaseContains(theirProvider, Provider);
}

bool CInfReader::UpperCaseContains(const std::string &text, const std::string &part) {
  if (part.empty()) return true;
  return UpperCase(text).find(UpperCase(part)) != std::string::npos;
}

// ---- CDeviceSet -------------------------------------------------------------------------------

CDeviceSet::CDeviceSet(const char *logPath, CCfgMgrLib *cfgMgr, CSetupApiLib *setupApi,
                       const char *infPath)
    : InfPath(infPath), CfgMgr(cfgMgr), SetupApi(setupApi) {
  SetLogPath(this, logPath);
  Reader = new CInfReader(setupApi, logPath, infPath);
}

CDeviceSet::~CDeviceSet() {
  delete Reader;
  DestroySet();
}

HDEVINFO CDeviceSet::CreateSet(bool useGuid) {
  LogLine(this, "Creating device information set for \"%s\" class", Reader->ClassName.c_str());
  CollectDeviceIds();
  LogLine(this, "  Found %d device(s)", int(DeviceIds.size()));
  if (!SetupApi->Ready) return INVALID_HANDLE_VALUE;
  if (useGuid) LogLine(this, "  Using GUID");
  Set = SetupApi->SetupDiCreateDeviceInfoList(useGuid ? &Reader->ClassGuid : nullptr, Parent);
  if (Set == INVALID_HANDLE_VALUE) {
    LogError(this, "SetupDiCreateDeviceInfoList call failed");
    return Set;
  }
  for (auto &id : DeviceIds) {
    LogLine(this, "    Adding %s", id.c_str());
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (SetupApi->SetupDiOpenDeviceInfoA(Set, id.c_str(), nullptr, 0, &device))
      LogLine(this, "    0x%08X: %s", unsigned(device.DevInst), id.c_str());
    else
      LogError(this, "SetupDiOpenDeviceInfo call failed: \"%s\"", id.c_str());
  }
  return Set;
}

void CDeviceSet::DestroySet() {
  if (Set != INVALID_HANDLE_VALUE) SetupApi->SetupDiDestroyDeviceInfoList(Set);
  Set = INVALID_HANDLE_VALUE;
}

void CDeviceSet::CollectDeviceIds() {
  StringList hardwareIds;
  Reader->GetHardwareIds(nullptr, &hardwareIds);
  for (auto &id : hardwareIds) AddDeviceIdsForHardwareId(id);
  for (auto &id : DeviceIds) id = UpperCase(id);
  if (DeviceIds.size() > 1) SortUnique(&DeviceIds);
}

void CDeviceSet::AddDeviceIdsForHardwareId(const std::string &hardwareId) {
  if (!SetupApi->Ready) return;
  HDEVINFO set = SetupApi->SetupDiGetClassDevsA(nullptr, hardwareId.c_str(), Parent,
                                                DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set != INVALID_HANDLE_VALUE) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupApi->SetupDiEnumDeviceInfo(set, i, &device); ++i) {
      char id[256];
      if (SetupApi->SetupDiGetDeviceInstanceIdA(set, &device, id, sizeof id, nullptr))
        DeviceIds.push_back(id);
      else
        LogError(this, "SetupDiGetDeviceInstanceId call failed");
    }
    if (GetLastError() != ERROR_NO_MORE_ITEMS) LogError(this, "SetupDiEnumDeviceInfo call failed");
    SetupApi->SetupDiDestroyDeviceInfoList(set);
    return;
  }
  // No device list from the Setup API: the device tree of Windows 9x.
  auto subkeys = [](HKEY key, const auto &each) {
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      each(std::string(name));
    }
  };
  HKEY key;
  if (hardwareId.find('\\') != std::string::npos) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("Enum\\" + hardwareId).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return;
    subkeys(key, [&](const std::string &s) { DeviceIds.push_back(hardwareId + "\\" + s); });
  } else {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Enum\\", 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    subkeys(key, [&](const std::string &enumerator) {
      HKEY device;
      std::string path = "Enum\\" + enumerator + "\\" + hardwareId + "\\";
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &device) != ERROR_SUCCESS)
        return;
      subkeys(device, [&](const std::string &s) {
        DeviceIds.push_back(enumerator + "\\" + hardwareId + "\\" + s);
      });
      RegCloseKey(device);
    });
  }
  RegCloseKey(key);
}

namespace {

bool ReadParams(CDeviceSet *set, SP_DEVINFO_DATA *device, SP_DEVINSTALL_PARAMS_A *params) {
  std::memset(params, 0, sizeof *params);
  params->cbSize = sizeof *params;
  if (set->SetupApi->SetupDiGetDeviceInstallParamsA(set->Set, device, params)) return true;
  return LogError(set, "SetupDiGetDeviceInstallParams(0x%X) call failed", unsigned(device->DevInst));
}

BYTE WriteParams(CDeviceSet *set, SP_DEVINFO_DATA *device, SP_DEVINSTALL_PARAMS_A *params) {
  if (set->SetupApi->SetupDiSetDeviceInstallParamsA(set->Set, device, params)) return 1;
  LogError(set, "SetupDiSetDeviceInstallParams(0x%X) call failed", unsigned(device->DevInst));
  return 0;
}

}  // namespace

bool CDeviceSet::TestDevInstallParamsFlag(SP_DEVINFO_DATA device, DWORD flag) {
  SP_DEVINSTALL_PARAMS_A params;
  return ReadParams(this, &device, &params) && (params.Flags & flag) != 0;
}

BYTE CDeviceSet::SetDevInstallParamsFlag(SP_DEVINFO_DATA device, DWORD flag, bool set) {
  SP_DEVINSTALL_PARAMS_A params;
  if (!ReadParams(this, &device, &params)) return 0;
  params.Flags = set ? (params.Flags | flag) : (params.Flags & ~flag);
  return WriteParams(this, &device, &params);
}

BYTE CDeviceSet::SetDriverPath(SP_DEVINFO_DATA device) {
  SP_DEVINSTALL_PARAMS_A params;
  if (!ReadParams(this, &device, &params)) return 0;
  params.hwndParent = Parent;
  params.Flags |= DI_ENUMSINGLEINF | DI_QUIETINSTALL;
  std::snprintf(params.DriverPath, sizeof params.DriverPath, "%s", InfPath);
  return WriteParams(this, &device, &params);
}

BYTE CDeviceSet::ChangeDeviceState(SP_DEVINFO_DATA device, DWORD state) {
  if (device.DevInst == 0) return 1;
  SP_PROPCHANGE_PARAMS change{};
  change.ClassInstallHeader.cbSize = sizeof change.ClassInstallHeader;
  change.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  change.StateChange = state;
  change.Scope = DICS_FLAG_GLOBAL;
  change.HwProfile = 0;
  if (!SetupApi->SetupDiSetClassInstallParamsA(Set, &device, &change.ClassInstallHeader,
                                               sizeof change))
    return BYTE(LogError(this, "SetupDiSetClassInstallParams call failed"));
  if (!SetupApi->SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, Set, &device))
    return BYTE(LogError(this, "SetupDiCallClassInstaller(DIF_PROPERTYCHANGE) call failed"));
  return 1;
}
