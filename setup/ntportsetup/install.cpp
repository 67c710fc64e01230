// The port-driver setup's steps: the restart mark, the mouse services'
// start values, the mouse devices, the touchpad's root devices, the class
// driver's parameters and the users' button values.
#include <setupapi.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "ntportsetup.h"

namespace {

const char kServices[] = "SYSTEM\\CurrentControlSet\\Services\\";
const char kClassDriver[] = "txmoucls";
// The class driver first: it is only looked for.
const char *const kMouseServices[] = {"txmoucls", "i8042prt", "sermouse", "mouclass", "msi8042",
                                      "mssermou", "l8042prt", "lsermous", "lmoufltr"};
const char *const kSerialIds[] = {"*PNP0F01", "*PNP0F08", "*PNP0F09",
                                  "*PNP0F0C", "*PNP0F0F", "*PNP0F17"};
const char *const kPs2Ids[] = {"*PNP0F03", "*PNP0F0E", "*PNP0F12", "*PNP0F13", "*PNP0F19"};

const char kPs2Device[] = "ROOT\\*VLM0001\\VELMOR_PS2";
const char kSerialDevice[] = "ROOT\\*VLM0001\\VELMOR_SERIAL";
const char kMaker[] = "Velmor";

bool IsOneOf(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

bool MouseClassGuid(GUID *guid) {
  DWORD found = 0;
  // An unknown class succeeds with no GUID.
  return SetupDiClassGuidsFromNameA("Mouse", guid, 1, &found) && found > 0;
}

bool AnyRootDevice(const char *const *ids, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "SYSTEM\\CurrentControlSet\\Enum\\Root\\%s", ids[i]);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return true;
    }
  }
  return false;
}

// As strncpy does, the rest of the field zeroed, and always terminated.
void SetText(char *field, const char *text) {
  size_t n = 0;
  while (n + 1 < LINE_LEN && text[n] != 0) ++n;
  std::memset(field, 0, LINE_LEN);
  std::memcpy(field, text, n);
}

}  // namespace

DWORD check_reboot_flag() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MUST_REBOOT", 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS)
    return 0;
  RegCloseKey(key);
  return 1;
}

// Old_Values keeps the state from before the first install: it is written
// only when this call made it.
DWORD backup_services() {
  bool classDriver = false;
  for (const char *service : kMouseServices) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s%s", kServices, service);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    if (std::strcmp(service, kClassDriver) == 0) {
      classDriver = true;
      RegCloseKey(key);
      continue;
    }
    HKEY old;
    DWORD disposition = 0;
    char oldClass[] = "Old Startup Values";
    if (RegCreateKeyExA(key, "Old_Values", 0, oldClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &old, &disposition) == ERROR_SUCCESS) {
      if (disposition == REG_CREATED_NEW_KEY) {
        for (const char *name : {"Start", "Tag", "Type"}) {
          DWORD value = 0, type = 0, size = sizeof value;
          if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value),
                               &size) != ERROR_SUCCESS ||
              size != sizeof value)
            continue;
          // With the touchpad's class driver present, the standard stack
          // comes back at system start.
          if (classDriver && std::strcmp(name, "Start") == 0 &&
              IsOneOf(service, {"i8042prt", "sermouse", "mouclass"}))
            value = 1;
          RegSetValueExA(old, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                         sizeof value);
        }
      }
      RegCloseKey(old);
    }
    RegCloseKey(key);
  }
  return 0;
}

DWORD scan_devices() {
  GUID mouse;
  if (!MouseClassGuid(&mouse)) return SCAN_NO_GUID;
  HDEVINFO all = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (all == INVALID_HANDLE_VALUE) return SCAN_NO_DEVICE_LIST;
  for (const char *own : {kPs2Device, kSerialDevice}) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (SetupDiOpenDeviceInfoA(all, own, nullptr, 0, &device)) SetupDiRemoveDevice(all, &device);
  }
  DWORD count = 0;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(all, i, &device); ++i) {
    if (!IsEqualGUID(device.ClassGuid, mouse)) continue;
    char description[LINE_LEN], maker[LINE_LEN];
    if (!SetupDiGetClassDescriptionA(&device.ClassGuid, description, sizeof description, nullptr))
      continue;
    if (!SetupDiGetDeviceRegistryPropertyA(all, &device, SPDRP_MFG, nullptr,
                                           reinterpret_cast<BYTE *>(maker), sizeof maker, nullptr))
      continue;
    maker[sizeof maker - 1] = 0;
    if (std::strcmp(maker, kMaker) == 0) continue;
    static const char kDescription[] = "Tactra Pointing Device";
    SetupDiSetDeviceRegistryPropertyA(all, &device, SPDRP_DEVICEDESC,
                                      reinterpret_cast<const BYTE *>(kDescription),
                                      sizeof kDescription);
    if (count < SCAN_MAX_COUNT) ++count;
  }
  SetupDiDestroyDeviceInfoList(all);
  return count;
}

