// The tap-speed dialog on a RoverHeron with the real driver below the
// device link: measuring a tap through the driver's tap feedback, the
// double-click time by two releases, the sliders, and what Cancel and the
// page's save leave in the driver, the system and the registry.
#include <gmock/gmock.h>

#include <afxwin.h>

#include <memory>

#include "animatesim.h"
#include "dialogsim.h"
#include "link_fixture.h"
#include "tapspeed.h"
#include "touch_script.h"

namespace mousepropstest {
namespace {

using testsupport::TouchScript;

constexpr LONGLONG kMs = 10000;

class TapSpeedTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    Panel();
    auto *stack = pc_->Plug("PS/2 port");
    port_ = stack->Port;
    pad_ = pc_->Arrive(stack, {0x8005, 0, 0x0402, 0});
    HMODULE resources = nullptr;
    ASSERT_TRUE(Run([&] {
      InitCommonControls();
      resources = LoadLibraryA("C:\\Program Files\\Tactra\\TXCPRes.dll");
      AfxSetResourceHandle(resources);
      BringUpTactoVxd();
    }));
    ASSERT_NE(resources, nullptr);
  }
  void TearDown() override {
    if (dialog_ != nullptr && IsWindow(dialog_)) Click(IDCANCEL);
    Run([&] {
      dlg_.reset();
      TakeDownTactoVxd();
    });
    LinkTest::TearDown();
  }

  // Opens the dialog on a thread of the panel, as the Buttons page does.
  void Open(BOOL tapping) {
    win32sim::StartThread(panel_, [this, tapping]() -> DWORD {
      if (!dlg_) dlg_ = std::make_unique<CTapSpeedDlg>();
      result_ = dlg_->DoModalWithTapping(tapping);
      return 0;
    });
    ntsim::RunUntilIdle();
    dialog_ = dlg_->m_hWnd;
    ASSERT_NE(dialog_, nullptr);
  }
  void Click(int id) {
    win32sim::ClickButton(GetDlgItem(dialog_, id));
    ntsim::RunUntilIdle();
  }
  POINT Centre(int zone) {
    const RECT &r = dlg_->m_zones[zone - 1];
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The mouse as the dialog sees it, in its client coordinates.
  void MoveTo(POINT p) {
    PostMessageA(dialog_, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    ntsim::RunUntilIdle();
  }
  void ReleaseAt(POINT p) {
    PostMessageA(dialog_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(dialog_, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    ntsim::RunUntilIdle();
  }
  // A finger on the pad for `packets` packets, each handed over on its own
  // so that the feedback thread and the dialog keep up, then lifted.
  void Tap(int packets) {
    for (int i = 0; i < packets; ++i) {
      TouchScript().At(1024, 768).Down(50).Feed(*port_, pad_);
      ntsim::RunUntilIdle();
    }
    TouchScript().Idle(20).Feed(*port_, pad_);
    ntsim::RunUntilIdle();
  }
  UINT SystemDoubleClick() {
    UINT t = 0;
    Run([&] { t = GetDoubleClickTime(); });
    return t;
  }
  int Slider(int id) { return win32sim::InspectTrackbar(GetDlgItem(dialog_, id))->Pos; }
  size_t Plays(int id) { return win32sim::InspectAnimation(GetDlgItem(dialog_, id)).Plays.size(); }

  padport::Port *port_ = nullptr;
  padport::Device *pad_ = nullptr;
  std::unique_ptr<CTapSpeedDlg> dlg_;
  HWND dialog_ = nullptr;
  INT_PTR result_ = -1;
};

TEST_F(TapSpeedTest, ATapMeasuredInZoneOneReachesTheDriverWhenTheCursorLeaves) {
  BYTE start = DriverRecord(0).SingleTapTime;
  Open(TRUE);
  EXPECT_EQ(Slider(1188), start);
  EXPECT_EQ(win32sim::InspectAnimation(GetDlgItem(dialog_, 1185)).Clip, 1215u);
  EXPECT_EQ(win32sim::InspectAnimation(GetDlgItem(dialog_, 1191)).Clip, 1216u);

  MoveTo(Centre(1));
  // While measuring, the driver takes every touch up to the top of the range as a tap.
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 40);
  Tap(11);
  EXPECT_EQ(Slider(1188), 12);
  EXPECT_EQ(Plays(1185), 1u);
  // The request is armed again: a second tap is measured too.
  Tap(7);
  EXPECT_EQ(Slider(1188), 8);
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 40);
  MoveTo({0, 0});
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 8);
  // Outside the zone, taps are not measured.
  Tap(11);
  EXPECT_EQ(Slider(1188), 8);
  EXPECT_EQ(dlg_->m_nTapTime, 8);
}

// The driver reports taps longer than the range (up to 50); the time taken
// stays within what the driver loads back at logon.
TEST_F(TapSpeedTest, ATapLongerThanTheRangeIsTakenAsItsTopAndSavedSo) {
  Open(TRUE);
  MoveTo(Centre(1));
  Tap(41);  // reported as 42
  EXPECT_EQ(int(dlg_->m_nTapTime), 40);
  EXPECT_EQ(Slider(1188), 40);
  MoveTo({0, 0});
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 40);
  Click(IDOK);
  EXPECT_EQ(result_, IDOK);
  Run([&] { dlg_->SaveSettings(0); });
  EXPECT_EQ(ntsim::registry::GetString(DeviceKey("PS2 RoverHeron"), "SingleTapTime"), "40");
  EXPECT_EQ(dlg_->m_nSavedTapTime, 40);
  // Reopened after the save, Cancel keeps the saved time.
  Open(TRUE);
  Click(IDCANCEL);
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 40);
}

