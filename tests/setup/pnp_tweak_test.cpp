// pnpinstaller's setup log and registry tweaks: the log's header and lines,
// the standard mouse values for every profile with their one-time backup,
// and the agent stopped, its Run values removed and started again.
#include <cstring>

#include "pnp_fixture.h"
#include "setuplog.h"
#include "tweak.h"

namespace {

using pnptest::kInstallLog;
using pnptest::kRunKey;

std::string QueryUser(const std::string &path, const char *value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_USERS, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[MAX_PATH] = {};
  // One byte less than the zeroed buffer is offered, so the text stays terminated even if the
  // stored data has no null of its own.
  DWORD size = sizeof data - 1, type = 0;
  LONG r = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::string(data) : "<none>";
}

// Returns void because ASSERT_EQ leaves the function it stands in. A failed create therefore ends
// this helper but not the test that called it.
void SetString(HKEY root, const std::string &path, const char *value, const char *data) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE *>(data),
                 DWORD(std::strlen(data) + 1));
  RegCloseKey(key);
}

class PnpTweakTest : public pnptest::PnpTest {
 protected:
  // Some tests leave the log open, as the debugger test does, so it is closed here while the
  // simulation still stands.
  void TearDown() override {
    LogClose();
    PnpTest::TearDown();
  }
};

// Two runs write to the same path, so a count of 2 for every block proves that opening appends and
// does not truncate.
TEST_F(PnpTweakTest, EachRunAppendsAHeaderAndItsLines) {
  RunInInstaller([] {
    for (int run = 0; run < 2; ++run) {
      LogOpen(kInstallLog);
      LogText("plain\n");
      LogResult(TRUE, ":: A() ");
      LogResult(FALSE, ":: B() ");
      LogNumber("Files added\n", 3);
      LogIndented("name");
      // Null text has to be tolerated: the run must still reach LogClose and the second header.
      LogText(nullptr);
      LogClose();
    }
    return DWORD(0);
  });
  std::string log = Log();
  EXPECT_EQ(Count(log, "-------------->\nc:\\VlmInst.log: Module Compiled- "), 2u);
  // One unbroken string checks order and spacing together. The caller's trailing space and the one
  // before the dash give two spaces in ":: A()  -Success", and LogNumber puts the number ahead of
  // its text.
  EXPECT_EQ(Count(log, "plain\n:: A()  -Success\n:: B()  -FAIL\n3 - Files added\n  name\t"), 2u);
  // The date line is the run-time's asctime form of the UTC time.
  size_t at = log.find("Log Date -");
  ASSERT_NE(at, std::string::npos);
  // "Log Date -" is 10 characters long, so the date starts at at + 10 and runs to the newline. The
  // asctime form without its newline, such as "Mon Jan  1 00:00:00 2001", is 24 characters.
  std::string date = log.substr(at + 10, log.find('\n', at) - at - 10);
  EXPECT_EQ(date.size(), 24u) << date;
  EXPECT_EQ(log.substr(log.find('\n', at), 3), "\n\n\n");
}

TEST_F(PnpTweakTest, WithoutALogLinesGoToTheDebugger) {
  // Two faults are set because LogOpen, by its own message, goes on to create the file when the
  // first open fails. With the second open denied too, no log exists and the lines go to the
  // debugger.
  win32sim::FailOpen(installer_, kInstallLog, 1);
  win32sim::FailOpen(installer_, kInstallLog, 2, ERROR_ACCESS_DENIED);
  RunInInstaller([] {
    LogOpen(kInstallLog);
    LogResult(TRUE, ":: X() ");
    return DWORD(0);
  });
  auto debug = win32sim::DebugStrings(installer_);
  ASSERT_EQ(debug.size(), 2u);
  EXPECT_EQ(debug[0], "Log file must not exist, create a new one\n");
  EXPECT_EQ(debug[1], ":: X()  -Success\n");
  EXPECT_FALSE(win32sim::FileExists(kInstallLog));
}

