// The control surface of the Setup API's device model: devices are the
// instance keys of HKLM\SYSTEM\CurrentControlSet\Enum, three levels deep
// (enumerator, device, instance), with the values Windows keeps there ("Class", "ClassGUID",
// "DeviceDesc", "Mfg", "HardwareID", "Driver", "Service"); driver keys live
// under Control\Class\{guid}\nnnn. Tests put devices there, read what the
// class installer did, and make calls fail.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32sim {

// The registry path of the Enum tree, in the kernel's form.
std::string EnumKey();

// A device of a setup class ("Mouse", "Keyboard", "Ports", "System") under
// Enum\<instanceId>, e.g. "Root\*PNP0F03\0000".
void AddDevice(const std::string &instanceId, const std::string &className,
               const std::string &description, const std::string &manufacturer);
bool DeviceExists(const std::string &instanceId);
// The instance ids of every device, in the order the Enum tree holds them.
std::vector<std::string> Devices();
// A REG_SZ value of the device's key ("DeviceDesc", "Mfg", "Service"); empty
// when absent.
std::string DeviceValue(const std::string &instanceId, const std::string &name);

// Every class-installer call, in order, and what DIF_INSTALLDEVICE installed.
struct ClassInstallerCall {
  UINT Function;           // DIF_INSTALLDEVICE, DIF_REMOVE, ...
  std::string InstanceId;  // empty for the set as a whole
  std::string InfPath;     // the selected driver's INF (DIF_INSTALLDEVICE)
  std::string Driver;      // its description
  DWORD Error;             // ERROR_SUCCESS when it succeeded
};
std::vector<ClassInstallerCall> ClassInstallerCalls();

// The calls a test can make fail.
enum class SetupCall { ClassGuidsFromName, GetClassDevs, CreateDeviceInfoList, OpenDeviceInfo,
                       RemoveDevice, SetDeviceInstallParams, SetSelectedDriver, CreateDeviceInfo,
                       RegisterDeviceInfo, CreateDevRegKey, CallClassInstaller,
                       SetDeviceRegistryProperty };
// The `nth` call at `point` from now on fails with `error`; several may be pending.
void FailSetupCall(SetupCall point, int nth = 1, DWORD error = ERROR_INVALID_PARAMETER);
void ClearSetupFaults();

// Device information sets still open (a leak shows here).
int OpenDeviceInfoSets();

}  // namespace win32sim
