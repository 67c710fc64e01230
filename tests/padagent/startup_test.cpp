// The agent's start over the platforms and the drivers it may meet: which
// device it opens and how often, whether its link gets ready (else it quits
// by itself), what it tells the outside library, and the single instance.
#include "agent_fixture.h"

#include "fake_control.h"
#include "tacto9x.h"

namespace agenttest {
namespace {

enum class Driver { None, Real, Version10, Version21, VersionFails, DeviceInfoFails };

struct StartCase {
  const char *Name;
  win32sim::Version Platform;
  Driver Below;
  bool Ready;
  size_t Handles;           // control-device handles the agent opened
  size_t Broadcasts;        // of the wheel lines at start
  std::vector<int> AutoJump;  // what the library heard
};

class AgentStartTable : public AgentTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void BootSystem() override {
    options_.LoadPadfilter = GetParam().Below == Driver::Real ||
                             (!IsNt() && GetParam().Below != Driver::None);
    AgentTest::BootSystem();
    if (IsNt() && GetParam().Below != Driver::None && GetParam().Below != Driver::Real) {
      testsupport::FakeControlScript script;
      script.VersionFails = GetParam().Below == Driver::VersionFails;
      script.DeviceInfoFails = GetParam().Below == Driver::DeviceInfoFails;
      if (GetParam().Below == Driver::Version10) script.Major = 1, script.Minor = 0;
      if (GetParam().Below == Driver::Version21) script.Minor = 1;
      testsupport::LoadFakeControl(script);
    }
    if (!IsNt()) {
      switch (GetParam().Below) {
        case Driver::Version10: tacto9x::AnswerVersion(1, 0); break;
        case Driver::Version21: tacto9x::AnswerVersion(2, 1); break;
        case Driver::VersionFails: tacto9x::FailVersion(); break;
        default: break;
      }
    }
  }
  bool IsNt() const { return GetParam().Platform.PlatformId == VER_PLATFORM_WIN32_NT; }
};

TEST_P(AgentStartTable, StartsOrQuitsByItself) {
  const StartCase &c = GetParam();
  testsupport::DriverSpy spy(ntsim::FindDevice("\\Device\\PADFILTER"));
  PEPROCESS agent = StartAgent(c.Platform);
  ASSERT_NE(agent, nullptr);
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_EQ(!win32sim::ProcessEnded(agent), c.Ready);
  EXPECT_EQ(DeviceHandles(agent), c.Handles);
  for (const auto &open : win32sim::FileOpens(agent))
    EXPECT_EQ(open.Name, IsNt() ? "\\\\.\\TACTRA" : "\\\\.\\TACTO.VXD");
  EXPECT_EQ(WheelBroadcasts(agent), c.Broadcasts);
  EXPECT_EQ(AutoJumpCalls(), c.AutoJump);
  if (c.Ready) {
    EXPECT_NE(AgentWindow(), nullptr);
    EXPECT_EQ(tactoapi::Scroller(), AgentWindow());
    // Its event thread waits in the driver: the first arm loaded the user's settings.
    if (IsNt() && c.Below == Driver::Real) {
      EXPECT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 1u);
    }
  } else {
    EXPECT_EQ(AgentWindow(), nullptr);
    EXPECT_EQ(win32sim::ProcessExitCode(agent), 0u);
    EXPECT_EQ(ntsim::HandleCount(agent), 0u);
    EXPECT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 0u);
  }
}

const win32sim::Version kW2k = win32sim::kWindows2000;
const win32sim::Version kNt4 = win32sim::kWindowsNT4;
const win32sim::Version k98 = win32sim::kWindows98;

