/*
 * Plays a parsed scenario on the simulated machine and prints what happened as a timeline. Run
 * hands each command to Execute, which updates the state of a slot, sends packets and lets virtual
 * time pass through AdvanceTo. Meanwhile the hooks set in the constructor and the counters in
 * Collect gather what the driver, the agent and the windows did, each item with its own time.
 * Flush merges these by time and prints them, while Execute writes its own status lines at once
 * through Line, so it flushes first where earlier events must stand above them. The hooks hold a
 * pointer to the Runner and are removed before it goes away.
 */
#include "runner.h"

#include <padproto.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "shellsim.h"
#include "simregistry.h"
#include "win32sim.h"

namespace padsim {

namespace {

// How often each bus delivers a packet.
constexpr LONGLONG kPs2Interval = ntsim::Us(12500);    // 80 a second
constexpr LONGLONG kSerialInterval = ntsim::Us(25000);  // 40 a second
constexpr LONGLONG kUsbInterval = ntsim::Us(8000);      // 125 a second

// The device codes padport announces for each bus and kind of device.
USHORT DeviceCode(int slot, DeviceKind kind, int model) {
  // Rows are buses and columns are model numbers, so model has to lie between 0 and 5, and column
  // 0 holds no code. A pad of model 3 in slot 2 is on bus 1 and gets pads[1][3], which is 0x8109.
  static const USHORT pads[3][6] = {{0, 0x8004, 0x8007, 0x8008, 0x8005, 0x800A},
                                    {0, 0x8105, 0x8108, 0x8109, 0x8106, 0x810B},
                                    {0, 0x8204, 0x8205, 0x8206, 0x8207, 0x8208}};
  static const USHORT mice[3] = {0x0001, 0x0101, 0x0201};
  static const USHORT wheels[3] = {0x0002, 0x0103, 0x0202};
  // Slot 0 is PS/2, slots 1 to 4 are serial and higher ones are USB. PortOf and Interval split the
  // slots in the same way and have to change together with this.
  int bus = slot == 0 ? 0 : slot <= 4 ? 1 : 2;
  switch (kind) {
    case DeviceKind::Pad: return pads[bus][model];
    case DeviceKind::Mouse: return mice[bus];
    default: return wheels[bus];
  }
}

// The port number counts from 0 within each bus: slots 1 to 4 give 0 to 3, and slot 5 starts at 0
// again.
UCHAR PortOf(int slot) { return UCHAR(slot == 0 ? 0 : slot <= 4 ? slot - 1 : slot - 5); }

// Joins the names of the set bits in table order, as in LEFT_DOWN|WHEEL. Bits outside the table
// are left out, and a dash stands for no name so that the field is not empty.
std::string Flags(USHORT flags) {
  static const std::pair<USHORT, const char *> names[] = {
      {MOUSE_LEFT_BUTTON_DOWN, "LEFT_DOWN"},     {MOUSE_LEFT_BUTTON_UP, "LEFT_UP"},
      {MOUSE_RIGHT_BUTTON_DOWN, "RIGHT_DOWN"},   {MOUSE_RIGHT_BUTTON_UP, "RIGHT_UP"},
      {MOUSE_MIDDLE_BUTTON_DOWN, "MIDDLE_DOWN"}, {MOUSE_MIDDLE_BUTTON_UP, "MIDDLE_UP"},
      {MOUSE_WHEEL, "WHEEL"}};
  std::string out;
  for (auto [bit, name] : names) {
    if (flags & bit) {
      if (!out.empty()) out += "|";
      out += name;
    }
  }
  return out.empty() ? "-" : out;
}

// digits is a minimum width: 0x1F prints as 0x001F by default, and a longer value keeps all its
// digits.
std::string Hex(unsigned long v, int digits = 4) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*lX", digits, v);
  return buf;
}

// Null marks a message outside this set, which the post hook uses to pass over unrelated messages.
const char *EventName(ULONG code) {
  switch (code) {
    case PADMSG_VSCROLLBAR: return "PADMSG_VSCROLLBAR";
    case PADMSG_HSCROLLBAR: return "PADMSG_HSCROLLBAR";
    case PADMSG_WHEEL: return "PADMSG_WHEEL";
    case PADMSG_AUTOJUMP_WINDOW: return "PADMSG_AUTOJUMP_WINDOW";
    case PADMSG_ZOOM: return "PADMSG_ZOOM";
    case PADMSG_DATAZOOM: return "PADMSG_DATAZOOM";
    case PADMSG_PREVNEXT: return "PADMSG_PREVNEXT";
    case PADMSG_ROLL: return "PADMSG_ROLL";
    case PADMSG_ACTION: return "PADMSG_ACTION";
    case PADMSG_SETAUTOJUMP: return "PADMSG_SETAUTOJUMP";
    case PADMSG_DEVICEARRIVAL: return "PADMSG_DEVICEARRIVAL";
    default: return nullptr;
  }
}

// The region code is the index, so the order of the entries is the mapping. The empty entries at
// 16 to 20 keep ZOOM_START at 21, and a new name has to go at the index of its code. Gaps and
// codes above 36 give null, and callers print the number instead.
const char *RegionCodeName(ULONG code) {
  static const char *const names[] = {
      nullptr, "VSCROLLBAR_START", "VSCROLLBAR_STARTED", "VSCROLLBAR_REFUSED", "VSCROLLBAR_STOP",
      "VSCROLLBAR_ENDED", "HSCROLLBAR_START", "HSCROLLBAR_STARTED", "HSCROLLBAR_REFUSED",
      "HSCROLLBAR_STOP", "HSCROLLBAR_ENDED", "WHEEL_START", "WHEEL_STARTED", "WHEEL_REFUSED",
      "WHEEL_STOP", "WHEEL_ENDED", nullptr, nullptr, nullptr, nullptr, nullptr, "ZOOM_START",
      "ZOOM_STARTED", "ZOOM_REFUSED", "ZOOM_STOP", "ZOOM_ENDED", "DATAZOOM_START",
      "DATAZOOM_STARTED", "DATAZOOM_REFUSED", "DATAZOOM_STOP", "DATAZOOM_ENDED", "PREVNEXT_START",
      "PREVNEXT_STARTED", "PREVNEXT_REFUSED", "PREVNEXT_STOP", "PREVNEXT_ENDED", "HSCROLLBAR_STEP"};
  return code < sizeof names / sizeof names[0] ? names[code] : nullptr;
}

// The code by name; a region message's wParam is a region code, named too.
std::string EventText(ULONG code, ULONG wParam, ULONG lParam) {
  std::string text = EventName(code) ? EventName(code) : "0x" + std::to_string(code);
  // The region messages are taken as a range of codes. PADMSG_AUTOJUMP_WINDOW is left out, so its
  // wParam prints as a number even when it equals some region code.
  bool region = code >= PADMSG_VSCROLLBAR && code <= PADMSG_PREVNEXT && code != PADMSG_AUTOJUMP_WINDOW;
  const char *w = region ? RegionCodeName(wParam) : nullptr;
  text += " wParam=" + (w ? std::string(w) : std::to_string(wParam));
  text += " lParam=" + Hex(lParam, 8);
  return text;
}


// Looks in the table first, then takes digits and letters, whose key codes equal their ASCII
// characters, then counts F1 to F12 from VK_F1. Other keys print as hex, such as 0xBA.
std::string KeyName(WORD vk) {
  static const std::pair<WORD, const char *> names[] = {
      {VK_SHIFT, "SHIFT"},   {VK_CONTROL, "CTRL"},  {VK_MENU, "ALT"},      {VK_LWIN, "WIN"},
      {VK_LEFT, "LEFT"},     {VK_RIGHT, "RIGHT"},   {VK_UP, "UP"},         {VK_DOWN, "DOWN"},
      {VK_PRIOR, "PAGEUP"},  {VK_NEXT, "PAGEDOWN"}, {VK_HOME, "HOME"},     {VK_END, "END"},
      {VK_TAB, "TAB"},       {VK_RETURN, "ENTER"},  {VK_ESCAPE, "ESC"},    {VK_DELETE, "DEL"},
      {VK_BACK, "BACKSPACE"}, {VK_SPACE, "SPACE"},  {VK_LSHIFT, "LSHIFT"}, {VK_LCONTROL, "LCTRL"},
      {VK_LMENU, "LALT"}};
  for (auto [key, name] : names)
    if (key == vk) return name;
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
  if (vk >= VK_F1 && vk <= VK_F12) return "F" + std::to_string(vk - VK_F1 + 1);
  return Hex(vk, 2);
}

// What a scroll message asks of the window, as its receiver reads it.
std::string ScrollText(UINT msg, WPARAM wParam) {
  if (msg == WM_MOUSEWHEEL) {
    // The wheel distance is signed, so it goes through SHORT: a high word of 0xFF88 prints as -120
    // and not as 65416.
    std::string text = "WM_MOUSEWHEEL " + std::to_string(SHORT(HIWORD(wParam)));
    if (LOWORD(wParam) & MK_CONTROL) text += " CTRL";
    if (LOWORD(wParam) & MK_SHIFT) text += " SHIFT";
    return text;
  }
  // Both tables are indexed by the scroll code from 0 to 8. The same number has another name on
  // each bar: 0 is SB_LINEUP on one and SB_LINELEFT on the other.
  static const char *const vertical[] = {"SB_LINEUP",        "SB_LINEDOWN",   "SB_PAGEUP",
                                         "SB_PAGEDOWN",      "SB_THUMBPOSITION", "SB_THUMBTRACK",
                                         "SB_TOP",           "SB_BOTTOM",     "SB_ENDSCROLL"};
  static const char *const horizontal[] = {"SB_LINELEFT",  "SB_LINERIGHT",     "SB_PAGELEFT",
                                           "SB_PAGERIGHT", "SB_THUMBPOSITION", "SB_THUMBTRACK",
                                           "SB_LEFT",      "SB_RIGHT",         "SB_ENDSCROLL"};
  WORD code = LOWORD(wParam);
  const char *const *names = msg == WM_VSCROLL ? vertical : horizontal;
  std::string text = msg == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ";
  // SB_ENDSCROLL is 8, the last index of both tables; a greater code prints as a number instead of
  // reading past the end.
  text += code <= SB_ENDSCROLL ? names[code] : std::to_string(code);
  // These two codes carry the thumb position in the high word.
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) text += " " + std::to_string(HIWORD(wParam));
  return text;
}

}  // namespace