// Enter or Escape with the cursor still on a measuring zone counts as leaving it.
TEST_F(TapSpeedTest, ClosingInAMeasuringZoneLeavesItFirst) {
  for (int button : {IDOK, IDCANCEL}) {
    for (int zone : {1, 3}) {
      Open(TRUE);
      MoveTo(Centre(zone));
      if (zone == 1) Tap(11);
      EXPECT_EQ(g_pTactoVxd->m_feedbackRequest.Window, ULONG(ULONG_PTR(dialog_)));
      Click(button);
      EXPECT_EQ(g_pTactoVxd->m_feedbackRequest.Window, 0u) << button << " " << zone;
      EXPECT_EQ(DriverRecord(0).SingleTapTime, button == IDOK && zone == 1 ? 12 : 8)
          << button << " " << zone;
      Open(TRUE);
      Click(IDCANCEL);  // back to the saved time
    }
  }
}

TEST_F(TapSpeedTest, CancelPutsBackTheSavedTapAndDoubleClickTimes) {
  BYTE start = DriverRecord(0).SingleTapTime;
  UINT system = SystemDoubleClick();
  Open(TRUE);
  MoveTo(Centre(1));
  Tap(11);
  MoveTo({0, 0});
  win32sim::DragTrackbar(GetDlgItem(dialog_, 1194), 300);
  ntsim::RunUntilIdle();
  EXPECT_EQ(SystemDoubleClick(), 300u);
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 12);
  Click(IDCANCEL);
  EXPECT_EQ(result_, IDCANCEL);
  EXPECT_EQ(DriverRecord(0).SingleTapTime, start);
  EXPECT_EQ(SystemDoubleClick(), system);
}

// Two releases in zone 3 set the double-click time when 100 to 900 ms
// apart; after a measurement the next release starts afresh.
TEST_F(TapSpeedTest, TwoReleasesInZoneThreeSetTheDoubleClickTime) {
  Open(TRUE);
  UINT before = SystemDoubleClick();
  POINT zone3 = Centre(3);
  ReleaseAt(zone3);
  ntsim::Advance(99 * kMs);
  ReleaseAt(zone3);
  EXPECT_EQ(SystemDoubleClick(), before);
  ntsim::Advance(100 * kMs);
  ReleaseAt(zone3);
  EXPECT_EQ(SystemDoubleClick(), 100u);
  EXPECT_EQ(Slider(1194), 100);
  EXPECT_EQ(Plays(1193), 1u);
  ntsim::Advance(300 * kMs);
  ReleaseAt(zone3);  // starts a new measurement
  EXPECT_EQ(SystemDoubleClick(), 100u);
  ntsim::Advance(901 * kMs);
  ReleaseAt(zone3);
  EXPECT_EQ(SystemDoubleClick(), 100u);
  // A press and release in zone 2 plays its test clip.
  ReleaseAt(Centre(2));
  EXPECT_EQ(Plays(1191), 1u);
}

TEST_F(TapSpeedTest, WithoutTappingTheTapAreaIsOffAndItsZonesDoNothing) {
  BYTE start = DriverRecord(0).SingleTapTime;
  Open(FALSE);
  EXPECT_EQ(Slider(1188), 8);
  for (int id = 1183; id <= 1191; ++id) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, 1194)));
  EXPECT_EQ(win32sim::InspectAnimation(GetDlgItem(dialog_, 1185)).Clip, 1217u);
  EXPECT_EQ(win32sim::InspectAnimation(GetDlgItem(dialog_, 1191)).Clip, 1218u);
  char text[128] = {};
  GetDlgItemTextA(dialog_, 1192, text, sizeof text);
  EXPECT_STREQ(text, "Tapping is not available for this device.");
  MoveTo(Centre(1));
  EXPECT_EQ(dlg_->m_nZone, 0);
  EXPECT_EQ(DriverRecord(0).SingleTapTime, start);
}

TEST_F(TapSpeedTest, ASystemTimeAboveTheRangeIsTakenAsItsTopAndDefaultsResetBoth) {
  Run([] { SystemParametersInfoA(SPI_SETDOUBLECLICKTIME, 1000, nullptr, 0); });
  Open(TRUE);
  EXPECT_EQ(SystemDoubleClick(), 900u);
  EXPECT_EQ(Slider(1194), 900);
  Click(1196);
  EXPECT_EQ(SystemDoubleClick(), 500u);
  EXPECT_EQ(Slider(1194), 500);
  EXPECT_EQ(Slider(1188), 8);
  EXPECT_EQ(DriverRecord(0).SingleTapTime, 8);
}

}  // namespace
}  // namespace mousepropstest
