// user32's message queues: posting, sending across threads (the receiver
// handles sent messages whenever it looks at its queue, also while it
// waits in its own SendMessage or a modal loop), retrieval in Windows'
// order (sent, posted, WM_QUIT, WM_PAINT, WM_TIMER), broadcasts, timers
// on the virtual clock, registered messages and DefWindowProc.
#include <algorithm>
#include <cstring>

#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// A send from the test's own thread drives the clock while it waits; this
// long without an answer is a test that can never finish.
constexpr LONGLONG kTestSendLimit = ntsim::Ms(10 * 60 * 1000);

// The same flag that QueueFor copies into Queue::TestThread, read here without creating a queue
// for the thread.
bool OnTestThread() { return ntsim::CurrentThread()->Adopted; }

// Done is set before the wake, because the sender re-checks it as soon as it runs. Sender is null
// for a notification and for a send whose caller gave up, and then nobody is woken.
void Complete(SentMessage &sent, LRESULT result) {
  sent.Done = true;
  sent.Result = result;
  if (sent.Sender) Wake(*sent.Sender);
}

// The sender still gets its wake and a result of 0. Dropped is what lets SendAcross tell this from
// a procedure that really answered 0.
void Drop(SentMessage &sent) {
  sent.Dropped = true;
  Complete(sent, 0);
}

// Handles every message other threads have sent to this one.
bool ProcessSent(Queue &q) {
  // Looking at the queue is what keeps a thread from counting as hung. The time is taken again at
  // the end, since the handlers may have let the clock run on.
  q.LastLook = ntsim::Now();
  bool any = false;
  while (!q.Frozen && !q.Sent.empty()) {
    std::shared_ptr<SentMessage> sent = q.Sent.front();
    // The message leaves the queue before its procedure runs. That procedure may itself send and
    // wait, which comes back into this function, and a message left at the front would then be
    // delivered twice. The local shared_ptr keeps the record alive meanwhile.
    q.Sent.pop_front();
    any = true;
    if (sent->Done) continue;
    // The window may have gone after the send was queued. Dropping the message frees the sender
    // from its wait.
    if (Find(sent->Window) == nullptr) {
      Drop(*sent);
      continue;
    }
    // Without a sender nobody waits for the answer, so the delivery is a notification. This also
    // holds for a send that timed out while still queued, because SendAcross clears Sender then.
    Delivery how = sent->Sender ? Delivery::SentOtherThread : Delivery::Notify;
    LRESULT result = Deliver(q, how, sent->Window, sent->Msg, sent->WParam, sent->LParam);
    Complete(*sent, result);
  }
  q.LastLook = ntsim::Now();
  return any;
}

// Blocks until something arrives for the thread, `also` is signalled or
// the deadline (virtual time, -1 for none) passes.
void WaitQueue(Queue &q, DISPATCHER_HEADER *also, LONGLONG deadline, bool answersSent,
               const char *what) {
  // The wake event resets itself when a wait takes it, and it stands for a posted message, a sent
  // one and a reply alike. Callers therefore loop and look at the state again after each return; a
  // return alone says nothing about what arrived.
  std::vector<DISPATCHER_HEADER *> objects{&q.Wake.Header};
  if (also != nullptr) objects.push_back(also);
  // While Pumping is above zero IsHungQueue does not go by the age of LastLook, so a thread idling
  // in GetMessage is not hung. A wait under SMTO_BLOCK leaves the count alone and can come to look
  // hung.
  if (answersSent) ++q.Pumping;
  ntsim::detail::WaitObjects(std::move(objects), WaitAny, deadline >= 0 ? &deadline : nullptr,
                             what);
  if (answersSent) {
    --q.Pumping;
    // The hung period starts afresh from the end of the wait; otherwise a long idle wait would
    // count against the thread the moment it wakes.
    q.LastLook = ntsim::Now();
  }
}

// The test's thread has no one to wake it: it runs the machine instead.
bool WaitAsTest(const std::function<bool()> &done, LONGLONG deadline) {
  LONGLONG now = ntsim::Now();
  // RunUntil takes a length of time, not a point in it, so the deadline is turned into what is
  // left of it, and one already past gives 0.
  LONGLONG limit = deadline >= 0 ? std::max<LONGLONG>(0, deadline - now) : kTestSendLimit;
  if (ntsim::RunUntil(done, limit)) return true;
  if (deadline < 0) return false;
  // If the machine stopped short of the deadline, the rest of the time is still spent, so a timed
  // wait uses its full timeout. The condition is then tested once more, as that last stretch may
  // have met it.
  if (ntsim::Now() < deadline) ntsim::Advance(deadline - ntsim::Now());
  return done();
}

