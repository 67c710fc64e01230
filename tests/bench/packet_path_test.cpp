// The packet path's budget: a packet costs no pool allocation, whatever the
// device does, so the driver never fails a packet for want of memory and
// never fragments the pool at device level.
#include <gtest/gtest.h>

#include "ntsim.h"
#include "workload.h"

namespace {

class PacketPathTest : public ::testing::TestWithParam<bench::Case> {};

TEST_P(PacketPathTest, AHundredThousandPacketsAllocateNothing) {
  bench::Workload w(GetParam());
  std::vector<ntsim::Violation> violations;
  ntsim::SetViolationHandler([&](const ntsim::Violation &v) { violations.push_back(v); });
  w.Run(100000);
  EXPECT_EQ(w.PacketPathAllocations(), 0u);
  EXPECT_EQ(w.Sent(), 100000u);
  // The workload is a real one: the active pad reports some of its packets
  // and swallows others, the mouse reports every one.
  if (GetParam() == bench::Case::ActivePad) {
    EXPECT_GT(w.Reported(), 10000u);
    EXPECT_LT(w.Reported(), 90000u);
  } else if (GetParam() == bench::Case::WheelMouse) {
    EXPECT_EQ(w.Reported(), 100000u);
  }
  EXPECT_TRUE(violations.empty()) << violations.front().Rule;
}

INSTANTIATE_TEST_SUITE_P(Cases, PacketPathTest,
                         ::testing::Values(bench::Case::ActivePad, bench::Case::RestingPad,
                                           bench::Case::WheelMouse),
                         [](const auto &info) {
                           switch (info.param) {
                             case bench::Case::ActivePad: return std::string("ActivePad");
                             case bench::Case::RestingPad: return std::string("RestingPad");
                             default: return std::string("WheelMouse");
                           }
                         });

}  // namespace
