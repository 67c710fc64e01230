/*
 * The Setup API (SETUPAPI.DLL), as far as the system's setup libraries use
 * it: INF files, device information sets and their devices, driver lists,
 * class installers, file queues and the OEM INF copy. The records are
 * packed to 1 byte, as on 32-bit Windows. Programs load the library by name
 * and take its entry points with GetProcAddress.
 */
#ifndef _SETUPAPI_H_
#define _SETUPAPI_H_

#include <windows.h>
#include <objbase.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef WINSETUPAPI
#define WINSETUPAPI
#endif

typedef CHAR *PSTR;
typedef const CHAR *PCSTR;
typedef GUID *LPGUID;

typedef PVOID HINF;
typedef PVOID HDEVINFO;
typedef PVOID HSPFILEQ;
typedef DWORD DEVINST;

/* Setup API errors: customer code, error severity. */
#define APPLICATION_ERROR_MASK 0x20000000
#define ERROR_SEVERITY_ERROR 0xC0000000
#define SETUP_ERROR(n) ((DWORD)(APPLICATION_ERROR_MASK | ERROR_SEVERITY_ERROR | (n)))
#define ERROR_EXPECTED_SECTION_NAME SETUP_ERROR(0x000)
#define ERROR_GENERAL_SYNTAX SETUP_ERROR(0x003)
#define ERROR_WRONG_INF_STYLE SETUP_ERROR(0x100)
#define ERROR_SECTION_NOT_FOUND SETUP_ERROR(0x101)
#define ERROR_LINE_NOT_FOUND SETUP_ERROR(0x102)
#define ERROR_NO_ASSOCIATED_CLASS SETUP_ERROR(0x200)
#define ERROR_CLASS_MISMATCH SETUP_ERROR(0x201)
#define ERROR_NO_DRIVER_SELECTED SETUP_ERROR(0x203)
#define ERROR_KEY_DOES_NOT_EXIST SETUP_ERROR(0x204)
#define ERROR_INVALID_DEVINST_NAME SETUP_ERROR(0x205)
#define ERROR_INVALID_CLASS SETUP_ERROR(0x206)
#define ERROR_INVALID_REG_PROPERTY SETUP_ERROR(0x209)
#define ERROR_NO_INF SETUP_ERROR(0x20A)
#define ERROR_NO_SUCH_DEVINST SETUP_ERROR(0x20B)
#define ERROR_NO_CLASSINSTALL_PARAMS SETUP_ERROR(0x215)
#define ERROR_NO_COMPAT_DRIVERS SETUP_ERROR(0x228)
#define ERROR_NOT_DISABLEABLE SETUP_ERROR(0x231)
#define ERROR_CANT_REMOVE_DEVINST SETUP_ERROR(0x232)
#define ERROR_NOT_INSTALLED SETUP_ERROR(0x1000)

#define INF_STYLE_NONE 0x00000000
#define INF_STYLE_OLDNT 0x00000001
#define INF_STYLE_WIN4 0x00000002

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

#define SPDIT_NODRIVER 0x00000000
#define SPDIT_CLASSDRIVER 0x00000001
#define SPDIT_COMPATDRIVER 0x00000002

#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_MFG 0x0000000B
#define SPDRP_UPPERFILTERS 0x00000011
#define SPDRP_LOWERFILTERS 0x00000012

typedef UINT DI_FUNCTION;
#define DIF_SELECTDEVICE 0x00000001
#define DIF_INSTALLDEVICE 0x00000002
#define DIF_REMOVE 0x00000005
#define DIF_PROPERTYCHANGE 0x00000012
#define DIF_SELECTBESTCOMPATDRV 0x00000017
#define DIF_INSTALLINTERFACES 0x00000020

#define DICS_ENABLE 0x00000001
#define DICS_DISABLE 0x00000002
#define DICS_PROPCHANGE 0x00000003
#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002

#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002
#define DIREG_BOTH 0x00000004

/* SP_DEVINSTALL_PARAMS.Flags */
#define DI_NEEDRESTART 0x00000080
#define DI_NEEDREBOOT 0x00000100
#define DI_ENUMSINGLEINF 0x00010000
#define DI_DONOTCALLCONFIGMG 0x00020000
#define DI_QUIETINSTALL 0x00800000
#define DI_NOFILECOPY 0x01000000

/* Copy styles. */
#define SP_COPY_DELETESOURCE 0x0000001
#define SP_COPY_REPLACEONLY 0x0000002
#define SP_COPY_NEWER 0x0000004
#define SP_COPY_NEWER_OR_SAME SP_COPY_NEWER
#define SP_COPY_NOOVERWRITE 0x0000008

/* SetupCopyOEMInf's media types. */
#define SPOST_NONE 0
#define SPOST_PATH 1
#define SPOST_URL 2

#pragma pack(push, 1)

