// The real agent answering the real driver's region sessions on a PS/2
// SimpleHeron pad, with application windows of other processes to work on.
// The driver is linked in, so that a test can also raise one event exactly
// as the region machine raises it and read the replies it got back.
#pragma once

#include <padfilter.h>
#include <vxdsvc.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agent_fixture.h"
#include "tacto9x.h"
#include "touch_script.h"

namespace agenttest {

using win32sim::TestWindow;
using XY = std::pair<LONG, LONG>;

inline XY At(POINT p) { return {p.x, p.y}; }
inline RECT Rect(LONG left, LONG top, LONG right, LONG bottom) { return {left, top, right, bottom}; }

inline TestWindow::Options Popup(const std::string &title, RECT rect, DWORD style = 0,
                                 const std::string &cls = "TactraTestWindow") {
  TestWindow::Options o;
  o.Class = cls;
  o.Title = title;
  o.Rect = rect;
  o.Style = WS_POPUP | WS_VISIBLE | style;
  return o;
}

inline TestWindow::Options Child(HWND parent, const std::string &title, RECT rect, DWORD style = 0,
                                 const std::string &cls = "TactraTestWindow") {
  TestWindow::Options o;
  o.Class = cls;
  o.Title = title;
  o.Rect = rect;
  o.Style = WS_CHILD | WS_VISIBLE | style;
  o.Parent = parent;
  return o;
}

inline SCROLLINFO Info(int nMin, int nMax, UINT nPage, int nPos) {
  return {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, nMin, nMax, nPage, nPos, 0};
}

class RegionTest : public AgentTest {
 protected:
  static constexpr const char *kPadKey = "\\Software\\Velmor\\Tactra\\PS2 SimpleHeron";
  static constexpr LONGLONG kPacket = ntsim::Us(12500);

  void BootSystem() override {
    options_.PadfilterEntry = DriverEntry;
    AgentTest::BootSystem();
  }
  void HaltSystem() override {
    windows_.clear();
    spy_.reset();
    AgentTest::HaltSystem();
  }

  // A setting of the pad's user key; the agent's first wait loads it.
  void Setting(const std::string &name, const std::string &value) {
    Shell(version_);
    ntsim::registry::SetString(ntsim::registry::UserHive(Sid()) + kPadKey, name, value);
  }
  void UsePlatform(const win32sim::Version &version) { version_ = version; }
  bool Nt() const { return version_.PlatformId == VER_PLATFORM_WIN32_NT; }

  // The pad arrives, then the agent starts and waits for the driver's events.
  PEPROCESS Start() {
    PEPROCESS shell = Shell(version_);
    stack_ = pc_->Plug("PS/2 port");
    device_ = pc_->Arrive(stack_, {0x8004, 0, 0x0402, 0});
    spy_ = std::make_unique<testsupport::DriverSpy>();
    agent_ = pc_->Start(shell, "padagent.exe");
    EXPECT_NE(agent_, nullptr);
    ntsim::RunUntilIdle();
    return agent_;
  }
  PadContext *Pad() { return TheControlExtension()->Table.Entries[0].Context; }
  PEPROCESS Agent() const { return agent_; }

  // An application window on a thread of its own in its own process.
  TestWindow &Window(const std::string &image, const TestWindow::Options &options) {
    PEPROCESS p = win32sim::NewProcess(image, Sid(), version_);
    windows_.push_back(std::make_unique<TestWindow>(p, options));
    return *windows_.back();
  }
  static void Bar(HWND window, int bar, SCROLLINFO info) { SetScrollInfo(window, bar, &info, TRUE); }
  // The system's ScrollBar control, made on `owner`'s thread as a child of `parent`.
  static HWND Control(TestWindow &owner, HWND parent, RECT rect, DWORD style) {
    HWND made = nullptr;
    owner.Run([&] {
      made = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    });
    EXPECT_NE(made, nullptr);
    return made;
  }

  // The pad's packets at its PS/2 rate, everything else running between them.
  void Play(const testsupport::TouchScript &script) {
    for (const padport::Packet &p : script.Packets()) {
      stack_->Port->Send(device_, p, 5);
      ntsim::Advance(kPacket);
    }
  }

