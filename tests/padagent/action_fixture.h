// The agent carrying out the driver's actions on a simulated PC: a
// RoverHeron on the PS/2 port, the user's agent, a program's window in the
// foreground, and what the agent did about one action: the keys it typed,
// what it posted to the window, where it put the cursor, what it started.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "shellsim.h"
#include "simregistry.h"
#include "tacto9x.h"
#include "touch_script.h"

namespace agenttest {

namespace reg = ntsim::registry;

// One key event as the agent injected it.
struct Key {
  WORD Vk;
  bool Up;
  ULONG_PTR Extra;
  bool operator==(const Key &) const = default;
};
inline void PrintTo(const Key &k, std::ostream *os) {
  *os << "0x" << std::hex << k.Vk << std::dec << (k.Up ? " up" : " down") << (k.Extra ? " extra " : "")
      << (k.Extra ? std::to_string(k.Extra) : "");
}

constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// Where the program's window is and the cursor over it.
constexpr RECT kWindowRect{100, 100, 500, 400};
constexpr LONG kCursorX = 150, kCursorY = 130;

// The order a chord goes in: modifiers down Shift, Ctrl, Alt; key down and
// up; modifiers up the other way round.
inline std::vector<Key> Chord(int modifiers, WORD key) {
  std::vector<Key> keys;
  if (modifiers & kShift) keys.push_back({VK_SHIFT, false, 0});
  if (modifiers & kCtrl) keys.push_back({VK_CONTROL, false, 0});
  if (modifiers & kAlt) keys.push_back({VK_MENU, false, 0});
  keys.push_back({key, false, 0});
  keys.push_back({key, true, 0});
  if (modifiers & kAlt) keys.push_back({VK_MENU, true, 0});
  if (modifiers & kCtrl) keys.push_back({VK_CONTROL, true, 0});
  if (modifiers & kShift) keys.push_back({VK_SHIFT, true, 0});
  return keys;
}
// Under the Windows key, which carries extra information 1.
inline std::vector<Key> WinChord(int modifiers, WORD key) {
  std::vector<Key> keys{{VK_LWIN, false, 1}};
  if (key != 0) {
    auto inner = Chord(modifiers, key);
    keys.insert(keys.end(), inner.begin(), inner.end());
  }
  keys.push_back({VK_LWIN, true, 1});
  return keys;
}

struct Post {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  bool operator==(const Post &) const = default;
};
inline void PrintTo(const Post &p, std::ostream *os) {
  *os << "msg 0x" << std::hex << p.Msg << " w 0x" << p.WParam << " l 0x" << p.LParam << std::dec;
}

// What the agent did, from the platform's records.
struct Effects {
  std::vector<Key> Keys;
  std::vector<win32sim::InjectedInput> Inputs;  // the same, whole
  std::vector<Post> Posts;
  std::vector<POINT> Cursor;
  std::vector<win32sim::ShellExecution> Shell;
  std::vector<std::string> WinExecs;
  std::vector<win32sim::MessageBoxRecord> Boxes;
};

class ActionTest : public AgentTest {
 protected:
  // ShortcutOrigin of the pad's Btn1: slot 0, a touchpad, RoverHeron, trigger 1.
  static constexpr ULONG kBtn1Origin = 0x00020401;

  void HaltSystem() override {
    app_.reset();
    spy_.reset();
    AgentTest::HaltSystem();
  }

  std::string UserKey(const std::string &below) const {
    return reg::UserHive(sid_) + "\\Software\\Velmor\\Tactra" + (below.empty() ? "" : "\\" + below);
  }
  std::string ShortcutKey(const std::string &trigger) const {
    return UserKey("PS2 RoverHeron\\ShortCuts\\" + trigger);
  }
  static std::string Machine(const std::string &below) { return "\\Registry\\Machine\\" + below; }
  static std::string Classes(const std::string &below) { return Machine("Software\\Classes\\" + below); }

  // The user logged on with a RoverHeron in the PS/2 port; Btn1 forwards
  // `buttonAction` when given. The agent runs, and a program's window
  // titled `title` has the foreground and the cursor over it.
  void Begin(const win32sim::Version &version, std::optional<int> buttonAction = std::nullopt,
             const std::string &title = "Notes", RECT rect = kWindowRect) {
    version_ = version;
    // The player's own tests start it; here only its command line matters.
    win32sim::SetLaunchResult("ROVERCD.EXE", {win32sim::LaunchResult::Outcome::Pretend});
    PEPROCESS shell = Shell(version);
    sid_ = Sid();
    reg::CreateKey(UserKey(""));
    if (buttonAction) reg::SetBinary(ShortcutKey("Btn1"), "0", {UCHAR(*buttonAction)});
    spy_ = std::make_unique<testsupport::DriverSpy>();
    stack_ = pc_->Plug("PS/2 port");
    pad_ = pc_->Arrive(stack_, {0x8005, 0, 0x0402, 0});
    agent_ = pc_->Start(shell, "padagent.exe");
    ASSERT_NE(agent_, nullptr);
    ntsim::Advance(ntsim::Ms(200));
    win32sim::TestWindow::Options o;
    o.Title = title;
    o.Style = WS_POPUP | WS_VISIBLE;  // no frame: its client area is its rectangle
    o.Rect = rect;
    app_ = std::make_unique<win32sim::TestWindow>(win32sim::NewProcess("notes.exe", sid_, version), o);
    win32sim::SetForeground(app_->Handle());
    win32sim::SetCursorPosition({kCursorX, kCursorY});
    ntsim::Advance(ntsim::Ms(100));
    Forget();
  }
  void Forget() {
    win32sim::ClearInjectedInputs();
    win32sim::ClearLaunches();
    win32sim::ClearShellExecutions();
    app_->ClearMessages();
    cursorMoves_ = win32sim::CursorMoves().size();
    boxes_ = win32sim::MessageBoxes().size();
    debug_ = win32sim::DebugStrings(agent_).size();
    arms_ = Arms();
  }
  bool Nt() const { return version_.PlatformId == VER_PLATFORM_WIN32_NT; }

