// driverrefresh.dll as the 9x installer loads it: UpdateDrivers over a
// folder of INF files on the simulated disk, against the Setup API, newdev
// and configuration-manager stand-ins, on the three platform paths; and the
// numbered log it leaves in the temporary folder.
#include <string>
#include <vector>

#include "filesim.h"
#include "kernel_fixture.h"
#include "setupsim.h"
#include "win32sim.h"

namespace {

using UpdateDriversProc = BOOL(WINAPI *)(HWND, LPCSTR, DWORD, HWND, DWORD *);

constexpr const char *kInf = "C:\\Media\\Win98\\tacto.inf";
constexpr const char *kLog = "C:\\WINDOWS\\TEMP\\driverrefresh.log";
constexpr const char *kPadId = "ACPI\\PNP0F13\\4&1A2B&0";

const char *const kInfText =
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

class DriverRefreshTest : public testsupport::KernelTest {
 protected:
  void Start(const win32sim::Version &version) {
    process_ = win32sim::NewProcess("msiexec.exe", "S-1-5-21-1000", version);
    win32sim::PutFile(kInf, kInfText);
    win32sim::PutFile("C:\\Media\\Win98\\tacto.vxd", "vxd");
    setupsim::Device pad;
    pad.InstanceId = kPadId;
    pad.HardwareIds = {"ACPI\\PNP0F13"};
    pad.CompatibleIds = {"*PNP0F13"};
    setupsim::AddDevice(pad);
  }

  BOOL Update(DWORD mode, DWORD *reboot) {
    ntsim::ScopedProcess as(process_);
    HMODULE m = LoadLibraryA("driverrefresh.dll");
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return FALSE;
    auto update = reinterpret_cast<UpdateDriversProc>(GetProcAddress(m, "UpdateDrivers"));
    EXPECT_NE(update, nullptr);
    BOOL ok = update ? update(nullptr, kInf, mode, nullptr, reboot) : FALSE;
    FreeLibrary(m);
    return ok;
  }

