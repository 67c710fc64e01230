// The agent's driver link at work with the real driver below it: one event
// in flight at a time, one new wait after each acknowledge, the release
// thread's left-button up, and the agent's end in every state it can be in.
#include "agent_fixture.h"

#include "simregistry.h"
#include "tacto9x.h"
#include "touch_script.h"

namespace agenttest {
namespace {

class LinkTest : public AgentTest {
 protected:
  // A device on a serial port of its own: its arrival is an event for the agent.
  padport::Device *ArriveOn(int com) {
    auto *stack = pc_->Plug("COM" + std::to_string(com));
    return pc_->Arrive(stack, {0x8105, UCHAR(com - 1), 0x0402, 0});
  }
  static std::vector<USHORT> ReloadedSlots(const testsupport::DriverSpy &spy) {
    std::vector<USHORT> slots;
    for (const auto &s : spy.Of(IOCTL_PAD_RELOAD)) slots.push_back(s.Word0);
    return slots;
  }
  // What pnpinstaller does to stop the agent: WM_DESTROY sent from its own
  // process; the time it took, or -1 when it did not come back.
  LONGLONG SendDestroy(win32sim::TestWindow &from) {
    LONGLONG start = ntsim::Now(), took = -1;
    LRESULT result = 1;
    bool done = from.Run([&] {
      result = SendMessageA(AgentWindow(), WM_DESTROY, 0, 0);
      took = ntsim::Now() - start;
    }, ntsim::Ms(30000));
    EXPECT_TRUE(done);
    EXPECT_EQ(result, 0);
    return took;
  }
  PEPROCESS Installer() { return win32sim::NewProcess("pnpinstaller.exe", Sid()); }
};

// A second event that comes while the first is handled waits in the driver
// (an arrival is owed to the next wait): the agent asks again only after
// each acknowledge, and handles the events in order.
TEST_F(LinkTest, EventsAreHandledOneAtATimeEachAfterTheLastAcknowledge) {
  PEPROCESS agent = StartAgent();
  ASSERT_NE(agent, nullptr);
  testsupport::DriverSpy spy;
  // The first handler's settings reload is kept at the driver's door.
  spy.HoldNext([](const auto &s) { return s.Code == IOCTL_PAD_RELOAD; });
  ArriveOn(1);
  ASSERT_TRUE(spy.Holding());
  EXPECT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 0u);  // still handling the first
  ArriveOn(2);
  ntsim::Advance(ntsim::Ms(500));
  EXPECT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 0u);
  spy.Release();
  ntsim::Advance(ntsim::Ms(500));
  // Each handler reloaded its slot, and each acknowledge brought one new wait.
  EXPECT_EQ(ReloadedSlots(spy), (std::vector<USHORT>{1, 2}));
  ASSERT_EQ(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM), 2u);
  auto arms = spy.Of(IOCTL_PAD_WAIT_EVENT, WAIT_ARM);
  auto reloads = spy.Of(IOCTL_PAD_RELOAD);
  EXPECT_LT(reloads[0].Time, arms[0].Time + 1);
  EXPECT_LE(arms[0].Time, reloads[1].Time);
  EXPECT_FALSE(win32sim::ProcessEnded(agent));
}

// A locked drag whose pad went quiet is ended by the driver's idle timer;
// no packet can carry the button up, so the agent injects it.
TEST_F(LinkTest, TheIdleEndOfADragGetsOneLeftButtonUp) {
  PEPROCESS shell = Shell();
  ntsim::registry::SetString(ntsim::registry::UserHive(Sid()) + "\\Software\\Velmor\\Tactra\\PS2 RoverHeron",
                             "MotionExtenders", "2");
  auto *ps2 = pc_->Plug("PS/2 port");
  padport::Device *pad = pc_->Arrive(ps2, {0x8005, 0, 0x0402, 0});
  ASSERT_NE(pc_->Start(shell, "padagent.exe"), nullptr);
  win32sim::ClearInjectedInputs();
  testsupport::TouchScript drag;
  drag.At(1000, 700).Tap(3).Idle(5).Down(50, 12).Move(30, 0, 10).Lift(3);
  drag.Feed(*ps2->Port, pad, 5);
  ntsim::Advance(ntsim::Ms(5000));
  auto inputs = win32sim::InjectedInputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].From, win32sim::InjectedInput::Source::SendInput);
  EXPECT_EQ(inputs[0].Type, DWORD(INPUT_MOUSE));
  EXPECT_EQ(inputs[0].Flags, DWORD(MOUSEEVENTF_LEFTUP));
}

