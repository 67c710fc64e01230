// Execution levels, spin locks, DPCs, timers, events, waits and time.
#include <algorithm>

#include "core.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

// The clock's tick on a uniprocessor Windows 2000: 10.0144 ms.
constexpr ULONG kTimeIncrement = 100144;
// Spinning on the tick count costs time, so that a busy wait ends.
constexpr LONGLONG kTickQueryCost = 10;

// Turns an NT timeout into a point on the simulated clock g->Now. A negative value is relative:
// -50000 at Now = 200000 gives 250000. A positive value is absolute system time, so BootTime comes
// off, the inverse of KeQuerySystemTime. Zero takes the absolute path and gives minus BootTime.
LONGLONG DeadlineOf(const LARGE_INTEGER *timeout) {
  if (timeout->QuadPart < 0) return g->Now - timeout->QuadPart;
  return timeout->QuadPart - g->BootTime;  // absolute system time
}

// Never spins: a nonzero lock word is reported at once through Violate instead of being waited on.
// The word holds the owner's thread pointer, which lets the report tell a recursive acquire from a
// lock held by another thread. The IRQL is left to the callers.
void AcquireAtDpc(PKSPIN_LOCK lock) {
  PETHREAD self = Current();
  // The system cancel spin lock is innermost: the driver's own locks come first.
  if (lock != &g->CancelLock &&
      std::find(self->HeldLocks.begin(), self->HeldLocks.end(), &g->CancelLock) !=
          self->HeldLocks.end()) {
    Violate(rule::kLockOrder, "lock " + Hex(ULONG(ULONG_PTR(lock))));
  }
  if (*lock != 0) {
    Violate(rule::kSpinLockHeld, "lock " + Hex(ULONG(ULONG_PTR(lock))) +
                                     (*lock == ULONG_PTR(self) ? " by this thread" : ""));
  }
  *lock = ULONG_PTR(self);
  // HeldLocks mirrors the lock words per thread; the order check above, ReleaseFromDpc, DrainDpcs
  // and the wait checks all read it.
  self->HeldLocks.push_back(lock);
}

// Looks for the lock in the calling thread's own list, not at the lock word, so releasing a lock
// that another thread holds is reported and leaves the word as it was.
void ReleaseFromDpc(PKSPIN_LOCK lock) {
  PETHREAD self = Current();
  auto it = std::find(self->HeldLocks.begin(), self->HeldLocks.end(), lock);
  if (it == self->HeldLocks.end()) {
    Violate(rule::kSpinLockNotHeld, "lock " + Hex(ULONG(ULONG_PTR(lock))));
    return;
  }
  self->HeldLocks.erase(it);
  *lock = 0;
  // Deferred work waits until the last lock is gone, not just this one. It runs before
  // KeReleaseSpinLock lowers the IRQL, so it still sees the raised level.
  if (self->HeldLocks.empty()) OnLocksReleased();
}

// The new level must be stored before the drain, because DrainDpcs returns at once at
// DISPATCH_LEVEL or above. Only crossing the boundary drains: going from 2 to 0 does, going from 1
// to 0 does not.
void SetIrql(KIRQL level) {
  PETHREAD self = Current();
  KIRQL old = self->Irql;
  self->Irql = level;
  if (level < DISPATCH_LEVEL && old >= DISPATCH_LEVEL) DrainDpcs();
}

}  // namespace

namespace ntsim::detail {

// Runs queued DPCs first in, first out, on the calling thread. DrainingDpcs stops a nested drain
// when a routine lowers its own IRQL or queues more work; entries added meanwhile are picked up by
// the loop that is already running.
void DrainDpcs() {
  if (g->HoldDpcs || g->DrainingDpcs) return;
  PETHREAD self = Current();
  if (self->Irql >= DISPATCH_LEVEL) return;
  g->DrainingDpcs = true;
  KIRQL saved = self->Irql;
  while (!g->DpcQueue.empty()) {
    PKDPC dpc = g->DpcQueue.front();
    g->DpcQueue.pop_front();
    // Cleared before the call, so that the routine can queue its own DPC again. KeInsertQueueDpc
    // would refuse it while Lock is set.
    dpc->Lock = nullptr;
    self->Irql = DISPATCH_LEVEL;
    dpc->DeferredRoutine(dpc, dpc->DeferredContext, dpc->SystemArgument1, dpc->SystemArgument2);
    // A routine must give back every spin lock it took, since the next DPC runs on this same
    // thread with the same HeldLocks list.
    if (!self->HeldLocks.empty()) Violate(rule::kDpcLeftLock, "");
    if (self->Irql != DISPATCH_LEVEL) self->Irql = DISPATCH_LEVEL;
  }
  // The saved level is below DISPATCH_LEVEL, as checked on entry, so the interrupted code goes on
  // where it was.
  self->Irql = saved;
  g->DrainingDpcs = false;
}

// The list is moved to a local first, because a work item may add new items or release a lock and
// so enter here again; either would disturb a loop over the shared list.
void OnLocksReleased() {
  if (g->AfterLocksReleased.empty()) return;
  auto work = std::move(g->AfterLocksReleased);
  g->AfterLocksReleased.clear();
  for (auto &w : work) w();
}

// The limit itself is allowed; only a higher level is reported, under the rule the caller names.
void RequireIrqlAtMost(KIRQL level, const char *rule) {
  if (Current()->Irql > level) Violate(rule, "at IRQL " + std::to_string(Current()->Irql));
}

}  // namespace ntsim::detail

