// The shell's program and document start: ShellExecuteA and ShellExecuteExA
// turn a program, a URL, a document, a class or an item list into a command
// from the classes under HKEY_CLASSES_ROOT and start it with CreateProcessA,
// recording each call with what it started and the result a test set.
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "shellsim.h"
#include "simregistry.h"
#include "win32_fixture.h"

namespace w32test {
namespace {

namespace reg = ntsim::registry;

const std::string kClasses = "\\Registry\\Machine\\Software\\Classes\\";
constexpr UINT kStarted = 42;

void SetExpandString(const std::string &key, const std::string &name, const std::string &text) {
  std::vector<WCHAR> wide(text.begin(), text.end());
  wide.push_back(0);
  reg::SetValue(key, name, REG_EXPAND_SZ, wide.data(), wide.size() * sizeof(WCHAR));
}

class ShellTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    caller_ = Program("caller.exe");
    reg::SetString(kClasses + "http\\shell\\open\\command", "",
                   "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome");
    reg::SetString(kClasses + ".txt", "", "txtfile");
    SetExpandString(kClasses + "txtfile\\shell\\open\\command", "", "%SystemRoot%\\system32\\NOTEPAD.EXE %1");
    reg::SetString(kClasses + "MailTo\\shell\\Open\\command", "",
                   "\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mailurl:%1");
  }
  void TearDown() override {
    win32sim::TerminateProcessOf(caller_, 0);
    ntsim::RunUntilIdle();
    Win32Test::TearDown();
  }
  UINT Execute(LPCSTR verb, LPCSTR file, LPCSTR parameters = nullptr) {
    ntsim::ScopedProcess as(caller_);
    return UINT(ULONG_PTR(ShellExecuteA(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL)));
  }
  BOOL ExecuteEx(SHELLEXECUTEINFOA *info, DWORD *error = nullptr) {
    ntsim::ScopedProcess as(caller_);
    SetLastError(kUntouched);
    BOOL result = ShellExecuteExA(info);
    if (error) *error = GetLastError();
    return result;
  }
  static SHELLEXECUTEINFOA Info(ULONG mask, LPCSTR verb, LPCSTR file, LPCSTR parameters = nullptr) {
    SHELLEXECUTEINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return info;
  }
  // The command lines the caller's process handed to program start.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto &l : win32sim::Launches())
      if (l.Caller == caller_) out.push_back(l.Call + ": " + l.CommandLine);
    return out;
  }
  PEPROCESS caller_ = nullptr;
};

// ---- From the file to the command --------------------------------------------------------------

struct CommandCase {
  const char *Name;
  const char *Verb;
  const char *File;
  const char *Parameters;
  UINT Result;
  const char *Target;
  const char *CommandLine;  // empty: nothing started
  const char *Program;      // what program start resolved
};
void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.Name; }