TEST_F(LinkTest, StoppingWhileTheWaitIsHeldCancelsItAndEnds) {
  PEPROCESS agent = StartAgent();
  testsupport::DriverSpy spy;
  win32sim::TestWindow installer(Installer());
  LONGLONG took = SendDestroy(installer);
  EXPECT_GE(took, 0);
  EXPECT_LT(took, ntsim::Ms(1000));
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(win32sim::ProcessEnded(agent));
  EXPECT_EQ(win32sim::ProcessExitCode(agent), 0u);
  EXPECT_GE(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), 1u);
  EXPECT_EQ(ntsim::HandleCount(agent), 0u);
}

// The stop's cancel reaches the driver before the thread's next wait: that
// wait would stay in the driver until the user did something. The stop
// cancels again until the thread has gone.
TEST_F(LinkTest, AStopRacingTheNextWaitStillEndsAtOnce) {
  PEPROCESS agent = StartAgent();
  testsupport::DriverSpy spy;
  spy.HoldNext([agent](const auto &s) {
    return s.Code == IOCTL_PAD_WAIT_EVENT && s.Word2 == WAIT_ARM && s.Process == agent;
  });
  ArriveOn(1);  // an event: handled, acknowledged, then the next wait is kept at the door
  ASSERT_TRUE(spy.Holding());
  bool released = false;
  LONGLONG start = ntsim::Now(), took = -1;
  PETHREAD stopper = win32sim::StartThread(Installer(), [&] {
    SendMessageA(AgentWindow(), WM_DESTROY, 0, 0);
    took = ntsim::Now() - start;
    return DWORD(0);
  });
  // The wait goes in only once the first cancel found nothing.
  ntsim::RunUntil([&] { return spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL) >= 1; }, ntsim::Ms(5000));
  spy.Release();
  released = true;
  ntsim::RunUntil([&] { return ntsim::ThreadEnded(stopper); }, ntsim::Ms(30000));
  EXPECT_TRUE(released);
  EXPECT_GE(took, 0);
  EXPECT_LT(took, ntsim::Ms(5000));
  EXPECT_GE(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), 2u);
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(win32sim::ProcessEnded(agent));
}

// pnpinstaller's WM_DESTROY can come while the agent itself waits in an
// outgoing send (its broadcast of the wheel lines): the threads stop at
// once, the rest waits until that handler has returned.
TEST_F(LinkTest, AStopInsideARunningHandlerEndsWhenTheHandlerReturns) {
  PEPROCESS agent = StartAgent();
  testsupport::DriverSpy spy;
  win32sim::TestWindow other(Installer());
  bool destroyed = false;
  other.On(WM_SETTINGCHANGE, [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (!destroyed) {
      destroyed = true;
      EXPECT_EQ(SendMessageA(AgentWindow(), WM_DESTROY, 0, 0), 0);
    }
    return 0;
  });
  // The control panel changed the wheel lines and tells the agent.
  ntsim::registry::SetString(ntsim::registry::UserHive(Sid()) + "\\Control Panel\\desktop", "WheelScrollLines",
                             "7");
  UINT panel = RegisterWindowMessageA("TactraControlPanel");
  win32sim::TestWindow mouseprops(win32sim::NewProcess("rundll32.exe", Sid()));
  LRESULT result = 1;
  ASSERT_TRUE(mouseprops.Run([&] { result = SendMessageA(AgentWindow(), panel, 0, 0); }, ntsim::Ms(30000)));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(destroyed);
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(win32sim::ProcessEnded(agent));
  EXPECT_GE(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), 1u);
}

