// The library's lock classes: a guard lets go on every way out of its
// scope, stays acquired when its object refuses to let go, and the section
// is taken again by its holder while other threads wait for it.
#include <gmock/gmock.h>

#include <stdexcept>

#include "kernel_fixture.h"
#include "locks.h"
#include "win32sim.h"

namespace {

// A lock that counts its calls and refuses to let go when told.
class CountingLock : public CSyncBase {
 public:
  using CSyncBase::Unlock;
  BOOL Lock(DWORD timeout) override {
    ++Locks;
    LastTimeout = timeout;
    return Grant;
  }
  BOOL Unlock() override {
    ++Unlocks;
    return LetGo;
  }
  int Locks = 0, Unlocks = 0;
  DWORD LastTimeout = 0;
  BOOL Grant = TRUE, LetGo = TRUE;
};

// A lock over a waitable handle of its own, as the base class keeps one.
class EventLock : public CSyncBase {
 public:
  using CSyncBase::Unlock;
  explicit EventLock(HANDLE event) { handle_ = event; }
  BOOL Unlock() override { return SetEvent(handle_); }
};

class LocksTest : public testsupport::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    process_ = win32sim::NewProcess("client.exe", "S-1-5-21-1000");
  }
  PEPROCESS process_ = nullptr;
};

TEST_F(LocksTest, GuardTakesAtOnceAndLetsGoOnceAtTheEndOfItsScope) {
  CountingLock lock;
  {
    CLockGuard guard(&lock);
    EXPECT_TRUE(guard.Acquired());
    EXPECT_EQ(lock.Locks, 1);
    EXPECT_EQ(lock.LastTimeout, INFINITE);
    EXPECT_TRUE(guard.Unlock());
    EXPECT_TRUE(guard.Unlock()) << "let go already: the object is not asked again";
    EXPECT_EQ(lock.Unlocks, 1);
  }
  EXPECT_EQ(lock.Unlocks, 1);
  {
    CLockGuard later(&lock, FALSE);
    EXPECT_FALSE(later.Acquired());
    EXPECT_EQ(lock.Locks, 1);
  }
  EXPECT_EQ(lock.Unlocks, 1) << "never taken, never let go";
}

TEST_F(LocksTest, GuardLetsGoWhenAnExceptionLeavesItsScope) {
  CountingLock lock;
  EXPECT_THROW(
      {
        CLockGuard guard(&lock);
        throw std::runtime_error("a client's code fails");
      },
      std::runtime_error);
  EXPECT_EQ(lock.Locks, 1);
  EXPECT_EQ(lock.Unlocks, 1);
}

TEST_F(LocksTest, GuardWhoseObjectRefusesToLetGoStaysAcquired) {
  CountingLock lock;
  lock.LetGo = FALSE;
  {
    CLockGuard guard(&lock);
    EXPECT_FALSE(guard.Unlock());
    EXPECT_TRUE(guard.Acquired());
    lock.LetGo = TRUE;
  }
  EXPECT_EQ(lock.Unlocks, 2) << "the destructor tries again";
  lock.Grant = FALSE;
  CLockGuard refused(&lock);
  EXPECT_FALSE(refused.Acquired());
  EXPECT_TRUE(refused.Unlock());
  EXPECT_EQ(lock.Unlocks, 2);
}

TEST_F(LocksTest, BaseLockWaitsForItsHandleAndClosesIt) {
  ntsim::ScopedProcess as(process_);
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  size_t handles = ntsim::HandleCount(process_);
  {
    EventLock lock(event);
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_FALSE(lock.Lock(0)) << "taken";
    EXPECT_TRUE(lock.Unlock(1, nullptr)) << "the counted form does nothing";
    EXPECT_TRUE(lock.Unlock());
    CLockGuard guard(&lock);
    EXPECT_TRUE(guard.Acquired());
  }
  EXPECT_EQ(ntsim::HandleCount(process_), handles - 1) << "closed with the lock";
}

TEST_F(LocksTest, SectionIsTakenAgainByItsHolderWhileOthersWait) {
  CSectionLock section;
  std::vector<std::string> order;
  PETHREAD holder = win32sim::StartThread(process_, [&]() -> DWORD {
    CLockGuard outer(&section);
    CLockGuard inner(&section);
    order.push_back("holder in twice");
    Sleep(10);
    inner.Unlock();
    Sleep(10);
    order.push_back("holder out");
    return 0;
  });
  PETHREAD other = win32sim::StartThread(process_, [&]() -> DWORD {
    CLockGuard guard(&section);
    order.push_back("other in");
    return 0;
  });
  ASSERT_TRUE(ntsim::RunUntil([&] { return ntsim::ThreadEnded(holder) && ntsim::ThreadEnded(other); },
                              ntsim::Ms(1000)));
  EXPECT_THAT(order, ::testing::ElementsAre("holder in twice", "holder out", "other in"));
  EXPECT_TRUE(section.Lock(INFINITE)) << "free again, for the test's own thread too";
  EXPECT_TRUE(section.Unlock());
}

}  // namespace
