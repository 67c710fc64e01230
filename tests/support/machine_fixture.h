// A whole simulated PC per test, with padfilter loaded.
#pragma once

#include <memory>

#include "kernel_fixture.h"
#include "machine.h"

namespace testsupport {

class MachineTest : public KernelTest {
 protected:
  void BootSystem() override {
    options_.OnViolation = Recorder();
    pc_ = std::make_unique<machine::Machine>(options_);
  }
  void HaltSystem() override { pc_.reset(); }

  machine::Options options_;
  std::unique_ptr<machine::Machine> pc_;
};

}  // namespace testsupport