Runner::Runner(std::ostream &out) : out_(out) {
  machine::Options options;
  options.OnViolation = [this](const ntsim::Violation &v) {
    // Printed at once, outside the sorted timeline. The count makes Run return 1 even when each
    // command succeeded.
    ++violations_;
    Line(ntsim::Now(), "violation", v.Rule + (v.Detail.empty() ? "" : ": " + v.Detail));
  };
  pc_ = std::make_unique<machine::Machine>(options);
  pc_->OnMouseInput([this](ntsim::DevNode *node, const MOUSE_INPUT_DATA &record) {
    // Finds the slot whose stack owns the reporting node. Execute makes an entry for any slot a
    // command names, so some entries have no Stack and have to be skipped.
    for (auto &[slot, s] : slots_)
      if (s.Stack && s.Stack->Node == node) inputs_.push_back({ntsim::Now(), slot, record});
  });
  // The driver's events reach the agent as messages posted to its window.
  win32sim::SetPostMessageHook([this](const win32sim::PostedMessage &m) {
    if (EventName(m.Msg) == nullptr) return;
    auto info = win32sim::InspectWindow(m.Window);
    if (info && info->Class == "MouseZ") {
      // Collecting first puts the keys, launches and scrolls made so far ahead of this message in
      // events_. When times are equal, that order is what the stable sort in Flush keeps.
      Collect();
      Note(m.Time, "event", EventText(m.Msg, ULONG(m.WParam), ULONG(m.LParam)));
    }
  });
  // The agent's answers to them reach the driver as region-status requests.
  ntsim::Hooks hooks;
  hooks.BeforeDispatch = [this](PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
    ULONG ioctl = sp->Parameters.DeviceIoControl.IoControlCode;
    // The parameters are a union that other major functions fill differently, so the control code
    // and length mean something only together with IRP_MJ_DEVICE_CONTROL.
    if (sp->MajorFunction != IRP_MJ_DEVICE_CONTROL ||
        (ioctl != IOCTL_PAD_REGION_STATUS && ioctl != IOCTL_PAD_WAIT_EVENT) ||
        sp->Parameters.DeviceIoControl.InputBufferLength < 4 || device != ntsim::FindDevice("\\Device\\PADFILTER"))
      return;
    // The code is the second 16-bit word of the input, bytes 2 and 3, which is why shorter
    // requests than 4 bytes were turned away above.
    USHORT code = static_cast<const USHORT *>(irp->AssociatedIrp.SystemBuffer)[1];
    // Each wait the agent arms says it is done with the event before.
    if (ioctl == IOCTL_PAD_WAIT_EVENT) {
      if (code == WAIT_ARM) {
        Collect();
        Note(ntsim::Now(), "wait", "the agent waits for an event");
      }
      return;
    }
    // These three codes are matched first; the others go through RegionCodeName, and one without a
    // name is printed as a number.
    const char *name = code == REGION_TICK         ? "REGION_TICK"
                       : code == REGION_ENTER_TONE ? "REGION_ENTER_TONE"
                       : code == REGION_LEAVE_TONE ? "REGION_LEAVE_TONE"
                                                   : RegionCodeName(code);
    Collect();
    Note(ntsim::Now(), "reply", name ? name : std::to_string(code));
  };
  ntsim::SetHooks(hooks);
  // The disc player is a program of the system with timelines of its own;
  // here what counts is that the agent starts it.
  win32sim::SetLaunchResult("ROVERCD.EXE", {win32sim::LaunchResult::Outcome::Pretend});
  // Comes last, so that whatever the logon sets off already meets the hooks.
  LogOn("user");
}

