// pnpinstaller.dll: the Windows Installer's custom actions for Windows 2000.
// Each export opens the setup log and runs the job on a worker thread behind
// a small modal progress dialog, whose thread (the installer's) keeps
// pumping messages meanwhile.
#include <commctrl.h>
#include <msiquery.h>
#include <windows.h>
#include <winresrc.h>

#include <cstring>
#include <new>

#include "devicesetup.h"
#include "setuphelpers.h"
#include "setuplog.h"
#include "tweak.h"

namespace {

constexpr UINT SETUP_DONE_MSG = WM_APP + 2;
constexpr UINT SETUP_STEP_MSG = WM_APP + 3;
constexpr WORD IDD_PROGRESS = 101;
constexpr WORD IDC_PROGRESS = 1000;
constexpr WORD IDC_CAPTION_TEXT = 1001;
constexpr WORD IDC_STATUS = 1002;
constexpr UINT kNewdevInstallString = 2079;
constexpr UINT kDevmgrRemoveString = 952;
constexpr int kInstallMode = 0;
constexpr int kUninstallMode = 1;

const DLGITEMRESOURCE kProgressItems[] = {
    {"Static", "Windows is installing drivers for your new hardware.", IDC_CAPTION_TEXT,
     WS_VISIBLE | SS_CENTER, 0, 7, 7, 221, 10},
    {"Static", "", IDC_STATUS, WS_VISIBLE | SS_CENTER, 0, 7, 17, 221, 10},
    {PROGRESS_CLASSA, "", IDC_PROGRESS, WS_VISIBLE | WS_BORDER, 0, 7, 30, 221, 12},
};
const DLGRESOURCE kProgressDialog = {
    DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION,
    WS_EX_TOOLWINDOW,
    0,
    0,
    235,
    49,
    "Setup",
    8,
    "MS Sans Serif",
    sizeof kProgressItems / sizeof kProgressItems[0],
    kProgressItems,
};

}  // namespace

BEGIN_RESOURCES
RESOURCE_ENTRY(RT_DIALOG, IDD_PROGRESS, kProgressDialog)
END_RESOURCES