extern "C" {

// ---- Execution levels ------------------------------------------------------------

KIRQL NTAPI KeGetCurrentIrql(void) { return Current()->Irql; }

// Raising to the current level is accepted. The field is written directly, not through SetIrql, as
// going up has no DPCs to let run.
VOID NTAPI KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql) {
  PETHREAD self = Current();
  if (NewIrql < self->Irql) Violate(rule::kIrqlRaise, std::to_string(self->Irql) + " to " +
                                                        std::to_string(NewIrql));
  *OldIrql = self->Irql;
  self->Irql = NewIrql;
}

// Goes through SetIrql, so DPCs queued while the level was raised run before this returns, unless
// HoldDpcs keeps them back.
VOID NTAPI KeLowerIrql(KIRQL NewIrql) {
  PETHREAD self = Current();
  if (NewIrql > self->Irql) Violate(rule::kIrqlLower, std::to_string(self->Irql) + " to " +
                                                        std::to_string(NewIrql));
  SetIrql(NewIrql);
}

KIRQL NTAPI KeRaiseIrqlToDpcLevel(void) {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  return old;
}

// ---- Spin locks ------------------------------------------------------------------

VOID NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock) { *SpinLock = 0; }

VOID NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql) {
  PETHREAD self = Current();
  if (self->Irql > DISPATCH_LEVEL)
    Violate(rule::kSpinLockIrql, "at IRQL " + std::to_string(self->Irql));
  *OldIrql = self->Irql;
  // Raises only from below; a thread that is already at or above DISPATCH_LEVEL keeps its level.
  if (self->Irql < DISPATCH_LEVEL) self->Irql = DISPATCH_LEVEL;
  AcquireAtDpc(SpinLock);
}

// The lock goes first and the level second. SetIrql may run DPCs, which may want this same lock,
// and DrainDpcs would report a lock still held as one left behind by the DPC.
VOID NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
  ReleaseFromDpc(SpinLock);
  if (NewIrql > DISPATCH_LEVEL) Violate(rule::kSpinLockIrql, "released to a level above DISPATCH");
  SetIrql(NewIrql);
}

// Neither saves nor changes the IRQL, so the caller must already be at exactly DISPATCH_LEVEL.
VOID NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock) {
  PETHREAD self = Current();
  if (self->Irql < DISPATCH_LEVEL)
    Violate(rule::kSpinLockAtDpcBelow, "at IRQL " + std::to_string(self->Irql));
  if (self->Irql > DISPATCH_LEVEL)
    Violate(rule::kSpinLockIrql, "at IRQL " + std::to_string(self->Irql));
  AcquireAtDpc(SpinLock);
}

// Leaves the IRQL alone, so no DPC runs from here; that waits until the caller lowers its level.
VOID NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock) { ReleaseFromDpc(SpinLock); }

// ---- DPCs ------------------------------------------------------------------------

VOID NTAPI KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine, PVOID DeferredContext) {
  Dpc->Type = 0x13;
  Dpc->Number = 0;
  Dpc->Importance = 1;
  Dpc->DeferredRoutine = DeferredRoutine;
  Dpc->DeferredContext = DeferredContext;
  Dpc->SystemArgument1 = nullptr;
  Dpc->SystemArgument2 = nullptr;
  // A null Lock means "not queued"; insert and remove both decide by it.
  Dpc->Lock = nullptr;
}

// A DPC can be in the queue once. A second insert returns FALSE and keeps the arguments of the
// first.
BOOLEAN NTAPI KeInsertQueueDpc(PRKDPC Dpc, PVOID SystemArgument1, PVOID SystemArgument2) {
  if (Dpc->Lock != nullptr) return FALSE;
  Dpc->SystemArgument1 = SystemArgument1;
  Dpc->SystemArgument2 = SystemArgument2;
  // Just a non-null marker; its address matters, not its contents.
  Dpc->Lock = &g->DpcQueuedMark;
  g->DpcQueue.push_back(Dpc);
  // Below DISPATCH_LEVEL the routine normally runs before this call returns, so the caller must be
  // ready for its effects. At or above that level it stays queued until the IRQL drops.
  if (Current()->Irql < DISPATCH_LEVEL) DrainDpcs();
  return TRUE;
}