// The hooks call into this object, so they are taken off first. The test windows belong to
// processes of the simulated system and are destroyed while the machine still exists.
Runner::~Runner() {
  ntsim::SetHooks({});
  win32sim::SetPostMessageHook(nullptr);
  windows_.clear();
  pc_.reset();
}

std::string Runner::UserSid(const std::string &name) { return pc_->UserSid(name); }

void Runner::LogOn(const std::string &name) {
  user_ = name;
  userProcess_ = pc_->LogOn(name);
  // Each shell process is listed once and stays listed after its user logs off, because Collect
  // uses the list to tell a shell's launches from those of other programs.
  if (std::find(shells_.begin(), shells_.end(), userProcess_) == shells_.end()) shells_.push_back(userProcess_);
}

void Runner::CloseWindowsOf(const std::string &user) {
  // Erasing an entry destroys its test window along with it; windows of other users stay open.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](const Window &w) { return w.User == user; }),
                 windows_.end());
}

void Runner::Line(LONGLONG time, const std::string &kind, const std::string &text) {
  char stamp[32];
  // The time is turned into milliseconds with three decimals and padded to ten characters, so 12.5
  // ms prints as 12.500 and the columns line up.
  std::snprintf(stamp, sizeof stamp, "%10.3f", double(time) / ntsim::kUnitsPerMs);
  out_ << stamp << " " << kind << " " << text << "\n";
}

