// A whole simulated PC: the kernel with its registry and clock, padport on
// every pointing-device stack, padfilter loaded through its DriverEntry and
// attached by AddDevice, and the mouse class driver's stand-in on top.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ntsim.h"
#include "padport_sim.h"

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

  // What happened, one line a step, for the main program.
  const std::vector<std::string> &Log() const { return log_; }

 private:
  void Note(const std::string &line) { log_.push_back(line); }

  NTSTATUS padfilterStatus_ = STATUS_PENDING;
  PDRIVER_OBJECT padfilter_ = nullptr;
  std::vector<std::unique_ptr<Stack>> stacks_;
  std::vector<std::string> log_;
};

std::string StatusName(NTSTATUS status);

}  // namespace machine
