// driverrefresh.dll's harder cases: several INF files in one call, INFs the
// reader cannot use, the system report's variants, the Setup API's error
// names, and the by-hand install over two devices or a device that cannot
// be disabled.
#include <string>
#include <vector>

#include "filesim.h"
#include "kernel_fixture.h"
#include "setupsim.h"
#include "win32sim.h"

namespace {

using UpdateDriversProc = BOOL(WINAPI *)(HWND, LPCSTR, DWORD, HWND, DWORD *);

constexpr const char *kFolder = "C:\\Media\\Win98\\";
constexpr const char *kLog = "C:\\WINDOWS\\TEMP\\driverrefresh.log";
constexpr const char *kPadId = "ACPI\\PNP0F13\\4&1A2B&0";

std::string Inf(bool withManufacturer = true) {
  std::string text =
      "[Version]\n"
      "Signature=\"$CHICAGO$\"\n"
      "Class=Mouse\n"
      "ClassGUID={4D36E96F-E325-11CE-BFC1-08002BE10318}\n"
      "Provider=%Velmor%\n";
  if (withManufacturer) text += "[Manufacturer]\n%Velmor%=Models\n";
  return text +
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
}

class DriverRefreshCasesTest : public testsupport::KernelTest {
 protected:
  void Start(const win32sim::Version &version = win32sim::kWindows98) {
    process_ = win32sim::NewProcess("msiexec.exe", "S-1-5-21-1000", version);
    win32sim::PutFile(std::string(kFolder) + "tacto.vxd", "vxd");
  }
  static DWORD AddPad(const std::string &instanceId) {
    setupsim::Device pad;
    pad.InstanceId = instanceId;
    pad.HardwareIds = {"ACPI\\PNP0F13"};
    pad.CompatibleIds = {"*PNP0F13"};
    return setupsim::AddDevice(pad);
  }

  BOOL Update(const std::string &inf, DWORD mode, DWORD *reboot) {
    ntsim::ScopedProcess as(process_);
    HMODULE m = LoadLibraryA("driverrefresh.dll");
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return FALSE;
    auto update = reinterpret_cast<UpdateDriversProc>(GetProcAddress(m, "UpdateDrivers"));
    BOOL ok = update ? update(nullptr, inf.c_str(), mode, nullptr, reboot) : FALSE;
    FreeLibrary(m);
    return ok;
  }

