// Program start: WinExec and CreateProcessA find the program as Windows
// parses a command line, start the system's own program (ldrtest.exe, which
// reports its steps to its debug output) in a new process, and record every
// launch, with a result a test sets for programs that are not there.
#include <cstring>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// Show commands (winuser.h's SW_ values).
constexpr UINT kShowNormal = 1;
constexpr UINT kShowMinimized = 2;
constexpr UINT kShowMaximized = 3;
constexpr UINT kShowMinNoActive = 7;
// What a program gets from CreateProcessA when its STARTUPINFO names no show command.
constexpr UINT kShowDefault = 10;

// What ldrtest.exe reported in `process`, without its prefix.
std::vector<std::string> ProgramLog(PEPROCESS process) {
  const std::string prefix = "ldrtest.exe: ";
  std::vector<std::string> out;
  // Only a prefix at the very start counts: "ldrtest.exe: woken" becomes "woken", while a line of
  // ldrtest.dll is left out.
  for (auto &line : win32sim::DebugStrings(process))
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

// Looks at the newest launch only, so call it before the next one is made. It gives null when
// there was no launch or the newest one started no process.
PEPROCESS LastStarted() {
  auto launches = win32sim::Launches();
  return launches.empty() ? nullptr : launches.back().Started;
}

class ProcessStartTest : public Win32Test {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so caller_ exists only in between.
    Win32Test::SetUp();
    caller_ = win32sim::NewProcess("starter.exe", kUser);
  }
  void TearDown() override {
    // Its handles close as it ends.
    win32sim::TerminateProcessOf(caller_, 0);
    // Lets the termination run to its end before the base fixture is torn down.
    ntsim::RunUntilIdle();
    Win32Test::TearDown();
  }
  // Runs `call` on the test's thread as a thread of the caller's program.
  template <typename F>
  void AsCaller(F call) {
    // Handles made in `call` belong to the caller's table and can be used only in a later
    // AsCaller. A failing ASSERT in `call` leaves just the lambda, and the test goes on after it.
    ntsim::ScopedProcess as(caller_);
    call();
  }
  PEPROCESS caller_ = nullptr;
};

// ---- Finding the program ---------------------------------------------------------------------

struct CommandCase {
  const char *Name;
  const char *CommandLine;
  // The file name without its folder, in the case it was written in, with ".exe" added when it is
  // missing: "D:\Games\ldrtest" gives "ldrtest.exe".
  const char *Program;
  bool Ours;  // really started
  DWORD ExitCode;
  std::vector<std::string> Log;
};

class CommandLineTest : public ProcessStartTest,
                        public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineTest, NamesTheProgramAndItsArguments) {
  const CommandCase &c = GetParam();
  // Moves the clock off its start, so that the recorded launch time can be told from one never
  // filled in.
  ntsim::Advance(ntsim::Ms(25));
  UINT result = 0;
  AsCaller([&] { result = WinExec(c.CommandLine, kShowNormal); });
  EXPECT_EQ(result, 33u);
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 1u);
  const win32sim::Launch &l = launches[0];
  EXPECT_EQ(l.Call, "WinExec");
  EXPECT_EQ(l.CommandLine, c.CommandLine);
  // WinExec has no parameter for an application name, so the record keeps an empty one.
  EXPECT_EQ(l.ApplicationName, "");
  EXPECT_EQ(l.Program, c.Program);
  EXPECT_EQ(l.Show, kShowNormal);
  EXPECT_EQ(l.Caller, caller_);
  EXPECT_EQ(l.Time, ntsim::Ms(25));
  EXPECT_EQ(l.Error, DWORD(ERROR_SUCCESS));
  // Programs that are not there get a process too, which is why the checks below need no second
  // branch for notepad.
  ASSERT_NE(l.Started, nullptr);
  ntsim::RunUntilIdle();
  EXPECT_TRUE(win32sim::ProcessEnded(l.Started));
  EXPECT_EQ(win32sim::ProcessExitCode(l.Started), c.ExitCode);
  EXPECT_EQ(ProgramLog(l.Started), c.Log);
  // The new process runs as its caller's user.
  EXPECT_EQ(ntsim::UserOf(l.Started), kUser);
}

