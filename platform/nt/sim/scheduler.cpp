// The processor: one simulated thread runs at a time and gives the processor
// up only when it waits or ends; the ready queue is first come, first served.
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core.h"

namespace ntsim::detail {

// Runs simulated threads on host threads, letting one proceed at a time by passing HasCpu between
// them under g->Mtx. A thread that must wait enters itself in Waiters and WaitDeadlines and calls
// SwitchAway, which hands the processor on and blocks its host thread. SignalObject and FireDue
// undo that registration, store the wait's result and queue the thread again. Time is virtual:
// Advance, AdvanceToNextDeadline and RunUntil let ready threads go idle, then move g->Now to the
// next deadline. AdoptBootThread must come before the first wait or switch, which rely on
// tls_current, and ReleaseThreads comes last.
Kernel *g = nullptr;
static thread_local PETHREAD tls_current = nullptr;

namespace {

// Thrown by ExitCurrentThread and caught in ThreadMain, so the stack unwinds and destructors run
// before the thread is marked ended.
struct ThreadExitSignal {
  NTSTATUS Status;
};

// Kernels that still had parked host threads at shutdown: their memory must
// stay valid for as long as those threads wait.
std::vector<Kernel *> g_abandoned;

// Tests without taking anything, so a WaitAll that finds one object unsignalled leaves the others
// untouched. For WaitAny the lowest signalled index wins.
bool Satisfied(PETHREAD w, ULONG *index) {
  const auto &objs = w->WaitObjects;
  if (w->WaitType == WaitAny) {
    for (ULONG i = 0; i < objs.size(); ++i) {
      if (IsSignalled(objs[i], w)) {
        *index = i;
        return true;
      }
    }
    return false;
  }
  for (auto *o : objs)
    if (!IsSignalled(o, w)) return false;
  *index = 0;
  return true;
}

// True when the object was a mutant its last owner abandoned.
bool ConsumeOne(DISPATCHER_HEADER *o, PETHREAD w) {
  if (o->Type == kEventSynchronization) o->SignalState = 0;
  if (o->Type == kMutantObject) return TakeMutant(reinterpret_cast<MutantObject *>(o), w);
  return false;
}

// The wait's status: an abandoned mutant among the objects taken says so.
NTSTATUS Consume(PETHREAD w, ULONG index) {
  // Index 2 gives STATUS_WAIT_0 + 2, or STATUS_ABANDONED_WAIT_0 + 2 if that object was an
  // abandoned mutant. The other objects keep their state.
  if (w->WaitType == WaitAny)
    return (ConsumeOne(w->WaitObjects[index], w) ? STATUS_ABANDONED_WAIT_0 : STATUS_WAIT_0) + index;
  NTSTATUS status = STATUS_WAIT_0;
  // ConsumeOne stands first in the condition so that the remaining objects are still taken once
  // the status is set. The first abandoned mutant decides the status: with indexes 1 and 3
  // abandoned, the result is STATUS_ABANDONED_WAIT_0 + 1.
  for (ULONG i = 0; i < w->WaitObjects.size(); ++i)
    if (ConsumeOne(w->WaitObjects[i], w) && status == STATUS_WAIT_0)
      status = STATUS_ABANDONED_WAIT_0 + i;
  return status;
}

// Takes a waiting thread out of both wait tables; the caller holds g->Mtx. It clears WaitObjects,
// so Consume has to run before it.
void Unregister(PETHREAD w) {
  for (auto *o : w->WaitObjects) {
    auto it = g->Waiters.find(o);
    // An object listed twice in one wait has lost its entries for this thread on the first pass,
    // and its list may be gone by the second.
    if (it == g->Waiters.end()) continue;
    auto &v = it->second;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    if (v.empty()) g->Waiters.erase(it);
  }
  if (w->Deadline >= 0) {
    // Several threads can share one deadline, so the entry is found by thread within the equal
    // range; erasing by key would drop the others' time-outs.
    auto range = g->WaitDeadlines.equal_range(w->Deadline);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == w) {
        g->WaitDeadlines.erase(it);
        break;
      }
    }
  }
  w->WaitObjects.clear();
  w->Deadline = -1;
}

