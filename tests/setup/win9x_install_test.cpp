// install9X on simulated Windows 95, 98 and ME: the package folder it fills
// from the media, the INF it hands to the real driverrefresh, the progress
// window, and the results of everything that can go wrong before that.
#include "win9x_fixture.h"

namespace {

using namespace win9xtest;

// Covers the whole path of a good install: read the properties, empty and fill the package folder,
// show the progress window and hand the copied INF to driverrefresh.
TEST_F(Win9xInstallTest, OnWindows98ThePackageFolderGetsTheDriverFilesAndIsInstalled) {
  Start(win32sim::kWindows98);
  PutPackage("Win98", "tacto.inf");
  for (const char *name : {"setup.exe", "tactoapi.dll", "pad.sys", "readme.txt"})
    win32sim::PutFile(std::string(kMedia) + "\\Win98\\" + name, name);
  win32sim::PutFile(std::string(kMedia) + "\\Win98\\Extras\\more.dll", "more");
  // Left from an earlier install; it must be gone afterwards, so the folder has to be emptied
  // before it is filled.
  win32sim::PutFile(Folder("Driver98\\stale.vxd"), "old");

  EXPECT_EQ(Run("install9X"), 0u);

  // The comparison is exact and ordered: exe, dll, vxd, sys, inf, which is not the order the files
  // were put on the media. readme.txt and the Extras subfolder are not copied.
  EXPECT_EQ(win32sim::FolderEntries(Folder("Driver98")),
            (std::vector<std::string>{"setup.exe", "tactoapi.dll", "tacto.vxd", "pad.sys",
                                      "tacto.inf"}));
  EXPECT_EQ(InstalledInf(), Folder("Driver98\\tacto.inf"));
  ASSERT_EQ(setupsim::CallsOf("UpdateDriverForPlugAndPlayDevicesA").size(), 1u);
  // Both properties are read through msi.dll's ordinal 73.
  std::vector<std::string> read;
  for (auto &c : msisim::Calls())
    if (c.Ordinal == 73) read.push_back(c.Name);
  EXPECT_EQ(read, (std::vector<std::string>{"SOURCEDIR", "INSTALLDIR"}));
  // The progress window is gone once the action returns; driverrefresh moved
  // its bar while it searched the INF folders.
  auto windows = ProgressWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_GE(windows[0].Closed, 0);
  // No installer dialog is up in this run, so the desktop is the owner.
  EXPECT_EQ(windows[0].Owner, GetDesktopWindow());
  // The fixture's hook adds one entry for each progress bar that receives WM_DESTROY, so one entry
  // means one bar was shown and ended.
  ASSERT_EQ(bars_.size(), 1u);
  ASSERT_FALSE(bars_[0].empty());
  EXPECT_EQ(bars_[0].back(), 100);
}

TEST_F(Win9xInstallTest, EachVersionInstallsItsOwnPackage) {
  struct Case {
    const win32sim::Version *Version;
    const char *Media, *Inf, *Package;
  } cases[] = {{&win32sim::kWindows98, "Win98", "tacto.inf", "Driver98"},
               {&win32sim::kWindowsMe, "WinME", "tacto.inf", "DriverME"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Media);
    // The framework has already run SetUp once and will run TearDown after the last case, so each
    // pass tears down first and then sets up a new machine. Members such as bars_ are not reset by
    // this.
    TearDown();
    SetUp();
    Start(*c.Version);
    // Every version's media is on the disc; only the running one's is used.
    PutPackage("Win98", "tacto.inf");
    PutPackage("WinME", "tacto.inf");
    PutPackage("Win95", "tacto95.inf");
    EXPECT_EQ(Run("install9X"), 0u);
    EXPECT_EQ(InstalledInf(), Folder(std::string(c.Package) + "\\" + c.Inf));
    // Exactly one of the three folders may exist. On Windows ME that is DriverME, though the media
    // offers packages for 95 and 98 too.
    for (const char *other : {"Driver95", "Driver98", "DriverME"})
      EXPECT_EQ(win32sim::FolderExists(Folder(other)), std::string(other) == c.Package) << other;
  }
}

// The two Redist files take different paths: SetupAPI.dll already exists in the Windows folder and
// is not copied, while CfgMgr32.dll is missing and goes to the system folder.
TEST_F(Win9xInstallTest, OnWindows95OnlyMissingSetupFilesComeFromTheRedistFolder) {
  Start(win32sim::kWindows95);
  PutPackage("Win95", "tacto95.inf");
  win32sim::PutFile(std::string(kMedia) + "\\Redist\\SetupAPI.dll", "redist setupapi");
  win32sim::PutFile(std::string(kMedia) + "\\Redist\\CfgMgr32.dll", "redist cfgmgr");
  // The name is in another case than on the media, so the check for an existing file must ignore
  // case.
  win32sim::PutFile("C:\\WINDOWS\\SETUPAPI.DLL", "windows' own");

  EXPECT_EQ(Run("install9X"), 0u);

  EXPECT_FALSE(win32sim::FileExists("C:\\WINDOWS\\SYSTEM\\SetupAPI.dll"));
  EXPECT_EQ(win32sim::FileData("C:\\WINDOWS\\SYSTEM\\CfgMgr32.dll"), "redist cfgmgr");
  EXPECT_TRUE(win32sim::FileExists(Folder("Driver95\\tacto95.inf")));
  std::string log = win32sim::FileData(kLog).value_or("");
  EXPECT_NE(log.find("OS:    Microsoft Windows 95"), std::string::npos);
}

// Here the existing copy is in the system folder itself and must not be overwritten. Redist holds
// no SetupAPI.dll this time, and the action still returns 0.
TEST_F(Win9xInstallTest, RedistFilesAlreadyInTheSystemFolderStay) {
  Start(win32sim::kWindows95);
  PutPackage("Win95", "tacto95.inf");
  win32sim::PutFile(std::string(kMedia) + "\\Redist\\CfgMgr32.dll", "redist cfgmgr");
  win32sim::PutFile("C:\\WINDOWS\\SYSTEM\\CFGMGR32.DLL", "system's own");
  EXPECT_EQ(Run("install9X"), 0u);
  EXPECT_EQ(win32sim::FileData("C:\\WINDOWS\\SYSTEM\\CFGMGR32.DLL"), "system's own");
}

// When the old package folder can't be removed, nothing is copied into it and driverrefresh gets
// the INF straight from the media, which still counts as success.
TEST_F(Win9xInstallTest, APackageFolderThatCannotBeRemadeHandsOverTheMediaInf) {
  struct Case {
    const win32sim::Version *Version;
    const char *Media, *Inf, *Package;
  } cases[] = {{&win32sim::kWindows98, "Win98", "tacto.inf", "Driver98"},
               {&win32sim::kWindowsMe, "WinME", "tacto.inf", "DriverME"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Media);
    TearDown();
    SetUp();
    Start(*c.Version);
    PutPackage(c.Media, c.Inf);
    // A subfolder keeps the old folder in place; its files still go.
    win32sim::PutFile(Folder(std::string(c.Package) + "\\old.inf"), "old");
    win32sim::MakeFolder(Folder(std::string(c.Package) + "\\Keep"));
    EXPECT_EQ(Run("install9X"), 0u);
    // SOURCEDIR ends in a backslash here, so this path also shows that no second one is added when
    // the folder name is appended.
    EXPECT_EQ(InstalledInf(), std::string(kMedia) + "\\" + c.Media + "\\" + c.Inf);
    // old.inf is deleted and no new file arrives; just the subfolder that blocked the removal is
    // left.
    EXPECT_EQ(win32sim::FolderEntries(Folder(c.Package)), std::vector<std::string>{"Keep"});
  }
}

TEST_F(Win9xInstallTest, TheInstallersDialogParentsTheProgressWindow) {
  Start(win32sim::kWindows98);
  PutPackage("Win98", "tacto.inf");
  RunOptions options;
  options.InstallerWindow = true;
  EXPECT_EQ(Run("install9X", options), 0u);
  auto windows = ProgressWindows();
  ASSERT_EQ(windows.size(), 1u);
  // Checked before the owner, because a dialog that failed to open would leave null here and make
  // the comparison below meaningless.
  ASSERT_NE(installerWindow_, nullptr);
  EXPECT_EQ(windows[0].Owner, installerWindow_);
}

// Each case breaks one precondition: a property, msi.dll, driverrefresh or its export. All are
// needed before the action shows a window or touches a folder, so a failure leaves no trace.
TEST_F(Win9xInstallTest, FailuresBeforeTheDriverUpdateFailTheInstall) {
  struct Case {
    const char *Name;
    std::map<std::string, std::string> Properties;
    const char *FailLoad;      // a library that cannot be loaded
    const char *RemoveExport;  // driverrefresh's export that is missing
  } cases[] = {
      {"no SOURCEDIR", {{"INSTALLDIR", kInstallDir}}, nullptr, nullptr},
      {"empty INSTALLDIR", {{"SOURCEDIR", kMedia}, {"INSTALLDIR", ""}}, nullptr, nullptr},
      {"no msi.dll", {{"SOURCEDIR", kMedia}, {"INSTALLDIR", kInstallDir}}, "msi.dll", nullptr},
      {"no driverrefresh", {{"SOURCEDIR", kMedia}, {"INSTALLDIR", kInstallDir}},
       "driverrefresh.dll", nullptr},
      {"no UpdateDrivers", {{"SOURCEDIR", kMedia}, {"INSTALLDIR", kInstallDir}}, nullptr,
       "UpdateDrivers"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // TearDown also clears the loader faults, so a library that failed to load in one case loads
    // again in the next.
    TearDown();
    SetUp();
    Start(win32sim::kWindows98, c.Properties);
    PutPackage("Win98", "tacto.inf");
    if (c.FailLoad) win32sim::FailLoadLibrary(c.FailLoad);
    if (c.RemoveExport) win32sim::RemoveExport("driverrefresh.dll", c.RemoveExport);
    // 1603 is ERROR_INSTALL_FAILURE, the Windows Installer's code for a fatal error during
    // installation.
    EXPECT_EQ(Run("install9X"), 1603u);
    EXPECT_TRUE(ProgressWindows().empty());
    EXPECT_FALSE(win32sim::FolderExists(Folder("Driver98")));
    EXPECT_TRUE(setupsim::Calls().empty());
  }
}

// Unlike the cases above, this failure comes late: the progress window has been shown once before
// the update finds no INF and the action returns 1603.
TEST_F(Win9xInstallTest, AFailedDriverUpdateFailsTheInstall) {
  Start(win32sim::kWindows98);
  // The media holds no INF, so the package folder holds none either.
  win32sim::PutFile(std::string(kMedia) + "\\Win98\\tacto.vxd", "vxd");
  EXPECT_EQ(Run("install9X"), 1603u);
  EXPECT_EQ(ProgressWindows().size(), 1u);
}

// The fixture skips InitCommonControls, so the window can't be created. The action then returns 0
// without making the package folder, and the missing log shows that driverrefresh did no work.
TEST_F(Win9xInstallTest, WithoutAProgressWindowNothingIsDoneAndTheInstallSucceeds) {
  Start(win32sim::kWindows98);
  PutPackage("Win98", "tacto.inf");
  RunOptions options;
  options.CommonControls = false;  // no progress-bar class in the process
  EXPECT_EQ(Run("install9X", options), 0u);
  EXPECT_FALSE(win32sim::FolderExists(Folder("Driver98")));
  EXPECT_FALSE(win32sim::FileExists(kLog));
}

TEST_F(Win9xInstallTest, OutsideWindows9xTheInstallFailsAndTheUninstallSucceedsUntouched) {
  for (const auto *version : {&win32sim::kWindowsNT4, &win32sim::kWindows2000}) {
    // Names the failing version in the output: NT 4.0 gives 4 * 100 + 0 = 400 and Windows 2000
    // gives 500.
    SCOPED_TRACE(version->Major * 100 + version->Minor);
    TearDown();
    SetUp();
    Start(*version);
    PutPackage("Win98", "tacto.inf");
    // Made by hand, since the install is refused here; without it the last check could not show
    // that Uninstall9X leaves the folder alone.
    win32sim::MakeFolder(Folder("Driver98"));
    EXPECT_EQ(Run("install9X"), 1603u);
    EXPECT_EQ(Run("Uninstall9X"), 0u);
    EXPECT_TRUE(setupsim::Calls().empty());
    EXPECT_TRUE(win32sim::FolderExists(Folder("Driver98")));
  }
}

// The exact comparison fails on an added, renamed or reordered export. Uninstall9X comes first, as
// capital U sorts before small i in byte order.
TEST_F(Win9xInstallTest, TheActionsAreTheLibrarysOnlyExportsInTheirOrder) {
  EXPECT_EQ(win32sim::ExportTable("win9xinstall.dll"),
            (std::vector<std::string>{"Uninstall9X", "install9X"}));
}

}  // namespace