// The words after the program's name drive ldrtest.exe: "exit:5" makes it end with 5. In "quit:3
// exit:4" the first word ends the process, so the code is 3 and the second has no effect.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    ::testing::Values(
        CommandCase{"BareName", "ldrtest exit:5", "ldrtest.exe", true, 5,
                    {"run 1 show 1 args [exit:5]"}},
        CommandCase{"ExitProcessInWinMain", "ldrtest quit:3 exit:4", "ldrtest.exe", true, 3,
                    {"run 1 show 1 args [quit:3 exit:4]"}},
        CommandCase{"QuotedPath", "\"C:\\Program Files\\Tactra\\ldrtest.exe\" module exit:6",
                    "ldrtest.exe", true, 6,
                    {"run 1 show 1 args [module exit:6]",
                     "module C:\\Program Files\\Tactra\\ldrtest.exe"}},
        // The longest run of words is tried after the shorter ones; the C
        // run-time still cuts its arguments at the first blank.
        CommandCase{"UnquotedPathWithBlanks", "C:\\Program Files\\Tactra\\ldrtest.exe exit:7",
                    "ldrtest.exe", true, 7,
                    {"run 1 show 1 args [Files\\Tactra\\ldrtest.exe exit:7]"}},
        CommandCase{"AnyCase", "LDRTEST.EXE exit:8", "LDRTEST.EXE", true, 8,
                    {"run 1 show 1 args [exit:8]"}},
        CommandCase{"AnyFolder", "D:\\Games\\ldrtest module", "ldrtest.exe", true, 0,
                    {"run 1 show 1 args [module]", "module D:\\Games\\ldrtest.exe"}},
        CommandCase{"NotOurs", "notepad readme.txt", "notepad.exe", false, 0, {}},
        CommandCase{"NotOursQuoted", "\"C:\\Program Files\\Netscape\\netscape.exe\" -mail",
                    "netscape.exe", false, 0, {}},
        // An argument is no part of the program's path.
        CommandCase{"ArgumentNamesOurProgram", "notepad C:\\Tactra\\ldrtest.exe", "notepad.exe",
                    false, 0, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- CreateProcessA ----------------------------------------------------------------------------

TEST_F(ProcessStartTest, CreateProcessGivesHandlesToTheNewProcessAndItsThread) {
  // This caller has its own user and Windows version, and the checks below show that the child
  // takes over both.
  caller_ = win32sim::NewProcess("starter.exe", "S-1-5-21-7", win32sim::kWindowsNT4);
  ntsim::Advance(ntsim::Ms(3));
  PROCESS_INFORMATION pi{};
  HANDLE go = nullptr;
  // An array and not a literal, because CreateProcessA takes a pointer to writable characters.
  char commandLine[] = "ldrtest env:LDRTEST_ECHO cmdline wait:Go exit:9";
  AsCaller([&] {
    // The event must exist under its name before the child runs, since the child finds it by that
    // name. It is a manual-reset event and starts unsignalled.
    go = CreateEventA(nullptr, TRUE, FALSE, "Go");
    // Set before the launch: with no environment block given, the child starts with the
    // environment its caller has at that moment.
    SetEnvironmentVariableA("LDRTEST_ECHO", "hello");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
  });
  PEPROCESS child = LastStarted();
  ASSERT_NE(child, nullptr);
  auto launch = win32sim::Launches().back();
  EXPECT_EQ(launch.Call, "CreateProcessA");
  EXPECT_EQ(launch.CommandLine, commandLine);
  // The STARTUPINFO has no flags set, so the default show command is recorded.
  EXPECT_EQ(launch.Show, kShowDefault);
  EXPECT_EQ(launch.Time, ntsim::Ms(3));
  // The id given to the caller and the recorded process must be the same program.
  EXPECT_EQ(pi.dwProcessId, ntsim::ProcessId(child));
  EXPECT_EQ(ntsim::UserOf(child), "S-1-5-21-7");
  EXPECT_EQ(win32sim::VersionOf(child).Major, 4u);

  // Runs the child up to its wait for "Go". It is then alive but idle, so both of its handles have
  // to report it as still active.
  ntsim::RunUntilIdle();
  DWORD code = kUntouched;
  AsCaller([&] {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_TRUE(GetExitCodeThread(pi.hThread, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    SetEvent(go);
  });
  ntsim::RunUntilIdle();
  // The first three lines were written before the wait and "woken" after it. The "cmdline" line
  // includes the program's name, which the arguments in the first line leave out.
  EXPECT_EQ(
      ProgramLog(child),
      (std::vector<std::string>{
          "run 1 show 10 args [env:LDRTEST_ECHO cmdline wait:Go exit:9]", "LDRTEST_ECHO=hello",
          "cmdline ldrtest env:LDRTEST_ECHO cmdline wait:Go exit:9", "woken"}));
  // The handles keep the ended process and thread readable, and both give the program's exit code
  // 9.
  AsCaller([&] {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(GetExitCodeThread(pi.hThread, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // Once closed, the handle no longer reaches the process. The marker makes sure that the error
    // comes from this call.
    SetLastError(kUntouched);
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  });
}

TEST_F(ProcessStartTest, ApplicationNameNamesTheProgramAndTheCommandLineItsArguments) {
  PROCESS_INFORMATION pi{};
  // The first word takes the place of the program's name and is skipped whatever it says, so the
  // arguments are "module exit:4".
  char commandLine[] = "whatever module exit:4";
  AsCaller([&] {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA("D:\\Apps\\ldrtest.exe", commandLine, nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &si, &pi));
  });
  auto launch = win32sim::Launches().back();
  EXPECT_EQ(launch.ApplicationName, "D:\\Apps\\ldrtest.exe");
  // The program comes from the application name. Had the command line been searched, it would be
  // "whatever.exe".
  EXPECT_EQ(launch.Program, "ldrtest.exe");
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::ProcessExitCode(launch.Started), 4u);
  EXPECT_EQ(ProgramLog(launch.Started),
            (std::vector<std::string>{"run 1 show 10 args [module exit:4]",
                                      "module D:\\Apps\\ldrtest.exe"}));
}

TEST_F(ProcessStartTest, AnEnvironmentBlockReplacesTheCallersEnvironment) {
  PROCESS_INFORMATION pi{};
  char commandLine[] = "ldrtest env:LDRTEST_ECHO env:Path";
  // The literal ends with a null of its own after the written one, and that pair of nulls ends the
  // block.
  static const char block[] = "LDRTEST_ECHO=block\0OTHER=1\0";
  AsCaller([&] {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0,
                               const_cast<char *>(block), nullptr, &si, &pi));
  });
  PEPROCESS child = LastStarted();
  // Exactly the two variables of the block. Nothing of the caller's is merged in, which is why the
  // child reports Path as missing.
  EXPECT_EQ(win32sim::EnvironmentOf(child),
            (win32sim::Environment{{"LDRTEST_ECHO", "block"}, {"OTHER", "1"}}));
  ntsim::RunUntilIdle();
  EXPECT_EQ(ProgramLog(child),
            (std::vector<std::string>{"run 1 show 10 args [env:LDRTEST_ECHO env:Path]",
                                      "LDRTEST_ECHO=block", "Path missing"}));
}

struct ShowCase {
  const char *Name;
  bool WinExec;
  DWORD Flags;  // STARTUPINFO's, for CreateProcessA
  UINT Show;    // WinExec's, or STARTUPINFO's wShowWindow
  // The command expected both in the launch record and in what the program is started with.
  UINT Gets;
};

class ShowTest : public ProcessStartTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTest, ProgramGetsTheShowCommandItsStarterGave) {
  const ShowCase &c = GetParam();
  AsCaller([&] {
    if (c.WinExec) {
      EXPECT_EQ(WinExec("ldrtest startup", c.Show), 33u);
      // Leaves the lambda only, so the checks below run for WinExec as well.
      return;
    }
    char commandLine[] = "ldrtest startup";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = c.Flags;
    // Filled in even when the flag is not set. "StartupInfoSaysNothing" passes 3 here and the
    // program still gets 10, so the field counts only together with its flag.
    si.wShowWindow = WORD(c.Show);
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
  });
  EXPECT_EQ(win32sim::Launches().back().Show, c.Gets);
  ntsim::RunUntilIdle();
  // WinExec asks for its show command as CreateProcessA's caller may.
  DWORD flags = c.WinExec ? DWORD(STARTF_USESHOWWINDOW) : c.Flags;
  // What the program reads from its own startup information. "StartupInfoShows" gives flags 1 and
  // show 2, while "StartupInfoSaysNothing" gives 0 and 0, because a value without its flag is not
  // passed on.
  UINT shown = (flags & STARTF_USESHOWWINDOW) ? c.Show : 0;
  EXPECT_EQ(ProgramLog(LastStarted()),
            (std::vector<std::string>{
                "run 1 show " + std::to_string(c.Gets) + " args [startup]",
                "startup flags " + std::to_string(flags) + " show " + std::to_string(shown)}));
}