  // The log's lines without their line ends.
  static std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string data = win32sim::FileData(kLog).value_or("");
    size_t at = 0;
    while (at < data.size()) {
      size_t end = data.find("\r\n", at);
      if (end == std::string::npos) end = data.size();
      lines.push_back(data.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  static bool Logged(const std::string &text) {
    for (auto &l : LogLines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  PEPROCESS process_ = nullptr;
};

TEST_F(DriverRefreshTest, UpdateWithNewdevInstallsFromTheInf) {
  Start(win32sim::kWindows98);
  DWORD reboot = 0;
  EXPECT_TRUE(Update(1, &reboot));
  auto calls = setupsim::CallsOf("UpdateDriverForPlugAndPlayDevicesA");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Detail, "ACPI\\PNP0F13");
  EXPECT_EQ(setupsim::StateOf(kPadId)->InstalledInf, kInf);
  EXPECT_TRUE(Logged("UPDATING DRIVERS"));
  EXPECT_TRUE(Logged(": Driver updated successfully"));
  EXPECT_TRUE(Logged("  Description:  Velmor Touchpad"));
  EXPECT_EQ(LogLines().back().substr(5), std::string(75, '<'));
  EXPECT_EQ(LogLines().front(), "000: " + std::string(75, '>'));
  EXPECT_EQ(reboot, 0u);
}

TEST_F(DriverRefreshTest, WithoutNewdevTheDriverIsInstalledByHand) {
  Start(win32sim::kWindows98);
  win32sim::FailLoadLibrary("NEWDEV.DLL");
  DWORD reboot = 0;
  EXPECT_TRUE(Update(1, &reboot));
  EXPECT_TRUE(setupsim::CallsOf("UpdateDriverForPlugAndPlayDevicesA").empty());
  EXPECT_EQ(setupsim::StateOf(kPadId)->InstalledSection, "TactoInstall");
  EXPECT_TRUE(setupsim::StateOf(kPadId)->Enabled);
  EXPECT_TRUE(win32sim::FileExists("C:\\WINDOWS\\SYSTEM\\tacto.vxd"));
  std::vector<std::string> difs;
  for (auto &c : setupsim::CallsOf("SetupDiCallClassInstaller")) difs.push_back(c.Detail);
  EXPECT_EQ(difs, (std::vector<std::string>{"DIF_PROPERTYCHANGE", "DIF_SELECTBESTCOMPATDRV",
                                            "DIF_INSTALLDEVICE", "DIF_INSTALLINTERFACES",
                                            "DIF_PROPERTYCHANGE"}));
  EXPECT_TRUE(Logged("[NA] NEWDEV.DLL"));
  EXPECT_TRUE(Logged("  Section:      TactoInstall"));
}

TEST_F(DriverRefreshTest, UninstallRemovesTheDeviceAndAsksForARestart) {
  Start(win32sim::kWindows98);
  DWORD reboot = 0;
  EXPECT_TRUE(Update(2, &reboot));
  EXPECT_EQ(reboot, 1u);
  EXPECT_TRUE(setupsim::StateOf(kPadId)->Removed);
  EXPECT_TRUE(Logged("Uninstalling Velmor Touchpad (0x"));
  EXPECT_TRUE(Logged("REBOOT is REQUIRED"));
}

TEST_F(DriverRefreshTest, CleanUpSetsTheRebootFlagWithoutTouchingDevices) {
  Start(win32sim::kWindows98);
  DWORD reboot = 0;
  EXPECT_TRUE(Update(16, &reboot));
  EXPECT_EQ(reboot, 1u);
  EXPECT_TRUE(setupsim::CallsOf("SetupDiCallClassInstaller").empty());
  EXPECT_TRUE(Logged("CLEANING UP"));
}

TEST_F(DriverRefreshTest, OnWindows95NoUpdateHandsOverToSetup95) {
  Start(win32sim::kWindows95);
  win32sim::PutFile("C:\\Program Files\\Tactra\\driverrefresh.dll", "image");
  // No device the INF serves: nothing is updated.
  setupsim::FailCall("SetupDiOpenDeviceInfoA", 0xE000020B);
  DWORD reboot = 0;
  EXPECT_TRUE(Update(1, &reboot));
  EXPECT_TRUE(Logged("OS:    Microsoft Windows 95"));
  EXPECT_TRUE(Logged("Copying OEM files.."));
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].Program, "SETUP95.EXE");
  std::string handOff = win32sim::FileData("C:\\PROGRA~1\\Tactra\\SETUP95.INI").value_or("");
  EXPECT_EQ(handOff.substr(0, handOff.find("\r\n")), kLog);
}

TEST_F(DriverRefreshTest, MissingSetupApiEntryFailsTheInf) {
  Start(win32sim::kWindows98);
  win32sim::RemoveExport("SETUPAPI.DLL", "SetupGetStringFieldA");
  DWORD reboot = 0;
  EXPECT_FALSE(Update(1, &reboot));
  EXPECT_TRUE(Logged("[FAILED] 0x00000000: SetupGetStringFieldA"));
  EXPECT_TRUE(Logged("ERR: 0x7F - The specified procedure could not be found."));
}

TEST_F(DriverRefreshTest, LineNumbersGoOnAcrossCalls) {
  Start(win32sim::kWindows98);
  DWORD reboot = 0;
  ntsim::ScopedProcess as(process_);
  HMODULE m = LoadLibraryA("driverrefresh.dll");
  ASSERT_NE(m, nullptr);
  auto update = reinterpret_cast<UpdateDriversProc>(GetProcAddress(m, "UpdateDrivers"));
  update(nullptr, kInf, 16, nullptr, &reboot);
  size_t first = LogLines().size();
  update(nullptr, kInf, 16, nullptr, &reboot);
  FreeLibrary(m);
  auto lines = LogLines();
  char expected[16];
  std::snprintf(expected, sizeof expected, "%03d: ", int(first));
  EXPECT_EQ(lines[first].substr(0, 5), expected);
}

}  // namespace
