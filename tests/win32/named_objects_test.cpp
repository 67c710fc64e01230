// Events and mutexes shared by name between processes: a create that finds
// the name taken, opening, a mutex's owner and its release, recursion,
// abandonment when the owner ends, and the names themselves.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32_fixture.h"

namespace w32test {
namespace {

// A thread of a program that runs what the test hands it, one step at a
// time; a step that blocks leaves the actor busy until it returns.
class Actor {
 public:
  // The thread captures this, so an Actor must stay at its address and outlive its thread. The
  // event is initialised before the thread that waits on it starts, and the run at the end brings
  // that thread to its first wait.
  Actor(PEPROCESS process, const std::string &name) {
    KeInitializeEvent(&work_, SynchronizationEvent, FALSE);
    thread_ = win32sim::StartThread(
        process,
        [this]() -> DWORD {
          // The loop has no way out. The thread goes away only when its process is terminated,
          // which the fixture's TearDown does.
          for (;;) {
            KeWaitForSingleObject(&work_, Executive, UserMode, FALSE, nullptr);
            auto step = std::move(step_);
            step();
            // Reached only when the step has returned. While a step is blocked in a wait the flag
            // stays true, and that is how the tests see the blocking.
            busy_ = false;
          }
        },
        name);
    ntsim::RunUntilIdle();
  }
  // Hands `step` over and lets the threads run until every one waits.
  void Do(std::function<void()> step) {
    // Steps run on the actor's own thread, so last errors and mutex ownership belong to that
    // thread. Variables a step captures by reference must live until it returns, which may be
    // after Do does. Hand over a new step only when the last one is done.
    step_ = std::move(step);
    busy_ = true;
    KeSetEvent(&work_, IO_NO_INCREMENT, FALSE);
    ntsim::RunUntilIdle();
  }
  bool Busy() const { return busy_; }

 private:
  KEVENT work_;
  std::function<void()> step_;
  bool busy_ = false;
  PETHREAD thread_ = nullptr;
};

// Two programs with one actor each, so that a name used by both has to be found across processes.
// Handles are kept apart as well: one got by an actor is used by that actor.
class NamedObjectTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    a_ = Program("a.exe");
    b_ = Program("b.exe", "S-1-5-21-2000");
    actorA_ = std::make_unique<Actor>(a_, "a");
    actorB_ = std::make_unique<Actor>(b_, "b");
  }
  void TearDown() override {
    // The actors wait for their next step for ever: end their programs.
    win32sim::TerminateProcessOf(a_, 0);
    win32sim::TerminateProcessOf(b_, 0);
    // Lets the terminated threads finish while the actors still exist, since they wait on events
    // inside those objects.
    ntsim::RunUntilIdle();
    Win32Test::TearDown();
  }
  PEPROCESS a_ = nullptr, b_ = nullptr;
  std::unique_ptr<Actor> actorA_, actorB_;
};

// ---- Mutexes ------------------------------------------------------------------------------------

