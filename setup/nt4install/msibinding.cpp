#include "msibinding.h"

namespace {

HMODULE g_msi = nullptr;
PFN_MSIGETPROPERTYA g_getProperty = nullptr;
PFN_MSISETPROPERTYA g_setProperty = nullptr;

template <typename F>
F Ordinal(HMODULE module, WORD ordinal) {
  return reinterpret_cast<F>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
}

}  // namespace

bool BindMsi() {
  if (g_msi) return true;
  HMODULE module = LoadLibraryA("msi.dll");
  if (module == nullptr) return false;
  g_getProperty = Ordinal<PFN_MSIGETPROPERTYA>(module, MSI_ORDINAL_GETPROPERTYA);
  g_setProperty = Ordinal<PFN_MSISETPROPERTYA>(module, MSI_ORDINAL_SETPROPERTYA);
  if (g_getProperty == nullptr || g_setProperty == nullptr) {
    FreeLibrary(module);
    return false;
  }
  g_msi = module;
  return true;
}

void UnbindMsi() {
  if (g_msi == nullptr) return;
  FreeLibrary(g_msi);
  g_msi = nullptr;
}

UINT MsiGetProperty(MSIHANDLE install, LPCSTR name, LPSTR buffer, DWORD *size) {
  return g_getProperty(install, name, buffer, size);
}

UINT MsiSetProperty(MSIHANDLE install, LPCSTR name, LPCSTR value) {
  return g_setProperty(install, name, value);
}
