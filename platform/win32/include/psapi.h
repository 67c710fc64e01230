/*
 * The process status calls: the processes of the system and the modules of
 * one of them, as PSAPI.DLL serves them.
 */
#ifndef _PSAPI_H_
#define _PSAPI_H_

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSAPI_API

/* Fills up to cb / 4 process ids; *lpcbNeeded is the bytes filled. */
PSAPI_API BOOL WINAPI EnumProcesses(DWORD *lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
/* The process's modules, its program first; *lpcbNeeded is the bytes all of
 * them need, whatever fitted. The handle needs PROCESS_QUERY_INFORMATION and
 * PROCESS_VM_READ. */
PSAPI_API BOOL WINAPI EnumProcessModules(HANDLE hProcess, HMODULE *lphModule, DWORD cb,
                                         LPDWORD lpcbNeeded);
/* The module's file name without its folder; the length copied, or 0. */
PSAPI_API DWORD WINAPI GetModuleBaseNameA(HANDLE hProcess, HMODULE hModule, LPSTR lpBaseName,
                                          DWORD nSize);

#ifdef __cplusplus
}
#endif

#endif /* _PSAPI_H_ */