std::string DescribeThreads() {
  std::ostringstream os;
  for (auto &t : g->AllThreads) {
    if (t->RunState == _ETHREAD::State::Terminated) continue;
    os << "  thread " << t->Id << " '" << t->Name << "' of " << t->Process->ImageName << ": ";
    switch (t->RunState) {
      case _ETHREAD::State::Ready: os << "ready"; break;
      case _ETHREAD::State::Running: os << "running"; break;
      case _ETHREAD::State::Waiting: os << "waiting (" << t->WaitWhat << ")"; break;
      default: break;
    }
    // Times are in units of 100 ns, so a deadline 15000 units ahead prints as 1500 us.
    if (t->Deadline >= 0) os << " until +" << (t->Deadline - g->Now) / 10 << " us";
    os << "\n";
  }
  LONGLONG next = NextDeadlineLocked();
  if (next >= 0) os << "  next deadline in " << (next - g->Now) / 10 << " us\n";
  return os.str();
}

void *ThreadMain(void *arg) {
  PETHREAD t = static_cast<PETHREAD>(arg);
  {
    std::unique_lock<std::mutex> lock(g->Mtx);
    // The predicate also covers a thread that was given the processor before its host thread got
    // this far: HasCpu is then already true and no notification is needed.
    t->Cv.wait(lock, [t] { return t->HasCpu; });
  }
  tls_current = t;
  NTSTATUS status = STATUS_SUCCESS;
  try {
    t->Body();
  } catch (const ThreadExitSignal &e) {
    status = e.Status;
  }
  t->ExitStatus = status;
  if (t->Irql != PASSIVE_LEVEL || !t->HeldLocks.empty())
    Violate(rule::kThreadExitIrql, "thread '" + t->Name + "'");
  // A thread's requests are cancelled when it ends.
  std::vector<PIRP> pending(t->IrpList.begin(), t->IrpList.end());
  for (PIRP irp : pending) IoCancelIrp(irp);
  std::unique_lock<std::mutex> lock(g->Mtx);
  AbandonMutants(t);
  t->RunState = _ETHREAD::State::Terminated;
  // Must be set before SignalObject, which stops at an unsignalled object. Taking a thread object
  // does not reset it, so later joins return at once.
  t->Header.SignalState = 1;
  SignalObject(&t->Header);
  // Hands the processor on and returns here, because a terminated thread does not wait to be
  // chosen again.
  SwitchAway(lock);
  tls_current = nullptr;
  return nullptr;
}

}  // namespace

PETHREAD Current() { return tls_current; }

// Only queues the thread; it runs once SwitchAway picks it. The caller holds g->Mtx.
void MakeReady(PETHREAD t) {
  t->RunState = _ETHREAD::State::Ready;
  g->ReadyQueue.push_back(t);
}

// The caller holds the lock and has already set its own RunState and put itself wherever its
// wake-up will come from. The call returns when the thread has the processor again, or at once if
// it has terminated or shutdown finds nothing to run.
void SwitchAway(std::unique_lock<std::mutex> &lock) {
  PETHREAD self = tls_current;
  PETHREAD next = nullptr;
  if (!g->ReadyQueue.empty()) {
    next = g->ReadyQueue.front();
    g->ReadyQueue.pop_front();
  } else if (g->IdleWaiter != nullptr && g->IdleWaiter != self) {
    next = g->IdleWaiter;
    g->IdleWaiter = nullptr;
    g->Running = nullptr;
  }
  if (next == self) {  // woken before it let go
    self->RunState = _ETHREAD::State::Running;
    return;
  }
  self->HasCpu = false;
  // With nothing to run, a live thread could not be woken, since the clock moves only when a
  // simulated thread moves it. Outside shutdown this is reported as a deadlock.
  if (next == nullptr) {
    if (self->RunState == _ETHREAD::State::Terminated || g->ShuttingDown) {
      g->Running = nullptr;
      return;
    }
    std::string detail = DescribeThreads();
    std::fprintf(stderr, "VERIFIER: %s\n%s", rule::kDeadlock, detail.c_str());
    std::fflush(stderr);
    std::abort();
  }
  next->RunState = _ETHREAD::State::Running;
  next->HasCpu = true;
  g->Running = next;
  // The next thread cannot go on until the lock is released, which happens in the wait below or
  // when a terminated caller leaves.
  next->Cv.notify_one();
  if (self->RunState == _ETHREAD::State::Terminated) return;
  self->Cv.wait(lock, [self] { return self->HasCpu; });
}

