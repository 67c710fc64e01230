// SETUPAPI.DLL, bound when the library loads as its import table would bind
// it: a missing library or entry point makes the load fail.
#include <setupapi.h>

#include "ntportsetup.h"

namespace {
HMODULE g_setupApi = nullptr;
}

#define SETUPAPI_IMPORTS(X)                                                                      \
  X(BOOL, SetupDiClassGuidsFromNameA, (PCSTR a, LPGUID b, DWORD c, PDWORD d), (a, b, c, d))      \
  X(BOOL, SetupDiGetClassDescriptionA, (CONST GUID * a, PSTR b, DWORD c, PDWORD d), (a, b, c, d)) \
  X(HDEVINFO, SetupDiGetClassDevsA, (CONST GUID * a, PCSTR b, HWND c, DWORD d), (a, b, c, d))     \
  X(HDEVINFO, SetupDiCreateDeviceInfoList, (CONST GUID * a, HWND b), (a, b))                      \
  X(BOOL, SetupDiDestroyDeviceInfoList, (HDEVINFO a), (a))                                        \
  X(BOOL, SetupDiEnumDeviceInfo, (HDEVINFO a, DWORD b, PSP_DEVINFO_DATA c), (a, b, c))            \
  X(BOOL, SetupDiOpenDeviceInfoA, (HDEVINFO a, PCSTR b, HWND c, DWORD d, PSP_DEVINFO_DATA e),     \
    (a, b, c, d, e))                                                                             \
  X(BOOL, SetupDiRemoveDevice, (HDEVINFO a, PSP_DEVINFO_DATA b), (a, b))                          \
  X(BOOL, SetupDiGetDeviceRegistryPropertyA,                                                     \
    (HDEVINFO a, PSP_DEVINFO_DATA b, DWORD c, PDWORD d, PBYTE e, DWORD f, PDWORD g),             \
    (a, b, c, d, e, f, g))                                                                       \
  X(BOOL, SetupDiSetDeviceRegistryPropertyA,                                                     \
    (HDEVINFO a, PSP_DEVINFO_DATA b, DWORD c, CONST BYTE * d, DWORD e), (a, b, c, d, e))          \
  X(BOOL, SetupDiSetDeviceInstallParamsA,                                                        \
    (HDEVINFO a, PSP_DEVINFO_DATA b, PSP_DEVINSTALL_PARAMS_A c), (a, b, c))                      \
  X(BOOL, SetupDiBuildDriverInfoList, (HDEVINFO a, PSP_DEVINFO_DATA b, DWORD c), (a, b, c))       \
  X(BOOL, SetupDiSetSelectedDriverA, (HDEVINFO a, PSP_DEVINFO_DATA b, PSP_DRVINFO_DATA_A c),      \
    (a, b, c))                                                                                   \
  X(BOOL, SetupDiCreateDeviceInfoA,                                                              \
    (HDEVINFO a, PCSTR b, CONST GUID * c, PCSTR d, HWND e, DWORD f, PSP_DEVINFO_DATA g),         \
    (a, b, c, d, e, f, g))                                                                       \
  X(BOOL, SetupDiRegisterDeviceInfo,                                                             \
    (HDEVINFO a, PSP_DEVINFO_DATA b, DWORD c, PSP_DETSIG_CMPPROC d, PVOID e, PSP_DEVINFO_DATA f), \
    (a, b, c, d, e, f))                                                                          \
  X(HKEY, SetupDiCreateDevRegKeyA,                                                               \
    (HDEVINFO a, PSP_DEVINFO_DATA b, DWORD c, DWORD d, DWORD e, HINF f, PCSTR g),                \
    (a, b, c, d, e, f, g))                                                                       \
  X(BOOL, SetupDiCallClassInstaller, (DI_FUNCTION a, HDEVINFO b, PSP_DEVINFO_DATA c), (a, b, c))

// Each entry point, and the thunk the steps call it through.
#define SETUPAPI_THUNK(ret, name, params, args)          \
  namespace {                                            \
  ret(WINAPI *p_##name) params = nullptr;                \
  }                                                      \
  extern "C" ret WINAPI name params { return p_##name args; }
SETUPAPI_IMPORTS(SETUPAPI_THUNK)

bool BindSetupApi() {
  if (g_setupApi) return true;
  HMODULE module = LoadLibraryA("SETUPAPI.DLL");
  if (module == nullptr) return false;
  bool all = true;
#define SETUPAPI_BIND(ret, name, params, args)                                    \
  p_##name = reinterpret_cast<ret(WINAPI *) params>(                               \
      reinterpret_cast<void (*)()>(GetProcAddress(module, #name)));                \
  all = all && p_##name != nullptr;
  SETUPAPI_IMPORTS(SETUPAPI_BIND)
#undef SETUPAPI_BIND
  if (!all) {
    FreeLibrary(module);
    return false;
  }
  g_setupApi = module;
  return true;
}

void UnbindSetupApi() {
  if (g_setupApi == nullptr) return;
  FreeLibrary(g_setupApi);
  g_setupApi = nullptr;
}
