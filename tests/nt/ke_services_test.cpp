// The kernel's own services: execution levels and spin locks, DPCs, timers,
// events, delays, processor stalls and the tick count.
#include <wdm.h>

#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "nt_test_util.h"

namespace {

using nttest::Relative;
using testsupport::KernelTest;

// Level and time are recorded inside the DPC, because both may have changed when the test looks.
struct DpcRun {
  PVOID Context;
  PVOID Arg1;
  PVOID Arg2;
  KIRQL Irql;
  LONGLONG Time;
};
// RecordDpc has no access to the fixture, so it writes through this pointer, which is valid from
// SetUp until the base teardown has finished.
std::vector<DpcRun> *g_runs = nullptr;

VOID NTAPI RecordDpc(PKDPC, PVOID context, PVOID arg1, PVOID arg2) {
  g_runs->push_back({context, arg1, arg2, KeGetCurrentIrql(), ntsim::Now()});
}

// Makes small numbers into marker pointers that are compared and never dereferenced.
PVOID P(ULONG_PTR v) { return reinterpret_cast<PVOID>(v); }

class KeTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_runs = &runs_;
    // Each KeTest starts with this DPC initialised but not queued; 0xC0 identifies its runs among
    // those of other DPCs.
    KeInitializeDpc(&dpc_, RecordDpc, P(0xC0));
  }
  void TearDown() override {
    KernelTest::TearDown();
    g_runs = nullptr;
  }
  std::vector<DpcRun> runs_;
  KDPC dpc_;
};

// ---- Spin locks ----------------------------------------------------------------------------------

class SpinLockLevelTest : public KeTest, public ::testing::WithParamInterface<KIRQL> {};

TEST_P(SpinLockLevelTest, AcquireRaisesToDispatchAndReleaseRestores) {
  const KIRQL start = GetParam();
  KIRQL entry = PASSIVE_LEVEL;
  // Starting at PASSIVE_LEVEL needs no raise, and the same condition guards the lowering at the
  // end so that the two stay paired.
  if (start > PASSIVE_LEVEL) KeRaiseIrql(start, &entry);
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  // Differs from every starting level tested, so an output left unwritten would be noticed.
  KIRQL old = HIGH_LEVEL;
  KeAcquireSpinLock(&lock, &old);
  EXPECT_EQ(old, start);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  // A second lock taken at DPC level leaves the level alone.
  KSPIN_LOCK inner;
  KeInitializeSpinLock(&inner);
  KeAcquireSpinLockAtDpcLevel(&inner);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  KeReleaseSpinLockFromDpcLevel(&inner);
  // The outer lock goes last and gets the saved level back; releasing the inner one must not lower
  // anything.
  KeReleaseSpinLock(&lock, old);
  EXPECT_EQ(KeGetCurrentIrql(), start);
  if (start > PASSIVE_LEVEL) KeLowerIrql(entry);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

INSTANTIATE_TEST_SUITE_P(From, SpinLockLevelTest,
                         ::testing::Values(KIRQL(PASSIVE_LEVEL), KIRQL(APC_LEVEL),
                                           KIRQL(DISPATCH_LEVEL)));

// ---- DPCs ----------------------------------------------------------------------------------------

struct DpcLevelCase {
  const char *Name;
  KIRQL QueuedAt;
  std::vector<KIRQL> LowerTo;  // the steps down, ending at PASSIVE_LEVEL
  // Index into LowerTo of the first step that goes below DISPATCH_LEVEL.
  size_t RunsAtStep;
};

class DpcLevelTest : public KeTest, public ::testing::WithParamInterface<DpcLevelCase> {};

// A DPC queued above PASSIVE_LEVEL runs, at DISPATCH_LEVEL, the moment the
// level drops below DISPATCH_LEVEL, and not before.
TEST_P(DpcLevelTest, QueuedDpcRunsWhenTheLevelDropsBelowDispatch) {
  const DpcLevelCase &c = GetParam();
  KIRQL entry;
  KeRaiseIrql(c.QueuedAt, &entry);
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, P(1), P(2)));
  EXPECT_TRUE(runs_.empty());
  for (size_t i = 0; i < c.LowerTo.size(); ++i) {
    KeLowerIrql(c.LowerTo[i]);
    // With {2, 0} from level 5, step 0 reaches 2, which is DISPATCH_LEVEL itself, so nothing runs;
    // step 1 reaches 0 and the DPC runs inside that KeLowerIrql. Later steps must not run it
    // again.
    EXPECT_EQ(runs_.size(), i >= c.RunsAtStep ? 1u : 0u) << "after lowering to " << int(c.LowerTo[i]);
  }
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].Irql, DISPATCH_LEVEL);
  EXPECT_EQ(runs_[0].Context, P(0xC0));
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DpcLevelTest,
    ::testing::Values(DpcLevelCase{"DeviceLevelStraightDown", 5, {0}, 0},
                      DpcLevelCase{"DeviceLevelThroughDispatch", 5, {2, 0}, 1},
                      DpcLevelCase{"HighThroughDispatchAndApc", HIGH_LEVEL, {5, 2, 1, 0}, 2},
                      DpcLevelCase{"DispatchToApc", DISPATCH_LEVEL, {1, 0}, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

// At PASSIVE_LEVEL the DPC has run before KeInsertQueueDpc returns. The spin lock raises to
// DISPATCH_LEVEL, so the second run is put off until the release restores the old level.
TEST_F(KeTest, DpcQueuedAtPassiveRunsAtOnceAndOneUnderASpinLockAtItsRelease) {
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, P(1), nullptr));
  ASSERT_EQ(runs_.size(), 1u);
  KSPIN_LOCK lock;
  KeInitializeSpinLock(&lock);
  KIRQL old;
  KeAcquireSpinLock(&lock, &old);
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, P(2), nullptr));
  EXPECT_EQ(runs_.size(), 1u);
  KeReleaseSpinLock(&lock, old);
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[1].Arg1, P(2));
}

