// nt4install's custom actions as the Windows Installer runs them on NT 4:
// installNT4 copies the NT driver files beside the program, has ntportsetup
// install the touchpad's root device from the copied INF and takes the
// copies away again; UninstallNT4 starts the outside uninstaller and gives
// it 10 seconds. msi.dll is bound by its ordinals.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "msisim.h"
#include "nt4_machine.h"

namespace nt4test {
namespace {

using CustomAction = UINT(WINAPI *)(MSIHANDLE install);

constexpr const char *kSourceDir = "C:\\Package\\";
constexpr const char *kMedia = "C:\\Package\\WinNT";

class Nt4InstallTest : public Nt4Machine {
 protected:
  void SetUp() override {
    Nt4Machine::SetUp();
    win32sim::PutFile(std::string(kMedia) + "\\tactoNT.inf", kInfText);
    win32sim::PutFile(std::string(kMedia) + "\\txmoucls.sys", "class driver");
    win32sim::PutFile(std::string(kMedia) + "\\readme.txt", "not copied");
    win32sim::PutFile(std::string(kInstallDir) + "\\padagent.exe", "agent");
    session_ = msisim::NewSession({{"SOURCEDIR", kSourceDir}, {"INSTALLDIR", kInstallDir}});
  }
  void TearDown() override {
    msisim::EndSession(session_);
    msisim::ClearCalls();
    Nt4Machine::TearDown();
  }

  UINT Run(const char *action) {
    UINT result = 0xFFFF;
    ntsim::Job job([&] {
      ntsim::ScopedProcess as(process_);
      HMODULE m = LoadLibraryA("nt4install.dll");
      ASSERT_NE(m, nullptr);
      auto f = reinterpret_cast<CustomAction>(
          reinterpret_cast<void (*)()>(GetProcAddress(m, action)));
      ASSERT_NE(f, nullptr);
      result = f(session_);
      FreeLibrary(m);
    });
    EXPECT_TRUE(job.Wait(60 * 10'000'000LL));
    return result;
  }

  MSIHANDLE session_ = 0;
};

TEST_F(Nt4InstallTest, InstallsTheRootDeviceFromTheCopiedInfAndRemovesTheCopies) {
  EXPECT_EQ(Run("installNT4"), 0u);
  // The device was installed from the copy beside the program ...
  EXPECT_TRUE(Installed(kPs2Device));
  EXPECT_TRUE(ntsim::registry::KeyExists(kMustReboot));
  EXPECT_NE(Log().find("install_ps2_driver()\n-- PASS:"), std::string::npos);
  // ... and the copies are gone again; the program's own files stay.
  EXPECT_FALSE(win32sim::FileExists(kInf));
  EXPECT_FALSE(win32sim::FileExists(std::string(kInstallDir) + "\\txmoucls.sys"));
  EXPECT_TRUE(win32sim::FileExists(std::string(kInstallDir) + "\\padagent.exe"));
  std::vector<std::string> changes;
  for (auto &c : win32sim::FileChanges()) changes.push_back(c.What + " " + c.Path);
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "copy C:\\Package\\WinNT\\txmoucls.sys",
                         "copy C:\\Package\\WinNT\\tactoNT.inf",
                         "delete C:\\Program Files\\Tactra\\txmoucls.sys",
                         "delete C:\\Program Files\\Tactra\\tactoNT.inf",
                     }));
  // Only the two properties were read, through ordinal 73.
  for (auto &c : msisim::Calls()) EXPECT_EQ(c.Ordinal, 73) << c.Name;
  EXPECT_EQ(msisim::Calls().size(), 2u);
}

struct Refusal {
  const char *Name;
  std::map<std::string, std::string> Properties;
  const char *MissingLibrary;  // the loader cannot load it
  bool NoInstallProc;
};

class Nt4InstallRefusalTest : public Nt4InstallTest,
                              public ::testing::WithParamInterface<Refusal> {};

// Before anything is copied: an unreadable property, no ntportsetup, or no
// installproc in it.
TEST_P(Nt4InstallRefusalTest, FailsBeforeAnyFileIsCopied) {
  const Refusal &r = GetParam();
  msisim::EndSession(session_);
  session_ = msisim::NewSession(r.Properties);
  if (r.MissingLibrary) win32sim::FailLoadLibrary(r.MissingLibrary);
  if (r.NoInstallProc) win32sim::RemoveExport("ntportsetup.dll", "installproc");
  EXPECT_EQ(Run("installNT4"), UINT(ERROR_INSTALL_FAILURE));
  win32sim::ClearLoaderFaults();
  EXPECT_TRUE(win32sim::FileChanges().empty());
  EXPECT_FALSE(win32sim::FileExists(kLog));
  EXPECT_FALSE(setupsim::StateOf(kPs2Device));
}