// Also returns FALSE for a DPC whose routine is running, because DrainDpcs clears Lock before the
// call.
BOOLEAN NTAPI KeRemoveQueueDpc(PRKDPC Dpc) {
  if (Dpc->Lock == nullptr) return FALSE;
  g->DpcQueue.erase(std::remove(g->DpcQueue.begin(), g->DpcQueue.end(), Dpc), g->DpcQueue.end());
  Dpc->Lock = nullptr;
  return TRUE;
}

// ---- Timers -------------------------------------------------------------------------

VOID NTAPI KeInitializeTimer(PKTIMER Timer) {
  Timer->Header.Type = kTimerNotification;
  Timer->Header.Inserted = FALSE;
  Timer->Header.SignalState = 0;
  Timer->DueTime.QuadPart = 0;
  Timer->Dpc = nullptr;
  Timer->Period = 0;
}

// Timers is ordered by due time and TimerIndex keeps each timer's position in it, so both must
// change together under Mtx. Arming a queued timer removes its old entry first, which leaves one
// entry per timer, and returns TRUE.
BOOLEAN NTAPI KeSetTimerEx(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc) {
  RequireIrqlAtMost(DISPATCH_LEVEL, rule::kDispatchOnly);
  std::lock_guard<std::mutex> lock(g->Mtx);
  BOOLEAN wasQueued = FALSE;
  auto it = g->TimerIndex.find(Timer);
  if (it != g->TimerIndex.end()) {
    g->Timers.erase(it->second);
    g->TimerIndex.erase(it);
    wasQueued = TRUE;
  }
  LONGLONG due = DeadlineOf(&DueTime);
  // A due time in the past becomes Now, so a DueTime of zero is due at once instead of at a
  // negative time.
  if (due < g->Now) due = g->Now;
  Timer->DueTime.QuadPart = ULONGLONG(due);
  Timer->Dpc = Dpc;
  Timer->Period = Period;
  Timer->Header.SignalState = 0;
  Timer->Header.Inserted = TRUE;
  g->TimerIndex[Timer] = g->Timers.emplace(due, Timer);
  return wasQueued;
}

BOOLEAN NTAPI KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc) {
  return KeSetTimerEx(Timer, DueTime, 0, Dpc);
}

// Takes the timer out of both containers. SignalState stays as it is, and a DPC already in the DPC
// queue is not withdrawn.
BOOLEAN NTAPI KeCancelTimer(PKTIMER Timer) {
  RequireIrqlAtMost(DISPATCH_LEVEL, rule::kDispatchOnly);
  std::lock_guard<std::mutex> lock(g->Mtx);
  auto it = g->TimerIndex.find(Timer);
  if (it == g->TimerIndex.end()) return FALSE;
  g->Timers.erase(it->second);
  g->TimerIndex.erase(it);
  Timer->Header.Inserted = FALSE;
  return TRUE;
}

BOOLEAN NTAPI KeReadStateTimer(PKTIMER Timer) { return Timer->Header.SignalState > 0; }

// ---- Events and waits ------------------------------------------------------------------

VOID NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
  Event->Header.Type = Type == NotificationEvent ? kEventNotification : kEventSynchronization;
  Event->Header.Absolute = 0;
  // The dispatcher header counts its size in LONGs, not bytes.
  Event->Header.Size = sizeof(KEVENT) / sizeof(LONG);
  Event->Header.Inserted = 0;
  Event->Header.SignalState = State ? 1 : 0;
  // A list head that points at itself is an empty list.
  Event->Header.WaitListHead.Flink = Event->Header.WaitListHead.Blink =
      &Event->Header.WaitListHead;
}

LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait) {
  UNREFERENCED_PARAMETER(Increment);
  UNREFERENCED_PARAMETER(Wait);
  RequireIrqlAtMost(DISPATCH_LEVEL, rule::kDispatchOnly);
  std::lock_guard<std::mutex> lock(g->Mtx);
  LONG previous = Event->Header.SignalState;
  Event->Header.SignalState = 1;
  // Called with Mtx held and the state already 1, so that the waiters are examined against the new
  // state.
  SignalObject(&Event->Header);
  return previous;
}

LONG NTAPI KeResetEvent(PRKEVENT Event) {
  std::lock_guard<std::mutex> lock(g->Mtx);
  LONG previous = Event->Header.SignalState;
  Event->Header.SignalState = 0;
  return previous;
}

// Unlike KeResetEvent, takes no lock and does not report the earlier state.
VOID NTAPI KeClearEvent(PRKEVENT Event) { Event->Header.SignalState = 0; }