DWORD search_for_serial() { return AnyRootDevice(kSerialIds, std::size(kSerialIds)) ? 1 : 0; }

DWORD search_for_ps2() { return AnyRootDevice(kPs2Ids, std::size(kPs2Ids)) ? 1 : 0; }

DWORD install_port_driver(const char *infPath, PortKind kind) {
  const char *name = kind == PortKind::Ps2 ? kPs2Device : kSerialDevice;
  SP_DRVINFO_DATA_V1_A driver{};
  driver.cbSize = sizeof driver;
  driver.DriverType = SPDIT_CLASSDRIVER;
  SetText(driver.Description, kind == PortKind::Ps2 ? "PS/2 Tactra Touchpad (WinNT)"
                                                    : "Serial Tactra Touchpad (WinNT)");
  SetText(driver.MfgName, kMaker);
  SetText(driver.ProviderName, kMaker);

  GUID mouse;
  if (!MouseClassGuid(&mouse)) return INSTALL_NO_GUID;
  HDEVINFO set = SetupDiCreateDeviceInfoList(&mouse, nullptr);
  if (set == INVALID_HANDLE_VALUE) return INSTALL_NO_DEVICE_LIST;

  DWORD errors = 0;
  HKEY key = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  SP_DEVINSTALL_PARAMS_A params{};
  params.cbSize = sizeof params;
  params.Flags = DI_SHOWCOMPAT | DI_SHOWCLASS | DI_DIDCOMPAT | DI_DIDCLASS | DI_ENUMSINGLEINF |
                 DI_DONOTCALLCONFIGMG | DI_COMPAT_FROM_CLASS;
  params.FlagsEx = DI_FLAGSEX_DIDINFOLIST;
  std::strncpy(params.DriverPath, infPath ? infPath : "", MAX_PATH - 1);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!SetupDiSetDeviceInstallParamsA(set, nullptr, &params)) {
    errors = INSTALL_NO_SET_PARAMS;
  } else {
    SetupDiBuildDriverInfoList(set, nullptr, SPDIT_CLASSDRIVER);
    if (!SetupDiSetSelectedDriverA(set, nullptr, &driver)) {
      errors = INSTALL_NO_DRIVER;
    } else if (!SetupDiCreateDeviceInfoA(set, name, &mouse, "Velmor Pointing Device", nullptr,
                                         DICD_INHERIT_CLASSDRVS, &device)) {
      errors = INSTALL_NO_INSTANCE;
    } else if (!SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr)) {
      errors = INSTALL_NOT_REGISTERED;
    } else if ((key = SetupDiCreateDevRegKeyA(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV,
                                               nullptr, nullptr)) ==
               reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) {
      errors = INSTALL_NO_REGISTRY_KEY;
    } else if (!SetupDiCallClassInstaller(DIF_INSTALLDEVICE, set, &device)) {
      errors = INSTALL_CLASS_INSTALLER;
    }
  }
  if (key != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) RegCloseKey(key);
  SetupDiDestroyDeviceInfoList(set);
  return errors;
}

DWORD set_class_parameters() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\txmoucls", 0,
                    KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return 0;
  HKEY parameters;
  DWORD result = 0;
  if (RegCreateKeyExA(key, "Parameters", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &parameters, nullptr) == ERROR_SUCCESS) {
    DWORD multiple = 1, ports = 3;
    RegSetValueExA(parameters, "ConnectMultiplePorts", 0, REG_DWORD,
                   reinterpret_cast<const BYTE *>(&multiple), sizeof multiple);
    RegSetValueExA(parameters, "MaximumPortsServiced", 0, REG_DWORD,
                   reinterpret_cast<const BYTE *>(&ports), sizeof ports);
    RegCloseKey(parameters);
    result = 1;
  }
  RegCloseKey(key);
  return result;
}

// The volatile mark makes every later install skip until the restart.
void mark_restart_and_reset_buttons() {
  HKEY software;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS, &software) ==
      ERROR_SUCCESS) {
    HKEY mark;
    char markClass[] = "Velmor Software NT (volatile)";
    if (RegCreateKeyExA(software, "MUST_REBOOT", 0, markClass, REG_OPTION_VOLATILE, KEY_SET_VALUE,
                        nullptr, &mark, nullptr) == ERROR_SUCCESS)
      RegCloseKey(mark);
    RegCloseKey(software);
  }
  char name[261];
  for (DWORD i = 0; RegEnumKeyA(HKEY_USERS, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    char path[MAX_PATH + 32];
    std::snprintf(path, sizeof path, "%s\\Control Panel\\Mouse", name);
    HKEY mouse;
    if (RegOpenKeyExA(HKEY_USERS, path, 0, KEY_ALL_ACCESS, &mouse) != ERROR_SUCCESS) continue;
    for (const char *value : {"SnapToDefaultButton", "SwapMouseButtons"})
      RegSetValueExA(mouse, value, 0, REG_SZ, reinterpret_cast<const BYTE *>("0"), 2);
    RegCloseKey(mouse);
  }
}
