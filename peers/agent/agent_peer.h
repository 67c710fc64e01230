// A scripted agent, for tests and padsim: a thread of a user program that
// does what the background agent does at the driver's door. It keeps one event wait
// pending on an overlapped handle, records every event that completes it,
// answers each event with the region codes its script gives (through a
// second, synchronous handle, before it asks for the next event), and ends
// the way an agent can: by cancelling its wait, by closing its handles, or
// by its thread ending with the wait still pending.
//
// Deterministic on the simulated processor: the thread runs only when the
// test lets the others run (ntsim::RunUntilIdle); every call below that
// changes what the agent does lets it run until it waits again.
#pragma once

#include <padproto.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "ntnative.h"
#include "ntsim.h"

namespace peers {

class AgentPeer {
 public:
  // One event as the agent received it, and when (the virtual clock).
  struct Event {
    ULONG Code;
    ULONG WParam;
    ULONG LParam;
    LONGLONG Time;
  };
  // The region codes sent back for one event, in order; none is no answer.
  using Replies = std::vector<USHORT>;
  using Rule = std::function<Replies(const Event &)>;

  explicit AgentPeer(PEPROCESS process);
  // An agent still running ends as its thread would.
  ~AgentPeer();
  AgentPeer(const AgentPeer &) = delete;
  AgentPeer &operator=(const AgentPeer &) = delete;

  // ---- The script: what it answers -------------------------------------------------

  // To the event `code` with first argument `wParam`, every time.
  void Answer(ULONG code, ULONG wParam, Replies replies);
  // To every event no Answer names (at first: nothing).
  void AnswerOthers(Rule rule);
  // As a willing agent does: every START with its STARTED, every STOP with
  // its ENDED, for all six regions; steps unanswered.
  void AnswerLikeAnAgent();

  // ---- Its life ------------------------------------------------------------------------

  // Opens the control device and asks for the first event; returns once it waits.
  void Start();
  // From its next event on it is busy: it answers that one but asks for no
  // other until Resume.
  void BusyAfterNextEvent();
  void Resume();
  // Ends by WAIT_CANCEL, then closes its handles.
  void Cancel();
  // Ends by closing its handles with the wait pending.
  void Close();
  // Its thread ends with the wait pending; its handles stay open until the
  // peer goes, as a process's do until it has run down.
  void Exit();

  bool Waiting() const;  // an event wait of it is pending in the driver
  bool Busy() const { return busy_; }
  bool Ended() const;

  // ---- What it saw -----------------------------------------------------------------------

  const std::vector<Event> &Events() const { return events_; }
  // The events since the last call.
  std::vector<Event> TakeEvents();
  // The region codes it sent back, in order.
  const std::vector<USHORT> &Sent() const { return sent_; }

 private:
  enum class Order { None, Resume, Cancel, Close, Exit };

  void Body();
  bool Arm();             // false when it cannot ask (the handle is gone)
  void Received();        // the wait completed
  void Reply(USHORT code);
  void CloseHandles();
  void Tell(Order order);  // from the test's thread

  PEPROCESS process_;
  PETHREAD thread_ = nullptr;
  HANDLE requests_ = nullptr;  // synchronous: the replies and the cancel
  HANDLE eventHandle_ = nullptr;  // overlapped: the event wait
  HANDLE waitDone_ = nullptr;  // the event wait's completion
  HANDLE wake_ = nullptr;      // the test's orders
  IO_STATUS_BLOCK iosb_{};
  AgentEvent record_{};
  bool armed_ = false;
  bool busy_ = false;
  bool busyAfterNext_ = false;
  Order order_ = Order::None;
  std::map<std::pair<ULONG, ULONG>, Replies> answers_;
  Rule others_;
  std::vector<Event> events_;
  size_t taken_ = 0;
  std::vector<USHORT> sent_;
};

}  // namespace peers