const std::map<std::string, std::string> kBoth = {{"SOURCEDIR", kSourceDir},
                                                  {"INSTALLDIR", kInstallDir}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Nt4InstallRefusalTest,
    ::testing::Values(
        Refusal{"NoSourceDir", {{"INSTALLDIR", kInstallDir}}, nullptr, false},
        Refusal{"EmptyInstallDir", {{"SOURCEDIR", kSourceDir}, {"INSTALLDIR", ""}}, nullptr, false},
        Refusal{"InstallDirTooLongForTheBuffer",
                {{"SOURCEDIR", kSourceDir}, {"INSTALLDIR", "C:\\" + std::string(270, 'x')}},
                nullptr, false},
        // Short enough to read, too long to join with the INF's name.
        Refusal{"InstallDirTooLongToJoin",
                {{"SOURCEDIR", kSourceDir}, {"INSTALLDIR", "C:\\" + std::string(247, 'x')}},
                nullptr, false},
        Refusal{"NoPortSetup", kBoth, "ntportsetup.dll", false},
        Refusal{"NoInstallProc", kBoth, nullptr, true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Nt4InstallTest, UninstallStartsTheUninstallerFromTheInstallFolder) {
  EXPECT_EQ(Run("UninstallNT4"), 0u);
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].Call, "CreateProcessA");
  EXPECT_EQ(launches[0].ApplicationName, "C:\\Program Files\\Tactra\\UninstNT.exe");
  EXPECT_EQ(launches[0].CommandLine, " WINDOWS_INSTALLER");
}

// The uninstaller gets 10 s; the action succeeds while it still runs.
TEST_F(Nt4InstallTest, UninstallWaitsTenSecondsForTheUninstaller) {
  win32sim::RegisterBuiltInProgram("UninstNT.exe", [](HINSTANCE, LPSTR, int) {
    Sleep(60000);
    return 0;
  });
  win32sim::LaunchResult start;
  start.What = win32sim::LaunchResult::Outcome::Start;
  win32sim::SetLaunchResult("UninstNT.exe", start);
  LONGLONG before = ntsim::Now();
  EXPECT_EQ(Run("UninstallNT4"), 0u);
  EXPECT_EQ(ntsim::Now() - before, 10000 * 10'000LL);
  ASSERT_EQ(win32sim::Launches().size(), 1u);
  EXPECT_FALSE(win32sim::ProcessEnded(win32sim::Launches()[0].Started));
  win32sim::TerminateProcessOf(win32sim::Launches()[0].Started, 0);
}

TEST_F(Nt4InstallTest, UninstallFailsWhenTheUninstallerCannotStart) {
  win32sim::LaunchResult fail;
  fail.What = win32sim::LaunchResult::Outcome::Fail;
  win32sim::SetLaunchResult("UninstNT.exe", fail);
  EXPECT_EQ(Run("UninstallNT4"), UINT(ERROR_INSTALL_FAILURE));
  msisim::EndSession(session_);
  session_ = msisim::NewSession();
  EXPECT_EQ(Run("UninstallNT4"), UINT(ERROR_INSTALL_FAILURE));
  EXPECT_EQ(win32sim::Launches().size(), 1u);
}

// The installer's library serves the property calls at ordinals 73 and 144,
// and nt4install does not load without them.
TEST_F(Nt4InstallTest, BindsMsiByOrdinal) {
  auto exports = win32sim::ExportTable("msi.dll");
  ASSERT_EQ(exports.size(), 144u);
  EXPECT_EQ(exports[72], "MsiGetPropertyA");
  EXPECT_EQ(exports[143], "MsiSetPropertyA");
  EXPECT_EQ(win32sim::ExportTable("nt4install.dll"),
            (std::vector<std::string>{"UninstallNT4", "installNT4"}));
  ntsim::ScopedProcess as(process_);
  win32sim::RemoveExport("msi.dll", "MsiSetPropertyA");
  EXPECT_EQ(LoadLibraryA("nt4install.dll"), nullptr);
  win32sim::ClearLoaderFaults();
}

// The stand-in's property read, as the installer documents it: the length
// without the terminator comes back, and a short buffer gets what fits.
TEST_F(Nt4InstallTest, ThePropertyReadReportsLengthsAndShortBuffers) {
  ntsim::ScopedProcess as(process_);
  HMODULE msi = LoadLibraryA("msi.dll");
  ASSERT_NE(msi, nullptr);
  auto get = reinterpret_cast<PFN_MSIGETPROPERTYA>(
      reinterpret_cast<void (*)()>(GetProcAddress(msi, MAKEINTRESOURCEA(73))));
  auto set = reinterpret_cast<PFN_MSISETPROPERTYA>(
      reinterpret_cast<void (*)()>(GetProcAddress(msi, MAKEINTRESOURCEA(144))));
  ASSERT_TRUE(get && set);
  char buffer[8];
  DWORD size = sizeof buffer;
  EXPECT_EQ(set(session_, "NeedReboot", "1"), UINT(ERROR_SUCCESS));
  EXPECT_EQ(get(session_, "NeedReboot", buffer, &size), UINT(ERROR_SUCCESS));
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(size, 1u);
  size = 8;  // "C:\Program Files\Tactra" does not fit
  EXPECT_EQ(get(session_, "INSTALLDIR", buffer, &size), UINT(ERROR_MORE_DATA));
  EXPECT_STREQ(buffer, "C:\\Prog");
  EXPECT_EQ(size, 23u);
  size = 8;
  EXPECT_EQ(get(session_, "NoSuchProperty", buffer, &size), UINT(ERROR_SUCCESS));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(get(0xBAD, "INSTALLDIR", buffer, &size), UINT(ERROR_INVALID_HANDLE));
  EXPECT_EQ(msisim::Property(session_, "NeedReboot"), "1");
  FreeLibrary(msi);
}

}  // namespace
}  // namespace nt4test
