// ntportsetup's installproc on a simulated NT 4 machine: which touchpad root
// devices it creates for the legacy mice it finds, the mouse services'
// backup, the foreign mouse devices it renames, the class driver's
// parameters, the users' button values, the restart mark and the log runs.
#include <gtest/gtest.h>

#include <string>

#include "nt4_machine.h"

namespace nt4test {
namespace {

class PortSetupTest : public Nt4Machine {
 protected:
  void SetUp() override {
    Nt4Machine::SetUp();
    win32sim::PutFile(kInf, kInfText);
  }
};

struct MiceCase {
  const char *Name;
  std::vector<const char *> LegacyIds;
  bool Serial, Ps2;
  const char *SerialLog, *Ps2Log;
};

class LegacyMiceTest : public PortSetupTest, public ::testing::WithParamInterface<MiceCase> {};

// A machine without any legacy mouse gets the PS/2 device all the same.
TEST_P(LegacyMiceTest, CreatesTheRootDevicesOfTheMiceFound) {
  const MiceCase &c = GetParam();
  for (const char *id : c.LegacyIds) AddLegacyMouse(id);
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_EQ(Installed(kSerialDevice), c.Serial);
  EXPECT_EQ(Installed(kPs2Device), c.Ps2);
  // Every set made is destroyed again: the scan's and one per device install.
  EXPECT_EQ(setupsim::CallsOf("SetupDiDestroyDeviceInfoList").size(),
            setupsim::CallsOf("SetupDiCreateDeviceInfoList").size() + 1);
  std::string log = Log();
  EXPECT_NE(log.find(c.SerialLog), std::string::npos) << log;
  EXPECT_NE(log.find(c.Ps2Log), std::string::npos) << log;
  if (c.Ps2) {
    auto pad = setupsim::DeviceOf(kPs2Device);
    EXPECT_EQ(pad->Description, "PS/2 Tactra Touchpad (WinNT)");
    EXPECT_EQ(pad->Manufacturer, "Velmor");
    EXPECT_EQ(setupsim::StateOf(kPs2Device)->InstalledSection, "TxPs2.Install");
  }
}

const char *const kSerialInstalled =
    "\nsearch_for_serial()\n-- PASS:  Continue with serial install.\n\ninstall_serial_driver()\n"
    "-- PASS:\n\n";
const char *const kSerialSkipped =
    "\nsearch_for_serial()\n-- SKIP:  No serial mice have ever been installed.\n"
    "Skipping Serial install.\n\n";
const char *const kPs2Installed =
    "search_for_ps2()\n-- PASS:  Continue with PS2 install.\n\ninstall_ps2_driver()\n-- PASS:\n\n"
    "\n[END INSTALL]\n\n";
const char *const kPs2Skipped =
    "search_for_ps2()\n-- SKIP:  No PS/2 mice have ever been installed.\nSkipping PS/2 install.\n\n"
    "\n[END INSTALL]\n\n";

INSTANTIATE_TEST_SUITE_P(
    Machines, LegacyMiceTest,
    ::testing::Values(MiceCase{"None", {}, false, true, kSerialSkipped, kPs2Installed},
                      MiceCase{"Serial", {"*PNP0F0C"}, true, false, kSerialInstalled, kPs2Skipped},
                      MiceCase{"Ps2", {"*PNP0F13"}, false, true, kSerialSkipped, kPs2Installed},
                      MiceCase{"Both", {"*PNP0F17", "*PNP0F03"}, true, true, kSerialInstalled,
                               kPs2Installed}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PortSetupTest, ASecondInstallBeforeTheRestartOnlyLogsTheSkip) {
  AddLegacyMouse("*PNP0F13");
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_TRUE(ntsim::registry::KeyExists(kMustReboot));
  EXPECT_TRUE(ntsim::registry::KeyIsVolatile(kMustReboot));
  EXPECT_EQ(ntsim::registry::KeyClass(kMustReboot), "Velmor Software NT (volatile)");
  setupsim::ClearCalls();

  EXPECT_EQ(InstallProc(), 1);
  EXPECT_TRUE(setupsim::Calls().empty());
  auto runs = LogRuns();
  ASSERT_EQ(runs.size(), 2u);
  std::string skip = runs[1].substr(runs[1].find("check_reboot_flag()"));
  EXPECT_EQ(skip,
            "check_reboot_flag()\n-- SKIP:  Driver install skipped.\nSoftware already installed, "
            "waiting for reboot.\n\n\n[END INSTALL]\n\n");

  // After the restart the mark is gone and the install runs again.
  ntsim::registry::DropVolatileKeys();
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_EQ(LogRuns().size(), 3u);
  EXPECT_NE(LogRuns()[2].find("install_ps2_driver()\n-- PASS:"), std::string::npos);
  EXPECT_TRUE(Installed(kPs2Device));
}

TEST_F(PortSetupTest, ALogRunHasTheStepsInOrderWithTheUtcTime) {
  AddLegacyMouse("*PNP0F13");
  EXPECT_EQ(InstallProc(), 1);
  std::string run = LogRuns().at(0);
  SYSTEMTIME now;
  {
    ntsim::ScopedProcess as(process_);
    GetSystemTime(&now);
  }
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d:%d:%d, %d/%d/%d\n\n", now.wHour, now.wMinute,
                now.wSecond, now.wMonth, now.wDay, now.wYear);
  EXPECT_EQ(run, std::string("[START INSTALL]\n\n") + stamp +
                     "check_reboot_flag()\n-- PASS:\n\n"
                     "backup_services()\n-- PASS:\n\n"
                     "scan_devices()\n-- PASS:  1 Device(s) found and prepared for install.\n\n"
                     "remove_conflicting_programs()\n-- 0 Conflicting program(s) found and removed.\n"
                     "-- RESULTS:\n"
                     "  ERROR: Couldn't open registry run key, conflicting programs will not be "
                     "removed\n"
                     "  ERROR: Couldn't open shellex key, conflicting controlpanels will not be "
                     "removed\n"
                     "  ERROR: Couldn't open uninstall key, conflicting programs will not be "
                     "uninstalled\n\n" +
                     kSerialSkipped + kPs2Installed);
}

// Old_Values keeps what the services had before the first install; with the
// touchpad's class driver present the standard stack's saved start is 1.
TEST_F(PortSetupTest, BacksUpTheMouseServicesOnceOnly) {
  ntsim::registry::SetDword(std::string(kServices) + "lmoufltr", "Start", 2);
  EXPECT_EQ(InstallProc(), 1);
  struct Saved {
    const char *Service;
    DWORD Start;
  };
  for (Saved s : {Saved{"i8042prt", 1}, Saved{"sermouse", 1}, Saved{"mouclass", 1},
                  Saved{"lmoufltr", 2}}) {
    std::string old = std::string(kServices) + s.Service + "\\Old_Values";
    EXPECT_EQ(ntsim::registry::KeyClass(old), "Old Startup Values") << s.Service;
    auto start = ntsim::registry::GetValue(old, "Start");
    ASSERT_TRUE(start) << s.Service;
    EXPECT_EQ(start->Type, ULONG(REG_DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD *>(start->Data.data()), s.Start) << s.Service;
  }
  EXPECT_TRUE(ntsim::registry::GetValue(std::string(kServices) + "i8042prt\\Old_Values", "Tag"));
  EXPECT_FALSE(ntsim::registry::GetValue(std::string(kServices) + "lmoufltr\\Old_Values", "Tag"));
  EXPECT_FALSE(ntsim::registry::KeyExists(std::string(kServices) + "txmoucls\\Old_Values"));
  EXPECT_FALSE(ntsim::registry::KeyExists(std::string(kServices) + "msi8042"));

  ntsim::registry::DropVolatileKeys();
  ntsim::registry::SetDword(std::string(kServices) + "lmoufltr", "Start", 4);
  EXPECT_EQ(InstallProc(), 1);
  auto start = ntsim::registry::GetValue(std::string(kServices) + "lmoufltr\\Old_Values", "Start");
  EXPECT_EQ(*reinterpret_cast<const DWORD *>(start->Data.data()), 2u);
}

TEST_F(PortSetupTest, WithoutTheClassDriverTheCurrentStartIsSaved) {
  ntsim::registry::DeleteKey(std::string(kServices) + "txmoucls");
  EXPECT_EQ(InstallProc(), 1);
  auto start = ntsim::registry::GetValue(std::string(kServices) + "i8042prt\\Old_Values", "Start");
  ASSERT_TRUE(start);
  EXPECT_EQ(*reinterpret_cast<const DWORD *>(start->Data.data()), 3u);
  // No class driver, no parameters for it.
  EXPECT_FALSE(ntsim::registry::KeyExists(std::string(kServices) + "txmoucls"));
}

TEST_F(PortSetupTest, SetsTheClassDriversParametersAndResetsEveryUsersButtons) {
  EXPECT_EQ(InstallProc(), 1);
  std::string parameters = std::string(kServices) + "txmoucls\\Parameters";
  for (auto [name, value] : {std::pair{"ConnectMultiplePorts", 1u}, {"MaximumPortsServiced", 3u}}) {
    auto v = ntsim::registry::GetValue(parameters, name);
    ASSERT_TRUE(v) << name;
    EXPECT_EQ(v->Type, ULONG(REG_DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD *>(v->Data.data()), value);
  }
  for (const char *user : {kUser, ".DEFAULT"}) {
    std::string mouse = ntsim::registry::UserHive(user) + "\\Control Panel\\Mouse";
    for (const char *name : {"SwapMouseButtons", "SnapToDefaultButton"}) {
      EXPECT_EQ(ntsim::registry::GetString(mouse, name), "0") << user << " " << name;
      EXPECT_EQ(ntsim::registry::GetValue(mouse, name)->Data.size(), 4u);  // "0" and its NUL
    }
  }
}

// Sixteen foreign mice: all get the touchpad's description, the count
// stops at 15; the touchpad's own devices of an earlier install are removed
// first and made again.
TEST_F(PortSetupTest, GivesForeignMiceTheTouchpadDescription) {
  for (int i = 0; i < 16; ++i) AddMouse("Root\\*PNP0F13\\" + std::to_string(i), "Foreign");
  AddMouse("Root\\*PNP0F13\\VELMOR", "Velmor");
  setupsim::Device old;
  old.InstanceId = kPs2Device;
  old.Description = "PS/2 Tactra Touchpad (WinNT)";
  old.Manufacturer = "Velmor";
  setupsim::AddDevice(old);
  setupsim::Device keyboard;
  keyboard.InstanceId = "Root\\*PNP0303\\0000";
  keyboard.ClassName = "Keyboard";
  keyboard.Manufacturer = "Foreign";
  setupsim::AddDevice(keyboard);

  EXPECT_EQ(InstallProc(), 1);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(setupsim::DeviceOf("Root\\*PNP0F13\\" + std::to_string(i))->Description,
              "Tactra Pointing Device");
  EXPECT_EQ(setupsim::DeviceOf("Root\\*PNP0F13\\VELMOR")->Description, "Microsoft PS/2 Mouse");
  EXPECT_EQ(setupsim::DeviceOf("Root\\*PNP0303\\0000")->Description, "");
  EXPECT_NE(Log().find("scan_devices()\n-- PASS:  15 Device(s) found and prepared for install.\n\n"),
            std::string::npos);
  bool removed = false;
  for (auto &c : setupsim::CallsOf("SetupDiRemoveDevice"))
    removed = removed || c.DevInst == setupsim::StateOf(kPs2Device)->DevInst;
  EXPECT_TRUE(removed);
  EXPECT_TRUE(Installed(kPs2Device));
}

struct InstallFault {
  const char *Name;
  const char *Function;
  const char *Line;
};

class InstallFaultTest : public PortSetupTest, public ::testing::WithParamInterface<InstallFault> {};

// Each failing step of the device install gives its own line; the other
// steps go on.
TEST_P(InstallFaultTest, LogsTheStepThatFailed) {
  const InstallFault &f = GetParam();
  setupsim::FailCall(f.Function, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_FALSE(Installed(kPs2Device));
  EXPECT_NE(Log().find(std::string("install_ps2_driver()\n-- ERROR:\n") + f.Line + "\n"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(ntsim::registry::KeyExists(kMustReboot));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InstallFaultTest,
    ::testing::Values(
        InstallFault{"List", "SetupDiCreateDeviceInfoList", "   Couldn't create device list\n"},
        InstallFault{"Params", "SetupDiSetDeviceInstallParamsA",
                     "   Couldn't set device install params\n"},
        InstallFault{"Driver", "SetupDiSetSelectedDriverA", "   Couldn't select driver for device\n"},
        InstallFault{"Instance", "SetupDiCreateDeviceInfoA",
                     "   Couldn't create new device instance\n"},
        InstallFault{"Register", "SetupDiRegisterDeviceInfo",
                     "   Couldn't register new device instance\n"},
        InstallFault{"Key", "SetupDiCreateDevRegKeyA", "   Couldn't create device registry key\n"},
        InstallFault{"Installer", "SetupDiCallClassInstaller",
                     "   Couldn't execute the class installer\n"}),
    [](const auto &info) { return std::string(info.param.Name); });

// An INF that offers no driver of that description cannot select one.
TEST_F(PortSetupTest, AnInfWithoutTheTouchpadsDriverSelectsNone) {
  win32sim::PutFile(kInf, "[Version]\nClass=Mouse\nProvider=Velmor\n[Manufacturer]\nVelmor=M\n[M]\n"
                          "Other Pad=X.Install,*VLM0002\n");
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_NE(Log().find("install_ps2_driver()\n-- ERROR:\n   Couldn't select driver for device\n"),
            std::string::npos);
}

TEST_F(PortSetupTest, ScanErrorsAreLoggedAndTheInstallGoesOn) {
  setupsim::FailCall("SetupDiGetClassDevsA", ERROR_INVALID_PARAMETER);
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_NE(Log().find("scan_devices()\n-- ERROR:\n  Couldn't retrieve class devices\n\n"),
            std::string::npos);
  EXPECT_TRUE(Installed(kPs2Device));
}

TEST_F(PortSetupTest, WithoutAWritableLogTheInstallStillRuns) {
  win32sim::FailFileCall(win32sim::FileFault::Open, kLog, 1);
  EXPECT_EQ(InstallProc(), 1);
  EXPECT_FALSE(win32sim::FileExists(kLog));
  EXPECT_TRUE(Installed(kPs2Device));
}

// The library binds SETUPAPI.DLL as it loads: without it, it does not load.
TEST_F(PortSetupTest, DoesNotLoadWithoutTheSetupApi) {
  ntsim::ScopedProcess as(process_);
  win32sim::RemoveExport("SETUPAPI.DLL", "SetupDiRegisterDeviceInfo");
  EXPECT_EQ(LoadLibraryA("ntportsetup.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  win32sim::ClearLoaderFaults();
  HMODULE m = LoadLibraryA("ntportsetup.dll");
  EXPECT_NE(m, nullptr);
  FreeLibrary(m);
}

TEST_F(PortSetupTest, ExportsInTheirOrdinalOrder) {
  EXPECT_EQ(win32sim::ExportTable("ntportsetup.dll"),
            (std::vector<std::string>{"installproc", "myfunction", "removeitems", "shutdownsys"}));
}

}  // namespace
}  // namespace nt4test