// Two runs over three profiles: two have a Mouse key and must get the defaults, the third has none
// and must not be given one.
TEST_F(PnpTweakTest, MouseDefaultsReachEveryProfileAndTheFirstValuesAreKept) {
  RunInInstaller([] {
    SetString(HKEY_USERS, ".DEFAULT\\Control Panel\\Mouse", "MouseSpeed", "2");
    SetString(HKEY_USERS, "S-1-5-21-1000\\Control Panel\\Mouse", "MouseSensitivity", "15");
    SetString(HKEY_USERS, "S-1-5-21-1000\\Control Panel\\Mouse", "SwapMouseButtons", "1");
    SetString(HKEY_USERS, "S-1-5-21-2000\\Software", "x", "y");  // no mouse key
    LogOpen(kInstallLog);
    for (int run = 0; run < 2; ++run) {
      // A new object in each run, so the second run cannot know of the backup from the object's
      // own members.
      CTweak tweak;
      // The first run left MouseSpeed at "1". With "3" put here, a backup wrongly taken again
      // would no longer hold the "2" checked below.
      if (run == 1) SetString(HKEY_USERS, ".DEFAULT\\Control Panel\\Mouse", "MouseSpeed", "3");
      tweak.SetStandardMotionDefaults(StandardMotionDefaults, 9);
    }
    LogClose();
    return DWORD(0);
  });
  for (std::string user : {".DEFAULT", "S-1-5-21-1000"}) {
    std::string mouse = user + "\\Control Panel\\Mouse";
    EXPECT_EQ(QueryUser(mouse, "DoubleClickSpeed"), "500") << user;
    EXPECT_EQ(QueryUser(mouse, "MouseSpeed"), "1") << user;
    EXPECT_EQ(QueryUser(mouse, "MouseThreshold2"), "10") << user;
    // Deletion is tested by S-1-5-21-1000, which started with "15"; .DEFAULT was not given this
    // value here.
    EXPECT_EQ(QueryUser(mouse, "MouseSensitivity"), "<none>") << user;
  }
  EXPECT_EQ(QueryUser("S-1-5-21-2000\\Control Panel\\Mouse", "MouseSpeed"), "<no key>");
  // The backup is of the values before the first run, and only of it.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmor\\Setup2K\\MotionDefaults\\.DEFAULT",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  char data[16] = {};
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(key, "MouseSpeed", nullptr, nullptr, reinterpret_cast<BYTE *>(data),
                             &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(data, "2");
  RegCloseKey(key);
  std::string log = Log();
  EXPECT_NE(log.find("Key: S-1-5-21-2000\n"), std::string::npos);
  // The + 1 cuts into the first match, so the first run's heading can't match again and After
  // starts at the second run's.
  std::string second = After(log.substr(log.find(":: SetStandardMotionDefaults() ") + 1),
                             "CTweak :: SetStandardMotionDefaults()");
  // At least two, one for each profile that has a Mouse key.
  EXPECT_GE(Count(second, "Motion values backed up already, don't do again\n"), 2u);
  // Both runs report success although one profile was skipped, so a missing Mouse key does not
  // count as a failure.
  EXPECT_EQ(Count(log, ":: SetStandardMotionDefaults()  -Success\n"), 2u);
}

// Kind 1 is accepted and kind 7 is not. The bad row stands in the middle to show whether it
// matters when one row is picked by name and when the whole list is applied.
TEST_F(PnpTweakTest, StorageListRowsByNameAndBadKinds) {
  static const MotionDefault kBad[] = {{1, "A", "1"}, {7, "B", "2"}, {1, "C", "3"}};
  BOOL byName = FALSE, all = FALSE, none = TRUE;
  RunInInstaller([&] {
    HKEY key = nullptr;
    DWORD d = 0;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, &d);
    CTweak tweak;
    // Asking for "C" alone succeeds, so the bad row "B" ahead of it does not stop a search by
    // name.
    byName = tweak.SetRegistryValuesFromStorageList(&key, kBad, "C", 3, FALSE);
    all = tweak.SetRegistryValuesFromStorageList(&key, kBad, nullptr, 3, TRUE);
    // A null list must give FALSE even with a count of 3; none starts as TRUE so that the result
    // has to come from this call.
    none = tweak.SetRegistryValuesFromStorageList(&key, nullptr, nullptr, 3, TRUE);
    RegCloseKey(key);
    return DWORD(0);
  });
  EXPECT_TRUE(byName);
  EXPECT_FALSE(all);  // the unknown kind ends the list before "C"
  EXPECT_FALSE(none);
}

