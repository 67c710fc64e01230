/*
 * Runs a scripted agent as one thread inside a simulated process. Start creates the wake event and
 * the thread; after that the test's calls leave one order in order_, signal wake_ and let the
 * machine run until idle. The thread's loop arms an event wait, sleeps until the wait completes or
 * an order comes, and records and answers an event before it arms the next wait. Both sides share
 * plain fields without a lock, so the code depends on the simulated scheduler running one of them
 * at a time.
 */
#include "agent_peer.h"

#include "native_io.h"

namespace peers {

namespace {

constexpr const char *kControlDevice = "\\??\\TACTRA";

}  // namespace

AgentPeer::AgentPeer(PEPROCESS process) : process_(process) {}

AgentPeer::~AgentPeer() {
  if (!ntsim::IsBooted()) return;
  // The thread works on this object's fields, so it has to be finished before they are destroyed.
  if (thread_ != nullptr && !Ended()) {
    Tell(Order::Exit);
    ntsim::JoinThread(thread_);
  }
  // Handles belong to a process, so they are closed from inside it. After Cancel or Close the
  // fields are already null and nothing happens here.
  ntsim::ScopedProcess as(process_);
  CloseHandles();
}

void AgentPeer::Answer(ULONG code, ULONG wParam, Replies replies) {
  // A second call for the same pair replaces the first. An empty list still counts as named, so it
  // keeps others_ from being asked.
  answers_[{code, wParam}] = std::move(replies);
}

void AgentPeer::AnswerOthers(Rule rule) { others_ = std::move(rule); }

void AgentPeer::AnswerLikeAnAgent() {
  struct Region {
    ULONG Code;
    USHORT Start, Started, Stop, Ended;
  };
  const Region regions[] = {
      {PADMSG_VSCROLLBAR, VSCROLLBAR_START, VSCROLLBAR_STARTED, VSCROLLBAR_STOP, VSCROLLBAR_ENDED},
      {PADMSG_HSCROLLBAR, HSCROLLBAR_START, HSCROLLBAR_STARTED, HSCROLLBAR_STOP, HSCROLLBAR_ENDED},
      {PADMSG_WHEEL, WHEEL_START, WHEEL_STARTED, WHEEL_STOP, WHEEL_ENDED},
      {PADMSG_ZOOM, ZOOM_START, ZOOM_STARTED, ZOOM_STOP, ZOOM_ENDED},
      {PADMSG_DATAZOOM, DATAZOOM_START, DATAZOOM_STARTED, DATAZOOM_STOP, DATAZOOM_ENDED},
      {PADMSG_PREVNEXT, PREVNEXT_START, PREVNEXT_STARTED, PREVNEXT_STOP, PREVNEXT_ENDED},
  };
  for (const Region &r : regions) {
    Answer(r.Code, r.Start, {r.Started});
    Answer(r.Code, r.Stop, {r.Ended});
  }
}

void AgentPeer::Start() {
  {
    ntsim::ScopedProcess as(process_);
    // Created before the thread, which waits on it. As a synchronization event it resets itself
    // when it releases a wait.
    NtCreateEvent(&wake_, 0, nullptr, SynchronizationEvent, FALSE);
  }
  thread_ = ntsim::StartThread(process_, [this] { Body(); }, "agent peer");
  ntsim::RunUntilIdle();
}

void AgentPeer::BusyAfterNextEvent() { busyAfterNext_ = true; }

void AgentPeer::Resume() { Tell(Order::Resume); }
void AgentPeer::Cancel() { Tell(Order::Cancel); }
void AgentPeer::Close() { Tell(Order::Close); }
void AgentPeer::Exit() { Tell(Order::Exit); }

// Both tests are needed: the wait may have completed while the thread has not yet run to clear
// armed_.
bool AgentPeer::Waiting() const { return armed_ && iosb_.Status == STATUS_PENDING; }

bool AgentPeer::Ended() const { return thread_ != nullptr && ntsim::ThreadEnded(thread_); }

std::vector<AgentPeer::Event> AgentPeer::TakeEvents() {
  // With five events recorded and taken_ at 3, this returns the last two and moves taken_ to 5;
  // events_ keeps them all.
  std::vector<Event> out(events_.begin() + taken_, events_.end());
  taken_ = events_.size();
  return out;
}

void AgentPeer::Tell(Order order) {
  if (thread_ == nullptr || Ended()) return;
  order_ = order;
  {
    ntsim::ScopedProcess as(process_);
    NtSetEvent(wake_, nullptr);
  }
  ntsim::RunUntilIdle();
}

// ---- The agent's thread ---------------------------------------------------------------------

void AgentPeer::Body() {
  // Requests on a synchronous handle run one after another, so a reply sent on the handle that
  // holds the pending wait would block behind it.
  if (!NT_SUCCESS(OpenDevice(kControlDevice, &requests_, true)) ||
      !NT_SUCCESS(OpenDevice(kControlDevice, &eventHandle_, false)))
    return;
  NtCreateEvent(&waitDone_, 0, nullptr, NotificationEvent, FALSE);
  for (;;) {
    if (!armed_ && !busy_ && !Arm()) return;
    if (armed_) {
      HANDLE both[2] = {waitDone_, wake_};
      NtWaitForMultipleObjects(2, both, WaitAny, FALSE, nullptr);
      // Looks at the status block, not at which object woke the thread, so an event and an order
      // that arrive together are both handled in this pass. The wake signal left over then causes
      // one more pass with Order::None.
      if (iosb_.Status != STATUS_PENDING) Received();
    } else {
      NtWaitForSingleObject(wake_, FALSE, nullptr);
    }
    Order order = order_;
    order_ = Order::None;
    switch (order) {
      case Order::None:
        break;
      case Order::Resume:
        busy_ = false;
        break;
      case Order::Cancel: {
        // As the agent stops its event thread: the driver answers the
        // pending wait with no event.
        SlotCommand cancel{0, WAIT_CANCEL};
        AgentEvent answer{};
        DeviceControl(requests_, IOCTL_PAD_WAIT_EVENT, &cancel, sizeof(cancel), &answer,
                      sizeof(answer));
        if (iosb_.Status != STATUS_PENDING) armed_ = false;
        CloseHandles();
        return;
      }
      case Order::Close:
        CloseHandles();
        return;
      case Order::Exit:
        return;  // the system cancels what the thread left pending
    }
  }
}

bool AgentPeer::Arm() {
  record_ = AgentEvent{};
  record_.Op = WAIT_ARM;
  // Set by hand because the block is written only on completion, and other methods read it to tell
  // whether the wait is outstanding.
  iosb_.Status = STATUS_PENDING;
  iosb_.Information = 0;
  NTSTATUS status = NtDeviceIoControlFile(eventHandle_, waitDone_, nullptr, nullptr, &iosb_,
                                          IOCTL_PAD_WAIT_EVENT, &record_, sizeof(record_),
                                          &record_, sizeof(record_));
  if (NT_ERROR(status)) return false;
  armed_ = true;
  if (iosb_.Status != STATUS_PENDING) {
    bool event = iosb_.Information >= sizeof(AgentEvent);
    Received();
    // Answered at once with nothing: another wait is held. Asking again
    // would only spin, so it waits to be told.
    if (!event) busy_ = true;
  }
  return true;
}

void AgentPeer::Received() {
  armed_ = false;
  // A notification event stays signaled, so without the reset the next wait would return at once.
  NtResetEvent(waitDone_, nullptr);
  // A failed or short completion, such as a cancelled wait, ends here: nothing is recorded or
  // answered, and busyAfterNext_ stays set for a real event.
  if (!NT_SUCCESS(iosb_.Status) || iosb_.Information < sizeof(AgentEvent)) return;
  Event e{record_.Code, record_.WParam, record_.LParam, ntsim::Now()};
  events_.push_back(e);
  auto named = answers_.find({e.Code, e.WParam});
  Replies replies = named != answers_.end() ? named->second : others_ ? others_(e) : Replies{};
  for (USHORT code : replies) Reply(code);
  if (busyAfterNext_) {
    busyAfterNext_ = false;
    busy_ = true;
  }
}

void AgentPeer::Reply(USHORT code) {
  SlotCommand reply{0, code};
  DeviceControl(requests_, IOCTL_PAD_REGION_STATUS, &reply, sizeof(reply), nullptr, 0);
  sent_.push_back(code);
}

void AgentPeer::CloseHandles() {
  // The event handle first: its cleanup answers a wait still pending.
  for (HANDLE *h : {&eventHandle_, &requests_, &waitDone_, &wake_}) {
    if (*h != nullptr) NtClose(*h);
    *h = nullptr;
  }
  if (iosb_.Status != STATUS_PENDING) armed_ = false;
}

}  // namespace peers