bool IsSignalled(DISPATCHER_HEADER *object, PETHREAD waiter) {
  if (object->Type == kMutantObject)
    return MutantSignalled(reinterpret_cast<MutantObject *>(object), waiter);
  return object->SignalState > 0;
}

// The caller holds g->Mtx and has set SignalState. Waiters are served in the order they began to
// wait, and a WaitAll that still lacks another object is passed over.
void SignalObject(DISPATCHER_HEADER *object) {
  auto it = g->Waiters.find(object);
  if (it == g->Waiters.end()) return;
  // A copy, because Unregister edits the list and may erase it from the map during the loop.
  std::vector<PETHREAD> waiters = it->second;
  for (PETHREAD w : waiters) {
    // A synchronization event is reset by the first waiter that takes it, so the rest go on
    // waiting.
    if (object->SignalState <= 0) break;
    ULONG index = 0;
    if (!Satisfied(w, &index)) continue;
    NTSTATUS status = Consume(w, index);
    Unregister(w);
    w->WaitStatus = status;
    MakeReady(w);
  }
}

// The deadline is an absolute virtual time, and null waits without limit. An empty object list
// with a deadline is a plain delay.
NTSTATUS WaitObjects(std::vector<DISPATCHER_HEADER *> objects, WAIT_TYPE type,
                     const LONGLONG *deadline, const char *what) {
  PETHREAD self = tls_current;
  std::unique_lock<std::mutex> lock(g->Mtx);
  self->WaitObjects = std::move(objects);
  self->WaitType = type;
  ULONG index = 0;
  // Objects are tried before the deadline, so one already signalled is taken even with an expired
  // deadline. The empty list is excluded because Satisfied would report a WaitAll on nothing as
  // met.
  if (!self->WaitObjects.empty() && Satisfied(self, &index)) {
    NTSTATUS status = Consume(self, index);
    self->WaitObjects.clear();
    return status;
  }
  if (deadline != nullptr && *deadline <= g->Now) {
    self->WaitObjects.clear();
    return STATUS_TIMEOUT;
  }
  for (auto *o : self->WaitObjects) g->Waiters[o].push_back(self);
  self->Deadline = deadline ? *deadline : -1;
  if (deadline) g->WaitDeadlines.emplace(*deadline, self);
  self->WaitWhat = what;
  self->RunState = _ETHREAD::State::Waiting;
  SwitchAway(lock);
  // Whoever ended the wait stored this: SignalObject the consumed result, FireDue STATUS_TIMEOUT.
  return self->WaitStatus;
}

// AllThreads owns the object; the returned pointer is borrowed. The new thread is queued behind
// those already ready, and its body starts once the creator gives up the processor.
PETHREAD CreateThreadObject(_EPROCESS *process, std::function<void()> body, std::string name) {
  auto owned = std::make_unique<_ETHREAD>();
  PETHREAD t = owned.get();
  t->Header.Type = kThreadObject;
  t->Header.SignalState = 0;
  t->Id = g->NextThreadId;
  g->NextThreadId += 4;
  t->Name = std::move(name);
  t->Process = process;
  t->Body = std::move(body);
  process->Threads.push_back(t);
  {
    std::lock_guard<std::mutex> lock(g->Mtx);
    g->AllThreads.push_back(std::move(owned));
    MakeReady(t);
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 2u << 20);
  pthread_t host;
  if (pthread_create(&host, &attr, ThreadMain, t) != 0) {
    std::fprintf(stderr, "ntsim: cannot start a host thread\n");
    std::abort();
  }
  pthread_attr_destroy(&attr);
  t->HostThread = host;
  t->HostStarted = true;
  return t;
}

// Needs ThreadMain further down the stack; a catch-all handler in between would swallow the exit.
[[noreturn]] void ExitCurrentThread(NTSTATUS status) { throw ThreadExitSignal{status}; }

// The earlier of the first wait deadline and the first timer, or -1 when there is neither: 500 and
// 300 give 300. The caller holds g->Mtx.
LONGLONG NextDeadlineLocked() {
  LONGLONG next = -1;
  if (!g->WaitDeadlines.empty()) next = g->WaitDeadlines.begin()->first;
  if (!g->Timers.empty()) {
    LONGLONG t = g->Timers.begin()->first;
    if (next < 0 || t < next) next = t;
  }
  return next;
}