typedef struct _INFCONTEXT {
  PVOID Inf;
  PVOID CurrentInf;
  UINT Section;
  UINT Line;
} INFCONTEXT, *PINFCONTEXT;

typedef struct _SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

typedef UINT(CALLBACK *PSP_FILE_CALLBACK_A)(PVOID Context, UINT Notification, UINT_PTR Param1,
                                             UINT_PTR Param2);

typedef struct _SP_DEVINSTALL_PARAMS_A {
  DWORD cbSize;
  DWORD Flags;
  DWORD FlagsEx;
  HWND hwndParent;
  PSP_FILE_CALLBACK_A InstallMsgHandler;
  PVOID InstallMsgHandlerContext;
  HSPFILEQ FileQueue;
  ULONG_PTR ClassInstallReserved;
  DWORD Reserved;
  CHAR DriverPath[MAX_PATH];
} SP_DEVINSTALL_PARAMS_A, *PSP_DEVINSTALL_PARAMS_A;

typedef struct _SP_CLASSINSTALL_HEADER {
  DWORD cbSize;
  DI_FUNCTION InstallFunction;
} SP_CLASSINSTALL_HEADER, *PSP_CLASSINSTALL_HEADER;

typedef struct _SP_PROPCHANGE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD StateChange;
  DWORD Scope;
  DWORD HwProfile;
} SP_PROPCHANGE_PARAMS, *PSP_PROPCHANGE_PARAMS;

#define LINE_LEN 256
typedef struct _SP_DRVINFO_DATA_V1_A {
  DWORD cbSize;
  DWORD DriverType;
  ULONG_PTR Reserved;
  CHAR Description[LINE_LEN];
  CHAR MfgName[LINE_LEN];
  CHAR ProviderName[LINE_LEN];
} SP_DRVINFO_DATA_V1_A, *PSP_DRVINFO_DATA_V1_A;
typedef SP_DRVINFO_DATA_V1_A SP_DRVINFO_DATA_A, *PSP_DRVINFO_DATA_A;

typedef struct _SP_DRVINFO_DETAIL_DATA_A {
  DWORD cbSize;
  FILETIME InfDate;
  DWORD CompatIDsOffset;
  DWORD CompatIDsLength;
  ULONG_PTR Reserved;
  CHAR SectionName[LINE_LEN];
  CHAR InfFileName[MAX_PATH];
  CHAR DrvDescription[LINE_LEN];
  CHAR HardwareID[1];
} SP_DRVINFO_DETAIL_DATA_A, *PSP_DRVINFO_DETAIL_DATA_A;

#pragma pack(pop)

_SIM_STATIC_ASSERT(sizeof(INFCONTEXT) == 16, "INFCONTEXT is 16 bytes");
_SIM_STATIC_ASSERT(sizeof(SP_DEVINFO_DATA) == 28, "SP_DEVINFO_DATA is 28 bytes");
_SIM_STATIC_ASSERT(sizeof(SP_DEVINSTALL_PARAMS_A) == 296, "SP_DEVINSTALL_PARAMS_A is 296 bytes");
_SIM_STATIC_ASSERT(sizeof(SP_PROPCHANGE_PARAMS) == 20, "SP_PROPCHANGE_PARAMS is 20 bytes");
_SIM_STATIC_ASSERT(sizeof(SP_DRVINFO_DATA_V1_A) == 780, "SP_DRVINFO_DATA_V1_A is 780 bytes");
_SIM_STATIC_ASSERT(sizeof(SP_DRVINFO_DETAIL_DATA_A) == 797, "SP_DRVINFO_DETAIL_DATA_A is 797 bytes");

/* INF files. */
WINSETUPAPI HINF WINAPI SetupOpenInfFileA(PCSTR FileName, PCSTR InfClass, DWORD InfStyle,
                                          PUINT ErrorLine);
WINSETUPAPI VOID WINAPI SetupCloseInfFile(HINF InfHandle);
WINSETUPAPI BOOL WINAPI SetupFindFirstLineA(HINF InfHandle, PCSTR Section, PCSTR Key,
                                            PINFCONTEXT Context);
