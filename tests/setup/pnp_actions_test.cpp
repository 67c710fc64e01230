// pnpinstaller.dll as the Windows Installer calls it on Windows 2000: the
// install and uninstall custom actions end to end behind their progress
// dialog, against the Setup API and newdev stand-ins, the disk's INF folder
// and msi.dll's property table.
#include "dialogsim.h"
#include "msisim.h"
#include "pnp_fixture.h"
#include "setupsim.h"

namespace {

using ActionProc = UINT(WINAPI *)(MSIHANDLE);

const char *const kTactoInf =
    "[Version]\nSignature=\"$Windows NT$\"\nClass=Mouse\nProvider=%Velmor%\n"
    "[Manufacturer]\n%Velmor%=Models\n[Models]\n%Pad%=TactoInstall,*PNP0F13\n"
    "[TactoInstall]\n[Strings]\nVelmor=\"Velmor\"\nPad=\"Velmor PS2 Tactra\"\n";
const char *const kUsbInf =
    "[Version]\nSignature=\"$Windows NT$\"\nClass=HIDClass\nProvider=%Velmor%\n"
    "[Manufacturer]\n%Velmor%=Models\n[Models]\n%Pad%=UsbInstall,USB\\VID_0A3E&PID_0014\n"
    "[UsbInstall]\n[Strings]\nVelmor=\"Velmor\"\nPad=\"Velmor USB Rover Heron\"\n";
const char *const kOtherInf =
    "[Version]\nSignature=\"$Windows NT$\"\nClass=Net\nProvider=Someone Else\n";

constexpr const char *kPadId = "ROOT\\*PNP0F13\\0000";
constexpr const char *kPlainMouseId = "ROOT\\*PNP0F03\\0000";

class PnpActionsTest : public pnptest::PnpTest {
 protected:
  void SetUp() override {
    PnpTest::SetUp();
    win32sim::PutFile("C:\\Media\\Win2000\\tacto.inf", kTactoInf);
    win32sim::PutFile("C:\\Media\\Win2000\\tactousb.inf", kUsbInf);
    // An earlier version's copy with its compiled form, and someone else's.
    win32sim::PutFile("C:\\WINNT\\INF\\oem3.inf", kTactoInf);
    win32sim::PutFile("C:\\WINNT\\INF\\oem3.pnf", "compiled");
    win32sim::PutFile("C:\\WINNT\\INF\\oem4.inf", kOtherInf);
    setupsim::AddClass("Mouse", setupsim::kMouseClassGuid);
    session_ = msisim::NewSession({{"SOURCEDIR", "C:\\Media\\"}});
  }
  void TearDown() override {
    msisim::EndSession(session_);
    PnpTest::TearDown();
  }

  void AddPad(bool needsReboot, const char *maker = "Velmor", const char *id = kPadId,
              const char *hardwareId = "*PNP0F13") {
    setupsim::Device d;
    d.InstanceId = id;
    d.HardwareIds = {hardwareId};
    d.Manufacturer = maker;
    d.NeedsReboot = needsReboot;
    d.UpperFilters = std::make_pair(DWORD(REG_MULTI_SZ), std::string("padfilter\0\0", 11));
    setupsim::AddDevice(d);
  }

  UINT Run(const char *action) {
    MSIHANDLE session = session_;
    return UINT(RunInInstaller([action, session] {
      HMODULE m = LoadLibraryA("pnpinstaller.dll");
      if (m == nullptr) return DWORD(0xDEAD);
      auto proc = reinterpret_cast<ActionProc>(GetProcAddress(m, action));
      DWORD r = proc ? proc(session) : 0xBEEF;
      FreeLibrary(m);
      return r;
    }));
  }

