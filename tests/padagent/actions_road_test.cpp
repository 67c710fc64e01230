// The road of one event, end to end: a tap in a RoverHeron's hot zone
// reaches padfilter as packets, its tap machine gives the zone's shortcut,
// the driver completes the agent's wait with PADMSG_ACTION and the zone's
// origin, the agent starts the program and asks for the next event.
#include "action_fixture.h"

namespace agenttest {
namespace {

struct ZoneCase {
  const char *Name;
  const win32sim::Version *Platform;
  int Y;                       // where in the strip the tap lands
  std::vector<std::string> Shell;  // what the shell was asked to start
  std::vector<std::string> Commands;  // what program start saw
};
void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.Name; }

class HotZoneRoad : public ActionTest, public ::testing::WithParamInterface<ZoneCase> {
 protected:
  void Programs() {
    reg::SetString(Classes("http\\shell\\open\\command"), "",
                   "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome");
    reg::SetString(Machine("Software\\Clients\\Mail"), "", "Outlook Express");
    reg::SetString(Machine("Software\\Clients\\Mail\\Outlook Express\\shell\\open\\command"), "",
                   "\"C:\\Program Files\\Outlook Express\\msimn.exe\" /mail");
    reg::SetString(Machine("Software\\Microsoft\\Windows\\CurrentVersion\\Run"), "VelmorGesture",
                   "\"C:\\Program Files\\Tactra\\gesture.exe\" /startup");
  }
};

TEST_P(HotZoneRoad, ATapInAHotZoneStartsItsProgram) {
  const ZoneCase &c = GetParam();
  Begin(*c.Platform);
  Programs();
  TapHotZone(c.Y);
  Effects e = Seen();
  EXPECT_EQ(Targets(e), c.Shell);
  std::vector<std::string> commands;
  for (const auto &l : win32sim::Launches())
    if (l.Caller == agent_) commands.push_back(l.Call + ": " + l.CommandLine);
  EXPECT_EQ(commands, c.Commands);
  for (const auto &r : e.Shell) {
    EXPECT_EQ(r.Window, app_->Handle());
    EXPECT_EQ(r.Verb, std::optional<std::string>("open"));
    EXPECT_EQ(r.Show, SW_SHOWNORMAL);
    EXPECT_TRUE(r.Succeeded());
  }
  // The tap's click never reached the system.
  EXPECT_TRUE(e.Posts.empty());
  EXPECT_EQ(ArmsSinceForget(), 1u);
  // And the next tap takes the same road.
  TapHotZone(c.Y);
  EXPECT_EQ(Seen().Shell.size(), 2 * c.Shell.size());
  EXPECT_EQ(ArmsSinceForget(), 2u);
}

const char *kBrowser = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
const char *kPlayer = "C:\\Program Files\\Tactra\\ROVERCD.EXE";
INSTANTIATE_TEST_SUITE_P(
    Zones, HotZoneRoad,
    ::testing::Values(
        ZoneCase{"W2000Browser", &win32sim::kWindows2000, 700, {kBrowser}, {"CreateProcessA: \"" + std::string(kBrowser) + "\""}},
        ZoneCase{"W2000Mail", &win32sim::kWindows2000, 1000, {},
                 {"WinExec: \"C:\\Program Files\\Outlook Express\\msimn.exe\" /mail"}},
        ZoneCase{"W2000DiscPlayer", &win32sim::kWindows2000, 1400, {kPlayer},
                 {"CreateProcessA: \"" + std::string(kPlayer) + "\""}},
        ZoneCase{"W98Browser", &win32sim::kWindows98, 700, {kBrowser}, {"CreateProcessA: \"" + std::string(kBrowser) + "\""}}),
    [](const auto &info) { return std::string(info.param.Name); });

// The top zone's gesture is the driver's own: the agent hears nothing, and
// a plain pad has no zones at all.
TEST_F(ActionTest, TheGestureZoneStaysWithTheDriver) {
  Begin(win32sim::kWindows2000);
  TapHotZone(200);
  Effects e = Seen();
  EXPECT_TRUE(e.Shell.empty());
  EXPECT_TRUE(e.Keys.empty());
  EXPECT_EQ(ArmsSinceForget(), 0u);
}

// A key-chord shortcut on a button: Ctrl+C through the driver and the
// agent, into the input stream while the window keeps its focus.
TEST_F(ActionTest, AButtonShortcutTypesItsChord) {
  Begin(win32sim::kWindows2000, 10);
  PressButton1();
  Effects e = Seen();
  EXPECT_EQ(e.Keys, Chord(kCtrl, 'C'));
  EXPECT_FALSE(win32sim::KeyDown(VK_CONTROL));
  EXPECT_FALSE(win32sim::KeyDown('C'));
  EXPECT_EQ(GetForegroundWindow(), app_->Handle());
  EXPECT_EQ(ArmsSinceForget(), 1u);
}

}  // namespace
}  // namespace agenttest
