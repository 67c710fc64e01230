// Plays a parsed scenario on a simulated PC and writes what the system did,
// one line per observable thing, each starting with the virtual time.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "machine.h"
#include "scenario.h"

namespace padsim {

class Runner {
 public:
  explicit Runner(std::ostream &out);
  ~Runner();
  Runner(const Runner &) = delete;
  Runner &operator=(const Runner &) = delete;

  // Returns 0 when the scenario ran through, 1 when the system broke a rule
  // of the platform or a command could not be carried out.
  int Run(const std::vector<Command> &commands);

 private:
  struct Slot {
    machine::Machine::Stack *Stack = nullptr;
    padport::Device *Device = nullptr;
    DeviceKind Kind = DeviceKind::Pad;
    bool Present = false;
    bool Suspended = false;
    USHORT X = 1024, Y = 768;
    UCHAR Z = 0;
    UCHAR Buttons[4] = {0, 0, 0, 0};
    LONGLONG NextDue = 0;  // while a finger is down, when its pad sends next
  };
  struct Input {
    LONGLONG Time;
    int Slot;
    MOUSE_INPUT_DATA Record;
  };

  bool Execute(const Command &c);
  bool Fail(const Command &c, const std::string &why);
  void Packet(int slot, const padport::Packet &p);
  // Lets time pass; a pad with a finger on it keeps sending meanwhile.
  void AdvanceTo(LONGLONG target);
  void Send(int slot, const padport::Packet &p);
  padport::Packet PadPacket(const Slot &s) const;
  void LogOn(const std::string &name);
  void Line(LONGLONG time, const std::string &kind, const std::string &text);
  // Writes what happened since the last flush, in the order it happened.
  void Flush();
  // Takes what the agent did from the platform's records, in its order.
  void Collect();
  void Note(LONGLONG time, const std::string &kind, const std::string &text);
  LONGLONG Interval(int slot) const;
  std::string UserSid(const std::string &name);

  std::ostream &out_;
  std::unique_ptr<machine::Machine> pc_;
  std::map<int, Slot> slots_;
  std::vector<Input> inputs_;
  struct Pending {
    LONGLONG Time;
    std::string Kind, Text;
  };
  std::vector<Pending> pending_;
  // The driver's events as the agent's window is given them.
  std::vector<Pending> events_;
  // The scenario's own application windows, each in a process of its own.
  struct Window {
    std::string Title;
    std::string User;
    std::unique_ptr<win32sim::TestWindow> Test;
    size_t Seen = 0;
  };
  std::vector<Window> windows_;
  void CloseWindowsOf(const std::string &user);
  std::vector<PEPROCESS> shells_;  // padsim's own starts come from these
  size_t keysSeen_ = 0, launchesSeen_ = 0, shellSeen_ = 0, cursorSeen_ = 0;
  size_t sounds_ = 0;
  long openTone_ = -1;
  std::string user_;
  PEPROCESS userProcess_ = nullptr;
  int violations_ = 0;
};

}  // namespace padsim