INSTANTIATE_TEST_SUITE_P(
    Shows, ShowTest,
    ::testing::Values(ShowCase{"WinExec", true, 0, kShowMinNoActive, kShowMinNoActive},
                      ShowCase{"StartupInfoSaysNothing", false, 0, kShowMaximized, kShowDefault},
                      ShowCase{"StartupInfoShows", false, STARTF_USESHOWWINDOW, kShowMinimized,
                               kShowMinimized}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ProcessStartTest, CreateProcessRefusesWhatItCannotDo) {
  AsCaller([&] {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    SetLastError(kUntouched);
    // With neither an application name nor a command line there is no program to look for.
    EXPECT_FALSE(
        CreateProcessA(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    char commandLine[] = "ldrtest";
    // Nothing could resume a suspended process.
    EXPECT_FALSE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  });
  // Calls refused for their arguments leave no record, unlike launches that fail with a result set
  // by a test, which are recorded with their error.
  EXPECT_TRUE(win32sim::Launches().empty());
}

TEST_F(ProcessStartTest, TerminateProcessEndsTheProgramThroughItsHandle) {
  PROCESS_INFORMATION pi{};
  char commandLine[] = "ldrtest wait:Never";
  AsCaller([&] {
    // Nobody sets this event, so the child stays in its wait until it is terminated. The caller's
    // open handle keeps the name alive for the child to find.
    CreateEventA(nullptr, TRUE, FALSE, "Never");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
  });
  ntsim::RunUntilIdle();
  // Done as the caller, since pi.hProcess is a handle in the caller's table.
  AsCaller([&] { EXPECT_TRUE(TerminateProcess(pi.hProcess, 3)); });
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::ProcessExitCode(LastStarted()), 3u);
  AsCaller([&] {
    // The handle is still open and valid, so the second call fails because the process has ended,
    // and not with ERROR_INVALID_HANDLE.
    SetLastError(kUntouched);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 4));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  });
}

