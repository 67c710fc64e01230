// nt4install's custom actions: the install copies the NT driver files beside
// the program, has ntportsetup prepare the machine from the NT INF and takes
// the copies away again; the uninstall starts the outside uninstaller.
#include <cstring>

#include "msibinding.h"
#include "setuphelpers.h"

#define NT4INSTALL_API extern "C" __declspec(dllexport)

namespace {

using InstallProc = LONG(WINAPI *)(HWND window, LONG *unused, char *infPath);

// A property read fails on a non-zero result or an empty value.
bool ReadProperty(MSIHANDLE install, const char *name, char (&value)[MAX_PATH]) {
  DWORD size = sizeof value;
  value[0] = 0;
  return MsiGetProperty(install, name, value, &size) == ERROR_SUCCESS && size != 0;
}

HMODULE LoadPortSetup(const char *installDir) {
  if (HMODULE module = LoadLibraryA("ntportsetup.dll")) return module;
  char path[MAX_PATH];
  if (!CombinePath(path, installDir, "ntportsetup.dll")) return nullptr;
  return LoadLibraryA(path);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) return BindMsi();
  if (reason == DLL_PROCESS_DETACH) UnbindMsi();
  return TRUE;
}

NT4INSTALL_API UINT WINAPI installNT4(MSIHANDLE install) {
  char sourceDir[MAX_PATH], installDir[MAX_PATH];
  if (!ReadProperty(install, "SOURCEDIR", sourceDir) ||
      !ReadProperty(install, "INSTALLDIR", installDir))
    return ERROR_INSTALL_FAILURE;
  HMODULE portSetup = LoadPortSetup(installDir);
  if (portSetup == nullptr) return ERROR_INSTALL_FAILURE;
  auto installproc = reinterpret_cast<InstallProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(portSetup, "installproc")));
  char source[MAX_PATH], inf[MAX_PATH];
  // A path too long to join is refused before anything is copied.
  if (installproc == nullptr || !CombinePath(source, sourceDir, "WinNT") ||
      !CombinePath(inf, installDir, "tactoNT.inf")) {
    FreeLibrary(portSetup);
    return ERROR_INSTALL_FAILURE;
  }
  CopyOrDeleteByPattern(source, installDir, COPY_BY_PATTERN);
  HWND window = nullptr;
  GetParentWindowByClass(&window, "MsiDialogCloseClass");
  LONG unused = 0;
  installproc(window, &unused, inf);
  CopyOrDeleteByPattern(source, installDir, DELETE_BY_PATTERN);
  FreeLibrary(portSetup);
  return ERROR_SUCCESS;
}

NT4INSTALL_API UINT WINAPI UninstallNT4(MSIHANDLE install) {
  char installDir[MAX_PATH], path[MAX_PATH];
  if (!ReadProperty(install, "INSTALLDIR", installDir) ||
      !CombinePath(path, installDir, "UninstNT.exe"))
    return ERROR_INSTALL_FAILURE;
  char commandLine[] = " WINDOWS_INSTALLER";
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process;
  if (!CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                      nullptr, &startup, &process))
    return ERROR_INSTALL_FAILURE;
  // The uninstaller gets 10 s; it may go on running after that.
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ERROR_SUCCESS;
}
