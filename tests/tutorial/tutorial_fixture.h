// The real tutorial on a simulated PC with padfilter loaded: started from a
// user's shell, its wizard found through the property sheets it shows, the
// practice area driven by the mouse as the desktop delivers it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "dialogsim.h"
#include "gdisim.h"
#include "machine_fixture.h"
#include "mousesim.h"
#include "propsheetsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace simregistry = ntsim::registry;

namespace tutorialtest {

constexpr const char *kRunKey = "\\Registry\\Machine\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr int kPracticeArea = 1003, kMessageLine = 1005;

class TutorialTest : public testsupport::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    win32sim::DeliverMouseMessages(true);
  }

  // Starts the tutorial; true when its wizard is up.
  bool Start(const win32sim::Version &version = win32sim::kWindows2000) {
    process_ = pc_->Start(pc_->LogOn("alice", version), "tutorial.exe");
    return process_ != nullptr && Sheet() != nullptr;
  }
  HWND Sheet() const {
    for (const auto &s : win32sim::PropertySheets())
      if (s.Open) return s.Sheet;
    return nullptr;
  }
  win32sim::SheetInfo Info() const {
    auto all = win32sim::PropertySheets();
    return all.empty() ? win32sim::SheetInfo{} : all.back();
  }
  HWND Page() const { return Info().Pages[size_t(Info().Current)].Window; }
  HWND Area() const { return GetDlgItem(Page(), kPracticeArea); }
  HWND MessageLine() const { return GetDlgItem(Page(), kMessageLine); }
  HWND Button(int id) const { return GetDlgItem(Sheet(), id); }

  void Click(int id) {
    win32sim::ClickButton(Button(id));
    ntsim::RunUntilIdle();
  }
  // Next until page `index` shows.
  void GoTo(int index) {
    while (Info().Current < index) Click(ID_PSNEXT);
    while (Info().Current > index) Click(ID_PSBACK);
  }
  void Close() {
    Click(IDCANCEL);
    ntsim::RunUntilIdle();
  }
  void Wait(LONGLONG ms) {
    ntsim::Advance(ntsim::Ms(ms));
    ntsim::RunUntilIdle();
  }

  // The cursor at a point of the practice area's client area.
  void MoveTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(Area(), &p);
    win32sim::SetCursorPosition(p);
    ntsim::RunUntilIdle();
  }
  // The left button, as the mouse class driver reports it.
  void Left(bool down) {
    MOUSE_INPUT_DATA r{};
    r.ButtonFlags = down ? MOUSE_LEFT_BUTTON_DOWN : MOUSE_LEFT_BUTTON_UP;
    win32sim::ApplyMouseInput(r);
    ntsim::RunUntilIdle();
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Left(true);
    Left(false);
  }

  std::vector<std::string> Sentences() const {
    std::vector<std::string> out;
    for (const auto &t : win32sim::StaticTexts(MessageLine())) out.push_back(t.Text);
    return out;
  }
  std::string Sentence() const {
    char text[256] = "";
    GetWindowTextA(MessageLine(), text, sizeof text);
    return text;
  }

  // The practice area's 40-pixel fills of one colour, latest last.
  std::vector<RECT> Fills(COLORREF color) const {
    std::vector<RECT> out;
    for (const auto &c : win32sim::GdiCallsOn(Area()))
      if (c.What == win32sim::GdiCall::Op::FillRect && c.Color == color && c.Rect.right - c.Rect.left == 40)
        out.push_back(c.Rect);
    return out;
  }
  // Where the hand picture was ANDed onto the area, in order.
  std::vector<POINT> HandCorners(LONGLONG since = 0) const {
    std::vector<POINT> out;
    for (const auto &c : win32sim::GdiCallsOn(Area()))
      if (c.What == win32sim::GdiCall::Op::BitBlt && c.Rop == SRCAND && c.Time >= since)
        out.push_back({c.Rect.left, c.Rect.top});
    return out;
  }
  // Tones the speaker played since `since`, by frequency.
  static std::vector<ULONG> Tones(LONGLONG since = 0) {
    std::vector<ULONG> out;
    for (const auto &s : ntsim::SpeakerTimeline())
      if (s.Type == ntsim::SpeakerSound::Kind::Tone && s.Start >= since) out.push_back(s.Hz);
    return out;
  }

  size_t ControlPanelLaunches() const {
    auto launches = win32sim::Launches();
    return size_t(std::count_if(launches.begin(), launches.end(), [](const auto &l) {
      return l.Call == "WinExec" && l.CommandLine == "CONTROL MOUSE";
    }));
  }

  PEPROCESS process_ = nullptr;
};

}  // namespace tutorialtest
