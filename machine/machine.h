// A whole simulated PC: the kernel with its registry and clock, padport on
// every pointing-device stack, padfilter loaded through its DriverEntry and
// attached by AddDevice, and the mouse class driver's stand-in on top.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktopsim.h"
#include "ntsim.h"
#include "padport_sim.h"
#include "win32sim.h"

namespace machine {

struct Options {
  bool LoadPadfilter = true;
  // A driver linked into the program (the driver's own tests) instead of
  // the image file.
  PDRIVER_INITIALIZE PadfilterEntry = nullptr;
  // Installed right after boot, so that reports during the load reach it too.
  ntsim::ViolationHandler OnViolation;
};

class Machine {
 public:
  explicit Machine(const Options &options = {});
  ~Machine();
  Machine(const Machine &) = delete;
  Machine &operator=(const Machine &) = delete;

  NTSTATUS PadfilterStatus() const { return padfilterStatus_; }
  PDRIVER_OBJECT Padfilter() const { return padfilter_; }

  struct Stack {
    std::string Name;
    ntsim::DevNode *Node = nullptr;
    padport::Port *Port = nullptr;
    NTSTATUS FilterAddStatus = STATUS_PENDING;
    NTSTATUS StartStatus = STATUS_PENDING;
  };
  // Builds and starts one pointing-device stack (padport, padfilter, mouse class).
  Stack *Plug(const std::string &name, const padport::Script &script = {});
  NTSTATUS Unplug(Stack *stack);
  // Announces a device on a stack and runs until padport has padfilter's answer.
  padport::Device *Arrive(Stack *stack, const padport::DeviceSpec &spec);

  // ---- Users and their programs ----------------------------------------------------

  // Logs a user on: the user's hive, and the shell's process, from which
  // the user's programs start. Logging the same user on again gives the
  // same shell.
  PEPROCESS LogOn(const std::string &user, const win32sim::Version &version = win32sim::kWindows2000);
  std::string UserSid(const std::string &user);
  // Starts a program by its command line, as the shell `from` would with
  // WinExec, and lets it run until the machine is idle; the new process, or
  // null when nothing started.
  PEPROCESS Start(PEPROCESS from, const std::string &commandLine);
  // Ends a user's session as the system does: the end-session messages to
  // the user's windows, then whatever of the user's still runs is ended.
  win32sim::LogoffResult LogOff(const std::string &user);

  // Every record the pointer stacks pass up, after the desktop's cursor and
  // buttons have followed it.
  using MouseListener = std::function<void(ntsim::DevNode *, const MOUSE_INPUT_DATA &)>;
  void OnMouseInput(MouseListener listener) { mouseListeners_.push_back(std::move(listener)); }

  // What happened, one line a step, for the main program.
  const std::vector<std::string> &Log() const { return log_; }

 private:
  void Note(const std::string &line) { log_.push_back(line); }

  NTSTATUS padfilterStatus_ = STATUS_PENDING;
  PDRIVER_OBJECT padfilter_ = nullptr;
  void EndUserPrograms(const std::string &sid);

  std::vector<std::unique_ptr<Stack>> stacks_;
  std::vector<std::string> log_;
  struct User {
    std::string Sid;
    PEPROCESS Shell = nullptr;
  };
  std::map<std::string, User> users_;
  std::vector<PEPROCESS> programs_;
  std::vector<MouseListener> mouseListeners_;
};

std::string StatusName(NTSTATUS status);

}  // namespace machine
