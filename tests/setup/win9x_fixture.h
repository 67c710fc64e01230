// The Windows Installer running win9xinstall's custom actions on a
// simulated Windows 9x machine: the installer's process and session, a
// touchpad the driver package serves, the package on the media, and the
// real driverrefresh behind the actions.
#pragma once

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "dialogsim.h"
#include "filesim.h"
#include "kernel_fixture.h"
#include "msisim.h"
#include "setupsim.h"
#include "win32sim.h"

namespace win9xtest {

constexpr const char *kMedia = "C:\\Media";
constexpr const char *kInstallDir = "C:\\Program Files\\Tactra";
constexpr const char *kLog = "C:\\WINDOWS\\TEMP\\driverrefresh.log";
constexpr const char *kPadId = "ACPI\\PNP0F13\\4&1A2B&0";
constexpr const char *kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

inline const char *const kInfText =
    "[Version]\n"
    "Signature=\"$CHICAGO$\"\n"
    "Class=Mouse\n"
    "ClassGUID={4D36E96F-E325-11CE-BFC1-08002BE10318}\n"
    "Provider=%Velmor%\n"
    "[Manufacturer]\n"
    "%Velmor%=Models\n"
    "[Models]\n"
    "%Pad%=TactoInstall,ACPI\\PNP0F13,*PNP0F13\n"
    "[TactoInstall]\n"
    "CopyFiles=TactoFiles\n"
    "[TactoFiles]\n"
    "tacto.vxd\n"
    "[DestinationDirs]\n"
    "DefaultDestDir=11\n"
    "[Strings]\n"
    "Velmor=\"Velmor\"\n"
    "Pad=\"Velmor Touchpad\"\n";

struct RunOptions {
  bool CommonControls = true;   // the installer's process has started them
  bool InstallerWindow = false;  // the installer's dialog is up
};

class Win9xInstallTest : public testsupport::KernelTest {
 protected:
  void Start(const win32sim::Version &version,
             std::map<std::string, std::string> properties = {
                 {"SOURCEDIR", std::string(kMedia) + "\\"}, {"INSTALLDIR", kInstallDir}}) {
    process_ = win32sim::NewProcess("msiexec.exe", "S-1-5-21-1000", version);
    session_ = msisim::NewSession(properties);
    // The installer has made the installation folder before the actions run.
    win32sim::MakeFolder(kInstallDir);
    setupsim::Device pad;
    pad.InstanceId = kPadId;
    pad.HardwareIds = {"ACPI\\PNP0F13"};
    pad.CompatibleIds = {"*PNP0F13"};
    setupsim::AddDevice(pad);
  }

  void TearDown() override {
    win32sim::SetDefWindowProcHook(nullptr);
    win32sim::ClearLoaderFaults();
    msisim::EndSession(session_);
    msisim::ClearCalls();
    KernelTest::TearDown();
  }

  // A media folder ("Win98") with the package's INF and driver files.
  static void PutPackage(const std::string &folder, const std::string &infName) {
    std::string at = std::string(kMedia) + "\\" + folder + "\\";
    win32sim::PutFile(at + infName, kInfText);
    win32sim::PutFile(at + "tacto.vxd", "vxd");
  }

  // Runs the export on a thread of the installer's process; its result.
  UINT Run(const char *action, RunOptions options = {}) {
    MSIHANDLE session = session_;
    HWND *installer = &installerWindow_;
    win32sim::SetDefWindowProcHook([this](const win32sim::DefWindowProcCall &call) {
      if (call.Msg != WM_DESTROY) return;
      if (auto bar = win32sim::InspectProgressBar(call.Window)) bars_.push_back(bar->Positions);
    });
    PETHREAD thread = win32sim::StartThread(process_, [=]() -> DWORD {
      if (options.CommonControls) InitCommonControls();
      if (options.InstallerWindow) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MsiDialogCloseClass";
        RegisterClassA(&wc);
        *installer = CreateWindowExA(0, "MsiDialogCloseClass", "Tactra Setup",
                                     WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                                     nullptr, nullptr, nullptr);
      }
      HMODULE library = LoadLibraryA("win9xinstall.dll");
      if (library == nullptr) return 0xBAD;
      auto entry = reinterpret_cast<UINT(WINAPI *)(MSIHANDLE)>(GetProcAddress(library, action));
      UINT result = entry ? entry(session) : 0xBAD;
      FreeLibrary(library);
      return result;
    });
    ntsim::RunUntilIdle();
    EXPECT_TRUE(ntsim::ThreadEnded(thread));
    return win32sim::ThreadExitCode(thread);
  }

  static std::string Folder(const std::string &name) { return std::string(kInstallDir) + "\\" + name; }

  // What driverrefresh was last asked to install the device from.
  static std::string InstalledInf() {
    auto state = setupsim::StateOf(kPadId);
    return state ? state->InstalledInf : "";
  }

  // The progress windows the action showed.
  static std::vector<win32sim::DialogRecord> ProgressWindows() {
    std::vector<win32sim::DialogRecord> found;
    for (auto &d : win32sim::Dialogs())
      if (d.Template == "#101") found.push_back(d);
    return found;
  }

  // A value of the Run key under HKEY_LOCAL_MACHINE.
  void PutRunValue(const std::string &name, DWORD type, const std::string &data) {
    ntsim::ScopedProcess as(process_);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(data.c_str()),
                   DWORD(data.size() + 1));
    RegCloseKey(key);
  }
  std::vector<std::string> RunValueNames() {
    ntsim::ScopedProcess as(process_);
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
      char name[MAX_PATH];
      DWORD size = MAX_PATH;
      if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.push_back(name);
    }
    RegCloseKey(key);
    return names;
  }

  PEPROCESS process_ = nullptr;
  MSIHANDLE session_ = 0;
  HWND installerWindow_ = nullptr;
  // Every position each progress bar moved to, caught as its window ended.
  std::vector<std::vector<int>> bars_;
};

}  // namespace win9xtest
