// The extension's own pages in the Mouse control panel, on a simulated PC
// with the real driver: a user's panel process, devices plugged on chosen
// ports, the sheet opened on one page, and what the driver and the user's
// registry hold afterwards.
#pragma once

#include <windows.h>

#include <padproto.h>

#include <functional>
#include <memory>
#include <string>

#include "desktopsim.h"
#include "dialogsim.h"
#include "machine_fixture.h"
#include "mousecpl.h"
#include "propsheetsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace mousepropstest {

class SheetTest : public testsupport::MachineTest {
 protected:
  static constexpr const char *kClsid = "{3C1D5E72-8A44-4F0B-9E21-6D7B2A905C14}";
  static constexpr const char *kServer = "C:\\Program Files\\Tactra\\mouseprops.dll";
  // The sheet's pages in order.
  enum PageIndex { kButtons, kMotion, kScroll, kOptions, kGeneral };

  void SetUp() override {
    MachineTest::SetUp();
    peers::MouseControlPanel::InstallHandler("Tactra", kClsid, kServer);
  }
  void TearDown() override {
    if (panel_ && !panel_->Closed()) Press(PSBTN_CANCEL);
    panel_.reset();
    MachineTest::TearDown();
  }

  PEPROCESS User(const win32sim::Version &version = win32sim::kWindows2000) {
    process_ = win32sim::NewProcess("rundll32.exe", pc_->UserSid("alice"), version);
    shell_ = pc_->LogOn("alice", version);
    // Every real profile has these.
    ntsim::registry::CreateKey(Hive() + "\\Software");
    ntsim::registry::CreateKey(Hive() + "\\Control Panel\\desktop");
    return process_;
  }
  std::string Hive() { return ntsim::registry::UserHive(pc_->UserSid("alice")); }
  // A RoverHeron touchpad on PS/2 (slot 0); a wheel mouse on USB port 4 (slot 9).
  void PlugPad() { pc_->Arrive(pc_->Plug("PS/2 port"), {0x8005, 0, 0x0402, 0}); }
  void PlugWheel() { pc_->Arrive(pc_->Plug("USB5"), {0x0202, 4, 0x0402, 0}); }
  // The dialog of template `name` ("#610") that runs now; null when none.
  static HWND RunningDialog(const std::string &name) {
    for (auto &d : win32sim::Dialogs())
      if (d.Template == name && d.Closed == -1) return d.Dialog;
    return nullptr;
  }

  // Opens the panel and shows page `index`; its window.
  HWND Open(int index) {
    panel_ = std::make_unique<peers::MouseControlPanel>(process_);
    panel_->Open();
    win32sim::SelectSheetPage(panel_->Sheet(), index);
    ntsim::RunUntilIdle();
    for (auto &s : win32sim::PropertySheets())
      if (s.Sheet == panel_->Sheet() && size_t(index) < s.Pages.size()) return s.Pages[index].Window;
    return nullptr;
  }
  void Press(int button) {
    win32sim::PressSheetButton(panel_->Sheet(), button);
    ntsim::RunUntilIdle();
  }
  void Click(HWND page, int id) {
    win32sim::ClickButton(GetDlgItem(page, id));
    ntsim::RunUntilIdle();
  }
  void Drag(HWND page, int id, int position) {
    win32sim::DragTrackbar(GetDlgItem(page, id), position);
    ntsim::RunUntilIdle();
  }
  int SliderPos(HWND page, int id) {
    auto t = win32sim::InspectTrackbar(GetDlgItem(page, id));
    return t ? t->Pos : -1;
  }
  // Runs `body` on a thread of the panel's process until it is done.
  void Run(const std::function<void()> &body) {
    win32sim::StartThread(process_, [&]() -> DWORD {
      body();
      return 0;
    });
    ntsim::RunUntilIdle();
  }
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
  // Another program changes the driver's record of a slot before the panel opens.
  void EditDriverRecord(int slot, const std::function<void(DeviceSettings &)> &edit) {
    SettingsWriteRequest request{};
    request.Slot = USHORT(slot);
    request.Settings = DriverRecord(slot);
    edit(request.Settings);
    Run([&] {
      HANDLE h = CreateFileA(PAD_USER_PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      DWORD bytes = 0;
      EXPECT_TRUE(DeviceIoControl(h, IOCTL_PAD_SET_SETTINGS, &request, sizeof request, nullptr, 0,
                                  &bytes, nullptr));
      CloseHandle(h);
    });
  }
  // A device's value as text, "(none)" when absent; `length` its data length in characters.
  std::string DeviceValue(const std::string &device, const char *name, size_t *length = nullptr) {
    std::string key = Hive() + "\\Software\\Velmor\\Tactra\\" + device;
    auto v = ntsim::registry::GetValue(key, name);
    if (!v) return "(none)";
    if (length) *length = v->Data.size() / 2;  // the store keeps UTF-16
    return ntsim::registry::GetString(key, name).value_or("(none)");
  }

  PEPROCESS process_ = nullptr;
  PEPROCESS shell_ = nullptr;
  std::unique_ptr<peers::MouseControlPanel> panel_;
};

}  // namespace mousepropstest