WINSETUPAPI BOOL WINAPI SetupFindNextLine(PINFCONTEXT ContextIn, PINFCONTEXT ContextOut);
WINSETUPAPI BOOL WINAPI SetupGetLineTextA(PINFCONTEXT Context, HINF InfHandle, PCSTR Section,
                                          PCSTR Key, PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                          PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupGetStringFieldA(PINFCONTEXT Context, DWORD FieldIndex,
                                             PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                             PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupInstallFromInfSectionA(HWND Owner, HINF InfHandle, PCSTR SectionName,
                                                    UINT Flags, HKEY RelativeKeyRoot,
                                                    PCSTR SourceRootPath, UINT CopyFlags,
                                                    PSP_FILE_CALLBACK_A MsgHandler, PVOID Context,
                                                    HDEVINFO DeviceInfoSet,
                                                    PSP_DEVINFO_DATA DeviceInfoData);
/* What an INF says of itself: its style, and its [Version] section as the
 * version data that SetupQueryInfVersionInformationA reads. */
typedef struct _SP_INF_INFORMATION {
  DWORD InfStyle;
  DWORD InfCount;
  BYTE VersionData[1];
} SP_INF_INFORMATION, *PSP_INF_INFORMATION;

#define INFINFO_INF_SPEC_IS_HINF 1
#define INFINFO_INF_NAME_IS_ABSOLUTE 2

WINSETUPAPI BOOL WINAPI SetupGetInfInformationA(LPCVOID InfSpec, DWORD SearchControl,
                                                PSP_INF_INFORMATION ReturnBuffer,
                                                DWORD ReturnBufferSize, PDWORD RequiredSize);
/* With a null Key, every key and value of [Version] as consecutive strings
 * ending with an empty one. */
WINSETUPAPI BOOL WINAPI SetupQueryInfVersionInformationA(PSP_INF_INFORMATION InfInformation,
                                                         UINT InfIndex, PCSTR Key,
                                                         PSTR ReturnBuffer,
                                                         DWORD ReturnBufferSize,
                                                         PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation,
                                         DWORD OEMSourceMediaType, DWORD CopyStyle,
                                         PSTR DestinationInfFileName,
                                         DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                                         PSTR *DestinationInfFileNameComponent);

/* File queues. */
WINSETUPAPI HSPFILEQ WINAPI SetupOpenFileQueue(VOID);
WINSETUPAPI BOOL WINAPI SetupCloseFileQueue(HSPFILEQ QueueHandle);
WINSETUPAPI BOOL WINAPI SetupInstallFilesFromInfSectionA(HINF InfHandle, HINF LayoutInfHandle,
                                                         HSPFILEQ FileQueue, PCSTR SectionName,
                                                         PCSTR SourceRootPath, UINT CopyFlags);
WINSETUPAPI BOOL WINAPI SetupCommitFileQueue(HWND Owner, HSPFILEQ QueueHandle,
                                             PSP_FILE_CALLBACK_A MsgHandler, PVOID Context);
WINSETUPAPI PVOID WINAPI SetupInitDefaultQueueCallbackEx(HWND OwnerWindow,
                                                         HWND AlternateProgressWindow,
                                                         UINT ProgressMessage, DWORD Reserved1,
                                                         PVOID Reserved2);
WINSETUPAPI VOID WINAPI SetupTermDefaultQueueCallback(PVOID Context);
WINSETUPAPI UINT WINAPI SetupDefaultQueueCallback(PVOID Context, UINT Notification,
                                                  UINT_PTR Param1, UINT_PTR Param2);

/* Device information sets. */
WINSETUPAPI HDEVINFO WINAPI SetupDiCreateDeviceInfoList(CONST GUID *ClassGuid, HWND hwndParent);
WINSETUPAPI HDEVINFO WINAPI SetupDiGetClassDevsA(CONST GUID *ClassGuid, PCSTR Enumerator,
                                                 HWND hwndParent, DWORD Flags);
WINSETUPAPI BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
WINSETUPAPI BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                              PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI BOOL WINAPI SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId,
                                               HWND hwndParent, DWORD OpenFlags,
                                               PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI BOOL WINAPI SetupDiCreateDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceName,
                                                 CONST GUID *ClassGuid, PCSTR DeviceDescription,
                                                 HWND hwndParent, DWORD CreationFlags,
                                                 PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet,
                                                    PSP_DEVINFO_DATA DeviceInfoData,
                                                    PSTR DeviceInstanceId,
                                                    DWORD DeviceInstanceIdSize,
                                                    PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                                          PSP_DEVINFO_DATA DeviceInfoData,
                                                          DWORD Property, PDWORD PropertyRegDataType,
                                                          PBYTE PropertyBuffer,
                                                          DWORD PropertyBufferSize,
                                                          PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiSetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet,
                                                          PSP_DEVINFO_DATA DeviceInfoData,
                                                          DWORD Property,
                                                          CONST BYTE *PropertyBuffer,
                                                          DWORD PropertyBufferSize);
WINSETUPAPI BOOL WINAPI SetupDiGetDeviceInstallParamsA(HDEVINFO DeviceInfoSet,
                                                       PSP_DEVINFO_DATA DeviceInfoData,
                                                       PSP_DEVINSTALL_PARAMS_A DeviceInstallParams);
WINSETUPAPI BOOL WINAPI SetupDiSetDeviceInstallParamsA(HDEVINFO DeviceInfoSet,
                                                       PSP_DEVINFO_DATA DeviceInfoData,
                                                       PSP_DEVINSTALL_PARAMS_A DeviceInstallParams);
WINSETUPAPI BOOL WINAPI SetupDiGetClassInstallParamsA(HDEVINFO DeviceInfoSet,
                                                      PSP_DEVINFO_DATA DeviceInfoData,
                                                      PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                                      DWORD ClassInstallParamsSize,
                                                      PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet,
                                                      PSP_DEVINFO_DATA DeviceInfoData,
                                                      PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                                      DWORD ClassInstallParamsSize);
WINSETUPAPI BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction,
                                                  HDEVINFO DeviceInfoSet,
                                                  PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI BOOL WINAPI SetupDiRemoveDevice(HDEVINFO DeviceInfoSet,
                                            PSP_DEVINFO_DATA DeviceInfoData);
WINSETUPAPI HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet,
                                             PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                             DWORD HwProfile, DWORD KeyType, REGSAM samDesired);