class ShellCommandTest : public ShellTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ShellCommandTest, BuildsTheCommandFromTheClassesAndStartsIt) {
  const CommandCase &c = GetParam();
  ntsim::Advance(ntsim::Ms(7));
  EXPECT_EQ(Execute(c.Verb, c.File, c.Parameters), c.Result);
  auto runs = win32sim::ShellExecutions();
  ASSERT_EQ(runs.size(), 1u);
  const win32sim::ShellExecution &r = runs[0];
  EXPECT_EQ(r.How, win32sim::ShellExecution::Call::ShellExecute);
  EXPECT_EQ(r.Caller, caller_);
  EXPECT_EQ(r.Time, ntsim::Ms(7));
  EXPECT_EQ(r.Verb, c.Verb ? std::optional<std::string>(c.Verb) : std::nullopt);
  EXPECT_EQ(r.File, std::optional<std::string>(c.File));
  EXPECT_EQ(r.Parameters, c.Parameters ? std::optional<std::string>(c.Parameters) : std::nullopt);
  EXPECT_EQ(r.Show, SW_SHOWNORMAL);
  EXPECT_EQ(r.Target, c.Target);
  EXPECT_EQ(r.CommandLine, c.CommandLine);
  EXPECT_EQ(r.Result, c.Result);
  auto launches = win32sim::Launches();
  if (*c.CommandLine == 0) {
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(r.Started, nullptr);
    return;
  }
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].Call, "CreateProcessA");
  EXPECT_EQ(launches[0].CommandLine, c.CommandLine);
  EXPECT_EQ(launches[0].Program, c.Program);
  EXPECT_EQ(launches[0].Show, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(launches[0].Caller, caller_);
  EXPECT_EQ(r.Started, launches[0].Started);
  EXPECT_NE(r.Started, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShellCommandTest,
    ::testing::Values(
        CommandCase{"ProgramWithParameters", "open", "C:\\Program Files\\Acme\\acme.exe", "-x 1", kStarted,
                    "C:\\Program Files\\Acme\\acme.exe", "\"C:\\Program Files\\Acme\\acme.exe\" -x 1", "acme.exe"},
        CommandCase{"QuotedProgram", "open", "\"C:\\Apps\\tool.exe\"", nullptr, kStarted, "C:\\Apps\\tool.exe",
                    "C:\\Apps\\tool.exe", "tool.exe"},
        CommandCase{"NullVerbIsOpen", nullptr, "C:\\Apps\\tool.exe", nullptr, kStarted, "C:\\Apps\\tool.exe",
                    "C:\\Apps\\tool.exe", "tool.exe"},
        CommandCase{"VerbOfAnyCase", "Open", "C:\\Apps\\tool.exe", nullptr, kStarted, "C:\\Apps\\tool.exe",
                    "C:\\Apps\\tool.exe", "tool.exe"},
        CommandCase{"ProgramWithoutExtension", "Open", "VlmInet", "http://www.example.com/", kStarted, "VlmInet",
                    "VlmInet http://www.example.com/", "VlmInet.exe"},
        // The http command places no %1: the address goes after it.
        CommandCase{"Url", nullptr, "http://www.example.com/directory.html#books", nullptr, kStarted,
                    "http://www.example.com/directory.html#books",
                    "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome "
                    "http://www.example.com/directory.html#books",
                    "IEXPLORE.EXE"},
        CommandCase{"DocumentThroughItsClass", "open", "C:\\Docs\\notes.txt", nullptr, kStarted,
                    "C:\\Docs\\notes.txt", "C:\\WINNT\\system32\\NOTEPAD.EXE C:\\Docs\\notes.txt", "NOTEPAD.EXE"},
        CommandCase{"DocumentWithoutClass", "open", "C:\\Docs\\photo.xyz", nullptr, SE_ERR_NOASSOC,
                    "C:\\Docs\\photo.xyz", "", ""},
        CommandCase{"VerbTheClassLacks", "print", "C:\\Docs\\notes.txt", nullptr, SE_ERR_NOASSOC,
                    "C:\\Docs\\notes.txt", "", ""},
        CommandCase{"UnknownScheme", "open", "gopher://example.com/", nullptr, SE_ERR_NOASSOC,
                    "gopher://example.com/", "", ""},
        CommandCase{"NoFile", "open", "", nullptr, SE_ERR_FNF, "", "", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Results -----------------------------------------------------------------------------------

struct ResultCase {
  const char *Name;
  bool ShellRule;  // SetShellExecuteResult, else program start's result
  win32sim::LaunchResult::Outcome Outcome;
  DWORD LaunchError;
  UINT ShellResult;
  UINT Result;      // ShellExecuteA's value, ShellExecuteExA's hInstApp
  DWORD LastError;  // ShellExecuteExA's, on failure
  bool Launched;    // program start saw it
};
void PrintTo(const ResultCase &c, std::ostream *os) { *os << c.Name; }

class ShellResultTest : public ShellTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ShellResultTest, ProgramStartOrTheTestDecides) {
  const ResultCase &c = GetParam();
  const char *file = "C:\\Program Files\\Acme\\acme.exe";
  if (c.ShellRule)
    win32sim::SetShellExecuteResult(file, c.ShellResult);
  else
    win32sim::SetLaunchResult("acme.exe", {c.Outcome, c.LaunchError, 33});
  EXPECT_EQ(Execute("open", file), c.Result);
  win32sim::ClearLaunches();
  SHELLEXECUTEINFOA info = Info(0, "open", file);
  DWORD error = 0;
  EXPECT_EQ(ExecuteEx(&info, &error), c.Result > 32);
  EXPECT_EQ(UINT(ULONG_PTR(info.hInstApp)), c.Result);
  if (c.Result <= 32) {
    EXPECT_EQ(error, c.LastError);
  }
  EXPECT_EQ(win32sim::Launches().size(), c.Launched ? 1u : 0u);
  for (const auto &r : win32sim::ShellExecutions()) {
    EXPECT_EQ(r.Result, c.Result);
    EXPECT_EQ(r.Succeeded(), c.Result > 32);
  }
}

using Outcome = win32sim::LaunchResult::Outcome;
INSTANTIATE_TEST_SUITE_P(
    Results, ShellResultTest,
    ::testing::Values(
        ResultCase{"Pretended", false, Outcome::Pretend, 0, 0, kStarted, 0, true},
        ResultCase{"NotFound", false, Outcome::Fail, ERROR_FILE_NOT_FOUND, 0, SE_ERR_FNF, ERROR_FILE_NOT_FOUND, true},
        ResultCase{"PathNotFound", false, Outcome::Fail, ERROR_PATH_NOT_FOUND, 0, SE_ERR_PNF, ERROR_PATH_NOT_FOUND,
                   true},
        ResultCase{"AccessDenied", false, Outcome::Fail, ERROR_ACCESS_DENIED, 0, SE_ERR_ACCESSDENIED,
                   ERROR_ACCESS_DENIED, true},
        // 32 is a failure too.
        ResultCase{"LibraryMissing", false, Outcome::Fail, ERROR_DLL_NOT_FOUND, 0, SE_ERR_DLLNOTFOUND,
                   ERROR_DLL_NOT_FOUND, true},
        ResultCase{"SetTo32", true, Outcome::Pretend, 0, 32, 32, ERROR_DLL_NOT_FOUND, false},
        ResultCase{"SetToNoAssociation", true, Outcome::Pretend, 0, SE_ERR_NOASSOC, SE_ERR_NOASSOC,
                   ERROR_NO_ASSOCIATION, false},
        ResultCase{"SetTo33", true, Outcome::Pretend, 0, 33, 33, 0, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// A program of the system starts for real, in a process of the caller's
// user, with the show command and its arguments.
TEST_F(ShellTest, AProgramOfTheSystemStartsForReal) {
  EXPECT_EQ(Execute("open", "C:\\Program Files\\Tactra\\ldrtest.exe", "exit:6"), kStarted);
  auto runs = win32sim::ShellExecutions();
  ASSERT_EQ(runs.size(), 1u);
  PEPROCESS child = runs[0].Started;
  ASSERT_NE(child, nullptr);
  ntsim::RunUntilIdle();
  EXPECT_TRUE(win32sim::ProcessEnded(child));
  EXPECT_EQ(win32sim::ProcessExitCode(child), 6u);
  EXPECT_EQ(ntsim::UserOf(child), kUser);
  auto log = win32sim::DebugStrings(child);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "ldrtest.exe: run 1 show 1 args [exit:6]");
}

// ---- ShellExecuteExA ----------------------------------------------------------------------------

TEST_F(ShellTest, AClassNameStartsTheClassWithoutAFile) {
  SHELLEXECUTEINFOA info = Info(SEE_MASK_CLASSNAME, "Open", nullptr);
  info.lpClass = "MailTo";
  EXPECT_TRUE(ExecuteEx(&info));
  auto runs = win32sim::ShellExecutions();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].How, win32sim::ShellExecution::Call::ShellExecuteEx);
  EXPECT_EQ(runs[0].Mask, ULONG(SEE_MASK_CLASSNAME));
  EXPECT_EQ(runs[0].Class, std::optional<std::string>("MailTo"));
  EXPECT_EQ(runs[0].File, std::nullopt);
  EXPECT_EQ(runs[0].Target, "MailTo");
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "CreateProcessA: \"C:\\Program Files\\Outlook Express\\msimn.exe\" /mailurl:"}));
  // Without the mask the class is no part of it.
  win32sim::ClearLaunches();
  info.fMask = 0;
  DWORD error = 0;
  EXPECT_FALSE(ExecuteEx(&info, &error));
  EXPECT_EQ(UINT(ULONG_PTR(info.hInstApp)), UINT(SE_ERR_FNF));
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(win32sim::Launches().empty());
}

TEST_F(ShellTest, ARecordOfTheWrongSizeIsRefusedUnrecorded) {
  SHELLEXECUTEINFOA info = Info(0, "open", "C:\\Apps\\tool.exe");
  info.cbSize = 56;
  DWORD error = 0;
  EXPECT_FALSE(ExecuteEx(&info, &error));
  EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(win32sim::ShellExecutions().empty());
  EXPECT_TRUE(win32sim::Launches().empty());
}

TEST_F(ShellTest, NoCloseProcessHandsTheNewProcessBack) {
  SHELLEXECUTEINFOA info = Info(SEE_MASK_NOCLOSEPROCESS, "open", "ldrtest.exe", "exit:3");
  ASSERT_TRUE(ExecuteEx(&info));
  ASSERT_NE(info.hProcess, nullptr);
  ntsim::RunUntilIdle();
  ntsim::ScopedProcess as(caller_);
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
}

}  // namespace
}  // namespace w32test