TEST_F(KeTest, SecondInsertWhileQueuedFailsAndKeepsTheFirstArguments) {
  KIRQL old;
  // Raising the level keeps the DPC in the queue, so that a second insert meets one still waiting.
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, P(1), P(2)));
  // A DPC object can be queued only once at a time. The refused call must not replace the
  // arguments 1 and 2 with 3 and 4.
  EXPECT_FALSE(KeInsertQueueDpc(&dpc_, P(3), P(4)));
  EXPECT_EQ(ntsim::QueuedDpcs(), 1u);
  KeLowerIrql(old);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].Arg1, P(1));
  EXPECT_EQ(runs_[0].Arg2, P(2));

  // Once it has run it can be queued again; a removed one never runs.
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, P(5), P(6)));
  EXPECT_TRUE(KeRemoveQueueDpc(&dpc_));
  // The first removal emptied the queue, so the second finds nothing and says so.
  EXPECT_FALSE(KeRemoveQueueDpc(&dpc_));
  KeLowerIrql(old);
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, P(7), P(8)));
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[1].Arg1, P(7));
}

TEST_F(KeTest, HeldDpcsWaitForRunDpcs) {
  // At PASSIVE_LEVEL each insert would otherwise run its DPC at once; the hold lets two of them
  // pile up so their order can be checked.
  ntsim::HoldDpcs(true);
  KDPC second;
  KeInitializeDpc(&second, RecordDpc, P(0xC1));
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, nullptr, nullptr));
  EXPECT_TRUE(KeInsertQueueDpc(&second, nullptr, nullptr));
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(ntsim::QueuedDpcs(), 2u);
  // Empties the queue without ending the hold.
  ntsim::RunDpcs();
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].Context, P(0xC0));  // in the order queued
  EXPECT_EQ(runs_[1].Context, P(0xC1));
  EXPECT_EQ(runs_[0].Irql, DISPATCH_LEVEL);
  EXPECT_EQ(ntsim::QueuedDpcs(), 0u);
  // Still held: the next one waits again until the hold ends.
  EXPECT_TRUE(KeInsertQueueDpc(&dpc_, nullptr, nullptr));
  EXPECT_EQ(runs_.size(), 2u);
  // Ending the hold runs what was waiting, with no further RunDpcs call.
  ntsim::HoldDpcs(false);
  EXPECT_EQ(runs_.size(), 3u);
}

