/*
 * The Windows Installer's property calls, as a custom action meets them.
 * msi.dll is a library of its own beside this layer: a custom-action
 * library binds these calls at run time, by ordinal.
 */
#ifndef _MSIQUERY_H_
#define _MSIQUERY_H_

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long MSIHANDLE;

#ifndef ERROR_FUNCTION_FAILED
#define ERROR_FUNCTION_FAILED 1627L
#endif
#ifndef ERROR_INSTALL_FAILURE
#define ERROR_INSTALL_FAILURE 1603L
#endif

/* The ordinals msi.dll exports them under. */
#define MSI_ORDINAL_GETPROPERTYA 73
#define MSI_ORDINAL_SETPROPERTYA 144

typedef UINT(WINAPI *PFN_MSIGETPROPERTYA)(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf,
                                          DWORD *pcchValueBuf);
typedef UINT(WINAPI *PFN_MSISETPROPERTYA)(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue);

#ifdef __cplusplus
}
#endif

#endif /* _MSIQUERY_H_ */