TEST_F(NamedObjectTest, MutexIsSharedByNameAndOwnedByOneThread) {
  HANDLE ma = nullptr, mb = nullptr;
  DWORD errorA = kUntouched, errorB = kUntouched, waited = kUntouched;
  actorA_->Do([&] {
    ma = CreateMutexA(nullptr, TRUE, "Tactra.Agent");
    errorA = GetLastError();
  });
  actorB_->Do([&] {
    mb = CreateMutexA(nullptr, TRUE, "Tactra.Agent");
    // Read within the same step, because the last error belongs to the thread that made the call.
    errorB = GetLastError();
    waited = WaitForSingleObject(mb, 0);
  });
  ASSERT_NE(ma, nullptr);
  ASSERT_NE(mb, nullptr);
  EXPECT_EQ(errorA, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(errorB, DWORD(ERROR_ALREADY_EXISTS)) << "and the opener does not become its owner";
  EXPECT_EQ(waited, DWORD(WAIT_TIMEOUT));

  // Neither TRUE nor FALSE, so the check for FALSE passes only if the step really stored a result.
  BOOL released = -1;
  actorB_->Do([&] {
    released = ReleaseMutex(mb);
    errorB = GetLastError();
  });
  EXPECT_FALSE(released);
  EXPECT_EQ(errorB, DWORD(ERROR_NOT_OWNER));

  // A still owns the mutex, so this step blocks and Do returns with B busy.
  actorB_->Do([&] { waited = WaitForSingleObject(mb, INFINITE); });
  EXPECT_TRUE(actorB_->Busy());
  // The release hands the mutex to the waiting B, and the run inside Do lets B's step finish
  // before the checks.
  actorA_->Do([&] { released = ReleaseMutex(ma); });
  EXPECT_TRUE(released);
  EXPECT_FALSE(actorB_->Busy());
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  actorA_->Do([&] { waited = WaitForSingleObject(ma, 0); });
  EXPECT_EQ(waited, DWORD(WAIT_TIMEOUT)) << "B owns it now";
}

TEST_F(NamedObjectTest, OwnerTakesAMutexAgainAndReleasesItAsOften) {
  HANDLE ma = nullptr, mb = nullptr;
  DWORD waited = kUntouched;
  actorA_->Do([&] {
    ma = CreateMutexA(nullptr, FALSE, "Twice");
    waited = WaitForSingleObject(ma, 0);
    // The second wait by the owner succeeds at once and raises the count to 2, so two releases are
    // needed before another thread can have it.
    EXPECT_EQ(WaitForSingleObject(ma, 0), WAIT_OBJECT_0);
  });
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  actorB_->Do([&] {
    mb = OpenMutexA(SYNCHRONIZE, FALSE, "Twice");
    waited = WaitForSingleObject(mb, INFINITE);
  });
  ASSERT_NE(mb, nullptr);
  actorA_->Do([&] { EXPECT_TRUE(ReleaseMutex(ma)); });
  EXPECT_TRUE(actorB_->Busy()) << "taken twice, released once";
  actorA_->Do([&] { EXPECT_TRUE(ReleaseMutex(ma)); });
  EXPECT_FALSE(actorB_->Busy());
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  // The mutex is now B's, so a third release by A fails although A's handle is still good.
  actorA_->Do([&] {
    SetLastError(kUntouched);
    EXPECT_FALSE(ReleaseMutex(ma));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  });
}

// Pairs a way of ending with the moment of the wait. An owner that ends can find a waiter to wake,
// or must leave a mark for one that comes later.
struct AbandonCase {
  const char *Name;
  enum class How { ThreadReturns, ExitProcess, TerminatedFromOutside } Way;
  bool WaitFirst;  // the waiter waits before the owner ends, or only after
};

class AbandonTest : public NamedObjectTest, public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonTest, NextOwnerIsToldOnceThatTheOwnerEndedHoldingIt) {
  using How = AbandonCase::How;
  const AbandonCase &c = GetParam();
  PEPROCESS owner = Program("owner.exe");
  HANDLE mb = nullptr, other = nullptr;
  DWORD waited = kUntouched;
  // The owner makes the mutex its own, then ends as the case says once let go.
  KEVENT letGo;
  // The owner blocks on this while it holds the mutex, so the test decides when it ends.
  KeInitializeEvent(&letGo, NotificationEvent, FALSE);
  auto take = [&letGo] {
    // The mutex is neither released nor its handle closed: ending with it held is what abandons
    // it.
    CreateMutexA(nullptr, TRUE, "Held");
    KeWaitForSingleObject(&letGo, Executive, UserMode, FALSE, nullptr);
  };
  PETHREAD taker = nullptr;
  switch (c.Way) {
    case How::ThreadReturns:
      taker = win32sim::StartThread(owner, [take] {
        take();
        return DWORD(0);
      });
      break;
    case How::ExitProcess:
      taker = win32sim::StartMain(owner, [take]() -> int {
        take();
        ExitProcess(0);
      });
      break;
    // This owner is never let go. It is terminated inside take(), so its return is not reached.
    case How::TerminatedFromOutside:
      taker = win32sim::StartMain(owner, [take]() -> int {
        take();
        return 0;
      });
      break;
  }
  // The owner must have created and taken the mutex before B opens it by name.
  ntsim::RunUntilIdle();
  actorB_->Do([&] {
    mb = OpenMutexA(SYNCHRONIZE, FALSE, "Held");
    // Unnamed and never set, it fills index 0, so that the result has to show which of the two
    // handles was abandoned.
    other = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  });
  ASSERT_NE(mb, nullptr);
  auto wait = [&](DWORD timeout) {
    // The timeout is copied because it is a parameter of wait, which may return while the step is
    // still blocked.
    actorB_->Do([&, timeout] {
      HANDLE both[] = {other, mb};
      waited = WaitForMultipleObjects(2, both, FALSE, timeout);
    });
  };
  if (c.WaitFirst) {
    wait(INFINITE);
    EXPECT_TRUE(actorB_->Busy());
  }
  if (c.Way == How::TerminatedFromOutside)
    win32sim::TerminateProcessOf(owner, 0);
  else
    KeSetEvent(&letGo, IO_NO_INCREMENT, FALSE);
  ntsim::RunUntilIdle();
  EXPECT_TRUE(ntsim::ThreadEnded(taker));
  if (!c.WaitFirst) wait(0);
  EXPECT_FALSE(actorB_->Busy());
  // The mutex is at index 1, so the result is WAIT_ABANDONED_0 + 1. B has become its owner all the
  // same.
  EXPECT_EQ(waited, DWORD(WAIT_ABANDONED_0 + 1));
  actorB_->Do([&] {
    // The abandonment has been reported, so this wait gives the ordinary result. Both waits took
    // the mutex, hence the two releases.
    EXPECT_EQ(WaitForSingleObject(mb, 0), WAIT_OBJECT_0) << "told once; B owns it";
    EXPECT_TRUE(ReleaseMutex(mb));
    EXPECT_TRUE(ReleaseMutex(mb));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AbandonTest,
    ::testing::Values(
        AbandonCase{"ThreadReturnsWhileWaited", AbandonCase::How::ThreadReturns, true},
        AbandonCase{"ThreadReturnedBeforeTheWait", AbandonCase::How::ThreadReturns, false},
        AbandonCase{"ExitProcessWhileWaited", AbandonCase::How::ExitProcess, true},
        AbandonCase{"TerminatedBeforeTheWait", AbandonCase::How::TerminatedFromOutside, false}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Names --------------------------------------------------------------------------------------

enum class Op { CreateMutex, CreateEvent, OpenMutex, OpenEvent };

// New mutexes start without an owner and new events start unset with manual reset. The last error
// is left for the caller to read, so add no call after these.
HANDLE Apply(Op op, const char *name) {
  switch (op) {
    case Op::CreateMutex: return CreateMutexA(nullptr, FALSE, name);
    case Op::CreateEvent: return CreateEventA(nullptr, TRUE, FALSE, name);
    case Op::OpenMutex: return OpenMutexA(SYNCHRONIZE, FALSE, name);
    case Op::OpenEvent: return OpenEventA(SYNCHRONIZE, FALSE, name);
  }
  return nullptr;
}

// Two calls made in turn by different programs. Error is the last error after the second, with
// kUntouched where the call is expected to leave it alone.
struct NameCase {
  const char *Case;
  Op First;  // in one program; nothing when null
  const char *FirstName;
  Op Second;  // in another
  const char *SecondName;
  bool Found;  // the second gets a handle
  DWORD Error;
};

class NameTest : public NamedObjectTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, NamesOneObjectForEveryProcessAndKind) {
  const NameCase &c = GetParam();
  HANDLE first = nullptr, second = nullptr;
  DWORD error = kUntouched;
  if (c.FirstName) actorA_->Do([&] { first = Apply(c.First, c.FirstName); });
  actorB_->Do([&] {
    // Tells a call that sets the error to ERROR_SUCCESS from one that does not touch it.
    SetLastError(kUntouched);
    second = Apply(c.Second, c.SecondName);
    error = GetLastError();
  });
  if (c.FirstName) {
    EXPECT_NE(first, nullptr);
  }
  EXPECT_EQ(second != nullptr, c.Found);
  EXPECT_EQ(error, c.Error);
}

// A create sets the last error even when it succeeds; a successful open leaves it as it was. All
// kinds share one set of names, so a mutex's name cannot serve for an event. X, Global\X and
// Local\X lead to the same object, while any other backslash, as in a\b, is refused as a path.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(
        NameCase{"SameNameSameKind", Op::CreateMutex, "X", Op::CreateMutex, "X", true,
                 ERROR_ALREADY_EXISTS},
        NameCase{"NamesHaveCase", Op::CreateMutex, "X", Op::CreateMutex, "x", true, ERROR_SUCCESS},
        NameCase{"AnotherKindHasTheName", Op::CreateMutex, "X", Op::CreateEvent, "X", false,
                 ERROR_INVALID_HANDLE},
        NameCase{"OpenOfAnotherKind", Op::CreateEvent, "X", Op::OpenMutex, "X", false,
                 ERROR_INVALID_HANDLE},
        NameCase{"OpenMissing", Op::OpenMutex, nullptr, Op::OpenMutex, "X", false,
                 ERROR_FILE_NOT_FOUND},
        NameCase{"GlobalPrefix", Op::CreateMutex, "X", Op::OpenMutex, "Global\\X", true,
                 kUntouched},
        NameCase{"LocalPrefix", Op::CreateEvent, "Local\\X", Op::OpenEvent, "X", true, kUntouched},
        NameCase{"NoFolders", Op::OpenMutex, nullptr, Op::CreateEvent, "a\\b", false,
                 ERROR_PATH_NOT_FOUND},
        NameCase{"UnnamedAreEachNew", Op::CreateEvent, "", Op::CreateEvent, "", true,
                 ERROR_SUCCESS}),
    [](const auto &info) { return std::string(info.param.Case); });

TEST_F(NamedObjectTest, NameGoesWithTheLastHandle) {
  HANDLE ea = nullptr, eb = nullptr, again = nullptr;
  DWORD error = kUntouched;
  actorA_->Do([&] {
    ea = CreateEventA(nullptr, TRUE, FALSE, "Once");
    SetEvent(ea);
  });
  actorB_->Do([&] { eb = OpenEventA(SYNCHRONIZE, FALSE, "Once"); });
  // B has opened the event by now, so closing A's handle removes neither the object nor its name.
  actorA_->Do([&] { CloseHandle(ea); });
  actorB_->Do([&] {
    EXPECT_EQ(WaitForSingleObject(eb, 0), WAIT_OBJECT_0) << "alive while B holds it";
    CloseHandle(eb);
    // The old event was set and of manual reset, so it would still satisfy a wait. The timeout
    // below therefore proves that this is a new one.
    again = CreateEventA(nullptr, TRUE, FALSE, "Once");
    error = GetLastError();
    EXPECT_EQ(WaitForSingleObject(again, 0), DWORD(WAIT_TIMEOUT)) << "a new event";
  });
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(error, DWORD(ERROR_SUCCESS));
}

// ---- Events -------------------------------------------------------------------------------------

TEST_F(NamedObjectTest, EventIsSharedByNameAsItWasCreated) {
  HANDLE ea = nullptr, eb = nullptr;
  DWORD error = kUntouched, waited = kUntouched;
  actorA_->Do([&] { ea = CreateEventA(nullptr, TRUE, FALSE, "Ack"); });
  actorB_->Do([&] {
    // Asks for an auto-reset event already set: the one there stays as it is.
    eb = CreateEventA(nullptr, FALSE, TRUE, "Ack");
    error = GetLastError();
    // Had B's own arguments been used, the event would be set and this wait would succeed at once.
    waited = WaitForSingleObject(eb, 0);
  });
  EXPECT_EQ(error, DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(waited, DWORD(WAIT_TIMEOUT));
  actorB_->Do([&] { waited = WaitForSingleObject(eb, INFINITE); });
  EXPECT_TRUE(actorB_->Busy());
  actorA_->Do([&] { SetEvent(ea); });
  EXPECT_FALSE(actorB_->Busy());
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  // B's wait has already been satisfied by the same SetEvent. An auto-reset event would have been
  // used up by it, and this second wait would time out.
  actorA_->Do([&] { waited = WaitForSingleObject(ea, 0); });
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "manual reset, as created";
}

}  // namespace
}  // namespace w32test
