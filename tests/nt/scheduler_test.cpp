/*
 * Checks that simulated threads and time move only when a test lets them: a started thread waits
 * for RunUntilIdle, and a timed wait ends through Advance.
 */
#include <wdm.h>

#include "kernel_fixture.h"

namespace {

using testsupport::KernelTest;

class SchedulerTest : public KernelTest {};

TEST_F(SchedulerTest, ThreadsRunOnlyWhenTheCurrentOneWaits) {
  std::vector<int> order;
  PETHREAD t = ntsim::StartThread(ntsim::SystemProcess(), [&] { order.push_back(2); }, "second");
  order.push_back(1);
  ntsim::RunUntilIdle();
  order.push_back(3);
  EXPECT_TRUE(ntsim::ThreadEnded(t));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SchedulerTest, TimedWaitEndsWhenTheClockPassesItsDeadline) {
  NTSTATUS result = STATUS_PENDING;
  KEVENT never;
  KeInitializeEvent(&never, NotificationEvent, FALSE);
  PETHREAD t = ntsim::StartThread(ntsim::SystemProcess(), [&] {
    LARGE_INTEGER timeout;
    timeout.QuadPart = -ntsim::Ms(200);
    result = KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, &timeout);
  }, "sleeper");
  ntsim::RunUntilIdle();
  EXPECT_FALSE(ntsim::ThreadEnded(t));
  // A negative timeout is relative, so the deadline is 200 ms after the wait began. Stopping at
  // 199 ms and adding 1 catches a wait that ends early or late.
  ntsim::Advance(ntsim::Ms(199));
  EXPECT_FALSE(ntsim::ThreadEnded(t));
  ntsim::Advance(ntsim::Ms(1));
  EXPECT_TRUE(ntsim::ThreadEnded(t));
  EXPECT_EQ(result, STATUS_TIMEOUT);
}

}  // namespace
