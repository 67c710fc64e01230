// The agent's start on a simulated PC: its window, its driver link.
#include <windows.h>

#include <padproto.h>

#include "desktopsim.h"
#include "machine_fixture.h"
#include "tactoapi_sim.h"

namespace {

class AgentStartTest : public testsupport::MachineTest {};

TEST_F(AgentStartTest, SmokeStartsAndFindsItsWindow) {
  PEPROCESS shell = pc_->LogOn("alice");
  PEPROCESS agent = pc_->Start(shell, "padagent.exe");
  ASSERT_NE(agent, nullptr);
  auto windows = win32sim::WindowsOf(agent);
  ASSERT_EQ(windows.size(), 1u);
  auto info = win32sim::InspectWindow(windows[0]);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Class, "MouseZ");
  EXPECT_EQ(info->Title, "Magellan MSWHEEL");
  EXPECT_FALSE(win32sim::ProcessEnded(agent));
  auto calls = tactoapi::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].Level, -1);
  EXPECT_EQ(tactoapi::Scroller(), windows[0]);
}

}  // namespace