// ---- Programs that are not there ----------------------------------------------------------------

struct ResultCase {
  const char *Name;
  // Matched in any case, so "vlminet.EXE" covers "VlmInet.exe". "*" covers the programs that are
  // not there but not ldrtest.exe, which has to be named itself. With null no result is set, and
  // the launch is pretended.
  const char *Rule;  // the program the result is set for, or null
  // Holds the outcome, the error and WinExec's return value. The last counts when the outcome is
  // Pretend. With Fail, WinExec answers from the error instead, as the 33 in those cases shows by
  // not coming back.
  win32sim::LaunchResult Result;
  const char *CommandLine;
  UINT WinExecReturns;
  // True for a pretended launch as well, so it says nothing about whether the real program ran.
  bool Created;  // CreateProcessA's result
  DWORD Error;   // its last error when it fails
  bool Ours;     // the program really ran
};

class LaunchResultTest : public ProcessStartTest,
                         public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LaunchResultTest, IsWhatTheTestSet) {
  const ResultCase &c = GetParam();
  if (c.Rule) win32sim::SetLaunchResult(c.Rule, c.Result);
  UINT returned = 0;
  // Neither TRUE nor FALSE, so a call that was never made cannot pass for a result.
  BOOL created = -1;
  DWORD error = kUntouched;
  AsCaller([&] {
    returned = WinExec(c.CommandLine, kShowNormal);
    // A writable copy for CreateProcessA. The + 1 takes the terminating null along.
    std::vector<char> commandLine(c.CommandLine, c.CommandLine + std::strlen(c.CommandLine) + 1);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Set after WinExec, so that the error read below can only be CreateProcessA's.
    SetLastError(kUntouched);
    created = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi);
    error = GetLastError();
  });
  EXPECT_EQ(returned, c.WinExecReturns);
  EXPECT_EQ(created, c.Created ? TRUE : FALSE);
  // The last error means something only after a failure, so it is not compared when the call
  // succeeds.
  if (!c.Created) {
    EXPECT_EQ(error, c.Error);
  }
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 2u) << "both are recorded, started or not";
  EXPECT_EQ(launches[1].Error, c.Created ? DWORD(ERROR_SUCCESS) : c.Error);
  // The started programs do not run until here, so their ends and logs can be checked only
  // afterwards.
  ntsim::RunUntilIdle();
  for (auto &l : launches) {
    // A failed launch has a record but no process.
    if (l.Started == nullptr) continue;
    EXPECT_TRUE(win32sim::ProcessEnded(l.Started)) << "a stand-in ends at once";
    EXPECT_EQ(ProgramLog(l.Started).empty(), !c.Ours);
  }
}