LONG NTAPI KeReadStateEvent(PRKEVENT Event) { return Event->Header.SignalState; }

NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason,
                                     KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                     PLARGE_INTEGER Timeout) {
  UNREFERENCED_PARAMETER(WaitReason);
  UNREFERENCED_PARAMETER(WaitMode);
  UNREFERENCED_PARAMETER(Alertable);
  PETHREAD self = Current();
  // A zero timeout only polls and cannot block, so it is allowed at DISPATCH_LEVEL and with spin
  // locks held. A null timeout is the opposite case: a wait without a deadline.
  bool zeroTimeout = Timeout != nullptr && Timeout->QuadPart == 0;
  if (self->Irql > DISPATCH_LEVEL || (self->Irql == DISPATCH_LEVEL && !zeroTimeout))
    Violate(rule::kWaitIrql, "at IRQL " + std::to_string(self->Irql));
  if (!self->HeldLocks.empty() && !zeroTimeout) Violate(rule::kWaitHoldingLock, "");
  LONGLONG deadline = 0;
  if (Timeout != nullptr) deadline = DeadlineOf(Timeout);
  return WaitObjects({static_cast<DISPATCHER_HEADER *>(Object)}, WaitAny,
                     Timeout ? &deadline : nullptr, "KeWaitForSingleObject");
}

// A wait on an empty object list, which leaves the deadline to end it. There is no exception for a
// zero interval here: the caller must be at APC_LEVEL or below.
NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                      PLARGE_INTEGER Interval) {
  UNREFERENCED_PARAMETER(WaitMode);
  UNREFERENCED_PARAMETER(Alertable);
  PETHREAD self = Current();
  if (self->Irql > APC_LEVEL) Violate(rule::kWaitIrql, "KeDelayExecutionThread");
  LONGLONG deadline = DeadlineOf(Interval);
  WaitObjects({}, WaitAny, &deadline, "KeDelayExecutionThread");
  return STATUS_SUCCESS;
}

// ---- Time ----------------------------------------------------------------------------------

VOID NTAPI KeQueryTickCount(PLARGE_INTEGER CurrentCount) {
  // Each query moves the clock on by 10 units. Starting from Now = 0, the 10015th call reaches
  // 100150 and is the first to return tick 1, so a loop polling for a later tick comes to an end.
  g->Now += kTickQueryCost;
  CurrentCount->QuadPart = g->Now / kTimeIncrement;
}

ULONG NTAPI KeQueryTimeIncrement(void) { return kTimeIncrement; }

VOID NTAPI KeQuerySystemTime(PLARGE_INTEGER CurrentTime) {
  CurrentTime->QuadPart = g->BootTime + g->Now;
}

// ---- Interlocked operations (one processor, but kept atomic all the same) -------------------

LONG NTAPI InterlockedIncrement(LONG volatile *Addend) { return __sync_add_and_fetch(Addend, 1); }
LONG NTAPI InterlockedDecrement(LONG volatile *Addend) { return __sync_sub_and_fetch(Addend, 1); }
LONG NTAPI InterlockedExchange(LONG volatile *Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition, whereas InterlockedIncrement and InterlockedDecrement
// return the new one.
LONG NTAPI InterlockedExchangeAdd(LONG volatile *Addend, LONG Value) {
  return __sync_fetch_and_add(Addend, Value);
}
// The builtin takes the expected value before the new one, the reverse of the Win32 parameter
// order. The result is the old value, and the exchange took place exactly when it equals
// Comperand.
LONG NTAPI InterlockedCompareExchange(LONG volatile *Destination, LONG Exchange, LONG Comperand) {
  return __sync_val_compare_and_swap(Destination, Comperand, Exchange);
}
PVOID NTAPI InterlockedExchangePointer(PVOID volatile *Target, PVOID Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
PVOID NTAPI InterlockedCompareExchangePointer(PVOID volatile *Destination, PVOID Exchange,
                                              PVOID Comperand) {
  return __sync_val_compare_and_swap(Destination, Comperand, Exchange);
}

}  // extern "C"

namespace ntsim {

// While held, DPCs pile up in the queue whatever the IRQL does. Lifting the hold drains them at
// once if the caller is below DISPATCH_LEVEL.
void HoldDpcs(bool hold) {
  g->HoldDpcs = hold;
  if (!hold && Current()->Irql < DISPATCH_LEVEL) DrainDpcs();
}

// Lifts the hold for one drain and then puts it back. At DISPATCH_LEVEL or above, DrainDpcs
// returns without running anything.
void RunDpcs() {
  bool held = g->HoldDpcs;
  g->HoldDpcs = false;
  DrainDpcs();
  g->HoldDpcs = held;
}

size_t QueuedDpcs() { return g->DpcQueue.size(); }

}  // namespace ntsim