// ---- Timers --------------------------------------------------------------------------------------

struct DueCase {
  const char *Name;
  bool Absolute;
};

class TimerDueTest : public KeTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(TimerDueTest, DpcRunsAtTheDueTimeDuringAdvance) {
  ntsim::Advance(ntsim::Ms(3));  // not at zero, so that absolute and relative differ
  // 3 ms plus 10 ms: both forms of the due time must lead to the same moment, 13 ms.
  const LONGLONG due = ntsim::Now() + ntsim::Ms(10);
  LARGE_INTEGER when = Relative(ntsim::Ms(10));
  if (GetParam().Absolute) {
    // The absolute form is a point in system time, so it is built from the current time and not
    // from the simulated clock's own count.
    KeQuerySystemTime(&when);
    when.QuadPart += ntsim::Ms(10);
  }
  KTIMER timer;
  KeInitializeTimer(&timer);
  EXPECT_FALSE(KeSetTimer(&timer, when, &dpc_));
  // One clock unit short of the due time, the last moment at which nothing may have happened.
  ntsim::Advance(ntsim::Ms(10) - 1);
  EXPECT_TRUE(runs_.empty());
  EXPECT_FALSE(KeReadStateTimer(&timer));
  // Goes well past the due time on purpose: the DPC must still see the clock at exactly its due
  // time, not at the end of the advance.
  ntsim::Advance(ntsim::Ms(5));
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].Time, due);
  EXPECT_EQ(runs_[0].Irql, DISPATCH_LEVEL);
  EXPECT_TRUE(KeReadStateTimer(&timer));
  EXPECT_FALSE(KeCancelTimer(&timer)) << "an expired timer is no longer set";
}