  // The agent's new waits (each follows one acknowledge).
  size_t Arms() const {
    if (Nt()) return spy_->Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM);
    size_t n = 0;
    for (const auto &c : tacto9x::Calls())
      if (c.Service == VXD_PAD_WAIT_EVENT && c.Caller == agent_) ++n;
    return n;
  }
  // Every region code the agent replied, in order.
  std::vector<USHORT> Replies() const {
    std::vector<USHORT> codes;
    for (const auto &s : spy_->Of(IOCTL_PAD_REGION_STATUS))
      if (s.Process == agent_) codes.push_back(s.Word2);
    return codes;
  }
  std::vector<USHORT> RepliesSince(size_t first) const {
    std::vector<USHORT> all = Replies();
    return std::vector<USHORT>(all.begin() + std::min(first, all.size()), all.end());
  }

  // One event raised as the region machine raises it, handled to its
  // acknowledge: the replies it brought, and exactly one new wait.
  std::vector<USHORT> Event(ULONG code, ULONG wParam, ULONG lParam = 0) {
    size_t arms = Arms(), replies = Replies().size();
    EXPECT_EQ(SendAgentEvent(Pad(), code, wParam, lParam), 1u);
    EXPECT_TRUE(ntsim::RunUntil([&] { return Arms() > arms; }, ntsim::Ms(1000)))
        << "event " << std::hex << code << " " << wParam << " not acknowledged";
    ntsim::RunUntilIdle();
    EXPECT_EQ(Arms(), arms + 1) << "one acknowledge per event";
    return RepliesSince(replies);
  }
  // An event only the 9x driver raises (a roll), through its device.
  std::vector<USHORT> RollEvent(ULONG code, ULONG wParam, LONG delta) {
    size_t arms = Arms(), replies = Replies().size();
    tacto9x::RaiseEvent(code, wParam, ULONG(delta));
    EXPECT_TRUE(ntsim::RunUntil([&] { return Arms() > arms; }, ntsim::Ms(1000)));
    ntsim::RunUntilIdle();
    EXPECT_EQ(Arms(), arms + 1);
    return RepliesSince(replies);
  }

  static XY Cursor() { return At(win32sim::CursorPosition()); }
  static void MoveCursor(LONG x, LONG y) { win32sim::SetCursorPosition({x, y}); }
  // Where the agent put the cursor, in order.
  std::vector<XY> AgentCursorMoves() const {
    std::vector<XY> out;
    for (const auto &m : win32sim::CursorMoves())
      if (m.From == win32sim::CursorMove::Source::SetCursorPos && m.ProcessId == ntsim::ProcessId(agent_))
        out.push_back(At(m.At));
    return out;
  }
  // The keys the agent typed: virtual key and whether it went up.
  std::vector<std::pair<WORD, bool>> AgentKeys() const {
    std::vector<std::pair<WORD, bool>> out;
    for (const auto &in : win32sim::InjectedInputs())
      if (in.ProcessId == ntsim::ProcessId(agent_) && in.Type == INPUT_KEYBOARD)
        out.push_back({in.Vk, (in.Flags & KEYEVENTF_KEYUP) != 0});
    return out;
  }
  std::vector<USHORT> KeyCodes9x() const {
    std::vector<USHORT> out;
    for (const auto &k : tacto9x::InjectedKeys())
      if (k.Caller == agent_) out.push_back(k.Key);
    return out;
  }
  // WM_HSCROLL or WM_VSCROLL codes (the low word) a window received.
  static std::vector<WORD> ScrollCodes(const TestWindow &w, UINT msg) {
    std::vector<WORD> out;
    for (const auto &m : w.Messages(msg)) out.push_back(LOWORD(m.WParam));
    return out;
  }
  static int Pos(HWND window, int bar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(window, bar, &si));
    return si.nPos;
  }

  win32sim::Version version_ = win32sim::kWindows2000;
  machine::Machine::Stack *stack_ = nullptr;
  padport::Device *device_ = nullptr;
  PEPROCESS agent_ = nullptr;
  std::unique_ptr<testsupport::DriverSpy> spy_;
  std::vector<std::unique_ptr<TestWindow>> windows_;
};

}  // namespace agenttest
