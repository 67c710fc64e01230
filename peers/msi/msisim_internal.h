// What the msi.dll image hands its calls to.
#pragma once

#include <windows.h>
#include <msiquery.h>

#define MSISIM_API __attribute__((visibility("default")))

namespace msisim::internal {

MSISIM_API UINT GetProperty(MSIHANDLE session, LPCSTR name, LPSTR buffer, DWORD *size);
MSISIM_API UINT SetProperty(MSIHANDLE session, LPCSTR name, LPCSTR value);
MSISIM_API UINT Unserved(const char *which);

}  // namespace msisim::internal
