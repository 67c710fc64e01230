// The real agent on a simulated PC: padfilter (or a stand-in), a user's
// shell, padagent.exe started from it as the logon would.
#pragma once

#include <windows.h>

#include <padproto.h>

#include <string>

#include "desktopsim.h"
#include "driver_spy.h"
#include "machine_fixture.h"
#include "simregistry.h"
#include "tactoapi_sim.h"
#include "win32sim.h"

namespace agenttest {

class AgentTest : public testsupport::MachineTest {
 protected:
  void HaltSystem() override {
    tactoapi::ClearCalls();
    tactoapi::AnswerWithArgument();
    MachineTest::HaltSystem();
  }

  PEPROCESS Shell(const win32sim::Version &version = win32sim::kWindows2000) {
    return pc_->LogOn("alice", version);
  }
  PEPROCESS StartAgent(const win32sim::Version &version = win32sim::kWindows2000) {
    return pc_->Start(Shell(version), "padagent.exe");
  }
  static HWND AgentWindow() { return FindWindowA("MouseZ", "Magellan MSWHEEL"); }

  // Broadcasts of WM_SETTINGCHANGE for the wheel lines by `process`.
  static size_t WheelBroadcasts(PEPROCESS process) {
    size_t n = 0;
    for (const auto &b : win32sim::Broadcasts())
      if (b.ProcessId == ntsim::ProcessId(process) && b.Msg == WM_SETTINGCHANGE &&
          b.WParam == SPI_SETWHEELSCROLLLINES)
        ++n;
    return n;
  }
  // Control-device opens of `process` that succeeded.
  static size_t DeviceHandles(PEPROCESS process) {
    size_t n = 0;
    for (const auto &o : win32sim::FileOpens(process))
      if (o.Error == ERROR_SUCCESS) ++n;
    return n;
  }
  static std::vector<int> AutoJumpCalls() {
    std::vector<int> levels;
    for (const auto &c : tactoapi::Calls())
      if (c.Function == "SetAutoJump") levels.push_back(c.Level);
    return levels;
  }
  std::string Sid() { return pc_->UserSid("alice"); }
};

}  // namespace agenttest