INSTANTIATE_TEST_SUITE_P(Forms, TimerDueTest,
                         ::testing::Values(DueCase{"Relative", false}, DueCase{"Absolute", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(KeTest, SettingAPendingTimerReplacesItsExpiry) {
  KTIMER timer;
  KeInitializeTimer(&timer);
  EXPECT_FALSE(KeSetTimer(&timer, Relative(ntsim::Ms(10)), &dpc_));
  ntsim::Advance(ntsim::Ms(4));
  // TRUE reports that the timer was still pending. The new expiry counts from now, so it falls at
  // 4 + 20 = 24 ms, and the old one at 10 ms is dropped.
  EXPECT_TRUE(KeSetTimer(&timer, Relative(ntsim::Ms(20)), &dpc_));
  // Reaches 23 ms, past the first expiry and 1 ms before the second.
  ntsim::Advance(ntsim::Ms(19));
  EXPECT_TRUE(runs_.empty()) << "the first expiry must be gone";
  ntsim::Advance(ntsim::Ms(1));
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].Time, ntsim::Ms(24));
  // The timer is not periodic, so a long advance brings no further run.
  ntsim::Advance(ntsim::Ms(100));
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_FALSE(KeSetTimer(&timer, Relative(ntsim::Ms(1)), &dpc_)) << "it had expired";
  ntsim::Advance(ntsim::Ms(1));
  EXPECT_EQ(runs_.size(), 2u);
}

TEST_F(KeTest, CancelledTimerNeverRuns) {
  KTIMER timer;
  KeInitializeTimer(&timer);
  // Cancelling a timer that was never set reports FALSE, as does the second cancel below.
  EXPECT_FALSE(KeCancelTimer(&timer));
  KeSetTimer(&timer, Relative(ntsim::Ms(10)), &dpc_);
  ntsim::Advance(ntsim::Ms(5));
  EXPECT_TRUE(KeCancelTimer(&timer));
  EXPECT_FALSE(KeCancelTimer(&timer));
  ntsim::Advance(ntsim::Ms(100));
  EXPECT_TRUE(runs_.empty());
  EXPECT_FALSE(KeReadStateTimer(&timer));
  // The cancelled timer must leave no pending deadline behind, which the empty run list alone
  // would not show.
  EXPECT_FALSE(ntsim::NextDeadline().has_value());
}

TEST_F(KeTest, PeriodicTimerRunsEveryPeriodUntilCancelled) {
  KTIMER timer;
  KeInitializeTimer(&timer);
  // The due time is in clock units, but the period is a plain number of milliseconds.
  KeSetTimerEx(&timer, Relative(ntsim::Ms(5)), 10, &dpc_);
  ntsim::Advance(ntsim::Ms(36));
  // Advancing to 36 ms covers the runs at 5, 15, 25 and 35 ms; the next would be at 45.
  ASSERT_EQ(runs_.size(), 4u);
  for (size_t i = 0; i < runs_.size(); ++i)
    EXPECT_EQ(runs_[i].Time, ntsim::Ms(5 + 10 * LONGLONG(i))) << "run " << i;
  // A periodic timer is set again after each run, so unlike an expired single one it can still be
  // cancelled.
  EXPECT_TRUE(KeCancelTimer(&timer));
  ntsim::Advance(ntsim::Ms(100));
  EXPECT_EQ(runs_.size(), 4u);
}

// ---- Events ---------------------------------------------------------------------------------------

struct EventCase {
  const char *Name;
  EVENT_TYPE Type;
  // A notification event lets both waiters go, a synchronization event one for each set.
  size_t ReleasedBySet;  // of two waiters
  LONG StateAfterSet;
  // State after a wait that found the event already signalled: still 1 for a notification event, 0
  // once a synchronization event is consumed.
  LONG StateAfterSatisfiedWait;
};

class EventTest : public KeTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, SetReleasesWaitersAsItsTypeSays) {
  const EventCase &c = GetParam();
  KEVENT event;
  KeInitializeEvent(&event, c.Type, FALSE);
  int woken = 0;
  auto waiter = [&] {
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    ++woken;
  };
  PETHREAD a = ntsim::StartThread(ntsim::SystemProcess(), waiter, "a");
  PETHREAD b = ntsim::StartThread(ntsim::SystemProcess(), waiter, "b");
  // Lets both threads reach their wait, so that the set below meets two waiters.
  ntsim::RunUntilIdle();
  EXPECT_EQ(woken, 0);

  // The return value is the previous state, here not signalled.
  EXPECT_EQ(KeSetEvent(&event, IO_NO_INCREMENT, FALSE), 0);
  ntsim::RunUntilIdle();
  EXPECT_EQ(size_t(woken), c.ReleasedBySet);
  EXPECT_EQ(KeReadStateEvent(&event), c.StateAfterSet);
  // Only the synchronization event leaves a thread waiting; a second set frees it so that both
  // threads can end.
  if (woken < 2) {
    KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
    ntsim::RunUntilIdle();
  }
  EXPECT_TRUE(ntsim::ThreadEnded(a));
  EXPECT_TRUE(ntsim::ThreadEnded(b));