// Wait deadlines go before timers, so a wait whose deadline equals its timer's due time ends with
// STATUS_TIMEOUT.
void FireDue() {
  std::vector<PKTIMER> expired;
  {
    std::lock_guard<std::mutex> lock(g->Mtx);
    while (!g->WaitDeadlines.empty() && g->WaitDeadlines.begin()->first <= g->Now) {
      PETHREAD w = g->WaitDeadlines.begin()->second;
      Unregister(w);
      w->WaitStatus = STATUS_TIMEOUT;
      MakeReady(w);
    }
    while (!g->Timers.empty() && g->Timers.begin()->first <= g->Now) {
      auto it = g->Timers.begin();
      PKTIMER timer = it->second;
      g->Timers.erase(it);
      g->TimerIndex.erase(timer);
      timer->Header.Inserted = FALSE;
      timer->Header.SignalState = 1;
      SignalObject(&timer->Header);
      if (timer->Period > 0) {
        // The next period counts from the current time, not from the old due time. It lies after
        // g->Now, so this loop does not meet the timer again.
        LONGLONG due = g->Now + LONGLONG(timer->Period) * kUnitsPerMs;
        timer->DueTime.QuadPart = ULONGLONG(due);
        timer->Header.Inserted = TRUE;
        g->TimerIndex[timer] = g->Timers.emplace(due, timer);
      }
      expired.push_back(timer);
    }
  }
  // DPCs are queued after g->Mtx is released, in the order the timers expired.
  for (PKTIMER timer : expired) {
    if (timer->Dpc != nullptr) {
      KeInsertQueueDpc(timer->Dpc, reinterpret_cast<PVOID>(timer->DueTime.LowPart),
                       reinterpret_cast<PVOID>(timer->DueTime.HighPart));
    }
  }
}

}  // namespace ntsim::detail