// What the agent did since the last look, in the order it did it.
void Runner::Collect() {
  // The lists are read from where the last call stopped. The counters are members, so calling this
  // again, from a hook or from Flush, adds just the new entries.
  auto inputs = win32sim::InjectedInputs();
  for (; keysSeen_ < inputs.size(); ++keysSeen_) {
    const auto &k = inputs[keysSeen_];
    // The counter still moves on, so an entry that is no key is not looked at again.
    if (k.Type != INPUT_KEYBOARD) continue;
    Note(k.Time, "keys", KeyName(k.Vk) + ((k.Flags & KEYEVENTF_KEYUP) ? " up" : " down"));
  }
  auto launches = win32sim::Launches();
  for (; launchesSeen_ < launches.size(); ++launchesSeen_) {
    const auto &l = launches[launchesSeen_];
    // Launches made by a logon shell, such as the start of the agent, come from the scenario
    // itself and are left out.
    if (std::find(shells_.begin(), shells_.end(), l.Caller) != shells_.end()) continue;
    Note(l.Time, "launch",
          l.Call + " \"" + l.CommandLine + "\"" + (l.Started ? "" : " failed " + std::to_string(l.Error)));
  }
  // A shell start that found nothing to run makes no launch of its own.
  auto shell = win32sim::ShellExecutions();
  for (; shellSeen_ < shell.size(); ++shellSeen_) {
    const auto &e = shell[shellSeen_];
    if (e.CommandLine.empty())
      Note(e.Time, "launch", "ShellExecute \"" + e.Target + "\" failed " + std::to_string(e.Result));
  }
  for (auto &w : windows_) {
    auto messages = w.Test->Messages();
    for (; w.Seen < messages.size(); ++w.Seen) {
      const auto &m = messages[w.Seen];
      if (m.Msg == WM_VSCROLL || m.Msg == WM_HSCROLL || m.Msg == WM_MOUSEWHEEL)
        Note(m.Time, "scroll", "\"" + w.Title + "\" " + ScrollText(m.Msg, m.WParam));
    }
  }
  auto moves = win32sim::CursorMoves();
  for (; cursorSeen_ < moves.size(); ++cursorSeen_) {
    const auto &m = moves[cursorSeen_];
    // The pointer can move for other reasons too; just the moves that a program made through
    // SetCursorPos are reported.
    if (m.From == win32sim::CursorMove::Source::SetCursorPos)
      Note(m.Time, "cursor", std::to_string(m.At.x) + "," + std::to_string(m.At.y));
  }
}

