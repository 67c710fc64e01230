// user32's MsgWaitForMultipleObjects: a wait for objects that also ends when
// the thread's queue has what the caller asks for, so that a thread waiting
// for another can still handle the messages sent to it (with the PeekMessage
// or GetMessage that follows). Input counts for as long as it waits in the
// queue, looked at before or not, as QS_ALLPOSTMESSAGE has it for posted
// messages.
#include "desktop.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

constexpr UINT kHotKey = 0x0312;  // WM_HOTKEY

// The test's own thread has no one to wake it: it drives the machine, for
// at most this long without a time-out of its own.
constexpr LONGLONG kTestWaitLimit = ntsim::Ms(10 * 60 * 1000);

DWORD KindOf(UINT msg) {
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return QS_KEY;
  if (msg == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (msg > WM_MOUSEMOVE && msg <= WM_MOUSELAST) return QS_MOUSEBUTTON;
  if (msg == kHotKey) return QS_HOTKEY;
  return QS_POSTMESSAGE;
}

// A queue its test has marked hung leaves everything where it is.
bool HasInput(const Queue &q, DWORD mask) {
  if (q.Frozen) return false;
  if (mask & QS_SENDMESSAGE)
    for (const auto &sent : q.Sent)
      if (!sent->Done) return true;
  for (const MSG &m : q.Posted)
    if ((mask & QS_ALLPOSTMESSAGE) || (mask & KindOf(m.message))) return true;
  if (q.QuitPosted && (mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE))) return true;
  LONGLONG now = ntsim::Now();
  if (mask & QS_TIMER)
    for (const Timer &t : D().Timers)
      if (t.Owner == &q && t.Next <= now) return true;
  if (mask & QS_PAINT)
    for (const auto &[handle, w] : D().Windows)
      if (w->Thread == q.Thread && w->NeedsPaint && IsVisibleTree(*w)) return true;
  return false;
}

LONGLONG NextTimer(const Queue &q) {
  LONGLONG next = -1;
  for (const Timer &t : D().Timers)
    if (t.Owner == &q && (next < 0 || t.Next < next)) next = t.Next;
  return next;
}

// The index of the object a satisfied wait took, or -1.
LONG ObjectIndex(NTSTATUS status, DWORD count) {
  if (status >= STATUS_WAIT_0 && status < NTSTATUS(STATUS_WAIT_0 + count))
    return LONG(status - STATUS_WAIT_0);
  if (status >= STATUS_ABANDONED_WAIT_0 && status < NTSTATUS(STATUS_ABANDONED_WAIT_0 + count))
    return LONG(WAIT_ABANDONED_0 + (status - STATUS_ABANDONED_WAIT_0));
  return -1;
}

}  // namespace

extern "C" {

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, CONST HANDLE *pHandles, BOOL fWaitAll,
                                       DWORD dwMilliseconds, DWORD dwWakeMask) {
  if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount > 0 && pHandles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Waiting for every object and the input at once is not needed here yet.
  if (fWaitAll) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  DWORD injected = ERROR_SUCCESS;
  if (TakeCallFault(CallFault::Wait, &injected)) {
    SetLastError(injected);
    return WAIT_FAILED;
  }
  std::vector<DISPATCHER_HEADER *> objects;
  for (DWORD i = 0; i < nCount; ++i) {
    DISPATCHER_HEADER *o = ntsim::detail::WaitableObjectOf(pHandles[i]);
    if (o == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(o);
  }
  Sweep();
  Queue &q = MyQueue();
  PETHREAD self = ntsim::CurrentThread();
  LONGLONG deadline =
      dwMilliseconds == INFINITE ? -1 : ntsim::Now() + LONGLONG(dwMilliseconds) * ntsim::kUnitsPerMs;
  for (;;) {
    // The objects come first, the lowest index first, as in any wait.
    if (!objects.empty()) {
      LONGLONG now = ntsim::Now();
      LONG index = ObjectIndex(
          ntsim::detail::WaitObjects(objects, WaitAny, &now, "MsgWaitForMultipleObjects"), nCount);
      if (index >= 0) return DWORD(index);
    }
    if (HasInput(q, dwWakeMask)) return WAIT_OBJECT_0 + nCount;
    LONGLONG now = ntsim::Now();
    if (deadline >= 0 && now >= deadline) return WAIT_TIMEOUT;
    if (self->Adopted) {
      auto ready = [&] {
        for (DISPATCHER_HEADER *o : objects)
          if (ntsim::detail::IsSignalled(o, self)) return true;
        return HasInput(q, dwWakeMask);
      };
      LONGLONG limit = deadline >= 0 ? deadline - now : kTestWaitLimit;
      if (!ntsim::RunUntil(ready, limit)) {
        if (deadline < 0) Fatal("MsgWaitForMultipleObjects", "the test's thread waits for good");
        if (ntsim::Now() < deadline) ntsim::Advance(deadline - ntsim::Now());
      }
      continue;
    }
    std::vector<DISPATCHER_HEADER *> all = objects;
    all.push_back(&q.Wake.Header);
    LONGLONG due = deadline;
    if (dwWakeMask & QS_TIMER) {
      LONGLONG timer = NextTimer(q);
      if (timer >= 0 && (due < 0 || timer < due)) due = timer;
    }
    bool answers = (dwWakeMask & QS_SENDMESSAGE) != 0;
    if (answers) ++q.Pumping;
    NTSTATUS status = ntsim::detail::WaitObjects(std::move(all), WaitAny, due >= 0 ? &due : nullptr,
                                                 "MsgWaitForMultipleObjects");
    if (answers) {
      --q.Pumping;
      q.LastLook = ntsim::Now();
    }
    LONG index = ObjectIndex(status, nCount);
    if (index >= 0) return DWORD(index);
    // The queue's wake or a timer's time: look again.
  }
}

}  // extern "C"
