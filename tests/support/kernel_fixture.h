// A freshly booted kernel for every test, with the verifier reporting to the
// test instead of stopping the machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ntsim.h"

namespace testsupport {

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // How the system comes up and goes down; a machine fixture replaces them.
  virtual void BootSystem();
  virtual void HaltSystem();
  ntsim::ViolationHandler Recorder();

  // Expects exactly one report of `rule` since the last check, and consumes it.
  void ExpectViolation(const std::string &rule);
  // The reports so far, consumed.
  std::vector<ntsim::Violation> TakeViolations();

 private:
  std::vector<ntsim::Violation> seen_;
};

// Fails the current test for every report in `reports`.
void FailOnViolations(const std::vector<ntsim::Violation> &reports);

}  // namespace testsupport
