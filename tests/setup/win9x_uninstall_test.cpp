// Uninstall9X on simulated Windows 98 and ME after an install: driverrefresh
// removes the devices, then the agent's start-up entries and the package
// folder go; a removal that fails leaves both and still succeeds.
#include "win9x_fixture.h"

namespace {

using namespace win9xtest;

class Win9xUninstallTest : public Win9xInstallTest {
 protected:
  // An install that went through, as the package leaves it.
  void Installed(const win32sim::Version &version, const char *media, const char *package) {
    Start(version);
    PutPackage(media, "tacto.inf");
    ASSERT_EQ(Run("install9X"), 0u);
    ASSERT_TRUE(win32sim::FolderExists(Folder(package)));
    // Uninstalling reads INSTALLDIR only.
    msisim::SetProperty(session_, "SOURCEDIR", "");
    msisim::ClearCalls();
    setupsim::ClearCalls();
    bars_.clear();
  }
};

TEST_F(Win9xUninstallTest, RemovesTheDevicesThenTheAgentEntriesAndThePackageFolder) {
  const struct {
    const win32sim::Version *Version;
    const char *Media, *Package;
  } cases[] = {{&win32sim::kWindows98, "Win98", "Driver98"},
               {&win32sim::kWindowsMe, "WinME", "DriverME"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Media);
    TearDown();
    SetUp();
    Installed(*c.Version, c.Media, c.Package);
    PutRunValue("Agent", REG_SZ, "C:\\PROGRA~1\\Tactra\\PADAGENT.EXE");
    PutRunValue("Other", REG_SZ, "C:\\WINDOWS\\other.exe");

    EXPECT_EQ(Run("Uninstall9X"), 0u);

    EXPECT_TRUE(setupsim::StateOf(kPadId)->Removed);
    EXPECT_EQ(RunValueNames(), std::vector<std::string>{"Other"});
    EXPECT_FALSE(win32sim::FolderExists(Folder(c.Package)));
    for (auto &call : msisim::Calls()) EXPECT_EQ(call.Name, "INSTALLDIR");
    auto windows = ProgressWindows();
    ASSERT_EQ(windows.size(), 2u);  // the install's, then the uninstall's
    EXPECT_EQ(windows[1].Owner, GetDesktopWindow());
    // driverrefresh moves the bar only while it searches for old INF copies,
    // which it does not do when removing.
    ASSERT_EQ(bars_.size(), 1u);
    EXPECT_TRUE(bars_[0].empty());
  }
}

TEST_F(Win9xUninstallTest, AtMostThreeAgentEntriesGo) {
  Installed(win32sim::kWindows98, "Win98", "Driver98");
  PutRunValue("One", REG_SZ, "padagent.exe");
  PutRunValue("Two", REG_SZ, "C:\\Tactra\\PadAgent.exe /start");
  PutRunValue("Binary", REG_BINARY, "padagent");
  PutRunValue("Three", REG_SZ, "PADAGENT");
  PutRunValue("Four", REG_SZ, "run padAgent");
  EXPECT_EQ(Run("Uninstall9X"), 0u);
  EXPECT_EQ(RunValueNames(), (std::vector<std::string>{"Binary", "Four"}));
}

TEST_F(Win9xUninstallTest, AnEntryTooLongToReadEndsTheWalk) {
  Installed(win32sim::kWindows98, "Win98", "Driver98");
  PutRunValue("Short", REG_SZ, "padagent.exe");
  PutRunValue("Long", REG_SZ, "padagent.exe " + std::string(300, 'x'));
  PutRunValue("Late", REG_SZ, "padagent.exe -late");
  EXPECT_EQ(Run("Uninstall9X"), 0u);
  EXPECT_EQ(RunValueNames(), (std::vector<std::string>{"Long", "Late"}));
}

TEST_F(Win9xUninstallTest, AFailedRemovalLeavesEverythingAndStillSucceeds) {
  Installed(win32sim::kWindows98, "Win98", "Driver98");
  PutRunValue("Agent", REG_SZ, "padagent.exe");
  // driverrefresh cannot bind the Setup API, so it removes nothing.
  win32sim::RemoveExport("SETUPAPI.DLL", "SetupGetStringFieldA");
  EXPECT_EQ(Run("Uninstall9X"), 0u);
  EXPECT_FALSE(setupsim::StateOf(kPadId)->Removed);
  EXPECT_EQ(RunValueNames(), std::vector<std::string>{"Agent"});
  EXPECT_TRUE(win32sim::FileExists(Folder("Driver98\\tacto.inf")));
}

TEST_F(Win9xUninstallTest, WithoutInstallDirTheUninstallFails) {
  Installed(win32sim::kWindows98, "Win98", "Driver98");
  msisim::SetProperty(session_, "INSTALLDIR", "");
  EXPECT_EQ(Run("Uninstall9X"), 1603u);
  EXPECT_FALSE(setupsim::StateOf(kPadId)->Removed);
  EXPECT_TRUE(win32sim::FolderExists(Folder("Driver98")));
}

}  // namespace