WINSETUPAPI BOOL WINAPI SetupDiDeleteDevRegKey(HDEVINFO DeviceInfoSet,
                                               PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                               DWORD HwProfile, DWORD KeyType);

/* Driver lists. */
WINSETUPAPI BOOL WINAPI SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet,
                                                   PSP_DEVINFO_DATA DeviceInfoData,
                                                   DWORD DriverType);
WINSETUPAPI BOOL WINAPI SetupDiEnumDriverInfoA(HDEVINFO DeviceInfoSet,
                                               PSP_DEVINFO_DATA DeviceInfoData, DWORD DriverType,
                                               DWORD MemberIndex,
                                               PSP_DRVINFO_DATA_A DriverInfoData);
WINSETUPAPI BOOL WINAPI SetupDiGetDriverInfoDetailA(HDEVINFO DeviceInfoSet,
                                                    PSP_DEVINFO_DATA DeviceInfoData,
                                                    PSP_DRVINFO_DATA_A DriverInfoData,
                                                    PSP_DRVINFO_DETAIL_DATA_A DriverInfoDetailData,
                                                    DWORD DriverInfoDetailDataSize,
                                                    PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet,
                                                     PSP_DEVINFO_DATA DeviceInfoData,
                                                     DWORD DriverType);

/* New devices and their drivers. */
#define DI_SHOWCOMPAT 0x00000002
#define DI_SHOWCLASS 0x00000004
#define DI_DIDCOMPAT 0x00000010
#define DI_DIDCLASS 0x00000020
#define DI_COMPAT_FROM_CLASS 0x00080000
#define DI_FLAGSEX_DIDINFOLIST 0x00000010
#define DICD_GENERATE_ID 0x00000001
#define DICD_INHERIT_CLASSDRVS 0x00000002
#define ERROR_DEVINST_ALREADY_EXISTS SETUP_ERROR(0x207)
#define ERROR_DEVINFO_NOT_REGISTERED SETUP_ERROR(0x208)
typedef DWORD(CALLBACK *PSP_DETSIG_CMPPROC)(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA NewDeviceData,
                                            PSP_DEVINFO_DATA ExistingDeviceData,
                                            PVOID CompareContext);
WINSETUPAPI BOOL WINAPI SetupDiRegisterDeviceInfo(HDEVINFO DeviceInfoSet,
                                                  PSP_DEVINFO_DATA DeviceInfoData, DWORD Flags,
                                                  PSP_DETSIG_CMPPROC CompareProc,
                                                  PVOID CompareContext,
                                                  PSP_DEVINFO_DATA DupDeviceInfoData);
WINSETUPAPI HKEY WINAPI SetupDiCreateDevRegKeyA(HDEVINFO DeviceInfoSet,
                                                PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                                DWORD HwProfile, DWORD KeyType, HINF InfHandle,
                                                PCSTR InfSectionName);
WINSETUPAPI BOOL WINAPI SetupDiSetSelectedDriverA(HDEVINFO DeviceInfoSet,
                                                  PSP_DEVINFO_DATA DeviceInfoData,
                                                  PSP_DRVINFO_DATA_A DriverInfoData);
WINSETUPAPI BOOL WINAPI SetupDiGetClassDescriptionA(CONST GUID *ClassGuid, PSTR ClassDescription,
                                                    DWORD ClassDescriptionSize,
                                                    PDWORD RequiredSize);

/* Classes. */
WINSETUPAPI BOOL WINAPI SetupDiGetINFClassA(PCSTR InfName, LPGUID ClassGuid, PSTR ClassName,
                                            DWORD ClassNameSize, PDWORD RequiredSize);
WINSETUPAPI BOOL WINAPI SetupDiClassGuidsFromNameA(PCSTR ClassName, LPGUID ClassGuidList,
                                                   DWORD ClassGuidListSize, PDWORD RequiredSize);

#ifdef __cplusplus
}
#endif

#endif /* _SETUPAPI_H_ */
