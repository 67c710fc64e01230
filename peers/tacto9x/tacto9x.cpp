/*
 * Answers numbered service calls on a virtual 9x device, either here or by turning them into NT
 * control requests on a driver handle opened per session. Install registers the callbacks; Control
 * finds the session and picks the handler, and Pass blocks until the driver is done. Event waits
 * and tap feedback leave the caller free instead: Await parks a thread on the driver's request,
 * and its callback completes the caller's request or posts a window message. Those threads hold
 * plain Session pointers, so a closed session is only marked Closed and stays in the map until the
 * next Install.
 */
#include "tacto9x.h"

#include <padproto.h>
#include <vxdsvc.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "native_io.h"
#include "ntnative.h"
#include "win32sim.h"

namespace tacto9x {

namespace {

// One open of the device: a handle of its own to padfilter's control device
// in the opener's process, and what waits on it.
struct Session {
  PEPROCESS Process = nullptr;
  HANDLE Driver = nullptr;
  // Set on close and checked by Await, so a driver request that ends afterwards runs no callback.
  bool Closed = false;

  // The caller's service 15 that waits here, and the driver wait behind it.
  bool AgentWaiting = false;
  ULONG AgentRequest = 0;
  LPVOID AgentOut = nullptr;
  DWORD AgentOutSize = 0;
  bool DriverWaitPending = false;
  // The driver fills the status block and the record after ArmDriverWait has returned, so both
  // live in the session and not on a stack.
  IO_STATUS_BLOCK WaitIosb{};
  AgentEvent WaitRecord{};
  // Events that arrived while no caller waited, oldest first; WaitEvent takes from here before it
  // turns to the driver.
  std::deque<AgentEvent> Queued;

