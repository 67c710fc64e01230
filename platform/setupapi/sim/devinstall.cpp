// New devices: a device information element made from a name and a class,
// registered as a device of the machine, its driver key, and the class
// drivers of one INF to pick its driver from. Only root devices are made
// this way; they are present once registered.
#define WINSETUPAPI __attribute__((visibility("default")))
#include "devinstall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"

using namespace setupsim;
using namespace setupsim::impl;

namespace {

const char *ClassNameOf(const GUID &guid) {
  for (auto &[name, g] : St().Classes)
    if (std::memcmp(&g, &guid, sizeof guid) == 0) return name.c_str();
  return nullptr;
}

bool SameText(const std::string &a, const char *b) { return Upper(a) == Upper(b); }

// The element for `data`, registered or not; null with the error set.
SetMember *ElementOf(DeviceSet &set, PSP_DEVINFO_DATA data, Machine **device) {
  if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER), nullptr;
  SetMember *m = set.Member(data->DevInst);
  *device = DeviceAt(data->DevInst);
  if (m == nullptr || *device == nullptr) return Fail(ERROR_NO_SUCH_DEVINST), nullptr;
  return m;
}

}  // namespace

namespace setupsim::impl {

BOOL SetListInstallParams(HDEVINFO handle, PSP_DEVINSTALL_PARAMS_A params) {
  DeviceSet *set = SetOf(handle);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (params == nullptr || params->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  set->List.Params = *params;
  return Succeed();
}

BOOL BuildClassDriverList(HDEVINFO handle, PSP_DEVINFO_DATA data) {
  DeviceSet *set = SetOf(handle);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  Machine *device = nullptr;
  SetMember *m = data ? ElementOf(*set, data, &device) : &set->List;
  if (m == nullptr) return FALSE;
  // Without one INF named, the INF folder's files would be searched; no
  // caller here builds a class list that way.
  if (!(m->Params.Flags & DI_ENUMSINGLEINF)) return Fail(ERROR_NO_INF);
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<Inf> inf = ReadInf(m->Params.DriverPath, &error);
  if (inf == nullptr) return Fail(error);
  m->Drivers.clear();
  if (!data) set->ListSelected = -1;
  const char *cls = ClassNameOf(set->Class);
  if (cls == nullptr || !SameText(inf->Value("Version", "Class"), cls)) return Succeed();
  std::string provider = inf->Value("Version", "Provider");
  if (const InfSection *makers = inf->Find("Manufacturer")) {
    for (auto &maker : makers->Lines) {
      if (maker.Fields.empty()) continue;
      const InfSection *models = inf->Find(maker.Fields[0]);
      if (models == nullptr) continue;
      for (auto &model : models->Lines)
        m->Drivers.push_back({SPDIT_CLASSDRIVER, model.Key,
                              maker.Key.empty() ? maker.Fields[0] : maker.Key, provider,
                              model.Fields.empty() ? "" : model.Fields[0], inf->Path,
                              model.Fields.size() > 1 ? model.Fields[1] : ""});
    }
  }
  m->Params.FlagsEx |= DI_FLAGSEX_DIDINFOLIST;
  return Succeed();
}

}  // namespace setupsim::impl

extern "C" {

BOOL WINAPI SetupDiGetClassDescriptionA(CONST GUID *ClassGuid, PSTR ClassDescription,
                                        DWORD ClassDescriptionSize, PDWORD RequiredSize) {
  if (!Enter("SetupDiGetClassDescriptionA")) return FALSE;
  const char *cls = ClassGuid ? ClassNameOf(*ClassGuid) : nullptr;
  if (cls == nullptr) return Fail(ERROR_INVALID_CLASS);
  std::string text = Upper(cls) == "MOUSE" ? "Mice and other pointing devices" : cls;
  if (RequiredSize) *RequiredSize = DWORD(text.size() + 1);
  if (ClassDescription == nullptr || ClassDescriptionSize <= text.size())
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(ClassDescription, text.c_str(), text.size() + 1);
  return Succeed();
}

// A driver record the caller filled in itself names a driver of the list
// by its type, description, manufacturer and provider.
BOOL WINAPI SetupDiSetSelectedDriverA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                      PSP_DRVINFO_DATA_A DriverInfoData) {
  if (!Enter("SetupDiSetSelectedDriverA", DriverInfoData ? DriverInfoData->Description : "",
             DeviceInfoData ? DeviceInfoData->DevInst : 0))
    return FALSE;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  Machine *device = nullptr;
  SetMember *m = DeviceInfoData ? ElementOf(*set, DeviceInfoData, &device) : &set->List;
  if (m == nullptr) return FALSE;
  if (DriverInfoData == nullptr || DriverInfoData->cbSize != sizeof(SP_DRVINFO_DATA_V1_A))
    return Fail(ERROR_INVALID_USER_BUFFER);
  for (size_t i = 0; i < m->Drivers.size(); ++i) {
    const Driver &d = m->Drivers[i];
    if (d.Type != DriverInfoData->DriverType || !SameText(d.Description, DriverInfoData->Description) ||
        !SameText(d.Manufacturer, DriverInfoData->MfgName) ||
        !SameText(d.Provider, DriverInfoData->ProviderName))
      continue;
    // The selected driver goes first: it is the one the class installer installs.
    std::rotate(m->Drivers.begin(), m->Drivers.begin() + long(i), m->Drivers.begin() + long(i) + 1);
    if (!DeviceInfoData) set->ListSelected = 0;
    DriverInfoData->Reserved = ULONG_PTR(i + 1);
    return Succeed();
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

BOOL WINAPI SetupDiCreateDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceName,
                                     CONST GUID *ClassGuid, PCSTR DeviceDescription, HWND,
                                     DWORD CreationFlags, PSP_DEVINFO_DATA DeviceInfoData) {
  if (!Enter("SetupDiCreateDeviceInfoA", DeviceName ? DeviceName : "")) return FALSE;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (DeviceName == nullptr || ClassGuid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  const char *cls = ClassNameOf(*ClassGuid);
  if (cls == nullptr) return Fail(ERROR_INVALID_CLASS);
  GUID none{};
  if (std::memcmp(&set->Class, &none, sizeof none) != 0 &&
      std::memcmp(&set->Class, ClassGuid, sizeof none) != 0)
    return Fail(ERROR_CLASS_MISMATCH);
  std::string id = DeviceName;
  if (CreationFlags & DICD_GENERATE_ID) {
    for (int n = 0;; ++n) {
      char instance[16];
      std::snprintf(instance, sizeof instance, "%04d", n);
      id = "ROOT\\" + std::string(DeviceName) + "\\" + instance;
      if (DeviceNamed(id) == nullptr) break;
    }
  }
  if (std::count(id.begin(), id.end(), '\\') != 2) return Fail(ERROR_INVALID_DEVINST_NAME);
  Machine *existing = DeviceNamed(id);
  if (existing && !existing->State.Removed) return Fail(ERROR_DEVINST_ALREADY_EXISTS);

  Device d;
  d.InstanceId = id;
  d.ClassName = cls;
  d.Description = DeviceDescription ? DeviceDescription : "";
  // Not a device of the machine until it is registered.
  DWORD devInst;
  if (existing) {
    DWORD keep = existing->State.DevInst;
    existing->Description = d;
    existing->State = DeviceState{};
    existing->State.DevInst = keep;
    devInst = keep;
  } else {
    devInst = AddDevice(d);
  }
  Machine *device = DeviceAt(devInst);
  device->State.Removed = true;
  device->State.Registered = false;

  SetMember m{};
  m.DevInst = devInst;
  m.Params.cbSize = sizeof m.Params;
  if (CreationFlags & DICD_INHERIT_CLASSDRVS) {
    m.Params = set->List.Params;
    if (set->ListSelected == 0 && !set->List.Drivers.empty())
      m.Drivers.push_back(set->List.Drivers.front());
    else
      m.Drivers = set->List.Drivers;
  }
  set->Members.push_back(m);
  if (DeviceInfoData) {
    DeviceInfoData->ClassGuid = *ClassGuid;
    DeviceInfoData->DevInst = devInst;
    DeviceInfoData->Reserved = 0;
  }
  return Succeed();
}

BOOL WINAPI SetupDiRegisterDeviceInfo(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                      DWORD, PSP_DETSIG_CMPPROC, PVOID, PSP_DEVINFO_DATA) {
  if (!Enter("SetupDiRegisterDeviceInfo", "", DeviceInfoData ? DeviceInfoData->DevInst : 0))
    return FALSE;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  Machine *device = nullptr;
  if (ElementOf(*set, DeviceInfoData, &device) == nullptr) return FALSE;
  device->State.Registered = true;
  device->State.Removed = false;
  return Succeed();
}

BOOL WINAPI SetupDiSetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                              PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              CONST BYTE *PropertyBuffer,
                                              DWORD PropertyBufferSize) {
  if (!Enter("SetupDiSetDeviceRegistryPropertyA", std::to_string(Property),
             DeviceInfoData ? DeviceInfoData->DevInst : 0))
    return FALSE;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE);
  Machine *device = nullptr;
  if (ElementOf(*set, DeviceInfoData, &device) == nullptr) return FALSE;
  // A program may clear a device's filters (a new list is the INF's to give).
  if (Property == SPDRP_UPPERFILTERS || Property == SPDRP_LOWERFILTERS) {
    if (PropertyBuffer != nullptr && PropertyBufferSize != 0) return Fail(ERROR_INVALID_REG_PROPERTY);
    (Property == SPDRP_UPPERFILTERS ? device->Description.UpperFilters
                                    : device->Description.LowerFilters)
        .reset();
    return Succeed();
  }
  // The text properties a program may write.
  std::string *field = Property == SPDRP_DEVICEDESC ? &device->Description.Description
                       : Property == SPDRP_MFG      ? &device->Description.Manufacturer
                                                    : nullptr;
  if (field == nullptr) return Fail(ERROR_INVALID_REG_PROPERTY);
  if (PropertyBuffer == nullptr || PropertyBufferSize == 0) {
    field->clear();
  } else {
    auto text = reinterpret_cast<const char *>(PropertyBuffer);
    *field = std::string(text, strnlen(text, PropertyBufferSize));
  }
  return Succeed();
}

// The driver key is the class key's next free instance, named by the
// device's "Driver" value; its handle is the caller's to close.
HKEY WINAPI SetupDiCreateDevRegKeyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    DWORD Scope, DWORD HwProfile, DWORD KeyType, HINF, PCSTR) {
  HKEY invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  if (!Enter("SetupDiCreateDevRegKeyA", KeyType == DIREG_DRV ? "DIREG_DRV" : "DIREG_DEV",
             DeviceInfoData ? DeviceInfoData->DevInst : 0))
    return invalid;
  DeviceSet *set = SetOf(DeviceInfoSet);
  if (set == nullptr) return Fail(ERROR_INVALID_HANDLE), invalid;
  Machine *device = nullptr;
  if (ElementOf(*set, DeviceInfoData, &device) == nullptr) return invalid;
  if (Scope != DICS_FLAG_GLOBAL || HwProfile != 0 || (KeyType != DIREG_DRV && KeyType != DIREG_DEV))
    return Fail(ERROR_INVALID_FLAGS), invalid;
  if (!device->State.Registered) return Fail(ERROR_DEVINFO_NOT_REGISTERED), invalid;
  std::string path;
  if (KeyType == DIREG_DEV) {
    path = "SYSTEM\\CurrentControlSet\\Enum\\" + device->Description.InstanceId +
           "\\Device Parameters";
  } else {
    char guid[40];
    const GUID &g = DeviceInfoData->ClassGuid;
    std::snprintf(guid, sizeof guid, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    if (device->State.DriverKey.empty()) {
      std::string classKey = std::string("SYSTEM\\CurrentControlSet\\Control\\Class\\") + guid;
      for (int n = 0;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "\\%04d", n);
        HKEY probe;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (classKey + name).c_str(), 0, KEY_READ, &probe) !=
            ERROR_SUCCESS) {
          device->State.DriverKey = classKey + name;
          break;
        }
        RegCloseKey(probe);
      }
    }
    path = device->State.DriverKey;
  }
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail(DWORD(rc)), invalid;
  SetLastError(ERROR_SUCCESS);
  return key;
}

}  // extern "C"