namespace {

struct WorkerRecord {
  HWND Parent;
  HWND Dialog;
  int Mode;
  WORD ProgressId;
  WORD StatusId;
  UINT StepMessage;
  char SourcePath[MAX_PATH];
};

HINSTANCE g_instance = nullptr;
HANDLE g_worker = nullptr;

// msi.dll's property calls, by ordinal.
struct Msi {
  HMODULE Module = nullptr;
  PFN_MSIGETPROPERTYA GetProperty = nullptr;
  PFN_MSISETPROPERTYA SetProperty = nullptr;
  Msi() {
    Module = LoadLibraryA("msi.dll");
    if (Module == nullptr) return;
    GetProperty = reinterpret_cast<PFN_MSIGETPROPERTYA>(
        GetProcAddress(Module, MAKEINTRESOURCEA(MSI_ORDINAL_GETPROPERTYA)));
    SetProperty = reinterpret_cast<PFN_MSISETPROPERTYA>(
        GetProcAddress(Module, MAKEINTRESOURCEA(MSI_ORDINAL_SETPROPERTYA)));
  }
  ~Msi() {
    if (Module != nullptr) FreeLibrary(Module);
  }
  Msi(const Msi &) = delete;
  Msi &operator=(const Msi &) = delete;
  void SetNeedReboot(MSIHANDLE install) const {
    if (SetProperty != nullptr) SetProperty(install, "NeedReboot", "Yes");
  }
};

// The system's own wording for the job, read from its library as data.
void ShowSystemText(HWND dialog, int mode) {
  HMODULE library = LoadLibraryExA(mode == kInstallMode ? "newdev.dll" : "devmgr.dll", nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return;
  char text[256] = {};
  LoadStringA(library, mode == kInstallMode ? kNewdevInstallString : kDevmgrRemoveString, text,
              sizeof text);
  SetDlgItemTextA(dialog, IDC_CAPTION_TEXT, text);
  FreeLibrary(library);
}

DWORD WINAPI Worker(LPVOID parameter) {
  auto *record = static_cast<WorkerRecord *>(parameter);
  DWORD result = 1;

  DeviceTableRow *table = g_makerDevices;
  if (CTweak *edition = new (std::nothrow) CTweak) {
    edition->SetRegistryLocation("SOFTWARE\\Velmor");
    char value[MAX_PATH] = {};
    if (edition->ReadValue("SOFTWARE\\Velmor", nullptr, value) && lstrcmpiA(value, "Brantec") == 0)
      table = g_editionDevices;
    delete edition;
  }

  auto *uninstall = new (std::nothrow) CDrvUninst2k(table, kDeviceRows);
  if (uninstall != nullptr) uninstall->RemoveOldInfFiles();

  auto setRange = [record](DWORD steps) {
    SendDlgItemMessageA(record->Dialog, record->ProgressId, PBM_SETRANGE, 0,
                        MAKELPARAM(0, WORD(steps)));
    SendDlgItemMessageA(record->Dialog, record->ProgressId, PBM_SETSTEP, 1, 0);
  };

  if (record->Mode == kInstallMode) {
    if (auto *setup = new (std::nothrow) CDrvSetup2k(table, kDeviceRows)) {
      setup->SetInstallPath(record->SourcePath);
      setRange(setup->EnableStatusUpdates(record->Dialog, record->StepMessage));
      setup->SetStandardMotionDefaults(StandardMotionDefaults, 9);
      char windows[MAX_PATH] = {}, folder[MAX_PATH] = {};
      GetWindowsDirectoryA(windows, MAX_PATH);
      const char *agentFolder = CombinePath(folder, windows, "SYSTEM32") ? folder : nullptr;
      BOOL stopped = setup->StartPadagent(agentFolder, TWEAK_KILL);
      BOOL reboot = FALSE;
      setup->InstallDevices(&reboot);
      if (reboot) result = 2;
      // An agent that would not stop is still running: a second one would
      // only find the first one's window and leave.
      if (stopped) setup->StartPadagent(agentFolder, TWEAK_RUN);
      setup->SeedInfFiles();
      delete setup;
    }
  } else if (uninstall != nullptr) {
    setRange(uninstall->EnableStatusUpdates(record->Dialog, record->StepMessage));
    uninstall->SetStatusWindow(GetDlgItem(record->Dialog, record->StatusId));
    uninstall->RemoveDevices();
    CTweak agent;
    agent.StartPadagent(nullptr, TWEAK_KILL);
  }

  PostMessageA(record->Dialog, SETUP_DONE_MSG, 0, 0);
  delete uninstall;
  return result;
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto *record = reinterpret_cast<WorkerRecord *>(lParam);
      record->Dialog = dialog;
      record->ProgressId = IDC_PROGRESS;
      record->StatusId = IDC_STATUS;
      record->StepMessage = SETUP_STEP_MSG;
      char caption[256] = {};
      if (record->Parent != nullptr && GetWindowTextA(record->Parent, caption, 255) > 0) {
        SetWindowTextA(dialog, caption);
        LogText("Got the text for hwndparent\n");
      }
      ShowSystemText(dialog, record->Mode);
      DWORD id = 0;
      g_worker = CreateThread(nullptr, 0, Worker, record, 0, &id);
      if (g_worker == nullptr) {
        LogText("Thread Creation failed\n");
        EndDialog(dialog, 0);
      }
      return FALSE;
    }
    case SETUP_STEP_MSG:
      SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_STEPIT, 0, 0);
      return TRUE;
    case SETUP_DONE_MSG: {
      DWORD exitCode = 0;
      if (g_worker != nullptr) {
        LogText("Waiting for thread to exit cleanly\n");
        if (WaitForSingleObject(g_worker, INFINITE) == WAIT_FAILED) {
          LogText("Thread has sucked ass\n");
        } else {
          LogText("Thread has exited cleanly\n");
          if (GetExitCodeThread(g_worker, &exitCode)) LogText("Thread returned OK\n");
        }
        CloseHandle(g_worker);
        g_worker = nullptr;
      }
      EndDialog(dialog, INT_PTR(exitCode));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The dialog's result: the worker's exit code, or 0 without a worker.
INT_PTR RunProgressDialog(int mode, const char *sourcePath) {
  HWND parent = nullptr;
  if (GetParentWindowByClass(&parent, "MsiDialogCloseClass"))
    LogText("Got the parent window via class name\n");
  else
    parent = GetDesktopWindow();
  WorkerRecord record{};
  record.Parent = parent;
  record.Mode = mode;
  if (mode == kInstallMode && sourcePath != nullptr) {
    std::strncpy(record.SourcePath, sourcePath, MAX_PATH - 1);
  }
  // The dialog's progress bar is a common control.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  return DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_PROGRESS), parent, ProgressDialogProc,
                         LPARAM(&record));
}

}  // namespace

extern "C" {

__declspec(dllexport) UINT WINAPI InstallDriver(MSIHANDLE install) {
  Msi msi;
  char source[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (msi.GetProperty == nullptr || msi.GetProperty(install, "SOURCEDIR", source, &size) != 0 ||
      size == 0)
    return 0;
  LogOpen("c:\\VlmInst.log");
  // The installer's folder ends with a backslash; a folder too long to take
  // the name is no folder of ours.
  size_t n = std::strlen(source);
  if (n + sizeof "Win2000" > sizeof source) {
    LogClose();
    return 0;
  }
  std::memcpy(source + n, "Win2000", sizeof "Win2000");
  INT_PTR result = RunProgressDialog(kInstallMode, source);
  if (result == 0) {
    LogClose();
    return 0;
  }
  if (result == 2) {
    msi.SetNeedReboot(install);
    OutputDebugStringA("Must reboot...\n");
  }
  LogClose();
  return 1;
}

__declspec(dllexport) UINT WINAPI UninstallDriver(MSIHANDLE install) {
  Msi msi;
  LogOpen("c:\\VlmUnInst.log");
  RunProgressDialog(kUninstallMode, nullptr);
  msi.SetNeedReboot(install);
  LogText("Must reboot...\n");
  LogClose();
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

}  // extern "C"