  MSIHANDLE session_ = 0;
};

TEST_F(PnpActionsTest, InstallInstallsThePadSeedsBothInfsAndStartsTheAgent) {
  AddPad(false);
  EXPECT_EQ(Run("InstallDriver"), 1u);
  std::string log = Log();
  // Every row of the table is tried; only the present pad installs.
  EXPECT_EQ(Count(log, "-No Dev Present\n"), 20u);
  EXPECT_NE(log.find("  Velmor PS2 Tactra\t  *PNP0F13\t-Success\n"), std::string::npos);
  EXPECT_NE(log.find(":: InstallDevices()  -Success\n"), std::string::npos);
  EXPECT_EQ(setupsim::StateOf(kPadId)->InstalledInf, "C:\\Media\\Win2000\\tacto.inf");
  // The old copy went with its compiled form; someone else's stayed.
  EXPECT_NE(log.find("Provider :Velmor Class :Mouse\nProvider matches a known manufacturer.\n"),
            std::string::npos);
  EXPECT_NE(log.find("-- Deleted :C:\\WINNT\\INF\\oem3.pnf\n"), std::string::npos);
  EXPECT_TRUE(win32sim::FileExists("C:\\WINNT\\INF\\oem4.inf"));
  EXPECT_EQ(Count(log, "SetupCopyOEMInf - INF file seeded.\n"), 2u);
  EXPECT_NE(log.find(":: SeedInfFiles()  -Success\n"), std::string::npos);
  // The agent is started again from the system folder.
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].CommandLine, "C:\\WINNT\\SYSTEM32\\padagent.exe");
  // Behind the dialog: one step a row, and the worker's end before the dialog's.
  auto bars = win32sim::EndedProgressBars();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].Max, 21);
  EXPECT_EQ(bars[0].Pos, 21);
  EXPECT_EQ(bars[0].Positions.size(), 21u);
  auto dialogs = win32sim::Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Result, 1);
  EXPECT_NE(log.find("Waiting for thread to exit cleanly\nThread has exited cleanly\nThread returned OK\n"),
            std::string::npos);
  EXPECT_FALSE(msisim::Property(session_, "NeedReboot").has_value());
}

TEST_F(PnpActionsTest, WithoutAnyPadTheInstallFailsItsDeviceStepAndStillSeeds) {
  EXPECT_EQ(Run("InstallDriver"), 1u);
  std::string log = Log();
  EXPECT_EQ(Count(log, "-No Dev Present\n"), 21u);
  EXPECT_NE(log.find(":: InstallDevices()  -FAIL\n"), std::string::npos);
  EXPECT_EQ(Count(log, "SetupCopyOEMInf - INF file seeded.\n"), 2u);
}

TEST_F(PnpActionsTest, TheEditionTableAndARestart) {
  RunInInstaller([] {
    HKEY key = nullptr;
    DWORD d = 0;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmor", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, &d);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>("brantec"), 8);
    RegCloseKey(key);
    return DWORD(0);
  });
  AddPad(true);
  EXPECT_EQ(Run("InstallDriver"), 1u);
  EXPECT_EQ(msisim::Property(session_, "NeedReboot"), "Yes");
  std::string log = Log();
  EXPECT_NE(log.find("  Brantec PS2 Tactra\t  *PNP0F13\t-Success\n"), std::string::npos);
  EXPECT_EQ(log.find("Velmor PS2 Tactra"), std::string::npos);
  EXPECT_EQ(win32sim::Dialogs().at(0).Result, 2);
}

TEST_F(PnpActionsTest, UninstallRemovesOnlyTheMakersDevicesAndAsksForARestart) {
  AddPad(false);
  AddPad(false, "(Standard mouse types)", kPlainMouseId, "*PNP0F03");
  EXPECT_EQ(Run("UninstallDriver"), 0u);
  EXPECT_EQ(msisim::Property(session_, "NeedReboot"), "Yes");
  EXPECT_TRUE(setupsim::StateOf(kPadId)->Removed);
  EXPECT_FALSE(setupsim::StateOf(kPlainMouseId)->Removed);
  EXPECT_FALSE(setupsim::DeviceOf(kPadId)->UpperFilters.has_value());
  std::string log = Log(pnptest::kUninstallLog);
  EXPECT_NE(log.find("- VEND MATCH\nVelmor PS2 Tactra\nSPDRP_UPPERFILTERS - REMOVED\nSPDRP_LOWERFILTERS - REMOVED\nDevice removed OK\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(":: RemoveDevices()  -Success\n"), std::string::npos);
  EXPECT_NE(log.find("Must reboot...\n"), std::string::npos);
  EXPECT_TRUE(win32sim::Launches().empty());
  // Only the Mouse class has present devices: one step per row of it.
  auto bars = win32sim::EndedProgressBars();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].Max, 42);
  EXPECT_EQ(bars[0].Positions.size(), 21u);
}

TEST_F(PnpActionsTest, FailuresBeforeAndAtTheWorker) {
  // No SOURCEDIR: nothing happens, not even a log.
  msisim::SetProperty(session_, "SOURCEDIR", "");
  EXPECT_EQ(Run("InstallDriver"), 0u);
  EXPECT_FALSE(win32sim::FileExists(pnptest::kInstallLog));
  // No worker thread: the dialog ends with 0 at once.
  msisim::SetProperty(session_, "SOURCEDIR", "C:\\Media\\");
  win32sim::FailCall(installer_, win32sim::CallFault::CreateThread);
  EXPECT_EQ(Run("InstallDriver"), 0u);
  EXPECT_NE(Log().find("Thread Creation failed\n"), std::string::npos);
  EXPECT_TRUE(win32sim::Launches().empty());
}

}  // namespace
