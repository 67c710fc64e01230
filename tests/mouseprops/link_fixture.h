// The control panel's device link on a simulated PC with the real driver:
// a user's control-panel process, pads plugged on chosen ports, and the
// link's calls run on a thread of that process.
#pragma once

#include <windows.h>

#include <padproto.h>

#include <functional>
#include <string>

#include "desktopsim.h"
#include "machine_fixture.h"
#include "simregistry.h"
#include "tactovxd.h"
#include "win32sim.h"

namespace mousepropstest {

class LinkTest : public testsupport::MachineTest {
 protected:
  void HaltSystem() override {
    // The link belongs to the process that the boot takes down.
    g_pTactoVxd = nullptr;
    MachineTest::HaltSystem();
  }

  PEPROCESS Panel(const win32sim::Version &version = win32sim::kWindows2000) {
    panel_ = win32sim::NewProcess("rundll32.exe", pc_->UserSid("alice"), version);
    pc_->LogOn("alice", version);
    // Every real profile has its Software key.
    ntsim::registry::CreateKey(ntsim::registry::UserHive(pc_->UserSid("alice")) + "\\Software");
    win32sim::SetModuleStrings("rundll32.exe", kStrings);
    return panel_;
  }
  // A device arriving on a stack of its own: `code` names the bus, kind and
  // model (padfilter's table), `port` the port on that bus.
  void Plug(const std::string &stack, USHORT code, UCHAR port = 0) {
    pc_->Arrive(pc_->Plug(stack), {code, port, 0x0402, 0});
  }
  // Runs `body` on a thread of the panel's process until it is done; a
  // device error it lets out is reported as thrown.
  bool Run(const std::function<void()> &body) {
    bool thrown = false;
    win32sim::StartThread(panel_, [&]() -> DWORD {
      try {
        body();
      } catch (CTactoVxdException *) {
        thrown = true;
      }
      return 0;
    });
    ntsim::RunUntilIdle();
    return !thrown;
  }
  // The driver's record of a slot, as a second program reads it.
  DeviceSettings DriverRecord(int slot) {
    DeviceSettings record{};
    Run([&] {
      HANDLE h = CreateFileA(PAD_USER_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      WORD s = WORD(slot);
      DWORD bytes = 0;
      EXPECT_TRUE(DeviceIoControl(h, IOCTL_PAD_GET_SETTINGS, &s, sizeof s, &record,
                                  sizeof record, &bytes, nullptr));
      CloseHandle(h);
    });
    return record;
  }
  std::string DeviceKey(const std::string &name) {
    return ntsim::registry::UserHive(pc_->UserSid("alice")) + "\\Software\\Velmor\\Tactra\\" + name;
  }

  static inline const std::map<UINT, std::string> kStrings = {
      {12, "No Software key"}, {13, "No Tactra key"}, {101, "device"}, {102, "on PS/2"},
      {103, "on COM"},         {106, "Mouse"},        {107, "Touchpad"}, {108, "Wheel mouse"},
      {109, "RoverHeron"},     {114, "on USB"},       {61477, "The touchpad driver is not available."}};

  PEPROCESS panel_ = nullptr;
};

}  // namespace mousepropstest