namespace ntsim {

using namespace detail;

bool IsBooted() { return g != nullptr; }

LONGLONG Now() { return g->Now; }

// Fires what is due, then lets the other threads run until none is ready. FireDue takes g->Mtx
// itself, so it has to come before the lock here. The clock does not move.
void RunUntilIdle() {
  FireDue();
  PETHREAD self = tls_current;
  std::unique_lock<std::mutex> lock(g->Mtx);
  if (g->ReadyQueue.empty()) return;
  self->RunState = _ETHREAD::State::Waiting;
  self->WaitWhat = "the others to go idle";
  g->IdleWaiter = self;
  SwitchAway(lock);
}

std::optional<LONGLONG> NextDeadline() {
  std::lock_guard<std::mutex> lock(g->Mtx);
  LONGLONG next = NextDeadlineLocked();
  if (next < 0) return std::nullopt;
  return next;
}

// Goes from deadline to deadline so that threads see the time they asked for. From 100 with 50
// units and deadlines at 120, 130 and 180, the clock stops at 120 and 130 and ends at 150. Looking
// again after each step picks up deadlines that woken threads have just set.
void Advance(LONGLONG units) {
  LONGLONG target = g->Now + units;
  for (;;) {
    RunUntilIdle();
    auto next = NextDeadline();
    if (!next || *next > target) break;
    if (*next > g->Now) g->Now = *next;
    FireDue();
  }
  if (g->Now < target) g->Now = target;
  RunUntilIdle();
}

bool AdvanceToNextDeadline() {
  RunUntilIdle();
  auto next = NextDeadline();
  if (!next) return false;
  if (*next > g->Now) g->Now = *next;
  FireDue();
  RunUntilIdle();
  return true;
}

// Tests `done` whenever the others are idle. A deadline exactly at the limit still runs; on
// failure the clock stays at the last deadline reached rather than moving to the limit.
bool RunUntil(const std::function<bool()> &done, LONGLONG limit) {
  LONGLONG end = g->Now + limit;
  for (;;) {
    RunUntilIdle();
    if (done()) return true;
    auto next = NextDeadline();
    if (!next || *next > end) return false;
    if (*next > g->Now) g->Now = *next;
    FireDue();
  }
}

PETHREAD CurrentThread() { return tls_current; }
std::string ThreadName(PETHREAD thread) { return thread->Name; }
ULONG ThreadId(PETHREAD thread) { return thread->Id; }
PEPROCESS ProcessOfThread(PETHREAD thread) { return thread->Process; }
bool ThreadEnded(PETHREAD thread) { return thread->RunState == _ETHREAD::State::Terminated; }

PETHREAD StartThread(PEPROCESS process, std::function<void()> body, const std::string &name) {
  return CreateThreadObject(process, std::move(body), name);
}

// Does not advance the clock: if the thread still needs time to pass and no other thread moves it,
// SwitchAway reports a deadlock.
void JoinThread(PETHREAD thread) {
  WaitObjects({&thread->Header}, WaitAny, nullptr, "a thread to end");
}

// Changes the process of the calling thread only, and must be destroyed on that same thread,
// because the destructor restores through tls_current.
ScopedProcess::ScopedProcess(PEPROCESS process) : saved_(tls_current->Process) {
  tls_current->Process = process;
}
ScopedProcess::~ScopedProcess() { tls_current->Process = saved_; }

// Ends another thread from outside. Its host thread stays blocked and its stack is not unwound, so
// its destructors do not run.
void TerminateThreadOf(PETHREAD t) {
  {
    std::lock_guard<std::mutex> lock(g->Mtx);
    if (t->RunState == _ETHREAD::State::Terminated) return;
    // Leaving the wait tables and the ready queue ensures that a later signal or switch does not
    // pick the ended thread.
    if (t->RunState == _ETHREAD::State::Waiting) Unregister(t);
    g->ReadyQueue.erase(std::remove(g->ReadyQueue.begin(), g->ReadyQueue.end(), t),
                        g->ReadyQueue.end());
    t->RunState = _ETHREAD::State::Terminated;
    t->Parked = true;
  }
  std::vector<PIRP> pending(t->IrpList.begin(), t->IrpList.end());
  for (PIRP irp : pending) IoCancelIrp(irp);
  std::lock_guard<std::mutex> lock(g->Mtx);
  AbandonMutants(t);
  t->Header.SignalState = 1;
  SignalObject(&t->Header);
}

Job::Job(std::function<void()> work, const std::string &name)
    : thread_(CreateThreadObject(g->System, std::move(work), name)) {}
Job::~Job() {
  if (!Done()) JoinThread(thread_);
}
bool Job::Done() const { return ThreadEnded(thread_); }
// Unlike the destructor's join, this moves virtual time forward, by at most `limit`.
bool Job::Wait(LONGLONG limit) {
  return RunUntil([this] { return Done(); }, limit);
}

namespace detail {

void AdoptBootThread() {
  auto owned = std::make_unique<_ETHREAD>();
  PETHREAD t = owned.get();
  t->Header.Type = kThreadObject;
  t->Id = g->NextThreadId;
  g->NextThreadId += 4;
  t->Name = "main";
  t->Process = g->System;
  t->Adopted = true;
  // This thread is already running on its own host thread, so it starts with the processor and
  // does not pass through ThreadMain.
  t->HasCpu = true;
  t->RunState = _ETHREAD::State::Running;
  g->System->Threads.push_back(t);
  g->AllThreads.push_back(std::move(owned));
  g->Running = t;
  tls_current = t;
}

// Ends the scheduler at shutdown: joins every host thread that has ended and
// leaves the ones still blocked parked for good.
bool ReleaseThreads() {
  bool parked = false;
  std::vector<pthread_t> joinable;
  {
    std::lock_guard<std::mutex> lock(g->Mtx);
    g->ShuttingDown = true;
    for (auto &t : g->AllThreads) {
      if (t->Adopted) continue;
      // A parked thread counts as terminated in the simulation, but its host thread is still
      // blocked and joining it would hang; it is detached instead.
      if (t->RunState != _ETHREAD::State::Terminated || t->Parked) {
        parked = true;
        if (!t->Parked)
          Violate(rule::kThreadBlockedAtShutdown, "thread '" + t->Name + "' (" + t->WaitWhat + ")");
        pthread_detach(t->HostThread);
      } else {
        joinable.push_back(t->HostThread);
      }
    }
  }
  for (pthread_t h : joinable) pthread_join(h, nullptr);
  tls_current = nullptr;
  return parked;
}

void AbandonKernel(Kernel *k) { g_abandoned.push_back(k); }

}  // namespace detail
}  // namespace ntsim
