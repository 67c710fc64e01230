/* The registry calls of advapi32 that the Win32 layer provides so far. */
#ifndef _WINREG_
#define _WINREG_

#include <winbase.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Filled from the KEY_* rights of winnt.h. */
typedef ACCESS_MASK REGSAM;
#ifndef ERROR_CHILD_MUST_BE_VOLATILE
/* The guard lets a header included earlier supply the same name without a redefinition. */
#define ERROR_CHILD_MUST_BE_VOLATILE 1021L
#endif

/* The predefined keys are constants, usable as hKey without opening anything. Going through LONG
   makes the value negative, so a wider ULONG_PTR would sign-extend it. */
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000004))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000006))

/* The registry calls return their error code directly, with zero for success, so test the result
   and not the last error. */
WINADVAPI LONG APIENTRY RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions,
                                      REGSAM samDesired, PHKEY phkResult);
/* lpdwDisposition tells REG_CREATED_NEW_KEY from REG_OPENED_EXISTING_KEY. */
WINADVAPI LONG APIENTRY RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                        DWORD dwOptions, REGSAM samDesired,
                                        LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        PHKEY phkResult, LPDWORD lpdwDisposition);
/* lpcbData goes in as the buffer's capacity and comes back as the data's size in bytes; a null
   lpData asks for the size alone. */
WINADVAPI LONG APIENTRY RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                         LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
/* For string types cbData counts the terminator: "abc" is 4. */
WINADVAPI LONG APIENTRY RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved,
                                       DWORD dwType, CONST BYTE *lpData, DWORD cbData);
WINADVAPI LONG APIENTRY RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
WINADVAPI LONG APIENTRY RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
/* Enumerate by raising dwIndex from 0. Deleting a subkey renumbers the rest, so a deleting loop
   should go from the last index down. lpcName must be reset to the buffer's capacity before each
   call. */
WINADVAPI LONG APIENTRY RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcName,
                                      LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcClass,
                                      PFILETIME lpftLastWriteTime);
WINADVAPI LONG APIENTRY RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
WINADVAPI LONG APIENTRY RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                      LPDWORD lpcValueName, LPDWORD lpReserved, LPDWORD lpType,
                                      LPBYTE lpData, LPDWORD lpcbData);
WINADVAPI LONG APIENTRY RegCloseKey(HKEY hKey);

/* Only the ANSI entry points exist, so the neutral names map to them. */
#define RegOpenKeyEx RegOpenKeyExA
#define RegCreateKeyEx RegCreateKeyExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumKey RegEnumKeyA
#define RegEnumValue RegEnumValueA

#ifdef __cplusplus
}
#endif

#endif /* _WINREG_ */
