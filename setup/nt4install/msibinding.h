// msi.dll's property calls, bound by ordinal when the library loads, as its
// import table binds them.
#pragma once

#include <windows.h>
#include <msiquery.h>

bool BindMsi();
void UnbindMsi();

// Ordinal 73 and 144.
UINT MsiGetProperty(MSIHANDLE install, LPCSTR name, LPSTR buffer, DWORD *size);
UINT MsiSetProperty(MSIHANDLE install, LPCSTR name, LPCSTR value);
