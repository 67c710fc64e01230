// The web browser from the http class's command and the disc player beside
// the program of the Run value "VelmorGesture": which path each command
// gives, and that a missing or unfit value starts nothing.
#include "action_fixture.h"

namespace agenttest {
namespace {

struct Text {
  ULONG Type;
  std::string Data;
  bool Terminated = true;
};

void SetText(const std::string &key, const std::string &name, const Text &t) {
  if (t.Type == REG_BINARY) {
    reg::SetBinary(key, name, std::vector<UCHAR>(t.Data.begin(), t.Data.end()));
    return;
  }
  std::vector<WCHAR> wide(t.Data.begin(), t.Data.end());
  if (t.Terminated) wide.push_back(0);
  reg::SetValue(key, name, t.Type, wide.data(), wide.size() * sizeof(WCHAR));
}

// 260 characters: a command buffer's worth, with no room for a terminator.
const std::string kLong = "C:\\" + std::string(257, 'a');

struct BrowserCase {
  const char *Name;
  std::optional<Text> Command;  // the default value of HKCR "http\shell\open\command"
  std::vector<std::string> Started;
};
void PrintTo(const BrowserCase &c, std::ostream *os) { *os << c.Name; }

class BrowserTable : public ActionTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(BrowserTable, TheBrowsersPathIsCutOutOfItsCommand) {
  const BrowserCase &c = GetParam();
  Begin(win32sim::kWindows2000, 25);
  if (c.Command) SetText(Classes("http\\shell\\open\\command"), "", *c.Command);
  PressButton1();
  Effects e = Seen();
  EXPECT_EQ(Targets(e), c.Started);
  for (const auto &r : e.Shell) {
    EXPECT_EQ(r.How, win32sim::ShellExecution::Call::ShellExecute);
    EXPECT_EQ(r.Window, app_->Handle());
    EXPECT_EQ(r.Verb, std::optional<std::string>("open"));
    EXPECT_EQ(r.Parameters, std::nullopt);
    EXPECT_EQ(r.Directory, std::nullopt);
    EXPECT_EQ(r.Show, SW_SHOWNORMAL);
  }
  EXPECT_TRUE(e.WinExecs.empty());
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BrowserTable,
    ::testing::Values(
        BrowserCase{"QuotedWithOptions",
                    Text{REG_SZ, "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome"},
                    {"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"}},
        BrowserCase{"UnquotedWithOptions", Text{REG_SZ, "C:\\PROGRA~1\\NETSCAPE\\netscape.exe -h \"%1\""},
                    {"C:\\PROGRA~1\\NETSCAPE\\netscape.exe"}},
        // The first blank after the first '.' ends it, wherever that '.' is.
        BrowserCase{"DotInAFolder", Text{REG_SZ, "C:\\Web.old\\my browser.exe -x"}, {"C:\\Web.old\\my"}},
        BrowserCase{"NoDot", Text{REG_SZ, "C:\\Web\\browser -x"}, {"C:\\Web\\browser -x"}},
        BrowserCase{"OpeningQuoteOnly", Text{REG_SZ, "\"C:\\Web\\browser.exe -x"}, {"C:\\Web\\browser.exe -x"}},
        BrowserCase{"NoTerminator", Text{REG_SZ, "C:\\Web\\web.exe %1", false}, {"C:\\Web\\web.exe"}},
        // A whole buffer's text without a terminator keeps its last byte.
        BrowserCase{"FullBufferUnterminated", Text{REG_SZ, kLong, false}, {kLong}},
        BrowserCase{"LongerThanTheBuffer", Text{REG_SZ, kLong + "b", false}, {}},
        // The shell gets an environment reference as it stands; an expandable
        // text is not the browser's command at all.
        BrowserCase{"EnvironmentReference", Text{REG_SZ, "%ProgramFiles%\\Web\\web.exe -url \"%1\""},
                    {"%ProgramFiles%\\Web\\web.exe"}},
        BrowserCase{"ExpandString", Text{REG_EXPAND_SZ, "%ProgramFiles%\\Web\\web.exe"}, {}},
        BrowserCase{"NotText", Text{REG_BINARY, "C:\\Web\\web.exe"}, {}},
        BrowserCase{"Missing", std::nullopt, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

struct PlayerCase {
  const char *Name;
  std::optional<Text> Value;  // "VelmorGesture"
  std::vector<std::string> Started;
};
void PrintTo(const PlayerCase &c, std::ostream *os) { *os << c.Name; }

class DiscPlayerTable : public ActionTest, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(DiscPlayerTable, ThePlayerIsLookedForBesideTheGestureProgram) {
  const PlayerCase &c = GetParam();
  Begin(win32sim::kWindows2000, 27);
  reg::CreateKey(Machine("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
  if (c.Value) SetText(Machine("Software\\Microsoft\\Windows\\CurrentVersion\\Run"), "VelmorGesture", *c.Value);
  PressButton1();
  Effects e = Seen();
  EXPECT_EQ(Targets(e), c.Started);
  for (const auto &r : e.Shell) {
    EXPECT_EQ(r.Verb, std::optional<std::string>("open"));
    EXPECT_EQ(r.Parameters, std::nullopt);
  }
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DiscPlayerTable,
    ::testing::Values(
        PlayerCase{"Backslashes", Text{REG_SZ, "C:\\Program Files\\Tactra\\gesture.exe"},
                   {"C:\\Program Files\\Tactra\\ROVERCD.EXE"}},
        PlayerCase{"Slashes", Text{REG_SZ, "C:/Tactra/gesture.exe"}, {"C:/Tactra/ROVERCD.EXE"}},
        PlayerCase{"QuotedWithArguments", Text{REG_SZ, "\"C:\\Program Files\\Tactra\\gesture.exe\" /startup"},
                   {"C:\\Program Files\\Tactra\\ROVERCD.EXE"}},
        PlayerCase{"UnquotedWithArguments", Text{REG_SZ, "C:\\Tactra\\gesture.exe -s"},
                   {"C:\\Tactra\\ROVERCD.EXE"}},
        PlayerCase{"NoDrive", Text{REG_SZ, "Tactra\\gesture.exe"}, {"Tactra\\ROVERCD.EXE"}},
        PlayerCase{"AnyType", Text{REG_BINARY, "D:\\T\\g.exe"}, {"D:\\T\\ROVERCD.EXE"}},
        PlayerCase{"ExpandString", Text{REG_EXPAND_SZ, "C:\\Tactra\\gesture.exe"}, {"C:\\Tactra\\ROVERCD.EXE"}},
        // Without a folder the player is looked for where the gesture program was.
        PlayerCase{"NoFolder", Text{REG_SZ, "gesture.exe"}, {"ROVERCD.EXE"}},
        PlayerCase{"DriveOnly", Text{REG_SZ, "C:gesture.exe"}, {"C:ROVERCD.EXE"}},
        PlayerCase{"Empty", Text{REG_SZ, ""}, {"ROVERCD.EXE"}},
        PlayerCase{"Missing", std::nullopt, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// A failed start is the end of it: no other way is tried, the event is
// acknowledged.
TEST_F(ActionTest, ABrowserThatWillNotStartIsLeftAlone) {
  Begin(win32sim::kWindows2000, 25);
  reg::SetString(Classes("http\\shell\\open\\command"), "", "C:\\Web\\web.exe %1");
  win32sim::SetLaunchResult("web.exe", {win32sim::LaunchResult::Outcome::Fail, ERROR_FILE_NOT_FOUND, 0});
  PressButton1();
  Effects e = Seen();
  ASSERT_EQ(e.Shell.size(), 1u);
  EXPECT_EQ(e.Shell[0].Result, UINT(SE_ERR_FNF));
  EXPECT_TRUE(e.Boxes.empty());
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

}  // namespace
}  // namespace agenttest
