// The installer libraries' shared helpers, built once per library variant
// (this file is compiled into one test program per variant): path joining,
// the case-insensitive search, the parent-window lookup with its traces,
// and copying and deleting a folder's files by the variant's patterns on
// the simulated disk.
#include <cstring>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "filesim.h"
#include "kernel_fixture.h"
#include "setuphelpers.h"
#include "win32sim.h"

#if defined(SETUP_HELPERS_PNPINSTALLER)
namespace {
std::vector<std::string> g_setupLog;
}
void SetupLogTrace(const char *text) { g_setupLog.push_back(text); }
#endif

namespace {

constexpr const char *kInstallerClass = "MsiDialogCloseClass";

#if defined(SETUP_HELPERS_WIN9XINSTALL)
const std::vector<std::string> kPatterns = {"*.exe", "*.dll", "*.vxd", "*.dll", "*.sys", "*.inf"};
#else
const std::vector<std::string> kPatterns = {"*.sys", "*.inf"};
#endif

class HelpersTest : public testsupport::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    process_ = win32sim::NewProcess("msiexec.exe", "S-1-5-21-1000", win32sim::kWindows98);
#if defined(SETUP_HELPERS_PNPINSTALLER)
    g_setupLog.clear();
#endif
  }

  // What the variant traced, in order.
  std::vector<std::string> Traces() {
#if defined(SETUP_HELPERS_NT4INSTALL)
    return win32sim::DebugStrings(process_);
#elif defined(SETUP_HELPERS_PNPINSTALLER)
    return g_setupLog;
#else
    EXPECT_TRUE(win32sim::DebugStrings(process_).empty());
    return {};
#endif
  }

  PEPROCESS process_ = nullptr;
};

// ---- CombinePath ------------------------------------------------------------------------------

struct JoinCase {
  const char *Name;
  const char *Dir;
  const char *File;
  int Result;
  const char *Out;  // null: the buffer is left as it was
};

class CombinePathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(CombinePathTest, JoinsWithOneBackslash) {
  const JoinCase &c = GetParam();
  char out[MAX_PATH];
  std::memset(out, 'x', sizeof out);
  out[MAX_PATH - 1] = 0;
  std::string before = out;
  EXPECT_EQ(CombinePath(out, c.Dir, c.File), c.Result);
  EXPECT_EQ(std::string(out), c.Out ? std::string(c.Out) : before);
}

// 254 characters: with a backslash and a 5-character name the path no
// longer fits 260 bytes with its NUL; a 4-character name just does.
const std::string kLongDir = "C:\\" + std::string(251, 'd');

