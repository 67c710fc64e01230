// The import library of SETUPAPI.DLL and NEWDEV.DLL for a library that links
// them, as a Windows import library does: each call goes to the image's
// export of the same name in the calling process, which maps the image at
// its first call and keeps it for the rest of its life, as imports stay.
#include <newdev.h>
#include <setupapi.h>

namespace {

FARPROC Bind(const char *image, const char *name) {
  HMODULE module = GetModuleHandleA(image);
  if (module == nullptr) module = LoadLibraryA(image);
  return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace

#define FORWARD(image, ret, failed, name, params, args)                 \
  extern "C" ret WINAPI name params {                                   \
    using Proc = ret(WINAPI *) params;                                  \
    auto proc = reinterpret_cast<Proc>(Bind(image, #name));             \
    if (proc == nullptr) {                                              \
      SetLastError(ERROR_PROC_NOT_FOUND);                               \
      return failed;                                                    \
    }                                                                   \
    return proc args;                                                   \
  }

FORWARD("SETUPAPI.DLL", HINF, INVALID_HANDLE_VALUE, SetupOpenInfFileA,
        (PCSTR FileName, PCSTR InfClass, DWORD InfStyle, PUINT ErrorLine),
        (FileName, InfClass, InfStyle, ErrorLine))

extern "C" VOID WINAPI SetupCloseInfFile(HINF InfHandle) {
  using Proc = VOID(WINAPI *)(HINF);
  if (auto proc = reinterpret_cast<Proc>(Bind("SETUPAPI.DLL", "SetupCloseInfFile"))) proc(InfHandle);
}

FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupGetInfInformationA,
        (LPCVOID InfSpec, DWORD SearchControl, PSP_INF_INFORMATION ReturnBuffer,
         DWORD ReturnBufferSize, PDWORD RequiredSize),
        (InfSpec, SearchControl, ReturnBuffer, ReturnBufferSize, RequiredSize))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupQueryInfVersionInformationA,
        (PSP_INF_INFORMATION InfInformation, UINT InfIndex, PCSTR Key, PSTR ReturnBuffer,
         DWORD ReturnBufferSize, PDWORD RequiredSize),
        (InfInformation, InfIndex, Key, ReturnBuffer, ReturnBufferSize, RequiredSize))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupCopyOEMInfA,
        (PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
         DWORD CopyStyle, PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
         PDWORD RequiredSize, PSTR *DestinationInfFileNameComponent),
        (SourceInfFileName, OEMSourceMediaLocation, OEMSourceMediaType, CopyStyle,
         DestinationInfFileName, DestinationInfFileNameSize, RequiredSize,
         DestinationInfFileNameComponent))
FORWARD("SETUPAPI.DLL", HDEVINFO, INVALID_HANDLE_VALUE, SetupDiGetClassDevsA,
        (CONST GUID *ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags),
        (ClassGuid, Enumerator, hwndParent, Flags))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupDiDestroyDeviceInfoList, (HDEVINFO DeviceInfoSet),
        (DeviceInfoSet))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupDiEnumDeviceInfo,
        (HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData),
        (DeviceInfoSet, MemberIndex, DeviceInfoData))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupDiGetDeviceInstanceIdA,
        (HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, PSTR DeviceInstanceId,
         DWORD DeviceInstanceIdSize, PDWORD RequiredSize),
        (DeviceInfoSet, DeviceInfoData, DeviceInstanceId, DeviceInstanceIdSize, RequiredSize))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupDiGetDeviceRegistryPropertyA,
        (HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
         PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
         PDWORD RequiredSize),
        (DeviceInfoSet, DeviceInfoData, Property, PropertyRegDataType, PropertyBuffer,
         PropertyBufferSize, RequiredSize))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupDiSetDeviceRegistryPropertyA,
        (HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
         CONST BYTE *PropertyBuffer, DWORD PropertyBufferSize),
        (DeviceInfoSet, DeviceInfoData, Property, PropertyBuffer, PropertyBufferSize))
FORWARD("SETUPAPI.DLL", BOOL, FALSE, SetupDiRemoveDevice,
        (HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData), (DeviceInfoSet, DeviceInfoData))
FORWARD("NEWDEV.DLL", BOOL, FALSE, UpdateDriverForPlugAndPlayDevicesA,
        (HWND hwndParent, LPCSTR HardwareId, LPCSTR FullInfPath, DWORD InstallFlags,
         PBOOL bRebootRequired),
        (hwndParent, HardwareId, FullInfPath, InstallFlags, bRebootRequired))