  // The event waits the agent has issued: on the NT family at padfilter, on
  // Windows 9x through the device's service 15.
  size_t Arms() const {
    if (Nt()) return spy_->Count(IOCTL_PAD_WAIT_EVENT, WAIT_ARM);
    size_t n = 0;
    for (const auto &c : tacto9x::Calls())
      if (c.Service == 15 && c.Overlapped && c.Caller == agent_) ++n;
    return n;
  }
  size_t ArmsSinceForget() const { return Arms() - arms_; }

  // Button 1 pressed and let go: the driver forwards its shortcut.
  void PressButton1() {
    testsupport::TouchScript s;
    s.Button(1, true).Idle(3).Button(1, false).Idle(3);
    s.Feed(*stack_->Port, pad_, 5);
    ntsim::Advance(ntsim::Ms(300));
  }
  // A tap in the hot-zone strip at height y.
  void TapHotZone(int y) {
    testsupport::TouchScript s;
    s.At(100, y).Tap(3).Idle(20);
    s.Feed(*stack_->Port, pad_, 5);
    ntsim::Advance(ntsim::Ms(300));
  }
  // The action once: through Btn1's shortcut on the NT family (give Begin
  // the code), as the 9x device's event on Windows 9x, with any origin.
  void Act(int code, ULONG origin = kBtn1Origin) {
    if (Nt())
      PressButton1();
    else
      Raise(ULONG(code), origin);
  }
  // An action as the 9x device's own event, any code at all.
  void Raise(ULONG action, ULONG origin = 0) {
    tacto9x::RaiseEvent(PADMSG_ACTION, action, origin);
    ntsim::Advance(ntsim::Ms(300));
  }

  Effects Seen() const {
    Effects e;
    ULONG pid = ntsim::ProcessId(agent_);
    for (const auto &in : win32sim::InjectedInputs()) {
      if (in.ProcessId != pid || in.Type != INPUT_KEYBOARD) continue;
      e.Keys.push_back({in.Vk, (in.Flags & KEYEVENTF_KEYUP) != 0, in.Extra});
      e.Inputs.push_back(in);
    }
    for (const auto &m : app_->Messages())
      if (m.How == win32sim::Delivery::Posted && (m.Msg == WM_SYSCOMMAND || (m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_MBUTTONDBLCLK)))
        e.Posts.push_back({m.Msg, m.WParam, m.LParam});
    auto moves = win32sim::CursorMoves();
    for (size_t i = cursorMoves_; i < moves.size(); ++i)
      if (moves[i].From == win32sim::CursorMove::Source::SetCursorPos && moves[i].ProcessId == pid)
        e.Cursor.push_back(moves[i].At);
    for (const auto &r : win32sim::ShellExecutions())
      if (r.Caller == agent_) e.Shell.push_back(r);
    for (const auto &l : win32sim::Launches())
      if (l.Caller == agent_ && l.Call == "WinExec") e.WinExecs.push_back(l.CommandLine);
    auto boxes = win32sim::MessageBoxes();
    for (size_t i = boxes_; i < boxes.size(); ++i)
      if (boxes[i].ProcessId == pid) e.Boxes.push_back(boxes[i]);
    return e;
  }
  static std::vector<std::string> Targets(const Effects &e) {
    std::vector<std::string> out;
    for (const auto &r : e.Shell) out.push_back(r.Target);
    return out;
  }
  // The agent's debug output since the last Forget.
  std::vector<std::string> Debug() const {
    auto all = win32sim::DebugStrings(agent_);
    return std::vector<std::string>(all.begin() + long(std::min(debug_, all.size())), all.end());
  }

  win32sim::Version version_ = win32sim::kWindows2000;
  std::string sid_;
  machine::Machine::Stack *stack_ = nullptr;
  padport::Device *pad_ = nullptr;
  PEPROCESS agent_ = nullptr;
  std::unique_ptr<win32sim::TestWindow> app_;
  std::unique_ptr<testsupport::DriverSpy> spy_;
  size_t cursorMoves_ = 0, boxes_ = 0, debug_ = 0, arms_ = 0;
};

}  // namespace agenttest