// A filter of -1 lets through only messages without a window, null lets through any window, and
// another handle must match exactly. The range includes both ends and 0, 0 means no range: with
// 0x100 to 0x108, WM_KEYDOWN (0x100) passes and WM_TIMER (0x113) does not.
bool Matches(HWND window, UINT msg, HWND filter, UINT min, UINT max) {
  if (filter == reinterpret_cast<HWND>(LONG_PTR(-1))) {
    if (window != nullptr) return false;
  } else if (filter != nullptr && window != filter) {
    return false;
  }
  return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

// Time and cursor position are those of this call. For a posted message that is the moment of
// posting; for WM_PAINT, WM_TIMER and WM_QUIT it is the moment of retrieval.
MSG Make(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return {window, msg, wParam, lParam, TickNow(), D().Cursor};
}

// When the thread's next timer that the filter lets through falls due;
// one already due would have been retrieved.
LONGLONG NextTimerDue(const Queue &q, HWND filter = nullptr, UINT min = 0, UINT max = 0) {
  // Retrieve gives a frozen queue nothing, so waking it for a timer would be pointless. -1 means
  // there is no timer to wait for.
  if (q.Frozen) return -1;
  LONGLONG next = -1, now = ntsim::Now();
  for (const Timer &t : D().Timers) {
    if (t.Owner != &q || t.Next <= now || !Matches(t.Window, WM_TIMER, filter, min, max)) continue;
    if (next < 0 || t.Next < next) next = t.Next;
  }
  return next;
}

// The next message in Windows' order; sent messages are handled on the way.
bool Retrieve(Queue &q, MSG *out, HWND filter, UINT min, UINT max, bool remove) {
  // Sent messages run first and regardless of the filter, even when the caller only peeks. Their
  // handlers may post, destroy windows or freeze the queue, so the state is read only afterwards.
  ProcessSent(q);
  if (q.Frozen) return false;
  for (auto it = q.Posted.begin(); it != q.Posted.end(); ++it) {
    if (!Matches(it->hwnd, it->message, filter, min, max)) continue;
    *out = *it;
    // Erasing invalidates the iterator, which is harmless only because the function returns at
    // once.
    if (remove) q.Posted.erase(it);
    return true;
  }
  // WM_QUIT is a flag, not an entry in Posted, so it comes after the posted messages that match.
  // The window filter does not hold it back, but the message range does.
  if (q.QuitPosted && Matches(nullptr, WM_QUIT, nullptr, min, max)) {
    *out = Make(nullptr, WM_QUIT, WPARAM(q.QuitCode), 0);
    if (remove) q.QuitPosted = false;
    return true;
  }
  // WM_PAINT and WM_TIMER are made when asked for, and only when nothing
  // was posted: they never pile up.
  for (auto &[h, w] : D().Windows) {
    // NeedsPaint is left set even when the caller removes messages. The window keeps yielding
    // WM_PAINT until something clears the flag, as DefWindowProcA does.
    if (w->Thread != q.Thread || !w->NeedsPaint || !IsVisibleTree(*w)) continue;
    if (!Matches(h, WM_PAINT, filter, min, max)) continue;
    *out = Make(h, WM_PAINT, 0, 0);
    return true;
  }
  LONGLONG now = ntsim::Now();
  for (Timer &t : D().Timers) {
    if (t.Owner != &q || t.Next > now || !Matches(t.Window, WM_TIMER, filter, min, max)) continue;
    *out = Make(t.Window, WM_TIMER, t.Id, LPARAM(t.Proc));
    // Missed periods are skipped, not made up for. A 10 ms timer due at 100 ms and fetched at 135
    // ms steps through 110, 120 and 130 to 140, and yields one message. A peek without removal
    // leaves the timer due.
    if (remove) {
      LONGLONG period = LONGLONG(t.Elapse) * ntsim::kUnitsPerMs;
      while (t.Next <= now) t.Next += period;
    }
    return true;
  }
  return false;
}

// Null and -1 name no window and always pass. A real handle must belong to the calling thread,
// since a thread retrieves only from its own queue.
bool ValidFilter(HWND filter) {
  if (filter == nullptr || filter == reinterpret_cast<HWND>(LONG_PTR(-1))) return true;
  Window *w = Find(filter);
  return w != nullptr && w->Thread == ntsim::CurrentThread();
}

// Gone covers both a window that vanished before its message was handled and a receiving thread
// that ended without answering.
enum class SendOutcome { Answered, TimedOut, Hung, Gone };

// A message for a window of another thread: queued for that thread, which
// handles it when it next looks at its queue. Meanwhile the sender handles
// what is sent to it, unless SMTO_BLOCK.
SendOutcome SendAcross(HWND window, Queue &target, UINT msg, WPARAM wParam, LPARAM lParam,
                       UINT flags, LONGLONG timeout, LRESULT *result) {
  *result = 0;
  Queue &me = MyQueue();
  // Tested before anything is queued, so a hung target never sees the message.
  if ((flags & SMTO_ABORTIFHUNG) && IsHungQueue(target)) return SendOutcome::Hung;
  // Sender and receiver share the record, because either may finish with it first: a sender that
  // times out leaves while the message is still queued or being handled.
  auto sent = std::make_shared<SentMessage>(SentMessage{window, msg, wParam, lParam, &me});
  target.Sent.push_back(sent);
  Wake(target);
  LONGLONG deadline = timeout >= 0 ? ntsim::Now() + timeout : -1;
  PETHREAD thread = target.Thread;
  // The end of the receiving thread settles the send too, or the sender would wait for an answer
  // that cannot come.
  auto settled = [&sent, thread] { return sent->Done || ntsim::ThreadEnded(thread); };
  if (me.TestThread) {
    // Running out of time is an ordinary outcome when a deadline was given. Only a send without
    // one is reported as a broken rule.
    if (!WaitAsTest(settled, deadline) && deadline < 0) {
      ntsim::detail::Violate(rule::kSendUnanswered,
                             "message " + ntsim::detail::Hex(msg) + " to window " +
                                 ntsim::detail::Hex(ULONG(ULONG_PTR(window))) + " of thread '" +
                                 ntsim::ThreadName(thread) + "'");
    }
  } else {
    bool answers = !(flags & SMTO_BLOCK);
    for (;;) {
      // Incoming sends are handled before each check. Two threads sending to each other would
      // otherwise both wait for good; with SMTO_BLOCK the caller accepts that.
      if (answers) ProcessSent(me);
      if (settled() || (deadline >= 0 && ntsim::Now() >= deadline)) break;
      // The receiver's thread object is waited on as well, so its end wakes the sender without a
      // reply.
      WaitQueue(me, &thread->Header, deadline, answers, "SendMessage");
    }
  }
  if (sent->Done) {
    *result = sent->Result;
    return sent->Dropped ? SendOutcome::Gone : SendOutcome::Answered;
  }
  // Still queued: it is handled later, for nobody.
  sent->Sender = nullptr;
  // Reached with no answer: either the thread ended or the deadline passed.
  if (ntsim::ThreadEnded(thread)) return SendOutcome::Gone;
  return SendOutcome::TimedOut;
}

Queue *OwnerQueue(const Window &w) { return QueueOf(w.Thread); }

// Returns an index and not a reference, because a handler called during the broadcast may start
// another one, and the growing log could move its entries.
size_t Record(BroadcastRecord::Kind how, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
              UINT timeout) {
  auto &log = D().BroadcastLog;
  log.push_back({ntsim::Now(),
                 -1,
                 how,
                 msg,
                 wParam,
                 lParam,
                 flags,
                 timeout,
                 CurrentProcessId(),
                 ntsim::ThreadId(ntsim::CurrentThread()),
                 {}});
  return log.size() - 1;
}

void Note(size_t record, HWND window, BroadcastTarget::Outcome outcome, LRESULT value = 0) {
  D().BroadcastLog[record].Targets.push_back({window, outcome, value});
}

// The limit is tested before adding, so with a limit of 3 the fourth waiting message is refused.
// Callers get false with the last error already set and need only pass the failure on.
bool PostTo(Queue &q, const MSG &m) {
  if (TakeDesktopFault(DesktopFault::PostMessage) || q.Posted.size() >= D().PostedLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  q.Posted.push_back(m);
  Wake(q);
  return true;
}

// Every top-level window, in z-order, whatever process owns it.
void Broadcast(BroadcastRecord::Kind how, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
               UINT timeout) {
  Sweep();
  size_t record = Record(how, msg, wParam, lParam, flags, timeout);
  // The list is copied because the procedures called below may create or destroy top-level
  // windows. Each handle is looked up again in its turn, and one that has gone by then is recorded
  // as Gone.
  std::vector<HWND> windows = D().TopLevel;
  for (HWND h : windows) {
    Window *w = Find(h);
    Queue *q = w ? OwnerQueue(*w) : nullptr;
    if (w == nullptr || q == nullptr) {
      Note(record, h, BroadcastTarget::Outcome::Gone);
      continue;
    }
    if (how == BroadcastRecord::Kind::Post) {
      bool posted = PostTo(*q, Make(h, msg, wParam, lParam));
      Note(record, h, posted ? BroadcastTarget::Outcome::Queued : BroadcastTarget::Outcome::Gone);
      continue;
    }
    // The caller's own windows are called directly. No timeout applies to them, as there is no
    // wait to cut short.
    if (w->Thread == ntsim::CurrentThread()) {
      LRESULT r = Deliver(MyQueue(), Delivery::SentSameThread, h, msg, wParam, lParam);
      Note(record, h, BroadcastTarget::Outcome::Answered, r);
      continue;
    }
    if (how == BroadcastRecord::Kind::SendNotify) {
      q->Sent.push_back(
          std::make_shared<SentMessage>(SentMessage{h, msg, wParam, lParam, nullptr}));
      Wake(*q);
      Note(record, h, BroadcastTarget::Outcome::Queued);
      continue;
    }
    LRESULT r = 0;
    // The timeout counts for each window separately. Three windows that do not answer within 100
    // ms hold the sender for about 300 ms in all.
    LONGLONG limit =
        how == BroadcastRecord::Kind::SendTimeout ? LONGLONG(timeout) * ntsim::kUnitsPerMs : -1;
    switch (SendAcross(h, *q, msg, wParam, lParam, flags, limit, &r)) {
      case SendOutcome::Answered:
        Note(record, h, BroadcastTarget::Outcome::Answered, r);
        break;
      case SendOutcome::TimedOut:
        Note(record, h, BroadcastTarget::Outcome::TimedOut);
        break;
      case SendOutcome::Hung:
        Note(record, h, BroadcastTarget::Outcome::SkippedHung);
        break;
      case SendOutcome::Gone:
        Note(record, h, BroadcastTarget::Outcome::Gone);
        break;
    }
  }
  D().BroadcastLog[record].Finished = ntsim::Now();
}

// The size counts the closing zero, the returned length does not. "hello" into a buffer of 4 gives
// "hel" and 3.
int CopyText(const std::string &text, LPSTR buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int(n);
}

}  // namespace

namespace win32sim::impl {

Queue &MyQueue() { return QueueFor(ntsim::CurrentThread()); }

// Makes the queue on first use. The map holds it by pointer, so its address stays the same when
// other threads get theirs; SentMessage::Sender and Timer::Owner rely on that.
Queue &QueueFor(PETHREAD thread) {
  auto &q = D().Queues[thread];
  if (!q) {
    q = std::make_unique<Queue>();
    q->Thread = thread;
    q->TestThread = thread->Adopted;
    KeInitializeEvent(&q->Wake, SynchronizationEvent, FALSE);
    q->LastLook = ntsim::Now();
  }
  return *q;
}

// Unlike QueueFor this creates nothing: a thread without a queue, or with a dead one, gives null
// and callers treat the window as unreachable.
Queue *QueueOf(PETHREAD thread) {
  auto &queues = D().Queues;
  auto it = queues.find(thread);
  return it == queues.end() || it->second->Dead ? nullptr : it->second.get();
}

// Frozen outweighs Pumping, so a frozen queue is hung even while its thread waits for messages.
bool IsHungQueue(const Queue &q) {
  if (q.Dead) return false;
  if (q.Frozen) return true;
  return q.Pumping == 0 && ntsim::Now() - q.LastLook >= kHungAfter;
}

void Wake(Queue &q) { KeSetEvent(&q.Wake, IO_NO_INCREMENT, FALSE); }

// The window is not touched after the call, since its procedure may destroy it. Deliveries nest
// when a procedure sends in turn, so their kinds are kept as a stack whose top InSendMessage
// reads.
LRESULT Deliver(Queue &q, Delivery how, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(window);
  if (w == nullptr || w->Proc == nullptr) return 0;
  WNDPROC proc = w->Proc;
  q.Delivering.push_back(how);
  LRESULT result = proc(window, msg, wParam, lParam);
  q.Delivering.pop_back();
  return result;
}

// Gives 0 when the window or its queue is gone and leaves the last error alone; SendMessageA sets
// that itself. Across threads it waits without limit.
LRESULT SendInternal(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(window);
  if (w == nullptr) return 0;
  if (w->Thread == ntsim::CurrentThread())
    return Deliver(MyQueue(), Delivery::SentSameThread, window, msg, wParam, lParam);
  Queue *q = OwnerQueue(*w);
  if (q == nullptr) return 0;
  LRESULT result = 0;
  SendAcross(window, *q, msg, wParam, lParam, SMTO_NORMAL, -1, &result);
  return result;
}

// DestroyWindow flushes the window's messages; what was sent to it gets 0.
void PurgeMessagesFor(HWND window) {
  // All queues are searched, not just the owner's. Waiting senders are released before the entries
  // are erased, and they still hold their share of the record. A message already being handled has
  // left the queue and is not affected.
  for (auto &[thread, q] : D().Queues) {
    std::erase_if(q->Posted, [window](const MSG &m) { return m.hwnd == window; });
    for (auto &sent : q->Sent)
      if (sent->Window == window && !sent->Done) Drop(*sent);
    std::erase_if(q->Sent, [](const auto &sent) { return sent->Done; });
  }
}

// Input skips PostTo, so neither the queue limit nor an injected posting fault applies to it, and
// PostHook is not called.
void PostInput(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window *w = FindLive(window);
  Queue *q = w ? OwnerQueue(*w) : nullptr;
  if (q == nullptr) return;
  q->Posted.push_back(Make(window, msg, wParam, lParam));
  Wake(*q);
}

// Runs until done() holds, which is asked only once nothing is left to retrieve. False means
// WM_QUIT cut the loop short. The filter may swallow a message by returning true; others are
// translated and dispatched as in a program's own loop.
bool ModalLoop(const std::function<bool()> &done, const std::function<LONGLONG()> &deadline,
               const std::function<bool(MSG &)> &filter) {
  Queue &q = MyQueue();
  for (;;) {
    MSG m;
    if (Retrieve(q, &m, nullptr, 0, 0, true)) {
      if (m.message == WM_QUIT) {
        // The loop outside must see it too.
        q.QuitPosted = true;
        q.QuitCode = int(m.wParam);
        return false;
      }
      if (filter && filter(m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
      continue;
    }
    if (done()) return true;
    LONGLONG due = deadline();
    LONGLONG timer = NextTimerDue(q);
    // The wait ends at whichever comes first, and a negative value means none: due -1 with a timer
    // at 500 waits until 500, due 300 with the same timer until 300.
    if (timer >= 0 && (due < 0 || timer < due)) due = timer;
    WaitQueue(q, nullptr, due, true, "a modal loop");
  }
}

}  // namespace win32sim::impl

extern "C" {

// ---- Posting ---------------------------------------------------------------------------------

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A broadcast reports success whatever became of the single windows; their outcomes are in the
  // broadcast log.
  if (hWnd == HWND_BROADCAST) {
    Broadcast(BroadcastRecord::Kind::Post, Msg, wParam, lParam, 0, 0);
    return TRUE;
  }
  if (hWnd == nullptr) return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
  Window *w = FindLive(hWnd);
  Queue *q = w ? OwnerQueue(*w) : nullptr;
  if (q == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!PostTo(*q, Make(hWnd, Msg, wParam, lParam))) return FALSE;
  // Called only for a message that was really queued to one window; broadcasts and thread messages
  // do not reach the hook.
  if (auto hook = D().PostHook)
    hook({ntsim::Now(), hWnd, Msg, wParam, lParam, CurrentProcessId()});
  return TRUE;
}

// Finds only threads that already have a live queue, and never the test's own thread. It does not
// create a queue for the target.
BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Sweep();
  for (auto &[thread, q] : D().Queues) {
    if (q->Dead || ntsim::ThreadId(thread) != idThread || q->TestThread) continue;
    return PostTo(*q, Make(nullptr, Msg, wParam, lParam));
  }
  SetLastError(ERROR_INVALID_THREAD_ID);
  return FALSE;
}

// Only sets a flag, so several calls before retrieval yield one WM_QUIT with the last code. No
// wake is needed, as the caller is the queue's own thread and so is not waiting on it.
VOID WINAPI PostQuitMessage(int nExitCode) {
  Queue &q = MyQueue();
  q.QuitPosted = true;
  q.QuitCode = nExitCode;
}

// ---- Sending -----------------------------------------------------------------------------------

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    Broadcast(BroadcastRecord::Kind::Send, Msg, wParam, lParam, SMTO_NORMAL, 0);
    return 0;
  }
  if (FindLive(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return SendInternal(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR lpdwResult) {
  // Cleared first, so a caller that gets 0 back never reads a stale result.
  if (lpdwResult) *lpdwResult = 0;
  if (hWnd == HWND_BROADCAST) {
    Broadcast(BroadcastRecord::Kind::SendTimeout, Msg, wParam, lParam, fuFlags, uTimeout);
    return TRUE;
  }
  Window *w = FindLive(hWnd);
  Queue *q = w ? OwnerQueue(*w) : nullptr;
  if (q == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT result = 0;
  // On the window's own thread the procedure is called directly, and neither the flags nor the
  // timeout play a part.
  if (w->Thread == ntsim::CurrentThread()) {
    result = Deliver(MyQueue(), Delivery::SentSameThread, hWnd, Msg, wParam, lParam);
    if (lpdwResult) *lpdwResult = DWORD_PTR(result);
    return TRUE;
  }
  switch (SendAcross(hWnd, *q, Msg, wParam, lParam, fuFlags,
                     LONGLONG(uTimeout) * ntsim::kUnitsPerMs, &result)) {
    case SendOutcome::Answered:
      if (lpdwResult) *lpdwResult = DWORD_PTR(result);
      return TRUE;
    case SendOutcome::TimedOut:
    case SendOutcome::Hung:
      SetLastError(ERROR_TIMEOUT);
      return 0;
    case SendOutcome::Gone:
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
  }
  return 0;
}

BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    Broadcast(BroadcastRecord::Kind::SendNotify, Msg, wParam, lParam, 0, 0);
    return TRUE;
  }
  Window *w = FindLive(hWnd);
  Queue *q = w ? OwnerQueue(*w) : nullptr;
  if (q == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->Thread == ntsim::CurrentThread()) {
    Deliver(MyQueue(), Delivery::SentSameThread, hWnd, Msg, wParam, lParam);
    return TRUE;
  }
  // The null sender makes this a notification: the receiver handles it among its sent messages,
  // ahead of posted ones, and wakes nobody afterwards.
  q->Sent.push_back(std::make_shared<SentMessage>(SentMessage{hWnd, Msg, wParam, lParam, nullptr}));
  Wake(*q);
  return TRUE;
}

// Looks at the innermost delivery only. A procedure called directly by its own thread while that
// thread handles a foreign send gets FALSE.
BOOL WINAPI InSendMessage(VOID) {
  Queue &q = MyQueue();
  return !q.Delivering.empty() && (q.Delivering.back() == Delivery::SentOtherThread ||
                                   q.Delivering.back() == Delivery::Notify);
}

BOOL WINAPI IsHungAppWindow(HWND hwnd) {
  Window *w = FindLive(hwnd);
  Queue *q = w ? OwnerQueue(*w) : nullptr;
  return q != nullptr && IsHungQueue(*q);
}

// ---- Retrieving
// ------------------------------------------------------------------------------------

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  Sweep();
  if (OnTestThread()) {
    ntsim::detail::Violate(rule::kWindowOnTestThread, "GetMessageA");
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  if (lpMsg == nullptr || !ValidFilter(hWnd)) {
    SetLastError(lpMsg == nullptr ? ERROR_NOACCESS : ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  Queue &q = MyQueue();
  for (;;) {
    if (Retrieve(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    // The timer deadline uses the same filter as Retrieve. A timer the filter holds back would
    // otherwise wake the thread for nothing.
    WaitQueue(q, nullptr, NextTimerDue(q, hWnd, wMsgFilterMin, wMsgFilterMax), true, "GetMessage");
  }
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  Sweep();
  if (lpMsg == nullptr || !ValidFilter(hWnd)) {
    SetLastError(lpMsg == nullptr ? ERROR_NOACCESS : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Queue &q = MyQueue();
  if (Retrieve(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0))
    return TRUE;
  // A program polling its queue lets the others run, or it would hold the
  // one processor for good.
  if (!(wRemoveMsg & PM_NOYIELD)) ntsim::YieldToReadyThreads();
  return FALSE;
}

BOOL WINAPI WaitMessage(VOID) {
  Sweep();
  if (OnTestThread()) {
    ntsim::detail::Violate(rule::kWindowOnTestThread, "WaitMessage");
    return FALSE;
  }
  Queue &q = MyQueue();
  for (;;) {
    // A handled sent message ends the wait too, although nothing need be left to retrieve.
    if (ProcessSent(q)) return TRUE;
    MSG m;
    // Peeks without removing, so the message is still there for the caller's next GetMessageA or
    // PeekMessageA.
    if (Retrieve(q, &m, nullptr, 0, 0, false)) return TRUE;
    WaitQueue(q, nullptr, NextTimerDue(q), true, "WaitMessage");
  }
}

// Characters for the keys that make one; the rest translate to nothing.
BOOL WINAPI TranslateMessage(CONST MSG *lpMsg) {
  if (lpMsg == nullptr) return FALSE;
  UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  // A key going up counts as translated but posts no character.
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  UINT vk = UINT(lpMsg->wParam);
  UINT ch = 0;
  bool shifted = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  // Shift and Caps Lock cancel out. With neither or both, 'A' (0x41) gains 0x20 and becomes 'a'
  // (0x61); with just one of them it stays 'A'.
  if (vk >= 'A' && vk <= 'Z')
    ch = (shifted != caps) ? vk : vk + ('a' - 'A');
  else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE)
    ch = vk;
  else if (vk == VK_RETURN)
    ch = '\r';
  else if (vk == VK_BACK)
    ch = '\b';
  else if (vk == VK_TAB)
    ch = '\t';
  else if (vk == VK_ESCAPE)
    ch = 0x1B;
  // The character is posted, so it queues behind what is already waiting. A null window sends it
  // to the calling thread's queue.
  if (ch != 0) PostMessageA(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, lpMsg->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(CONST MSG *lpMsg) {
  if (lpMsg == nullptr) return 0;
  // A timer's procedure is called only for a timer that has it.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
    // The message may outlive its timer. Only a timer still present with the same window, id,
    // procedure and owner is called; if none is found, the message goes on to the window like any
    // other.
    for (const Timer &t : D().Timers) {
      if (t.Window == lpMsg->hwnd && t.Id == lpMsg->wParam && LPARAM(t.Proc) == lpMsg->lParam &&
          t.Owner == &MyQueue()) {
        // The procedure may kill or add timers and so change the list being walked. It is copied
        // out first, and the loop is left right after the call.
        TIMERPROC proc = t.Proc;
        proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
        return 0;
      }
    }
  }
  if (lpMsg->hwnd == nullptr) return 0;
  Window *w = FindLive(lpMsg->hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window procedure runs only on the thread that owns the window, so a message copied to
  // another thread is refused.
  if (w->Thread != ntsim::CurrentThread()) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  LRESULT result = Deliver(MyQueue(), Delivery::Posted, lpMsg->hwnd, lpMsg->message, lpMsg->wParam,
                           lpMsg->lParam);
  if (lpMsg->message == WM_PAINT) {
    // Looked up again because the procedure may have destroyed the window.
    Window *painted = Find(lpMsg->hwnd);
    if (painted != nullptr && painted->NeedsPaint) {
      // Windows would send WM_PAINT again and again.
      ntsim::detail::Violate(rule::kPaintNotValidated,
                             "window " + ntsim::detail::Hex(ULONG(ULONG_PTR(lpMsg->hwnd))));
      painted->NeedsPaint = false;
    }
  }
  return result;
}

// ---- Registered messages and the default procedure
// ------------------------------------------------

// One id per name (case aside) for the whole desktop, from the same atom
// table as the classes.
UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
  if (lpString == nullptr || lpString[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (TakeDesktopFault(DesktopFault::RegisterWindowMessage)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  ATOM atom = AtomFor(lpString);
  if (atom == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return atom;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Desktop &d = D();
  DefWindowProcCall call{ntsim::Now(), hWnd, Msg, wParam, lParam};
  // Recorded before anything is done, so the log also holds calls whose handling destroys the
  // window. The window is looked up only after the hook has run.
  d.DefLog.push_back(call);
  if (auto hook = d.DefHook) hook(call);
  Window *w = Find(hWnd);
  switch (Msg) {
    case WM_NCCREATE: {
      auto *cs = reinterpret_cast<CREATESTRUCTA *>(lParam);
      // The name may be a small resource number in place of a pointer, and reading it as text
      // would fault.
      if (w != nullptr && cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName))
        w->Text = cs->lpszName;
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SETTEXT:
      if (w == nullptr) return FALSE;
      w->Text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case WM_GETTEXT:
      return w ? CopyText(w->Text, reinterpret_cast<LPSTR>(lParam), size_t(wParam)) : 0;
    case WM_GETTEXTLENGTH:
      return w ? LRESULT(w->Text.size()) : 0;
    case WM_PAINT:
      // This is what validates the window; without it DispatchMessageA would report a paint that
      // was never validated.
      if (w != nullptr) w->NeedsPaint = false;
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before comparing, so 0xF063 still counts as SC_CLOSE
      // (0xF060).
      if ((wParam & 0xFFF0) == SC_CLOSE) SendInternal(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel goes up the chain of parents until one handles it.
      if (w != nullptr && (w->Style & WS_CHILD) && w->Parent != nullptr)
        return SendInternal(w->Parent, Msg, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

// Calls the procedure without recording a delivery, so inside it InSendMessage still answers for
// the message being handled.
LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

// ---- Timers
// --------------------------------------------------------------------------------------

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  Desktop &d = D();
  if (hWnd != nullptr) {
    Window *w = FindLive(hWnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->Thread != ntsim::CurrentThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  if (TakeDesktopFault(DesktopFault::SetTimer)) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return 0;
  }
  // Besides matching Windows' limits, the lower bound keeps the period above zero, which the
  // catch-up loop in Retrieve needs in order to end.
  uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  Queue &q = MyQueue();
  LONGLONG next = ntsim::Now() + LONGLONG(uElapse) * ntsim::kUnitsPerMs;
  // Setting a timer again replaces it and restarts its period. With no window an id of 0 never
  // matches, so each such call makes a new timer.
  auto same = [&](const Timer &t) {
    return t.Owner == &q && t.Window == hWnd && t.Id == nIDEvent &&
           (hWnd != nullptr || nIDEvent != 0);
  };
  auto it = std::find_if(d.Timers.begin(), d.Timers.end(), same);
  if (it != d.Timers.end()) {
    it->Elapse = uElapse;
    it->Proc = lpTimerFunc;
    it->Next = next;
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
  }
  UINT_PTR id = nIDEvent;
  if (hWnd == nullptr) {
    // A thread timer's id is the system's choice.
    auto taken = [&](UINT_PTR candidate) {
      return std::any_of(d.Timers.begin(), d.Timers.end(),
                         [&](const Timer &t) { return t.Window == nullptr && t.Id == candidate; });
    };
    // Ids still in use by any thread's windowless timers are passed over.
    do id = d.NextThreadTimer++;
    while (taken(id));
  }
  d.Timers.push_back({hWnd, id, &q, uElapse, lpTimerFunc, next});
  // Zero would mean failure, so a window timer with id 0 returns 1. It is stored under 0 all the
  // same, and KillTimer must be given 0.
  return hWnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Desktop &d = D();
  if (hWnd != nullptr) {
    Window *w = FindLive(hWnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->Thread != ntsim::CurrentThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // Only the calling thread's timers are searched, so another thread's windowless timer is not
  // found even if its id is known.
  Queue &q = MyQueue();
  auto it = std::find_if(d.Timers.begin(), d.Timers.end(), [&](const Timer &t) {
    return t.Owner == &q && t.Window == hWnd && t.Id == uIDEvent;
  });
  if (it == d.Timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Since WM_TIMER is made only on retrieval, a tick that was due but not yet fetched disappears
  // with the timer.
  d.Timers.erase(it);
  return TRUE;
}

}  // extern "C"
