// A simulated NT 4 machine for the NT 4 setup's tests: the mouse services
// and legacy mouse ids in the registry, the mouse devices the Setup API
// stand-in knows, the NT INF on the disk, and the installer's process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "filesim.h"
#include "kernel_fixture.h"
#include "setupsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace nt4test {

constexpr const char *kInstallDir = "C:\\Program Files\\Tactra";
constexpr const char *kInf = "C:\\Program Files\\Tactra\\tactoNT.inf";
constexpr const char *kLog = "C:\\WINNT\\VelmLog.txt";
constexpr const char *kPs2Device = "ROOT\\*VLM0001\\VELMOR_PS2";
constexpr const char *kSerialDevice = "ROOT\\*VLM0001\\VELMOR_SERIAL";
constexpr const char *kServices = "HKLM\\System\\CurrentControlSet\\Services\\";
constexpr const char *kMustReboot = "HKLM\\SOFTWARE\\MUST_REBOOT";
constexpr const char *kUser = "S-1-5-21-1000";

// The package's NT INF: the class driver txmoucls for both root devices.
inline const char *const kInfText =
    "[Version]\n"
    "Signature=\"$Windows NT$\"\n"
    "Class=Mouse\n"
    "ClassGUID={4D36E96F-E325-11CE-BFC1-08002BE10318}\n"
    "Provider=%Velmor%\n"
    "[Manufacturer]\n"
    "%Velmor%=Velmor.Models\n"
    "[Velmor.Models]\n"
    "%Ps2Pad%=TxPs2.Install,*VLM0001\n"
    "%SerialPad%=TxSerial.Install,*VLM0001\n"
    "[TxPs2.Install]\n"
    "CopyFiles=TxFiles\n"
    "[TxPs2.Install.Services]\n"
    "AddService=txmoucls,0x2,TxService\n"
    "[TxSerial.Install]\n"
    "CopyFiles=TxFiles\n"
    "[TxSerial.Install.Services]\n"
    "AddService=txmoucls,0x2,TxService\n"
    "[TxService]\n"
    "ServiceType=1\n"
    "StartType=1\n"
    "ServiceBinary=%12%\\txmoucls.sys\n"
    "[TxFiles]\n"
    "txmoucls.sys\n"
    "[Strings]\n"
    "Velmor=\"Velmor\"\n"
    "Ps2Pad=\"PS/2 Tactra Touchpad (WinNT)\"\n"
    "SerialPad=\"Serial Tactra Touchpad (WinNT)\"\n";

using PortSetupProc = LONG(WINAPI *)(HWND window, LONG *unused, char *text);

class Nt4Machine : public testsupport::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    process_ = win32sim::NewProcess("msiexec.exe", kUser, win32sim::kWindowsNT4);
    for (const char *service : {"txmoucls", "i8042prt", "sermouse", "mouclass"}) {
      std::string key = std::string(kServices) + service;
      ntsim::registry::SetDword(key, "Start", 3);
      ntsim::registry::SetDword(key, "Tag", 2);
      ntsim::registry::SetDword(key, "Type", 1);
    }
    ntsim::registry::CreateKey(ntsim::registry::UserHive(kUser) + "\\Control Panel\\Mouse");
    ntsim::registry::SetString(ntsim::registry::UserHive(kUser) + "\\Control Panel\\Mouse",
                               "SwapMouseButtons", "1");
    ntsim::registry::CreateKey(ntsim::registry::UserHive(".DEFAULT") + "\\Control Panel\\Mouse");
  }

  // A legacy mouse the NT 4 system set up, under Enum\Root.
  void AddLegacyMouse(const std::string &pnpId) {
    ntsim::registry::CreateKey("HKLM\\System\\CurrentControlSet\\Enum\\Root\\" + pnpId + "\\0000");
    AddMouse("Root\\" + pnpId + "\\0000", "(Standard mouse types)");
  }
  static void AddMouse(const std::string &instanceId, const std::string &maker) {
    setupsim::Device d;
    d.InstanceId = instanceId;
    d.Description = "Microsoft PS/2 Mouse";
    d.Manufacturer = maker;
    setupsim::AddDevice(d);
  }

  // Calls one of ntportsetup's exports as the installer's process.
  // On a thread of its own: the prompts run message loops.
  LONG PortSetup(const char *exportName, const char *text = kInf, HWND window = nullptr) {
    LONG result = -1;
    ntsim::Job job([&] {
      ntsim::ScopedProcess as(process_);
      HMODULE m = LoadLibraryA("ntportsetup.dll");
      ASSERT_NE(m, nullptr);
      auto proc = reinterpret_cast<PortSetupProc>(
          reinterpret_cast<void (*)()>(GetProcAddress(m, exportName)));
      ASSERT_NE(proc, nullptr);
      std::string buffer = text ? text : "";
      LONG unused = 0;
      result = proc(window, &unused, text ? buffer.data() : nullptr);
      FreeLibrary(m);
    });
    EXPECT_TRUE(job.Wait(60 * 10'000'000LL));
    return result;
  }
  LONG InstallProc() { return PortSetup("installproc"); }

  static std::string Log() { return win32sim::FileData(kLog).value_or(""); }
  // The runs of the log, each from "[START INSTALL]" on.
  static std::vector<std::string> LogRuns() {
    std::vector<std::string> runs;
    std::string log = Log();
    for (size_t at = log.find("[START INSTALL]"); at != std::string::npos;) {
      size_t next = log.find("[START INSTALL]", at + 1);
      runs.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next;
    }
    return runs;
  }
  static bool Installed(const char *device) {
    auto state = setupsim::StateOf(device);
    return state && !state->Removed && state->Registered && state->InstalledInf == kInf;
  }

  PEPROCESS process_ = nullptr;
};

}  // namespace nt4test
