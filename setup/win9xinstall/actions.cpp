// win9xinstall.dll: the Windows 9x and ME custom actions install9X and
// Uninstall9X, which hand the driver package to driverrefresh behind a
// small progress window.
#include <windows.h>
#include <msiquery.h>

#include "setuphelpers.h"
#include "win9xinstall.h"

HINSTANCE g_module = nullptr;

namespace {

constexpr DWORD kTextSize = MAX_PATH;

// The progress window: a captionless tool window holding one bar.
const DLGITEMRESOURCE kProgressItems[] = {
    {"msctls_progress32", "Progress1", IDC_PROGRESS, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 7, 9,
     259, 8}};
const DLGRESOURCE kProgressDialog = {
    WS_POPUP | WS_VISIBLE | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT,
    WS_EX_TOOLWINDOW, 0, 0, 273, 20, nullptr, 8, "MS Sans Serif", 1, kProgressItems};

INT_PTR CALLBACK ProgressDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// msi.dll's property read, bound by ordinal for the length of one action.
class CInstallerImports {
 public:
  CInstallerImports() : module_(LoadLibraryA("msi.dll")) {
    if (module_ != nullptr)
      getProperty_ = reinterpret_cast<PFN_MSIGETPROPERTYA>(
          GetProcAddress(module_, MAKEINTRESOURCEA(MSI_ORDINAL_GETPROPERTYA)));
  }
  ~CInstallerImports() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  CInstallerImports(const CInstallerImports &) = delete;
  CInstallerImports &operator=(const CInstallerImports &) = delete;

  // An empty property counts as missing.
  bool GetInstallerProperty(MSIHANDLE install, const char *name, char *buffer) const {
    if (getProperty_ == nullptr) return false;
    DWORD size = kTextSize;
    return getProperty_(install, name, buffer, &size) == ERROR_SUCCESS && size != 0;
  }

 private:
  HMODULE module_;
  PFN_MSIGETPROPERTYA getProperty_ = nullptr;
};

// driverrefresh.dll from the search path, else from the installation folder.
HMODULE LoadDriverRefresh(const char *installFolder) {
  HMODULE module = LoadLibraryA("driverrefresh.dll");
  if (module != nullptr) return module;
  char path[MAX_PATH];
  if (!CombinePath(path, installFolder, "driverrefresh.dll")) return nullptr;
  return LoadLibraryA(path);
}

UINT RunAction(MSIHANDLE install, BOOL uninstall) {
  CInstallerImports msi;
  char mediaRoot[MAX_PATH] = {}, installFolder[MAX_PATH] = {};
  if (!uninstall && !msi.GetInstallerProperty(install, "SOURCEDIR", mediaRoot))
    return ERROR_INSTALL_FAILURE;
  if (!msi.GetInstallerProperty(install, "INSTALLDIR", installFolder)) return ERROR_INSTALL_FAILURE;
  HMODULE library = LoadDriverRefresh(installFolder);
  if (library == nullptr) return ERROR_INSTALL_FAILURE;
  auto entry = reinterpret_cast<UpdateDriversProc>(GetProcAddress(library, "UpdateDrivers"));
  if (entry == nullptr) {
    FreeLibrary(library);
    return ERROR_INSTALL_FAILURE;
  }
  // The installer's own dialog parents the install's window; an uninstall's
  // belongs to the desktop.
  HWND parent = GetDesktopWindow();
  if (!uninstall) GetParentWindowByClass(&parent, "MsiDialogCloseClass");
  DWORD reboot = 0;
  UINT result = RunWithProgressDialog(entry, &reboot, uninstall ? nullptr : mediaRoot,
                                      installFolder, uninstall, parent);
  FreeLibrary(library);
  return result;
}

}  // namespace

UINT RunWithProgressDialog(UpdateDriversProc entry, DWORD *reboot, const char *mediaRoot,
                           const char *installFolder, BOOL uninstall, HWND parent) {
  HWND dialog = CreateDialogParamA(g_module, MAKEINTRESOURCEA(IDD_PROGRESS), parent,
                                   ProgressDialogProc, 0);
  if (dialog == nullptr) return ERROR_SUCCESS;
  HWND progress = GetDlgItem(dialog, IDC_PROGRESS);
  UINT result = RunDriverUpdate(entry, reboot, mediaRoot, installFolder, uninstall, progress);
  DestroyWindow(dialog);
  return result;
}

BEGIN_RESOURCES
RESOURCE_ENTRY(RT_DIALOG, IDD_PROGRESS, kProgressDialog)
END_RESOURCES

extern "C" {

__declspec(dllexport) UINT WINAPI install9X(MSIHANDLE hInstall) { return RunAction(hInstall, FALSE); }

__declspec(dllexport) UINT WINAPI Uninstall9X(MSIHANDLE hInstall) { return RunAction(hInstall, TRUE); }

BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) {
    g_module = hinstDLL;
    DisableThreadLibraryCalls(hinstDLL);
  }
  return TRUE;
}

}  // extern "C"