// Keeps the event instead of printing it, as its time may lie before events that are still to be
// gathered. Flush puts them in order.
void Runner::Note(LONGLONG time, const std::string &kind, const std::string &text) {
  events_.push_back({time, kind, text});
}

// Appends inputs first, then events, then sounds, and sorts by time. The sort is stable, so at
// equal times that is also the printed order, and events among themselves keep the order they were
// noted in.
void Runner::Flush() {
  auto later = [this](LONGLONG time, const std::string &kind, const std::string &text) {
    pending_.push_back({time, kind, text});
  };
  for (auto &in : inputs_) {
    std::ostringstream os;
    os << SlotName(in.Slot) << " dx=" << in.Record.LastX << " dy=" << in.Record.LastY
       << " flags=" << Flags(in.Record.ButtonFlags) << " data=" << SHORT(in.Record.ButtonData);
    later(in.Time, "input", os.str());
  }
  inputs_.clear();
  Collect();
  for (auto &e : events_) later(e.Time, e.Kind, e.Text);
  events_.clear();
  auto sounds = ntsim::SpeakerTimeline();
  // openTone_ is the index of a tone that was still sounding at an earlier flush, or -1. The loop
  // below has already passed that tone, so its end has to be picked up here, once End is no longer
  // negative.
  if (openTone_ >= 0 && size_t(openTone_) < sounds.size() && sounds[size_t(openTone_)].End >= 0) {
    later(sounds[size_t(openTone_)].End, "sound", "tone-end");
    openTone_ = -1;
  }
  for (; sounds_ < sounds.size(); ++sounds_) {
    const auto &s = sounds[sounds_];
    if (s.Type == ntsim::SpeakerSound::Kind::Click) {
      // Lengths count in tenths of a microsecond: 5000 prints as 500us.
      later(s.Start, "sound", "click " + std::to_string(s.Length() / 10) + "us");
    } else {
      later(s.Start, "sound", "tone " + std::to_string(s.Hz) + "Hz");
      if (s.End >= 0)
        later(s.End, "sound", "tone-end");
      else
        openTone_ = long(sounds_);
    }
  }
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending &a, const Pending &b) { return a.Time < b.Time; });
  for (const auto &p : pending_) Line(p.Time, p.Kind, p.Text);
  pending_.clear();
}

LONGLONG Runner::Interval(int slot) const {
  return slot == 0 ? kPs2Interval : slot <= 4 ? kSerialInterval : kUsbInterval;
}

// Builds the packet from the remembered state of the slot, so a packet that AdvanceTo sends
// repeats the last touch and the buttons held.
padport::Packet Runner::PadPacket(const Slot &s) const {
  padport::Packet p;
  p.X = s.X;
  p.Y = s.Y;
  p.Z = s.Z;
  for (int i = 0; i < 4; ++i) p.Buttons[i] = s.Buttons[i];
  return p;
}

void Runner::Send(int slot, const padport::Packet &p) {
  Slot &s = slots_[slot];
  if (s.Present && !s.Suspended) s.Stack->Port->Send(s.Device, p, 5);
  // Moving the due time on is what ends the loop in AdvanceTo, which goes on while a streaming pad
  // is due before its target.
  s.NextDue = ntsim::Now() + Interval(slot);
}

// One packet at the device's interrupt level, then the time to the next one.
void Runner::Packet(int slot, const padport::Packet &p) {
  Send(slot, p);
  // The target equals the due time that Send has just set, and AdvanceTo sends what is due
  // strictly before its target. This slot therefore does not send twice, while other pads keep
  // streaming in between.
  AdvanceTo(ntsim::Now() + Interval(slot));
  Flush();
}

