// msi.dll as the custom-action libraries meet it: they bind the property
// calls by ordinal (73 reads a property, 144 sets one). The loader numbers
// an image's exports in the order of their names, so the calls the stand-in
// does not serve fill the ordinals around the two it does.
#include <windows.h>
#include <msiquery.h>

#include "msisim_internal.h"

#define MSI_EXPORT extern "C" __attribute__((visibility("default")))

MSI_EXPORT UINT WINAPI MsiGetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf,
                                       DWORD *pcchValueBuf) {
  return msisim::internal::GetProperty(hInstall, szName, szValueBuf, pcchValueBuf);
}

MSI_EXPORT UINT WINAPI MsiSetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue) {
  return msisim::internal::SetProperty(hInstall, szName, szValue);
}

// Ordinals 1-72 sort before MsiGetPropertyA ("MsiF" < "MsiG"), 74-143
// between the two ("MsiG" < "MsiR" < "MsiS").
#define UNSERVED(name) \
  MSI_EXPORT UINT WINAPI name(void) { return msisim::internal::Unserved(#name); }
#define UNSERVED10(prefix, tens)                                                        \
  UNSERVED(prefix##tens##0) UNSERVED(prefix##tens##1) UNSERVED(prefix##tens##2)         \
  UNSERVED(prefix##tens##3) UNSERVED(prefix##tens##4) UNSERVED(prefix##tens##5)         \
  UNSERVED(prefix##tens##6) UNSERVED(prefix##tens##7) UNSERVED(prefix##tens##8)         \
  UNSERVED(prefix##tens##9)

UNSERVED10(MsiFiller, 0)
UNSERVED10(MsiFiller, 1)
UNSERVED10(MsiFiller, 2)
UNSERVED10(MsiFiller, 3)
UNSERVED10(MsiFiller, 4)
UNSERVED10(MsiFiller, 5)
UNSERVED10(MsiFiller, 6)
UNSERVED(MsiFiller70)
UNSERVED(MsiFiller71)
UNSERVED10(MsiReserved, 0)
UNSERVED10(MsiReserved, 1)
UNSERVED10(MsiReserved, 2)
UNSERVED10(MsiReserved, 3)
UNSERVED10(MsiReserved, 4)
UNSERVED10(MsiReserved, 5)
UNSERVED10(MsiReserved, 6)