  // The tap-speed dialog's window, told of taps by posted messages.
  HWND FeedbackWindow = nullptr;
  UINT FeedbackMessage = 0;
  TapFeedbackRequest FeedbackRequest{};
  // True while the driver holds a feedback request; it keeps TapFeedback from arming a second one
  // with its own waiting thread.
  bool FeedbackPending = false;
  IO_STATUS_BLOCK FeedbackIosb{};
  TapFeedbackReply FeedbackReply{};
};

struct State {
  std::string Mark;
  std::map<ULONG, std::unique_ptr<Session>> Sessions;
  // The session whose WAIT_ARM came last; RaiseEvent delivers to this one alone.
  ULONG LastWaiter = 0;
  int VersionMode = 0;  // 0 the driver's, 1 fixed, 2 failing
  InterfaceVersion Version{};
  std::vector<KeyInjection> Keys;
  std::vector<ServiceCall> Calls;
};

State *g_state = nullptr;

// Makes the state on first use, so the functions below work before Install too, but Install then
// starts from a fresh State and drops what they set.
State &S() {
  if (g_state == nullptr) g_state = new State;
  return *g_state;
}

// Zero means that a service has no NT counterpart; Control turns it into ERROR_INVALID_FUNCTION.
ULONG NtCode(DWORD service) {
  switch (service) {
    case VXD_PAD_GET_VERSION: return IOCTL_PAD_GET_VERSION;
    case VXD_PAD_GET_DEVICE_INFO: return IOCTL_PAD_GET_DEVICE_INFO;
    case VXD_PAD_SET_ACCELERATION: return IOCTL_PAD_SET_ACCELERATION;
    case VXD_PAD_CAPTURE: return IOCTL_PAD_CAPTURE;
    case VXD_PAD_TAP_FEEDBACK: return IOCTL_PAD_TAP_FEEDBACK;
    case VXD_PAD_RELOAD: return IOCTL_PAD_RELOAD;
    case VXD_PAD_REGION_STATUS: return IOCTL_PAD_REGION_STATUS;
    case VXD_PAD_GET_SETTINGS: return IOCTL_PAD_GET_SETTINGS;
    case VXD_PAD_SET_SETTINGS: return IOCTL_PAD_SET_SETTINGS;
    case VXD_PAD_GET_FIRMWARE: return IOCTL_PAD_GET_FIRMWARE;
    case VXD_PAD_WAIT_EVENT: return IOCTL_PAD_WAIT_EVENT;
    default: return 0;
  }
}

// STATUS_PENDING counts as a success status, so a caller must wait for the final status before it
// converts one.
DWORD ErrorOf(NTSTATUS status) {
  if (NT_SUCCESS(status)) return ERROR_SUCCESS;
  switch (status) {
    case STATUS_BUFFER_TOO_SMALL: return ERROR_INSUFFICIENT_BUFFER;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_CANCELLED: return ERROR_OPERATION_ABORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// The event starts unsignalled and belongs to the caller: Pass closes its own, and the two Arm
// functions close theirs unless they hand it to Await.
HANDLE NewEvent() {
  HANDLE event = nullptr;
  NtCreateEvent(&event, EVENT_ALL_ACCESS, nullptr, NotificationEvent, FALSE);
  return event;
}

// A request to the driver that completes in the caller's time, as a plain
// service of this device does.
DWORD Pass(Session &s, ULONG code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, DWORD *bytes) {
  HANDLE done = NewEvent();
  IO_STATUS_BLOCK iosb{};
  NTSTATUS status = NtDeviceIoControlFile(s.Driver, done, nullptr, nullptr, &iosb, code, in, inSize, out, outSize);
  // The status block, the event and the caller's buffers must outlive the request, so the wait has
  // no time limit.
  if (status == STATUS_PENDING) {
    NtWaitForSingleObject(done, FALSE, nullptr);
    status = iosb.Status;
  }
  NtClose(done);
  *bytes = NT_ERROR(status) ? 0 : DWORD(iosb.Information);
  // A warning such as STATUS_BUFFER_OVERFLOW is not an NT_ERROR, so its byte count is kept
  // although the caller gets ERROR_GEN_FAILURE.
  return ErrorOf(status);
}

// Hands an event to the waiting caller or queues it; both the driver's events and those of
// RaiseEvent come through here.
void Deliver(Session &s, const AgentEvent &event) {
  if (s.AgentWaiting && s.AgentOutSize >= sizeof(AgentEvent)) {
    std::memcpy(s.AgentOut, &event, sizeof event);
    // Cleared before the completion, so that a new wait which follows from it finds the place
    // free.
    s.AgentWaiting = false;
    win32sim::CompleteVxdRequest(s.AgentRequest, ERROR_SUCCESS, sizeof event);
  } else {
    s.Queued.push_back(event);
  }
}

// Waits for a request the driver holds, on a thread of the session's process.
void Await(Session *s, IO_STATUS_BLOCK *iosb, HANDLE done, std::function<void()> then) {
  // The thread runs in the session's process because the event handle was created there.
  ntsim::StartThread(
      s->Process,
      [s, iosb, done, then] {
        NtWaitForSingleObject(done, FALSE, nullptr);
        NtClose(done);
        (void)iosb;
        if (!s->Closed) then();
      },
      "tacto9x wait");
}

// Runs on Await's thread. An event that finds no caller is queued by Deliver; a failure that finds
// none is dropped, and the next WAIT_ARM arms the driver again.
void DriverWaitDone(Session &s) {
  s.DriverWaitPending = false;
  if (NT_SUCCESS(s.WaitIosb.Status) && s.WaitIosb.Information >= sizeof(AgentEvent)) {
    Deliver(s, s.WaitRecord);
  } else if (s.AgentWaiting) {
    // The driver's wait ended empty (a cancel): so does the caller's.
    s.AgentWaiting = false;
    win32sim::CompleteVxdRequest(s.AgentRequest, ErrorOf(s.WaitIosb.Status), 0);
  }
}

// The driver's own wait behind the caller's; false when the driver
// answered at once (the record and status block then tell how).
bool ArmDriverWait(Session &s) {
  s.DriverWaitPending = true;
  std::memset(&s.WaitRecord, 0, sizeof s.WaitRecord);
  // The same record is the input and the output, so the command is written afresh before each
  // request.
  s.WaitRecord.Op = WAIT_ARM;
  s.WaitIosb = {};
  HANDLE done = NewEvent();
  NTSTATUS status = NtDeviceIoControlFile(s.Driver, done, nullptr, nullptr, &s.WaitIosb, IOCTL_PAD_WAIT_EVENT,
                                          &s.WaitRecord, sizeof s.WaitRecord, &s.WaitRecord, sizeof s.WaitRecord);
  if (status == STATUS_PENDING) {
    Session *session = &s;
    Await(session, &s.WaitIosb, done, [session] { DriverWaitDone(*session); });
    return true;
  }
  NtClose(done);
  s.DriverWaitPending = false;
  // An immediate failure need not fill the status block, so the returned status is stored for
  // WaitEvent to read.
  s.WaitIosb.Status = status;
  if (NT_ERROR(status)) s.WaitIosb.Information = 0;
  return false;
}

DWORD WaitEvent(Session &s, ULONG session, const win32sim::VxdRequest &r, DWORD *bytes) {
  if (r.InSize < sizeof(SlotCommand)) return ERROR_INSUFFICIENT_BUFFER;
  // The operation is the second 16-bit word of the input. Anything but WAIT_ARM goes straight to
  // the driver.
  USHORT op = static_cast<const USHORT *>(r.InBuffer)[1];
  if (op != WAIT_ARM) return Pass(s, IOCTL_PAD_WAIT_EVENT, r.InBuffer, r.InSize, r.OutBuffer, r.OutSize, bytes);
  if (r.OutSize < sizeof(AgentEvent)) return ERROR_INSUFFICIENT_BUFFER;
  S().LastWaiter = session;
  if (!s.Queued.empty()) {
    std::memcpy(r.OutBuffer, &s.Queued.front(), sizeof(AgentEvent));
    s.Queued.pop_front();
    *bytes = sizeof(AgentEvent);
    return ERROR_SUCCESS;
  }
  if (s.AgentWaiting) return ERROR_SUCCESS;  // one wait at a time, as the driver answers a second
  // A driver wait can outlast the caller's: when RaiseEvent or a cancel ended the caller's wait,
  // the driver's is still pending and serves this caller without being armed again.
  if (!s.DriverWaitPending && !ArmDriverWait(s)) {
    if (NT_SUCCESS(s.WaitIosb.Status) && s.WaitIosb.Information >= sizeof(AgentEvent)) {
      std::memcpy(r.OutBuffer, &s.WaitRecord, sizeof(AgentEvent));
      *bytes = sizeof(AgentEvent);
    }
    return ErrorOf(s.WaitIosb.Status);
  }
  // Remembers where the answer goes; ERROR_IO_PENDING leaves the request open until Deliver or
  // DriverWaitDone completes it by this number.
  s.AgentWaiting = true;
  s.AgentRequest = r.Id;
  s.AgentOut = r.OutBuffer;
  s.AgentOutSize = r.OutSize;
  return ERROR_IO_PENDING;
}

void FeedbackDone(Session &s);

// Sends the latest FeedbackRequest to the driver. If the driver answers at once, nothing is posted
// and the chain of requests stops here.
void ArmFeedback(Session &s) {
  s.FeedbackPending = true;
  s.FeedbackIosb = {};
  HANDLE done = NewEvent();
  NTSTATUS status =
      NtDeviceIoControlFile(s.Driver, done, nullptr, nullptr, &s.FeedbackIosb, IOCTL_PAD_TAP_FEEDBACK,
                            &s.FeedbackRequest, sizeof s.FeedbackRequest, &s.FeedbackReply, sizeof s.FeedbackReply);
  if (status == STATUS_PENDING) {
    Session *session = &s;
    Await(session, &s.FeedbackIosb, done, [session] { FeedbackDone(*session); });
    return;
  }
  NtClose(done);
  s.FeedbackPending = false;
}

// Each tap ends one driver request, so this posts the reply and arms the next. A failed or short
// reply, or a cleared window, ends the chain.
void FeedbackDone(Session &s) {
  s.FeedbackPending = false;
  if (!NT_SUCCESS(s.FeedbackIosb.Status) || s.FeedbackIosb.Information < sizeof(TapFeedbackReply)) return;
  if (s.FeedbackWindow == nullptr) return;
  PostMessageA(s.FeedbackWindow, s.FeedbackMessage, s.FeedbackReply.Value, s.FeedbackReply.SecondValue);
  ArmFeedback(s);
}

// The tap-speed dialog hands over its window and message; the device
// reports each tap by a posted message, as long as the window is set.
DWORD TapFeedback(Session &s, const win32sim::VxdRequest &r, DWORD *bytes) {
  *bytes = 0;
  if (r.InSize < sizeof(TapFeedbackRequest)) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(&s.FeedbackRequest, r.InBuffer, sizeof s.FeedbackRequest);
  // The window is cleared before the driver is told, so a request that ends because of the cancel
  // posts nothing and is not armed again.
  bool on = s.FeedbackRequest.Mode != TAPFB_CANCEL && s.FeedbackRequest.Window != 0;
  s.FeedbackWindow = on ? reinterpret_cast<HWND>(ULONG_PTR(s.FeedbackRequest.Window)) : nullptr;
  s.FeedbackMessage = s.FeedbackRequest.Message;
  if (!on) {
    DWORD none = 0;
    return Pass(s, IOCTL_PAD_TAP_FEEDBACK, &s.FeedbackRequest, sizeof s.FeedbackRequest, nullptr, 0, &none);
  }
  if (s.FeedbackPending) {
    // The driver answers a second request at once and keeps the new copy.
    DWORD none = 0;
    TapFeedbackReply ignored{};
    return Pass(s, IOCTL_PAD_TAP_FEEDBACK, &s.FeedbackRequest, sizeof s.FeedbackRequest, &ignored, sizeof ignored,
                &none);
  }
  ArmFeedback(s);
  return ERROR_SUCCESS;
}

// Supplies the scan code along with the virtual key, as a real key press would carry both.
void Key(BYTE vk, DWORD flags) { keybd_event(vk, BYTE(MapVirtualKeyA(vk, 0)), flags, 0); }

DWORD InjectKey(const win32sim::VxdRequest &r, DWORD *bytes) {
  if (r.InSize < 4) return ERROR_INSUFFICIENT_BUFFER;
  USHORT key = static_cast<const USHORT *>(r.InBuffer)[0];
  // Recorded before the switch, so codes that press no key are listed as well.
  S().Keys.push_back({key, r.Process, ntsim::Now()});
  switch (key) {
    case VXD_KEY_ALT_RIGHT:
    case VXD_KEY_ALT_LEFT: {
      BYTE arrow = key == VXD_KEY_ALT_RIGHT ? VK_RIGHT : VK_LEFT;
      Key(VK_MENU, 0);
      // Arrow keys share scan codes with the numeric keypad; the extended flag marks the separate
      // arrow keys. Alt goes down first and up last so that it covers the whole arrow stroke.
      Key(arrow, KEYEVENTF_EXTENDEDKEY);
      Key(arrow, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
      Key(VK_MENU, KEYEVENTF_KEYUP);
      break;
    }
    case VXD_KEY_CTRL_DOWN: Key(VK_CONTROL, 0); break;
    case VXD_KEY_CTRL_UP: Key(VK_CONTROL, KEYEVENTF_KEYUP); break;
    case VXD_KEY_SHIFT_DOWN: Key(VK_SHIFT, 0); break;
    case VXD_KEY_SHIFT_UP: Key(VK_SHIFT, KEYEVENTF_KEYUP); break;
    default: break;  // the session markers only tell the device what follows
  }
  // The first four input bytes are echoed when there is room; a smaller output buffer still
  // succeeds, with a count of 0.
  if (r.OutSize >= 4) {
    std::memcpy(r.OutBuffer, r.InBuffer, 4);
    *bytes = 4;
  }
  return ERROR_SUCCESS;
}

DWORD Control(const win32sim::VxdRequest &r, DWORD *bytes) {
  State &st = S();
  // Logged before the session lookup, so calls with an unknown session are recorded too.
  st.Calls.push_back({r.Service, r.Process, r.Overlapped});
  auto it = st.Sessions.find(r.Session);
  if (it == st.Sessions.end()) return ERROR_INVALID_HANDLE;
  Session &s = *it->second;
  // The driver handle is valid only in the process that opened it, so the rest of the call runs as
  // that process.
  ntsim::ScopedProcess as(s.Process);
  *bytes = 0;
  switch (r.Service) {
    case VXD_PAD_GET_VERSION:
      if (st.VersionMode == 2) return ERROR_GEN_FAILURE;
      if (st.VersionMode == 1) {
        if (r.OutSize < sizeof(InterfaceVersion)) return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(r.OutBuffer, &st.Version, sizeof st.Version);
        *bytes = sizeof st.Version;
        return ERROR_SUCCESS;
      }
      break;
    case VXD_PAD_INJECT_KEY: return InjectKey(r, bytes);
    case VXD_PAD_TAP_FEEDBACK: return TapFeedback(s, r, bytes);
    case VXD_PAD_WAIT_EVENT: return WaitEvent(s, r.Session, r, bytes);
    default: break;
  }
  ULONG code = NtCode(r.Service);
  if (code == 0) return ERROR_INVALID_FUNCTION;
  return Pass(s, code, r.InBuffer, r.InSize, r.OutBuffer, r.OutSize, bytes);
}

}  // namespace

void Install() {
  // Drops the old sessions, logs, queued events and version answer together.
  delete g_state;
  g_state = new State;
  win32sim::VxdDevice device;
  device.Open = [](ULONG session, PEPROCESS process) -> DWORD {
    auto s = std::make_unique<Session>();
    s->Process = process;
    ntsim::ScopedProcess as(process);
    // The session enters the map only once its driver handle is open, so a failed open leaves
    // nothing behind.
    if (!NT_SUCCESS(peers::OpenDevice("\\??\\TACTRA", &s->Driver, false))) return ERROR_FILE_NOT_FOUND;
    S().Sessions[session] = std::move(s);
    return ERROR_SUCCESS;
  };
  device.Control = Control;
  device.Close = [](ULONG session) {
    auto it = S().Sessions.find(session);
    if (it == S().Sessions.end()) return;
    Session &s = *it->second;
    // The session's memory stays for its waiters; its driver handle goes,
    // which ends whatever the driver still holds of it.
    s.Closed = true;
    // Closed and this flag are set before NtClose, because closing the handle can end the driver's
    // requests and wake the waiting threads.
    s.AgentWaiting = false;
    ntsim::ScopedProcess as(s.Process);
    NtClose(s.Driver);
  };
  device.Cancelled = [](const win32sim::VxdRequest &r) {
    auto it = S().Sessions.find(r.Session);
    // The number must match, so cancelling some other request leaves the wait alone. The driver's
    // wait stays armed, and an event it brings later is queued.
    if (it != S().Sessions.end() && it->second->AgentWaiting && it->second->AgentRequest == r.Id)
      it->second->AgentWaiting = false;
  };
  win32sim::RegisterVxd("TACTO", device);
}

void AnswerVersion(BYTE major, BYTE minor) {
  S().VersionMode = 1;
  S().Version = {major, minor};
}

void FailVersion() { S().VersionMode = 2; }

void AnswerVersionFromDriver() { S().VersionMode = 0; }

std::vector<KeyInjection> InjectedKeys() { return S().Keys; }

std::vector<ServiceCall> Calls() { return S().Calls; }

void RaiseEvent(ULONG code, ULONG wParam, ULONG lParam) {
  State &st = S();
  auto it = st.Sessions.find(st.LastWaiter);
  // With no session that has waited yet, or a closed one, the event is dropped and not queued.
  if (it == st.Sessions.end() || it->second->Closed) return;
  AgentEvent event{};
  event.Code = code;
  event.WParam = wParam;
  event.LParam = lParam;
  Deliver(*it->second, event);
}

}  // namespace tacto9x