// A pad streams packets for as long as a finger touches it, whatever the
// scenario does with the other devices meanwhile.
void Runner::AdvanceTo(LONGLONG target) {
  for (;;) {
    int next = -1;
    for (auto &[slot, s] : slots_) {
      bool streaming = s.Present && !s.Suspended && s.Kind == DeviceKind::Pad && s.Z > 0;
      // Picks the pad that is due first; on a tie the one met first stays. If a PS/2 and a USB pad
      // both sent at 0 and the target is 20 ms, the packets go out at 8, 12.5 and 16.
      if (streaming && s.NextDue < target && (next < 0 || s.NextDue < slots_[next].NextDue)) next = slot;
    }
    if (next < 0) break;
    // A due time that has already passed is served at once, without moving the clock.
    if (slots_[next].NextDue > ntsim::Now()) ntsim::Advance(slots_[next].NextDue - ntsim::Now());
    Send(next, PadPacket(slots_[next]));
  }
  if (target > ntsim::Now()) ntsim::Advance(target - ntsim::Now());
}

// Returns false so that a command can report and leave in one statement. Run counts the failure
// and goes on with the next command.
bool Runner::Fail(const Command &c, const std::string &why) {
  Line(ntsim::Now(), "error", "line " + std::to_string(c.Line) + ": " + why);
  return false;
}

