// The control surface of the Setup API, newdev and configuration-manager
// stand-ins (SETUPAPI.DLL, NEWDEV.DLL, CFGMGR32.DLL): the present devices a
// test describes, what the libraries were asked to do, and failures a test
// injects. The INF files the libraries read are files of the simulated disk.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <optional>
#include <string>
#include <vector>

namespace setupsim {

struct Device {
  std::string InstanceId;  // "ACPI\PNP0F13\4&1A2B&0"
  std::vector<std::string> HardwareIds;
  std::vector<std::string> CompatibleIds;
  std::string ClassName = "Mouse";
  bool Present = true;
  // SPDRP_LOWERFILTERS and SPDRP_UPPERFILTERS: registry type and data, if any.
  std::optional<std::pair<DWORD, std::string>> LowerFilters;
  std::optional<std::pair<DWORD, std::string>> UpperFilters;
  // Installing a driver on it asks for a restart (DI_NEEDREBOOT).
  bool NeedsReboot = false;
  // SPDRP_DEVICEDESC and SPDRP_MFG.
  std::string Description;
  std::string Manufacturer;
};

// What the stand-ins did to a device.
struct DeviceState {
  DWORD DevInst = 0;
  bool Removed = false;
  bool Enabled = true;
  std::string InstalledInf;      // the INF its driver was last installed from
  std::string InstalledSection;  // empty when newdev installed it
  bool Registered = true;        // false for a new device not yet registered
  std::string DriverKey;         // under HKLM, once SetupDiCreateDevRegKeyA made it
};

// A present device of the machine; returns its device instance handle.
DWORD AddDevice(const Device &device);
std::optional<DeviceState> StateOf(const std::string &instanceId);
// The device as the stand-ins now describe it (a new device's too).
std::optional<Device> DeviceOf(const std::string &instanceId);

// A setup class the system knows by name.
void AddClass(const std::string &name, const GUID &guid);
extern const GUID kMouseClassGuid;

struct Call {
  std::string Function;  // "SetupDiCallClassInstaller"
  std::string Detail;    // "DIF_REMOVE", a hardware id, a path: what the call names
  DWORD DevInst = 0;     // the device it names, or 0
};
std::vector<Call> Calls();
// The calls of one function, in order.
std::vector<Call> CallsOf(const std::string &function);
void ClearCalls();

// The `nth` call from now on of `function` (with `detail`, when not empty,
// and on `devInst`, when not 0) fails with `error`.
void FailCall(const std::string &function, DWORD error, int nth = 1,
              const std::string &detail = "", DWORD devInst = 0);

// The copies a committed file queue made: {source, target}.
std::vector<std::pair<std::string, std::string>> CommittedCopies();

}  // namespace setupsim
