/*
 * Collects verifier reports during a test and turns the unclaimed ones into test failures. SetUp
 * and TearDown call the virtual BootSystem and HaltSystem, so a derived fixture can change the
 * machine but must install Recorder itself.
 */
#include "kernel_fixture.h"

namespace testsupport {

ntsim::ViolationHandler KernelTest::Recorder() {
  return [this](const ntsim::Violation &v) { seen_.push_back(v); };
}

void KernelTest::BootSystem() {
  ntsim::Boot();
  ntsim::SetViolationHandler(Recorder());
}

void KernelTest::HaltSystem() { ntsim::Shutdown(); }

void KernelTest::SetUp() { BootSystem(); }

void KernelTest::TearDown() {
  // A test may already have shut the system down; its collected reports are still checked below.
  if (ntsim::IsBooted()) {
    ntsim::RunUntilIdle();
    for (auto &p : ntsim::PendingRequests()) {
      if (!p.HasCancelRoutine)
        seen_.push_back({ntsim::rule::kPendingWithoutCancel,
                         "major " + std::to_string(p.Major) + " code " + std::to_string(p.Code)});
    }
    HaltSystem();
  }
  // Runs after the halt so that reports made during shutdown count as well.
  FailOnViolations(seen_);
  seen_.clear();
}

void KernelTest::ExpectViolation(const std::string &rule) {
  int matches = 0;
  std::vector<ntsim::Violation> rest;
  for (auto &v : seen_) {
    if (v.Rule == rule)
      ++matches;
    else
      rest.push_back(v);
  }
  EXPECT_EQ(matches, 1) << "reports of \"" << rule << "\"";
  FailOnViolations(rest);
  seen_.clear();
}

std::vector<ntsim::Violation> KernelTest::TakeViolations() {
  auto out = std::move(seen_);
  seen_.clear();
  return out;
}

void FailOnViolations(const std::vector<ntsim::Violation> &reports) {
  for (auto &v : reports) ADD_FAILURE() << "verifier: " << v.Rule << ": " << v.Detail;
}

}  // namespace testsupport