struct EndSessionCase {
  const char *Name;
  win32sim::Version Platform;
  WPARAM Ending;
  LPARAM Reason;
  bool Ends;
};

class EndSessionTable : public LinkTest, public ::testing::WithParamInterface<EndSessionCase> {};

TEST_P(EndSessionTable, EndsOrKeepsRunning) {
  const EndSessionCase &c = GetParam();
  PEPROCESS agent = StartAgent(c.Platform);
  ASSERT_NE(agent, nullptr);
  testsupport::DriverSpy spy;
  win32sim::TestWindow system(win32sim::NewProcess("winlogon.exe", Sid(), c.Platform));
  ASSERT_TRUE(system.Run([&] { SendMessageA(AgentWindow(), WM_ENDSESSION, c.Ending, c.Reason); }));
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_EQ(win32sim::ProcessEnded(agent), c.Ends);
  if (c.Ends && c.Platform.PlatformId == VER_PLATFORM_WIN32_NT) {
    EXPECT_GE(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, EndSessionTable,
    ::testing::Values(EndSessionCase{"W2000Logoff", win32sim::kWindows2000, TRUE, LPARAM(ENDSESSION_LOGOFF), true},
                      EndSessionCase{"W2000Shutdown", win32sim::kWindows2000, TRUE, 0, true},
                      EndSessionCase{"W2000Cancelled", win32sim::kWindows2000, FALSE, LPARAM(ENDSESSION_LOGOFF), false},
                      EndSessionCase{"NT4Logoff", win32sim::kWindowsNT4, TRUE, LPARAM(ENDSESSION_LOGOFF), true},
                      EndSessionCase{"W98Logoff", win32sim::kWindows98, TRUE, LPARAM(ENDSESSION_LOGOFF), false},
                      EndSessionCase{"W98Shutdown", win32sim::kWindows98, TRUE, 0, true},
                      EndSessionCase{"W98Cancelled", win32sim::kWindows98, FALSE, 0, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// A logoff ends the agent by itself (it does not wait to be terminated)
// and its waits leave the driver.
TEST_F(LinkTest, LogoffEndsTheAgentAndItsHeldRequests) {
  PEPROCESS agent = StartAgent();
  testsupport::DriverSpy spy;
  auto result = win32sim::Logoff(Sid());
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(result.Ended);
  EXPECT_TRUE(win32sim::ProcessEnded(agent));
  EXPECT_EQ(win32sim::ProcessExitCode(agent), 0u);
  EXPECT_GE(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), 1u);
  EXPECT_EQ(ntsim::HandleCount(agent), 0u);
}

// On Windows 98 the same pump runs over the 9x device by service numbers:
// the driver's events and the device's own roll each come once, each
// followed by one new wait, and the stop cancels through service 15.
TEST_F(LinkTest, OnWindows98ThePumpRunsThroughThe9xDevice) {
  PEPROCESS agent = StartAgent(win32sim::kWindows98);
  ASSERT_NE(agent, nullptr);
  auto waits = [] {
    size_t n = 0;
    for (const auto &c : tacto9x::Calls())
      if (c.Service == 15 && c.Overlapped) ++n;
    return n;
  };
  EXPECT_EQ(waits(), 1u);
  testsupport::DriverSpy spy;
  ArriveOn(1);
  ntsim::Advance(ntsim::Ms(200));
  EXPECT_EQ(ReloadedSlots(spy), (std::vector<USHORT>{1}));
  EXPECT_EQ(waits(), 2u);
  tacto9x::RaiseEvent(PADMSG_ROLL, 0, ULONG(-120));
  ntsim::Advance(ntsim::Ms(200));
  EXPECT_EQ(waits(), 3u);
  win32sim::TestWindow installer(Installer());
  SendDestroy(installer);
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(win32sim::ProcessEnded(agent));
  EXPECT_GE(spy.Count(IOCTL_PAD_WAIT_EVENT, WAIT_CANCEL), 1u);
  // No release wait on Windows 98: nothing of the agent asked for one.
  EXPECT_EQ(spy.Of(IOCTL_PAD_WAIT_RELEASE).size(), 0u);
}

}  // namespace
}  // namespace agenttest
