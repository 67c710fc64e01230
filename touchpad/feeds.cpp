// The feed exports: each keeps a use of its pad for the length of the call,
// so that a ReleasePad on another thread waits for it.
#include "feedthreads.h"
#include "pads.h"
#include "tactodriver.h"

namespace {

constexpr DWORD kNoLimit = 0xFFFFFFFF;

bool AcceptedLimit(DWORD limit) { return limit != 0 && limit != kNoLimit; }

}  // namespace

extern "C" {

BOOL WINAPI CreateFeed(HPAD handle, HWND window, UINT message, DWORD flags) {
  // A window that is not one leaves the pad and its feed alone.
  if (!IsWindow(window)) return FALSE;
  CPadUse pad(handle);
  if (!pad) return FALSE;
  TeardownFeed(pad.Get());
  pad->TargetWindow = window;
  pad->Message = message;
  return BuildFeed(pad.Get(), flags);
}

BOOL WINAPI CreateCallback(HPAD handle, FeedCallback callback, DWORD flags, DWORD userData) {
  CPadUse pad(handle);
  if (!pad || callback == nullptr) return FALSE;
  // The teardown clears the window: the feed becomes a callback feed.
  TeardownFeed(pad.Get());
  pad->Callback = callback;
  pad->UserData = userData;
  return BuildFeed(pad.Get(), flags);
}

BOOL WINAPI DestroyFeed(HPAD handle) {
  CPadUse pad(handle);
  if (!pad) return FALSE;
  TeardownFeed(pad.Get());
  return TRUE;
}

BOOL WINAPI StartFeed(HPAD handle) {
  CPadUse pad(handle);
  return pad ? StartCapture(pad.Get()) : FALSE;
}

BOOL WINAPI StopFeed(HPAD handle) {
  CPadUse pad(handle);
  return pad ? StopCapture(pad.Get()) : FALSE;
}

BOOL WINAPI GetData(HPAD handle, void *buffer, DWORD *size) {
  CPadUse pad(handle);
  return pad ? PopRecord(pad.Get(), buffer, size) : FALSE;
}

DWORD WINAPI GetRawBufferSize(HPAD handle) {
  CPadUse pad(handle);
  return pad ? pad->RawQueueLimit.load() : kNoLimit;
}

BOOL WINAPI SetRawBufferSize(HPAD handle, DWORD limit) {
  CPadUse pad(handle);
  if (!pad || !AcceptedLimit(limit)) return FALSE;
  pad->RawQueueLimit.store(limit);
  return TRUE;
}

DWORD WINAPI GetProcessedBufferSize(HPAD handle) {
  CPadUse pad(handle);
  return pad ? pad->RecordQueueLimit.load() : kNoLimit;
}

BOOL WINAPI SetProcessedBufferSize(HPAD handle, DWORD limit) {
  CPadUse pad(handle);
  if (!pad || !AcceptedLimit(limit)) return FALSE;
  pad->RecordQueueLimit.store(limit);
  return TRUE;
}

// From the next sample on; only paths the feed has change.
BOOL WINAPI SetFeedResolution(HPAD handle, DWORD paths, BOOL high) {
  CPadUse pad(handle);
  if (!pad || !HasFeed(pad.Get())) return FALSE;
  BYTE shift = high ? 1 : 2;
  if ((paths & FEED_FILTER_B) && (pad->FeedFlags & FEED_FILTER_B)) pad->Filter.BShift.store(shift);
  if ((paths & FEED_FILTER_A) && (pad->FeedFlags & FEED_FILTER_A)) pad->Filter.AShift.store(shift);
  return TRUE;
}

BOOL WINAPI EnableWindowsCursor(HPAD handle, BOOL on) {
  CPadUse pad(handle);
  CTactoDriver *driver = TheDriver();
  if (!pad || driver == nullptr) return FALSE;
  return driver->CaptureCommand(pad->Id(), on ? CAPTURE_CURSOR_ON : CAPTURE_CURSOR_OFF);
}

BOOL WINAPI CreateNotify(HPAD handle, DWORD value1, DWORD value2) {
  CPadUse pad(handle);
  if (!pad) return FALSE;
  pad->NotifyValue1 = value1;
  pad->NotifyValue2 = value2;
  return FALSE;
}

BOOL WINAPI DestroyNotify(HPAD handle) {
  CPadUse pad(handle);
  if (!pad) return FALSE;
  pad->NotifyValue1 = 0;
  pad->NotifyValue2 = 0;
  return TRUE;
}

}  // extern "C"