  // A wait on a signalled event returns at once, and consumes it if it is
  // a synchronization event.
  KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
  LARGE_INTEGER zero;
  // A zero timeout makes the wait a poll: it takes a signalled event or returns STATUS_TIMEOUT
  // without blocking.
  zero.QuadPart = 0;
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_SUCCESS);
  EXPECT_EQ(KeReadStateEvent(&event), c.StateAfterSatisfiedWait);
  // KeResetEvent returns the state before the reset, so it must agree with the read just above.
  EXPECT_EQ(KeResetEvent(&event), c.StateAfterSatisfiedWait);
  EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(Types, EventTest,
                         ::testing::Values(EventCase{"Notification", NotificationEvent, 2, 1, 1},
                                           EventCase{"Synchronization", SynchronizationEvent, 1,
                                                     0, 0}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- Delays, stalls and the tick count --------------------------------------------------------

class DelayTest : public KeTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DelayTest, DelayExecutionEndsExactlyAtItsInterval) {
  ntsim::Advance(ntsim::Ms(3));
  const LONGLONG due = ntsim::Now() + ntsim::Ms(25);
  // No valid clock value, so a sleeper that never woke cannot pass the last check.
  LONGLONG woke = -1;
  const bool absolute = GetParam().Absolute;
  // The interval is worked out on the sleeper's own thread, before the clock moves on, so both
  // forms end at 3 + 25 = 28 ms.
  PETHREAD t = ntsim::StartThread(ntsim::SystemProcess(), [&] {
    LARGE_INTEGER interval = Relative(ntsim::Ms(25));
    if (absolute) {
      KeQuerySystemTime(&interval);
      interval.QuadPart += ntsim::Ms(25);
    }
    EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &interval), STATUS_SUCCESS);
    woke = ntsim::Now();
  }, "sleeper");
  ntsim::Advance(ntsim::Ms(25) - 1);
  EXPECT_FALSE(ntsim::ThreadEnded(t));
  // Runs past the deadline, so the recorded time proves the thread woke at its due time and not at
  // the end of the advance.
  ntsim::Advance(ntsim::Ms(10));
  EXPECT_TRUE(ntsim::ThreadEnded(t));
  EXPECT_EQ(woke, due);
}

INSTANTIATE_TEST_SUITE_P(Forms, DelayTest,
                         ::testing::Values(DueCase{"Relative", false}, DueCase{"Absolute", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

class StallTest : public KeTest, public ::testing::WithParamInterface<ULONG> {};

TEST_P(StallTest, StallAdvancesTheClockByItsLength) {
  const ULONG us = GetParam();
  const LONGLONG before = ntsim::Now();
  KeStallExecutionProcessor(us);
  // The simulated clock moves by the full stall without any call to Advance.
  EXPECT_EQ(ntsim::Now() - before, ntsim::Us(us));
  EXPECT_EQ(ntsim::Stalls(), std::vector<ULONG>{us});
}

INSTANTIATE_TEST_SUITE_P(Microseconds, StallTest, ::testing::Values(1u, 50u, 1000u));

struct BusyWaitCase {
  const char *Name;
  // With 0 the loop contains nothing but the query, so it can end only if querying the tick count
  // moves time forward.
  ULONG StallUs;  // between queries; 0 spins on the tick count alone
  KIRQL Level;
};

class BusyWaitTest : public KeTest, public ::testing::WithParamInterface<BusyWaitCase> {};

TEST_P(BusyWaitTest, BusyWaitOnTheTickCountEnds) {
  const BusyWaitCase &c = GetParam();
  const ULONG increment = KeQueryTimeIncrement();
  // The increment is the divisor in the last check, so zero must be ruled out first.
  ASSERT_GT(increment, 0u);
  KIRQL old;
  KeRaiseIrql(c.Level, &old);
  LARGE_INTEGER start, now;
  KeQueryTickCount(&start);
  long spins = 0;
  do {
    if (c.StallUs) KeStallExecutionProcessor(c.StallUs);
    KeQueryTickCount(&now);
  } while (now.QuadPart - start.QuadPart < 3 && ++spins < 10000000);
  KeLowerIrql(old);
  // Exactly three: neither the query nor a 100 microsecond stall may jump over a tick.
  EXPECT_EQ(now.QuadPart - start.QuadPart, 3);
  // The count is the clock in whole ticks.
  EXPECT_EQ(now.QuadPart, ntsim::Now() / LONGLONG(increment));
}

INSTANTIATE_TEST_SUITE_P(Spins, BusyWaitTest,
                         ::testing::Values(BusyWaitCase{"QueryAlone", 0, PASSIVE_LEVEL},
                                           BusyWaitCase{"QueryAloneAtDispatch", 0, DISPATCH_LEVEL},
                                           BusyWaitCase{"StallBetween", 100, PASSIVE_LEVEL}),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