INSTANTIATE_TEST_SUITE_P(
    Platforms, AgentStartTable,
    ::testing::Values(
        // Windows 2000 opens the device three times (requests, events, releases).
        StartCase{"W2000Ready", kW2k, Driver::Real, true, 3, 1, {-1}},
        StartCase{"W2000NoDriver", kW2k, Driver::None, false, 0, 1, {}},
        StartCase{"W2000Version10", kW2k, Driver::Version10, false, 3, 1, {}},
        StartCase{"W2000Version21", kW2k, Driver::Version21, false, 3, 1, {}},
        StartCase{"W2000VersionFails", kW2k, Driver::VersionFails, false, 3, 1, {}},
        StartCase{"W2000DeviceInfoFails", kW2k, Driver::DeviceInfoFails, false, 3, 1, {}},
        // NT 4 has no release wait.
        StartCase{"NT4Ready", kNt4, Driver::Real, true, 2, 1, {-1}},
        StartCase{"NT4Version21", kNt4, Driver::Version21, false, 2, 1, {}},
        // Windows 98 reaches the driver through its 9x device, and broadcasts nothing.
        StartCase{"W98Ready", k98, Driver::Real, true, 2, 0, {-1}},
        StartCase{"W98NoDriver", k98, Driver::None, false, 0, 0, {}},
        StartCase{"W98Version10", k98, Driver::Version10, false, 2, 0, {}},
        StartCase{"W98VersionFails", k98, Driver::VersionFails, false, 2, 0, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

class AgentStartTest : public AgentTest {};

TEST_F(AgentStartTest, ASecondAgentLeavesAtOnceWithoutTouchingAnything) {
  PEPROCESS first = StartAgent();
  ASSERT_NE(first, nullptr);
  HWND window = AgentWindow();
  PEPROCESS second = pc_->Start(Shell(), "padagent.exe");
  ASSERT_NE(second, nullptr);
  ntsim::RunUntilIdle();
  EXPECT_TRUE(win32sim::ProcessEnded(second));
  EXPECT_EQ(win32sim::ProcessExitCode(second), 0u);
  EXPECT_TRUE(win32sim::FileOpens(second).empty());
  EXPECT_FALSE(win32sim::InspectClass(second, "MouseZ").has_value());
  EXPECT_TRUE(win32sim::WindowsOf(second).empty());
  EXPECT_EQ(AgentWindow(), window);
  EXPECT_FALSE(win32sim::ProcessEnded(first));
}

// Two starts at the same moment (the installer's and the logon's) give one
// agent: the start lock is taken before the window is looked for. The first
// agent is interrupted while its window is being made, before it can be
// found, and the second runs meanwhile.
TEST_F(AgentStartTest, TwoAgentsStartingTogetherMakeOneWindow) {
  PEPROCESS shell = Shell();
  bool interrupted = false;
  win32sim::SetDefWindowProcHook([&](const win32sim::DefWindowProcCall &call) {
    if (call.Msg == WM_NCCREATE && !interrupted) {
      interrupted = true;
      ntsim::YieldToReadyThreads();
    }
  });
  PETHREAD a = win32sim::StartThread(shell, [] { return DWORD(WinExec("padagent.exe", SW_SHOW)); });
  PETHREAD b = win32sim::StartThread(shell, [] { return DWORD(WinExec("padagent.exe", SW_SHOW)); });
  ntsim::RunUntil([&] { return ntsim::ThreadEnded(a) && ntsim::ThreadEnded(b); }, ntsim::Ms(10000));
  ntsim::Advance(ntsim::Ms(500));
  size_t agents = 0, windows = 0;
  for (const auto &l : win32sim::Launches()) {
    if (l.Started == nullptr) continue;
    if (!win32sim::ProcessEnded(l.Started)) ++agents;
    windows += win32sim::WindowsOf(l.Started).size();
  }
  win32sim::SetDefWindowProcHook(nullptr);
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(agents, 1u);
  EXPECT_EQ(windows, 1u);
}

TEST_F(AgentStartTest, AStoredAutoJumpLevelFollowsTheLinksMinusOne) {
  PEPROCESS shell = Shell();
  ntsim::registry::SetBinary(ntsim::registry::UserHive(Sid()) + "\\SOFTWARE\\Velmor\\Tactra\\Common", "AutoJump",
                             {2, 0, 0, 0});
  ASSERT_NE(pc_->Start(shell, "padagent.exe"), nullptr);
  EXPECT_EQ(AutoJumpCalls(), (std::vector<int>{-1, 2}));
}

}  // namespace
}  // namespace agenttest
