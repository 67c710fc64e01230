/*
 * The device installer library (NEWDEV.DLL): updating the driver of every
 * present device with a hardware id from an INF file.
 */
#ifndef _NEWDEV_H_
#define _NEWDEV_H_

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef WINNEWDEVAPI
#define WINNEWDEVAPI
#endif

#define INSTALLFLAG_FORCE 0x00000001
#define INSTALLFLAG_READONLY 0x00000002
#define INSTALLFLAG_NONINTERACTIVE 0x00000004

WINNEWDEVAPI BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND hwndParent, LPCSTR HardwareId,
                                                            LPCSTR FullInfPath, DWORD InstallFlags,
                                                            PBOOL bRebootRequired);

#ifdef __cplusplus
}
#endif

#endif /* _NEWDEV_H_ */