using Outcome = win32sim::LaunchResult::Outcome;

// WinExec can pass on only errors up to 31, as anything higher would read as success.
// ERROR_ACCESS_DENIED comes back as 5, but ERROR_BAD_EXE_FORMAT, which is 193, becomes 0, while
// CreateProcessA still leaves 193 as its last error.
INSTANTIATE_TEST_SUITE_P(Results, LaunchResultTest,
                         ::testing::Values(ResultCase{"PretendsByDefault",
                                                      nullptr,
                                                      {},
                                                      "VlmInet.exe http://example.com/",
                                                      33,
                                                      true,
                                                      0,
                                                      false},
                                           ResultCase{"NotFound",
                                                      "vlminet.EXE",
                                                      {Outcome::Fail, ERROR_FILE_NOT_FOUND, 33},
                                                      "VlmInet.exe http://example.com/",
                                                      2,
                                                      false,
                                                      ERROR_FILE_NOT_FOUND,
                                                      false},
                                           ResultCase{"EveryProgramThatIsNotThere",
                                                      "*",
                                                      {Outcome::Fail, ERROR_PATH_NOT_FOUND, 33},
                                                      "VlmInet http://example.com/",
                                                      3,
                                                      false,
                                                      ERROR_PATH_NOT_FOUND,
                                                      false},
                                           ResultCase{"NotForOurPrograms",
                                                      "*",
                                                      {Outcome::Fail, ERROR_PATH_NOT_FOUND, 33},
                                                      "ldrtest",
                                                      33,
                                                      true,
                                                      0,
                                                      true},
                                           ResultCase{"ErrorsAbove31AreZeroForWinExec",
                                                      "VlmInet.exe",
                                                      {Outcome::Fail, ERROR_BAD_EXE_FORMAT, 33},
                                                      "VlmInet",
                                                      0,
                                                      false,
                                                      ERROR_BAD_EXE_FORMAT,
                                                      false},
                                           ResultCase{"WinExecReturns32",
                                                      "VlmInet.exe",
                                                      {Outcome::Pretend, 0, 32},
                                                      "VlmInet",
                                                      32,
                                                      true,
                                                      0,
                                                      false},
                                           ResultCase{"OurProgramPretends",
                                                      "ldrtest.exe",
                                                      {Outcome::Pretend, 0, 33},
                                                      "ldrtest",
                                                      33,
                                                      true,
                                                      0,
                                                      false},
                                           ResultCase{"OurProgramFails",
                                                      "ldrtest.exe",
                                                      {Outcome::Fail, ERROR_ACCESS_DENIED, 33},
                                                      "ldrtest",
                                                      5,
                                                      false,
                                                      ERROR_ACCESS_DENIED,
                                                      false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ProcessStartTest, BuiltInProgramRunsOnTheNewProcessesMainThread) {
  // Filled in by the program when it runs and read by the test afterwards. It must outlive the
  // program, which holds it by reference.
  struct Seen {
    bool OwnInstance = false;
    std::string Arguments;
    int Show = -1;
    std::string Path;
    PEPROCESS Process = nullptr;
  } seen;
  // The folder, the program and the command line write the name in different ways, "helper.exe",
  // "Helper.exe" and "helper", and all have to meet.
  win32sim::SetInstallFolder("helper.exe", "C:\\Helpers");
  win32sim::RegisterBuiltInProgram("Helper.exe",
                                   [&](HINSTANCE instance, LPSTR arguments, int show) {
                                     // A null name asks for the module of the calling process, so
                                     // this is true only if the program runs in its own process
                                     // with the instance it was given.
                                     seen.OwnInstance = instance == GetModuleHandleA(nullptr);
                                     seen.Arguments = arguments;
                                     seen.Show = show;
                                     char path[MAX_PATH];
                                     GetModuleFileNameA(nullptr, path, sizeof path);
                                     seen.Path = path;
                                     seen.Process = PsGetCurrentProcess();
                                     // The returned value becomes the exit code of the process.
                                     return 12;
                                   });
  // Both blanks after the name are skipped, so the arguments start at "/x".
  AsCaller([&] { EXPECT_EQ(WinExec("helper  /x /y", kShowMinimized), 33u); });
  EXPECT_EQ(seen.Process, nullptr) << "WinExec does not wait for it";
  ntsim::RunUntilIdle();
  EXPECT_EQ(seen.Process, LastStarted());
  EXPECT_TRUE(seen.OwnInstance);
  EXPECT_EQ(seen.Arguments, "/x /y");
  EXPECT_EQ(seen.Show, int(kShowMinimized));
  EXPECT_EQ(seen.Path, "C:\\Helpers\\helper.exe");
  EXPECT_EQ(win32sim::ProcessExitCode(LastStarted()), 12u);
}

// ---- The program in its process -----------------------------------------------------------------

TEST_F(ProcessStartTest, EachInstanceHasItsOwnProgramData) {
  HANDLE go = nullptr;
  AsCaller([&] {
    // A manual-reset event, so the single SetEvent below releases both instances.
    go = CreateEventA(nullptr, TRUE, FALSE, "Go");
    WinExec("ldrtest wait:Go", kShowNormal);
    WinExec("ldrtest wait:Go", kShowNormal);
  });
  ntsim::RunUntilIdle();
  auto launches = win32sim::Launches();
  ASSERT_EQ(launches.size(), 2u);
  // Both report "run 1". If they shared the program's data, the second would have counted on to 2.
  for (auto &l : launches)
    EXPECT_EQ(ProgramLog(l.Started), (std::vector<std::string>{"run 1 show 1 args [wait:Go]"}));
  AsCaller([&] { SetEvent(go); });
  ntsim::RunUntilIdle();
  for (auto &l : launches) EXPECT_TRUE(win32sim::ProcessEnded(l.Started));
}

TEST_F(ProcessStartTest, ANamedMutexKeepsASecondInstanceOut) {
  HANDLE go = nullptr;
  AsCaller([&] {
    go = CreateEventA(nullptr, TRUE, FALSE, "Go");
    // Launched first, so this instance gets the mutex. It then waits for "Go" and still holds the
    // name when the second one looks.
    WinExec("ldrtest single:Tactra.Once wait:Go", kShowNormal);
    WinExec("ldrtest single:Tactra.Once wait:Go", kShowNormal);
  });
  ntsim::RunUntilIdle();
  auto launches = win32sim::Launches();
  // The first is still waiting while the second has given up with code 1, so the two really
  // overlapped.
  EXPECT_FALSE(win32sim::ProcessEnded(launches[0].Started));
  EXPECT_TRUE(win32sim::ProcessEnded(launches[1].Started));
  EXPECT_EQ(win32sim::ProcessExitCode(launches[1].Started), 1u);
  EXPECT_EQ(ProgramLog(launches[1].Started).back(), "another instance runs");
  AsCaller([&] { SetEvent(go); });
  ntsim::RunUntilIdle();
  EXPECT_EQ(win32sim::ProcessExitCode(launches[0].Started), 0u);
  // The first one's end took the name with it.
  AsCaller([&] { WinExec("ldrtest single:Tactra.Once", kShowNormal); });
  ntsim::RunUntilIdle();
  // Code 0 and not 1: this instance found the name free again.
  EXPECT_EQ(win32sim::ProcessExitCode(LastStarted()), 0u);
}

TEST_F(ProcessStartTest, ProgramFindsItsStringsItsFileNameAndItsLibraries) {
  // The command line gives no folder, so the path the program reports for itself comes from here.
  win32sim::SetInstallFolder("ldrtest.exe", "D:\\Tools");
  AsCaller([&] { WinExec("ldrtest string:1 string:2 module library library", kShowNormal); });
  ntsim::RunUntilIdle();
  PEPROCESS child = LastStarted();
  EXPECT_EQ(win32sim::ProcessExitCode(child), 0u);
  // Read without ProgramLog, because the lines of ldrtest.dll matter too. String one is 18
  // characters long and string 2 is missing, which gives length 0 and no text. "library" twice
  // counts 1 and then 2 with a single DllMain call for the attach, so both uses share one loaded
  // copy. Its detach (DllMain 0) and static exit come last, as the process ends.
  EXPECT_EQ(win32sim::DebugStrings(child),
            (std::vector<std::string>{
                "ldrtest.exe: run 1 show 1 args [string:1 string:2 module library library]",
                "ldrtest.exe: string 18 Program string one", "ldrtest.exe: string 0 ",
                "ldrtest.exe: module D:\\Tools\\ldrtest.exe", "ldrtest.dll: static init",
                "ldrtest.dll: DllMain 1 call", "ldrtest.exe: bump 1", "ldrtest.exe: bump 2",
                "ldrtest.dll: DllMain 0 exit", "ldrtest.dll: static exit"}));
}

TEST_F(ProcessStartTest, DebugOutputIsKeptPerProcessExactlyAndInOrder) {
  PEPROCESS other = Program("other.exe");
  AsCaller([] {
    OutputDebugStringA("first\n");
    // A null pointer leaves no entry, while the empty string on the next line leaves an empty one.
    OutputDebugStringA(nullptr);
    OutputDebugStringA("");
    OutputDebugStringA("  third  ");
  });
  {
    ntsim::ScopedProcess as(other);
    OutputDebugStringA("elsewhere");
  }
  // The line break and the outer blanks are kept as written, and nothing of the other program's
  // output appears here.
  EXPECT_EQ(win32sim::DebugStrings(caller_),
            (std::vector<std::string>{"first\n", "", "  third  "}));
  EXPECT_EQ(win32sim::DebugStrings(other), (std::vector<std::string>{"elsewhere"}));
}

}  // namespace
}  // namespace w32test
