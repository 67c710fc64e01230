// CFGMGR32.DLL: the configuration manager's entry points that the setup
// libraries bind. Nothing of the system calls them; each is recorded and
// reports that it is not implemented here.
#define CMAPI __attribute__((visibility("default")))
#include <cfgmgr32.h>

#include "internal.h"

using setupsim::impl::Enter;

extern "C" {

CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST, PCHAR, ULONG, ULONG) {
  Enter("CM_Get_Device_IDA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Create_DevNodeA(PDEVINST, LPSTR, DEVINST, ULONG) {
  Enter("CM_Create_DevNodeA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Get_Device_ID_ListA(LPCSTR, PCHAR, ULONG, ULONG) {
  Enter("CM_Get_Device_ID_ListA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Get_Device_ID_List_SizeA(PULONG, LPCSTR, ULONG) {
  Enter("CM_Get_Device_ID_List_SizeA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG, DEVINST, ULONG) {
  Enter("CM_Get_Device_ID_Size");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Get_DevNode_Registry_PropertyA(DEVINST, ULONG, PULONG, PVOID, PULONG, ULONG) {
  Enter("CM_Get_DevNode_Registry_PropertyA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Get_DevNode_Status(PULONG, PULONG, DEVINST, ULONG) {
  Enter("CM_Get_DevNode_Status");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Get_Parent(PDEVINST, DEVINST, ULONG) {
  Enter("CM_Get_Parent");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Locate_DevNodeA(PDEVINST, LPSTR, ULONG) {
  Enter("CM_Locate_DevNodeA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Open_Class_KeyA(LPGUID, LPCSTR, REGSAM, REGDISPOSITION, PHKEY, ULONG) {
  Enter("CM_Open_Class_KeyA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Open_DevNode_Key(DEVINST, REGSAM, ULONG, REGDISPOSITION, PHKEY, ULONG) {
  Enter("CM_Open_DevNode_Key");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Reenumerate_DevNode(DEVINST, ULONG) {
  Enter("CM_Reenumerate_DevNode");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Set_DevNode_Registry_PropertyA(DEVINST, ULONG, PVOID, ULONG, ULONG) {
  Enter("CM_Set_DevNode_Registry_PropertyA");
  return CR_CALL_NOT_IMPLEMENTED;
}

CONFIGRET WINAPI CM_Uninstall_DevNode(DEVINST, ULONG) {
  Enter("CM_Uninstall_DevNode");
  return CR_CALL_NOT_IMPLEMENTED;
}

}  // extern "C"