  static std::string Log() { return win32sim::FileData(kLog).value_or(""); }
  static int Count(const std::string &text) {
    std::string log = Log();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  static bool Logged(const std::string &text) { return Count(text) > 0; }

  PEPROCESS process_ = nullptr;
};

TEST_F(DriverRefreshCasesTest, ASecondInfThatFailsFailsTheCallAfterAllThreeRan) {
  Start();
  AddPad(kPadId);
  for (const char *name : {"a.inf", "b.inf", "c.inf"}) win32sim::PutFile(std::string(kFolder) + name, Inf());
  // The second INF's device set cannot be made.
  setupsim::FailCall("SetupDiCreateDeviceInfoList", ERROR_NOT_ENOUGH_MEMORY, 2);
  DWORD reboot = 0;
  // The named file need not exist: every INF of its folder is processed.
  EXPECT_FALSE(Update(std::string(kFolder) + "missing.inf", 1, &reboot));
  EXPECT_EQ(Count(std::string(75, '>')), 3);
  EXPECT_EQ(Count(std::string(75, '<')), 3);
  EXPECT_EQ(Count("UPDATING DRIVERS"), 2);
  EXPECT_EQ(setupsim::CallsOf("UpdateDriverForPlugAndPlayDevicesA").size(), 2u);
  EXPECT_TRUE(Logged("SetupDiCreateDeviceInfoList call failed"));
}

TEST_F(DriverRefreshCasesTest, AnInfWithoutManufacturersFindsNoDevices) {
  Start();
  AddPad(kPadId);
  win32sim::PutFile(std::string(kFolder) + "tacto.inf", Inf(false));
  DWORD reboot = 0;
  EXPECT_TRUE(Update(std::string(kFolder) + "tacto.inf", 1, &reboot));
  EXPECT_TRUE(Logged("WRN: 'Manufacturer' section is absent"));
  EXPECT_TRUE(Logged("  Found 0 device(s)"));
  EXPECT_TRUE(setupsim::CallsOf("UpdateDriverForPlugAndPlayDevicesA").empty());
  EXPECT_TRUE(Logged("Copying OEM files.."));
}

TEST_F(DriverRefreshCasesTest, TheReportNamesTheSystemAndItsLanguage) {
  struct Case {
    const win32sim::Version *Version;
    WORD Language;
    const char *System, *VersionLine, *LanguageLine;
  } cases[] = {
      {&win32sim::kWindows95, 0x0409, "OS:    Microsoft Windows 95", "Version 4.0  (Build 950)",
       "         English (United States) (0x409)"},
      {&win32sim::kWindows98, 0x0407, "OS:    Microsoft Windows 98", "Version 4.10  (Build 1998)",
       "         German (Standard) (0x407)"},
      {&win32sim::kWindowsMe, 0x0C7F, "OS:    Microsoft Windows ME", "Version 4.90  (Build 3000)",
       "         (null) (0xc7f)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.System);
    TearDown();
    SetUp();
    Start(*c.Version);
    win32sim::SetSystemLanguage(c.Language);
    win32sim::PutFile(std::string(kFolder) + "tacto.inf", Inf());
    DWORD reboot = 0;
    EXPECT_TRUE(Update(std::string(kFolder) + "tacto.inf", 16, &reboot));
    EXPECT_TRUE(Logged(c.System));
    EXPECT_TRUE(Logged(c.VersionLine));
    EXPECT_TRUE(Logged(c.LanguageLine));
  }
}

TEST_F(DriverRefreshCasesTest, SetupApiErrorsWithoutSystemTextAreLoggedByName) {
  struct Case {
    DWORD Error;
    const char *Line;
  } cases[] = {{0xE0000203, "ERR: 0x203 - NO_DRIVER_SELECTED"},
               {0xE0000002, "ERR: 0x2 - SECTION_NAME_TOO_LONG"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Line);
    TearDown();
    SetUp();
    Start();
    win32sim::SetEnglishMessages(false);
    win32sim::PutFile(std::string(kFolder) + "tacto.inf", Inf());
    setupsim::FailCall("SetupDiCreateDeviceInfoList", c.Error);
    DWORD reboot = 0;
    Update(std::string(kFolder) + "tacto.inf", 1, &reboot);
    std::string log = Log();
    size_t message = log.find(": SetupDiCreateDeviceInfoList call failed");
    ASSERT_NE(message, std::string::npos);
    // The name follows the numbered message on a line of its own.
    size_t name = log.find(std::string("\n") + c.Line, message);
    EXPECT_NE(name, std::string::npos) << log.substr(message, 200);
  }
}

TEST_F(DriverRefreshCasesTest, WithoutNewdevOneDeviceThatInstalledIsEnough) {
  // The devices are updated in the order of their ids; the first or the
  // second fails its installation.
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    TearDown();
    SetUp();
    Start();
    DWORD pads[] = {AddPad("ACPI\\PNP0F13\\4&1A2B&0"), AddPad("ACPI\\PNP0F13\\4&1A2B&1")};
    win32sim::PutFile(std::string(kFolder) + "tacto.inf", Inf());
    win32sim::FailLoadLibrary("NEWDEV.DLL");
    setupsim::FailCall("SetupDiCallClassInstaller", ERROR_GEN_FAILURE, 1, "DIF_INSTALLDEVICE",
                       pads[failing]);
    DWORD reboot = 0;
    EXPECT_TRUE(Update(std::string(kFolder) + "tacto.inf", 1, &reboot));
    EXPECT_TRUE(Logged("UpdateDriver98(0x"));
    // Only when the last device failed is the INF copied by hand as well.
    EXPECT_EQ(Logged("Copying OEM files.."), failing == 1);
  }
}

TEST_F(DriverRefreshCasesTest, ADeviceThatCannotBeDisabledCountsAsUpdated) {
  Start();
  AddPad(kPadId);
  win32sim::PutFile(std::string(kFolder) + "tacto.inf", Inf());
  win32sim::FailLoadLibrary("NEWDEV.DLL");
  setupsim::FailCall("SetupDiCallClassInstaller", ERROR_GEN_FAILURE, 1, "DIF_PROPERTYCHANGE");
  DWORD reboot = 0;
  EXPECT_TRUE(Update(std::string(kFolder) + "tacto.inf", 1, &reboot));
  EXPECT_TRUE(Logged(": Driver updated successfully"));
  std::vector<std::string> difs;
  for (auto &c : setupsim::CallsOf("SetupDiCallClassInstaller")) difs.push_back(c.Detail);
  EXPECT_EQ(difs, std::vector<std::string>{"DIF_PROPERTYCHANGE"});
  EXPECT_FALSE(Logged("Copying OEM files.."));
}

TEST_F(DriverRefreshCasesTest, ARebootFlagPassedInStaysSet) {
  Start();
  AddPad(kPadId);
  win32sim::PutFile(std::string(kFolder) + "tacto.inf", Inf());
  DWORD reboot = 1;
  EXPECT_TRUE(Update(std::string(kFolder) + "tacto.inf", 1, &reboot));
  EXPECT_EQ(reboot, 1u);
  EXPECT_TRUE(Logged("REBOOT is REQUIRED"));
}

}  // namespace