bool Runner::Execute(const Command &c) {
  // Makes an entry on first use, also for commands that concern no device.
  Slot &s = slots_[c.Slot];
  // Asks for a device of any kind, not just a pad. A suspended one passes as well, since it stays
  // present; Send then drops its packets.
  auto pad = [&]() -> bool {
    if (!s.Present) return Fail(c, std::string("no device in ") + SlotName(c.Slot));
    return true;
  };
  switch (c.What) {
    case Op::User:
      LogOn(c.Name);
      return true;
    case Op::Reg: {
      // HKLM\Software\X splits into HKLM and Software\X. Without a backslash the whole path is the
      // root and the rest is empty.
      std::string root = c.Path.substr(0, c.Path.find('\\'));
      std::string rest = c.Path.size() > root.size() ? c.Path.substr(root.size() + 1) : "";
      std::string upper = root;
      for (char &ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      // Any root other than HKLM and HKCR goes to the hive of the user named last, so the order of
      // user and registry commands in a scenario matters.
      std::string key = upper == "HKLM"   ? "\\Registry\\Machine\\" + rest
                        : upper == "HKCR" ? "\\Registry\\Machine\\Software\\Classes\\" + rest
                                          : ntsim::registry::UserHive(UserSid(user_)) + "\\" + rest;
      // Base 0 lets a dword be written as 16 or 0x10, and a leading 0 means octal. Any type other
      // than sz and dword is stored as binary.
      if (c.Type == "sz")
        ntsim::registry::SetString(key, c.Name, c.Value);
      else if (c.Type == "dword")
        ntsim::registry::SetDword(key, c.Name, ULONG(std::strtoull(c.Value.c_str(), nullptr, 0)));
      else
        ntsim::registry::SetBinary(key, c.Name, std::vector<UCHAR>(c.Bytes.begin(), c.Bytes.end()));
      return true;
    }
    case Op::Device: {
      // The stack is plugged in once for each slot and kept when a device is removed; a later
      // device arrives on the same port.
      if (s.Stack == nullptr) s.Stack = pc_->Plug(SlotName(c.Slot));
      std::string what = c.Kind == DeviceKind::Pad ? std::string(ModelName(c.Model))
                                                    : c.Kind == DeviceKind::Mouse ? "mouse" : "wheel mouse";
      // A suspended device of the same kind is brought back, not replaced. A suspended device of
      // another kind still occupies the slot, and the command fails.
      if (s.Present && s.Suspended && s.Kind == c.Kind) {
        s.Stack->Port->ArriveAgain(s.Device);
        ntsim::RunUntilIdle();
      } else {
        if (s.Present) return Fail(c, std::string(SlotName(c.Slot)) + " already has a device");
        padport::DeviceSpec spec{DeviceCode(c.Slot, c.Kind, c.Model), PortOf(c.Slot),
                                 USHORT(c.Kind == DeviceKind::Pad ? c.Firmware : 0), 0};
        s.Device = s.Stack->Port->Arrive(spec);
        ntsim::RunUntilIdle();
      }
      s.Kind = c.Kind;
      s.Suspended = false;
      // Whether the device is there depends on how its arrival ended, which is why the pending
      // work ran first. A refusal is a result worth printing and not a failed command.
      s.Present = s.Device->Arrived();
      if (!s.Present) {
        Line(ntsim::Now(), "device", std::string(SlotName(c.Slot)) + " refused " + what);
        return true;
      }
      Line(ntsim::Now(), "device",
           std::string(SlotName(c.Slot)) + " arrived " + what +
               (c.Kind == DeviceKind::Pad ? " firmware " + Hex(ULONG(c.Firmware)) : ""));
      Flush();
      return true;
    }
    case Op::Suspend:
    case Op::Remove:
      if (!pad()) return false;
      if (c.What == Op::Suspend)
        s.Stack->Port->Suspend(s.Device);
      else
        s.Stack->Port->Remove(s.Device);
      // A removal may wait for the device's deferred calls: let it.
      ntsim::RunUntil([&] { return s.Device->LastChangeStatus != STATUS_PENDING; }, ntsim::Ms(1000));
      // Suspending leaves Present true: the pad stops streaming, but the slot is not free for
      // another device.
      if (c.What == Op::Suspend) {
        s.Suspended = true;
      } else {
        s.Present = false;
      }
      // Set back to pending, or the wait in the next suspend or remove would end at once on this
      // old result.
      s.Device->LastChangeStatus = STATUS_PENDING;
      Line(ntsim::Now(), "device", std::string(SlotName(c.Slot)) + (c.What == Op::Suspend ? " suspended" : " removed"));
      Flush();
      return true;
    case Op::Agent: {
      if (userProcess_ == nullptr) return Fail(c, "no user is logged on to start the agent");
      // As the logon starts it: from the user's shell.
      PEPROCESS agent = pc_->Start(userProcess_, "padagent.exe");
      // Prints what happened during the start ahead of the note about it.
      Flush();
      Line(ntsim::Now(), "note", std::string(agent ? "agent started for " : "the agent did not start for ") + user_);
      return true;
    }
    case Op::Touch:
      if (!pad()) return false;
      // The position and pressure stay in the slot after the command, so a pad goes on streaming
      // this touch during later waits until its pressure is 0.
      s.X = USHORT(c.Numbers[0]);
      s.Y = USHORT(c.Numbers[1]);
      s.Z = UCHAR(c.Numbers[2]);
      for (long i = 0; i < (c.Numbers.size() > 3 ? c.Numbers[3] : 1); ++i) Packet(c.Slot, PadPacket(s));
      return true;
    case Op::Move: {
      if (!pad()) return false;
      long n = c.Numbers[5];
      s.Z = UCHAR(c.Numbers[4]);
      // Counting from 1 leaves out the starting point and lands exactly on the end: from 1000 to
      // 2000 in 4 steps gives 1250, 1500, 1750 and 2000. Multiplying before dividing keeps
      // rounding errors from adding up.
      for (long i = 1; i <= n; ++i) {
        s.X = USHORT(c.Numbers[0] + (c.Numbers[2] - c.Numbers[0]) * i / n);
        s.Y = USHORT(c.Numbers[1] + (c.Numbers[3] - c.Numbers[1]) * i / n);
        Packet(c.Slot, PadPacket(s));
      }
      return true;
    }
    case Op::Lift:
      if (!pad()) return false;
      // Zero pressure also ends the streaming in AdvanceTo, so the packets sent here are what
      // tells the driver that the finger left.
      s.Z = 0;
      for (long i = 0; i < (c.Numbers.empty() ? 1 : c.Numbers[0]); ++i) Packet(c.Slot, PadPacket(s));
      return true;
    case Op::Tap: {
      if (!pad()) return false;
      s.X = USHORT(c.Numbers[0]);
      s.Y = USHORT(c.Numbers[1]);
      // A short firm touch, and the packets a tap takes to be decided and clicked.
      for (UCHAR z : {30, 50, 50}) {
        s.Z = z;
        Packet(c.Slot, PadPacket(s));
      }
      s.Z = 0;
      // Twenty packets last 250 ms on PS/2, 500 ms on serial and 160 ms on USB.
      for (int i = 0; i < 20; ++i) Packet(c.Slot, PadPacket(s));
      return true;
    }
    case Op::Button:
      if (!pad()) return false;
      // Scenarios number the buttons from 1 to 4 and the array starts at 0. The state is kept, so
      // a held button is repeated in later packets.
      s.Buttons[c.Numbers[0] - 1] = c.Down ? 1 : 0;
      // In a mouse packet X and Y are motion, so a button change sends a new packet with just the
      // buttons filled in and not the remembered position.
      if (s.Kind == DeviceKind::Pad) {
        Packet(c.Slot, PadPacket(s));
      } else {
        padport::Packet p;
        for (int i = 0; i < 4; ++i) p.Buttons[i] = s.Buttons[i];
        Packet(c.Slot, p);
      }
      return true;
    case Op::Mouse: {
      if (!pad()) return false;
      padport::Packet p;
      // Motion is signed but travels in an unsigned field: -5 is sent as 0xFFFB, which reads back
      // as -5 in 16 bits.
      p.X = USHORT(SHORT(c.Numbers[0]));
      p.Y = USHORT(SHORT(c.Numbers[1]));
      long buttons = c.Numbers.size() > 2 ? c.Numbers[2] : 0;
      // Bit 0 is the first button, so 5 holds the first and the third. The mask replaces what
      // earlier button commands left in the slot.
      for (int i = 0; i < 4; ++i) s.Buttons[i] = p.Buttons[i] = UCHAR((buttons >> i) & 1);
      p.Wheel = CHAR(c.Numbers.size() > 3 ? c.Numbers[3] : 0);
      // Each repeat carries the same motion again: dx 3 sent 10 times adds up to 30.
      for (long i = 0; i < (c.Numbers.size() > 4 ? c.Numbers[4] : 1); ++i) Packet(c.Slot, p);
      return true;
    }
    case Op::Wait:
      AdvanceTo(ntsim::Now() + ntsim::Ms(c.Numbers[0]));
      Flush();
      return true;
    case Op::Logoff:
      if (userProcess_ == nullptr) return Fail(c, "no user is logged on");
      // The user's windows go first, as their programs end with the session.
      Flush();
      // Collect reads scroll messages from the open windows, so the flush above has to come before
      // they are destroyed, or their last messages would be lost.
      CloseWindowsOf(user_);
      pc_->LogOff(user_);
      Flush();
      Line(ntsim::Now(), "note", user_ + " logged off");
      // Until another user logs on, the agent, window and logoff commands fail on this.
      userProcess_ = nullptr;
      return true;
    case Op::Window: {
      if (userProcess_ == nullptr) return Fail(c, "no user is logged on to own the window");
      win32sim::TestWindow::Options o;
      o.Class = c.Type;
      o.Title = c.Value;
      // The scenario gives a corner and a size, while the rectangle wants edges: 100, 50, 300, 200
      // becomes 100, 50, 400, 250.
      o.Rect = {LONG(c.Numbers[0]), LONG(c.Numbers[1]), LONG(c.Numbers[0] + c.Numbers[2]),
                LONG(c.Numbers[1] + c.Numbers[3])};
      o.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | (c.VScroll.Present ? WS_VSCROLL : 0) |
                (c.HScroll.Present ? WS_HSCROLL : 0);
      o.ScrollsItself = true;
      PEPROCESS app = win32sim::NewProcess("app" + std::to_string(windows_.size() + 1) + ".exe", UserSid(user_));
      Window w{c.Value, user_, std::make_unique<win32sim::TestWindow>(app, o)};
      HWND h = w.Test->Handle();
      w.Test->Run([&] {
        for (auto [bar, which] : {std::pair{&c.VScroll, SB_VERT}, std::pair{&c.HScroll, SB_HORZ}}) {
          // A bar the scenario does not mention got no style bit above and is left alone here.
          if (!bar->Present) continue;
          SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, int(bar->Min), int(bar->Max),
                        UINT(bar->Page), int(bar->Pos), 0};
          SetScrollInfo(h, which, &si, TRUE);
        }
        SetForegroundWindow(h);
      });
      // The entry owns the test window through a pointer, so moving it leaves the window in place
      // and h stays valid.
      windows_.push_back(std::move(w));
      RECT client{};
      GetClientRect(h, &client);
      Line(ntsim::Now(), "note",
           "window \"" + c.Value + "\" at " + std::to_string(c.Numbers[0]) + "," + std::to_string(c.Numbers[1]) +
               " client " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
      Flush();
      return true;
    }
    case Op::Cursor:
      win32sim::SetCursorPosition({LONG(c.Numbers[0]), LONG(c.Numbers[1])});
      return true;
    case Op::Echo:
      Line(ntsim::Now(), "note", c.Value);
      return true;
  }
  return true;
}

// A failed command does not stop the scenario. The result becomes the program's exit status: 0
// when each command worked and no rule was violated, otherwise 1.
int Runner::Run(const std::vector<Command> &commands) {
  int failures = 0;
  for (const Command &c : commands)
    if (!Execute(c)) ++failures;
  // Lets work that is already due finish, so that its effects make it into the last flush.
  ntsim::RunUntilIdle();
  Flush();
  return failures || violations_ ? 1 : 0;
}

}  // namespace padsim
