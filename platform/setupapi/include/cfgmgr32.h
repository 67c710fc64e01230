/*
 * The configuration manager (CFGMGR32.DLL): the device tree's nodes and
 * their ids, properties and keys. The system's setup libraries only bind
 * these entry points; none is called.
 */
#ifndef _CFGMGR32_H_
#define _CFGMGR32_H_

#include <windows.h>
#include <objbase.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef CMAPI
#define CMAPI
#endif

typedef DWORD CONFIGRET;
typedef DWORD DEVINST, DEVNODE, *PDEVINST;
typedef DWORD REGDISPOSITION;
typedef GUID *LPGUID;

#define CR_SUCCESS 0x00000000
#define CR_FAILURE 0x00000013
#define CR_CALL_NOT_IMPLEMENTED 0x00000034

CMAPI CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST dnDevInst, PCHAR Buffer, ULONG BufferLen,
                                         ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Create_DevNodeA(PDEVINST pdnDevInst, LPSTR pDeviceID, DEVINST dnParent,
                                          ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Get_Device_ID_ListA(LPCSTR pszFilter, PCHAR Buffer, ULONG BufferLen,
                                              ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Get_Device_ID_List_SizeA(PULONG pulLen, LPCSTR pszFilter, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG pulLen, DEVINST dnDevInst, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Get_DevNode_Registry_PropertyA(DEVINST dnDevInst, ULONG ulProperty,
                                                         PULONG pulRegDataType, PVOID Buffer,
                                                         PULONG pulLength, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber,
                                             DEVINST dnDevInst, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Get_Parent(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Locate_DevNodeA(PDEVINST pdnDevInst, LPSTR pDeviceID, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Open_Class_KeyA(LPGUID ClassGuid, LPCSTR pszClassName,
                                          REGSAM samDesired, REGDISPOSITION Disposition,
                                          PHKEY phkClass, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Open_DevNode_Key(DEVINST dnDevNode, REGSAM samDesired,
                                           ULONG ulHardwareProfile, REGDISPOSITION Disposition,
                                           PHKEY phkDevice, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Reenumerate_DevNode(DEVINST dnDevInst, ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Set_DevNode_Registry_PropertyA(DEVINST dnDevInst, ULONG ulProperty,
                                                         PVOID Buffer, ULONG ulLength,
                                                         ULONG ulFlags);
CMAPI CONFIGRET WINAPI CM_Uninstall_DevNode(DEVINST dnPhantom, ULONG ulFlags);

#ifdef __cplusplus
}
#endif

#endif /* _CFGMGR32_H_ */