// One state of the agent and what StartPadagent must then return, log and launch.
struct RunCase {
  // Becomes the test's name suffix, so it may hold only letters, digits and underscores and must
  // be unique.
  const char *name;
  bool agentRunning;
  // With 0 the scripted agent posts its quit message and ends. Any other answer leaves its message
  // loop running, which forces the TerminateProcess path.
  LRESULT destroyAnswer;
  // Needs agentRunning as well, since the fault is set on the agent's process, which is null
  // otherwise.
  bool terminateFails;
  BOOL result;
  // Each entry must appear somewhere in the log; joining several lines in one entry also fixes
  // their order.
  std::vector<std::string> logged;
  size_t launches;
};

class PnpAgentTest : public PnpTweakTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PnpAgentTest, StopCleansRunValuesAndStartRunsOnlyAfterAStop) {
  const RunCase &c = GetParam();
  PEPROCESS agent = nullptr;
  if (c.agentRunning) {
    // Must be set before StartPadagent destroys the window, as SetUp has put it back to 0.
    pnptest::g_destroyAnswer = c.destroyAnswer;
    agent = StartScriptedAgent();
  }
  if (c.terminateFails) win32sim::FailOpenProcess(agent, PROCESS_TERMINATE);
  BOOL ok = FALSE;
  RunInInstaller([&] {
    // Four values name the agent, one more than the tweak removes, and their "PadAgent.exe"
    // differs in case from the name it logs.
    for (const char *name : {"A", "B", "C", "D"}) SetString(HKEY_LOCAL_MACHINE, kRunKey, name, "C:\\WINNT\\SYSTEM32\\PadAgent.exe");
    SetString(HKEY_LOCAL_MACHINE, kRunKey, "Other", "C:\\other.exe");
    LogOpen(kInstallLog);
    CTweak tweak;
    ok = tweak.StartPadagent("C:\\WINNT\\SYSTEM32", TWEAK_KILL | TWEAK_RUN);
    LogClose();
    return DWORD(0);
  });
  win32sim::ClearOpenProcessFaults();
  ntsim::RunUntilIdle();
  EXPECT_EQ(ok, c.result);
  std::string log = Log();
  for (auto &line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(win32sim::Launches().size(), c.launches);
  if (c.launches) {
    EXPECT_EQ(win32sim::Launches()[0].CommandLine, "C:\\WINNT\\SYSTEM32\\padagent.exe");
  }
  if (agent) {
    // The agent must be gone exactly when the call succeeded; in CannotStop it is still alive.
    EXPECT_EQ(win32sim::ProcessEnded(agent), c.result == TRUE);
    // Ends the agent that survived CannotStop, which would otherwise stay in its message loop.
    win32sim::TerminateProcessOf(agent, 0);
    ntsim::RunUntilIdle();
  }
  // Three of the four values that name the agent go; the fourth and the other stay.
  HKEY run = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);
  DWORD values = 0;
  for (;; ++values) {
    char name[MAX_PATH];
    DWORD size = MAX_PATH;
    if (RegEnumValueA(run, values, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
  }
  RegCloseKey(run);
  // 4 agent values + 1 other - 3 removed = 2. This holds in CannotStop too, so the Run values are
  // cleaned even when the agent can't be stopped.
  EXPECT_EQ(values, 2u);
}

// The cases follow the ways of stopping in turn: nothing to stop, a window that ends on destroy, a
// process that must be terminated, and one that can't be opened for that. In the last, nothing is
// launched.
INSTANTIATE_TEST_SUITE_P(
    Agents, PnpAgentTest,
    ::testing::Values(
        RunCase{"NotRunning", false, 0, false, TRUE,
                {"TWEAK_KILL\npadagent.exe not running...\nTWEAK_RUN\nC:\\WINNT\\SYSTEM32\\padagent.exe\n",
                 ":: StartPadagent()  -Success\n"},
                1},
        RunCase{"StopsOnDestroy", true, 0, false, TRUE,
                {"padagent.exe- FOUND\npadagent.exe window found\npadagent.exe destroyed\nTWEAK_RUN\n"},
                1},
        RunCase{"Terminated", true, 1, false, TRUE,
                {"padagent.exe window found\nProcess handled opened\nUsing last resort "
                 "TerminateProcess()\nProcess killed\nTWEAK_RUN\n"},
                1},
        RunCase{"CannotStop", true, 1, true, FALSE,
                {"padagent.exe window found\n:: StartPadagent()  -FAIL\n"}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
