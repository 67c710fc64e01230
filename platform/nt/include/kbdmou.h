/* How the mouse class driver connects to the port driver below it. */
#ifndef _KBDMOU_
#define _KBDMOU_

#include <wdm.h>
#include <ntddmou.h>

typedef struct _CONNECT_DATA {
  PDEVICE_OBJECT ClassDeviceObject;
  PVOID ClassService;
} CONNECT_DATA, *PCONNECT_DATA;

/* The class service: called by the port driver with the records to report,
 * at DISPATCH_LEVEL. */
typedef VOID(NTAPI *PSERVICE_CALLBACK_ROUTINE)(PVOID NormalContext, PVOID SystemArgument1,
                                               PVOID SystemArgument2, PVOID SystemArgument3);

#define IOCTL_INTERNAL_MOUSE_CONNECT CTL_CODE(FILE_DEVICE_MOUSE, 0x0080, METHOD_NEITHER, FILE_ANY_ACCESS)
#define IOCTL_INTERNAL_MOUSE_DISCONNECT CTL_CODE(FILE_DEVICE_MOUSE, 0x0100, METHOD_NEITHER, FILE_ANY_ACCESS)

#endif /* _KBDMOU_ */