INSTANTIATE_TEST_SUITE_P(
    Paths, CombinePathTest,
    ::testing::Values(JoinCase{"DirWithoutBackslash", "C:\\Media\\Win98", "tacto.inf", 1,
                               "C:\\Media\\Win98\\tacto.inf"},
                      JoinCase{"DirWithBackslash", "C:\\Media\\Win98\\", "tacto.inf", 1,
                               "C:\\Media\\Win98\\tacto.inf"},
                      JoinCase{"DriveRoot", "C:\\", "x.sys", 1, "C:\\x.sys"},
                      JoinCase{"NullDir", nullptr, "x.sys", 0, nullptr},
                      JoinCase{"NullName", "C:\\", nullptr, 0, nullptr},
                      JoinCase{"TooLongForMaxPath", kLongDir.c_str(), "a.sys", 0, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(CombinePathNull, NullOutIsRefused) { EXPECT_EQ(CombinePath(nullptr, "C:\\", "a"), 0); }

TEST(CombinePathFit, LongestJoinKeepsItsLastCharacter) {
  char out[MAX_PATH];
  ASSERT_EQ(CombinePath(out, kLongDir.c_str(), "a.sy"), 1);
  EXPECT_EQ(std::strlen(out), size_t(MAX_PATH - 1));
  EXPECT_EQ(std::string(out), kLongDir + "\\a.sy");
}

// ---- StringContainsNoCase ---------------------------------------------------------------------

struct ContainsCase {
  const char *Name;
  const char *Needle;
  const char *Text;
  int Result;
};

class ContainsTest : public ::testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsTest, IgnoresCase) {
  const ContainsCase &c = GetParam();
  EXPECT_EQ(StringContainsNoCase(c.Needle, c.Text), c.Result);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ContainsTest,
    ::testing::Values(
        ContainsCase{"AtTheStart", "PADAGENT", "padagent.exe /start", 1},
        ContainsCase{"InTheMiddle", "PadAgent", "C:\\Tactra\\PADAGENT.EXE -q", 1},
        ContainsCase{"AtTheEnd", "agent.EXE", "C:\\Tactra\\padAgent.exe", 1},
        ContainsCase{"EqualLengthOtherCase", "Velmor", "vELMOR", 1},
        ContainsCase{"EqualLengthDifferent", "Velmor", "Velmar", 0},
        ContainsCase{"NeedleLongerThanText", "padagent.exe", "padagent", 0},
        ContainsCase{"NotThere", "padagent", "C:\\Tools\\other.exe", 0},
        ContainsCase{"OneShortOfTheEnd", "exe!", "padagent.exe", 0},
        ContainsCase{"EmptyNeedle", "", "anything", 1},
        ContainsCase{"BothEmpty", "", "", 1},
        ContainsCase{"HighBytesCompareAsThemselves", "\xC9t\xE9", "l'\xC9T\xE9 long", 1}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- GetParentWindowByClass -------------------------------------------------------------------

TEST_F(HelpersTest, InstallerDialogIsTheParentAndComesForward) {
  win32sim::TestWindow::Options o;
  o.Class = kInstallerClass;
  o.Title = "Tactra Setup";
  o.Rect = {10, 10, 400, 300};
  win32sim::TestWindow dialog(process_, o);
  win32sim::TestWindow other(process_, {});
  ntsim::ScopedProcess as(process_);
  HWND out = nullptr;
  EXPECT_EQ(GetParentWindowByClass(&out, kInstallerClass), 1);
  EXPECT_EQ(out, dialog.Handle());
  EXPECT_EQ(GetForegroundWindow(), dialog.Handle());
  EXPECT_EQ(Traces(), (std::vector<std::string>{
#if !defined(SETUP_HELPERS_WIN9XINSTALL)
                          "GetParentWindowByClass\n", "Found the window\n",
                          "Setting foreground window\n"
#endif
                      }));
}

TEST_F(HelpersTest, WithoutTheInstallerDialog) {
  win32sim::TestWindow other(process_, {});
  ntsim::ScopedProcess as(process_);
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  HWND out = untouched;
  EXPECT_EQ(GetParentWindowByClass(&out, kInstallerClass), 0);
#if defined(SETUP_HELPERS_PNPINSTALLER)
  // The launcher falls back to the desktop itself.
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(Traces(), std::vector<std::string>{"GetParentWindowByClass\n"});
#elif defined(SETUP_HELPERS_NT4INSTALL)
  EXPECT_EQ(out, GetDesktopWindow());
  EXPECT_EQ(Traces(), std::vector<std::string>{"GetParentWindowByClass\n"});
#else
  EXPECT_EQ(out, GetDesktopWindow());
  EXPECT_TRUE(Traces().empty());
#endif
}

// ---- CopyOrDeleteByPattern --------------------------------------------------------------------

constexpr const char *kMedia = "C:\\Media\\Win98";
constexpr const char *kPackage = "C:\\Program Files\\Tactra\\Driver98";

// A media folder with one file for every kind the variants know, a
// subfolder whose name matches a pattern, and a file no pattern takes.
void PutMedia() {
  for (const char *name : {"setup95.exe", "CfgMgr32.DLL", "TACTO.VXD", "tactusb.sys", "tacto.inf",
                           "readme.txt"})
    win32sim::PutFile(std::string(kMedia) + "\\" + name, std::string("data of ") + name);
  win32sim::MakeFolder(std::string(kMedia) + "\\old.inf");
  win32sim::MakeFolder(kPackage);
}

TEST_F(HelpersTest, CopiesTheVariantsFilesAndSkipsFolders) {
  PutMedia();
  ntsim::ScopedProcess as(process_);
  CopyOrDeleteByPattern(kMedia, kPackage, COPY_BY_PATTERN);
#if defined(SETUP_HELPERS_WIN9XINSTALL)
  std::vector<std::string> copied = {"setup95.exe", "CfgMgr32.DLL", "TACTO.VXD", "CfgMgr32.DLL",
                                     "tactusb.sys", "tacto.inf"};
  std::vector<std::string> present = {"setup95.exe", "CfgMgr32.DLL", "TACTO.VXD", "tactusb.sys",
                                      "tacto.inf"};
#else
  std::vector<std::string> copied = {"tactusb.sys", "tacto.inf"};
  std::vector<std::string> present = copied;
#endif
  std::vector<std::string> targets;
  for (auto &c : win32sim::FileChanges()) {
    EXPECT_EQ(c.What, "copy");
    EXPECT_EQ(c.Path, std::string(kMedia) + "\\" + c.To.substr(c.To.rfind('\\') + 1));
    targets.push_back(c.To.substr(c.To.rfind('\\') + 1));
  }
  EXPECT_EQ(targets, copied);
  EXPECT_EQ(win32sim::FolderEntries(kPackage), present);
  EXPECT_EQ(win32sim::FileData(std::string(kPackage) + "\\tacto.inf"), "data of tacto.inf");
#if defined(SETUP_HELPERS_WIN9XINSTALL)
  EXPECT_TRUE(Traces().empty());
#else
  EXPECT_EQ(Traces(), (std::vector<std::string>{std::string(kMedia) + "\\*.sys", "\n",
                                                std::string(kMedia) + "\\*.inf", "\n"}));
#endif
}

TEST_F(HelpersTest, CopyOverwritesAnOlderFile) {
  PutMedia();
  win32sim::PutFile(std::string(kPackage) + "\\tacto.inf", "old");
  ntsim::ScopedProcess as(process_);
  CopyOrDeleteByPattern(kMedia, kPackage, COPY_BY_PATTERN);
  EXPECT_EQ(win32sim::FileData(std::string(kPackage) + "\\tacto.inf"), "data of tacto.inf");
}

TEST_F(HelpersTest, DeleteRemovesOnlyTheVariantsFilesFromTheTarget) {
  PutMedia();
  ntsim::ScopedProcess as(process_);
  CopyOrDeleteByPattern(kMedia, kPackage, COPY_BY_PATTERN);
  win32sim::PutFile(std::string(kPackage) + "\\notes.txt", "kept");
  size_t copies = win32sim::FileChanges().size();
  CopyOrDeleteByPattern(kMedia, kPackage, DELETE_BY_PATTERN);
  EXPECT_EQ(win32sim::FolderEntries(kPackage), std::vector<std::string>{"notes.txt"});
  // The media stays as it was.
  EXPECT_EQ(win32sim::FolderEntries(kMedia).size(), 7u);
  // Deleting again finds nothing and changes nothing.
  size_t deletions = win32sim::FileChanges().size();
  EXPECT_GT(deletions, copies);
  CopyOrDeleteByPattern(kMedia, kPackage, DELETE_BY_PATTERN);
  EXPECT_EQ(win32sim::FileChanges().size(), deletions);
}

TEST_F(HelpersTest, NullFoldersAndMissingSourceDoNothing) {
  PutMedia();
  ntsim::ScopedProcess as(process_);
  CopyOrDeleteByPattern(nullptr, kPackage, COPY_BY_PATTERN);
  CopyOrDeleteByPattern(kMedia, nullptr, DELETE_BY_PATTERN);
  CopyOrDeleteByPattern("C:\\NoSuchMedia", kPackage, COPY_BY_PATTERN);
  EXPECT_TRUE(win32sim::FileChanges().empty());
  EXPECT_TRUE(win32sim::FolderEntries(kPackage).empty());
}

}  // namespace
