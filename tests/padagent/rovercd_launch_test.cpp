// The road of the disc-player button: the agent's launcher starts
// RoverCD.exe beside the gesture program, and the player really runs, in a
// process of its own, with its window on the user's desktop.
#include "action_fixture.h"
#include "mmsim.h"

namespace agenttest {
namespace {

using PlayerLaunchTest = ActionTest;

TEST_F(PlayerLaunchTest, TheDiscPlayerButtonStartsThePlayer) {
  mmsim::InstallCdDrive();
  mmsim::InsertDisc({{{120}, {90}}}, false);
  Begin(win32sim::kWindows2000, 27);
  // Here the player starts for real.
  win32sim::SetLaunchResult("ROVERCD.EXE", {win32sim::LaunchResult::Outcome::Start});
  reg::SetString(Machine("Software\\Microsoft\\Windows\\CurrentVersion\\Run"), "VelmorGesture",
                 "C:\\Program Files\\Tactra\\gesture.exe");
  PressButton1();
  Effects e = Seen();
  EXPECT_EQ(Targets(e), std::vector<std::string>{"C:\\Program Files\\Tactra\\ROVERCD.EXE"});
  ASSERT_EQ(e.Shell.size(), 1u);
  PEPROCESS player = e.Shell[0].Started;
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player, agent_);
  ntsim::Advance(ntsim::Ms(300));
  EXPECT_FALSE(win32sim::ProcessEnded(player));
  HWND dialog = FindWindowA("#32770", "RoverCD");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(win32sim::InspectWindow(dialog)->Process, player);
  EXPECT_EQ(mmsim::Drive().Opens, 1);
  char text[64] = {};
  GetWindowTextA(GetDlgItem(dialog, 1013), text, sizeof text);
  EXPECT_STREQ(text, "Track 1 of 2- 0:00 ");
  EXPECT_EQ(ArmsSinceForget(), 1u);

  // The button again finds the player running: the second one ends at once.
  Forget();
  PressButton1();
  Effects again = Seen();
  ASSERT_EQ(again.Shell.size(), 1u);
  ASSERT_NE(again.Shell[0].Started, nullptr);
  EXPECT_TRUE(win32sim::ProcessEnded(again.Shell[0].Started));
  EXPECT_FALSE(win32sim::ProcessEnded(player));
}

}  // namespace
}  // namespace agenttest
