// The feed exports. Feeds are not built yet: CreateFeed and CreateCallback
// make none, so every pad stays without a feed and the other exports give
// what they give for a pad that has none.
#include "pads.h"
#include "tactodriver.h"

namespace {

constexpr DWORD kNoLimit = 0xFFFFFFFF;

bool AcceptedLimit(DWORD limit) { return limit != 0 && limit != kNoLimit; }

}  // namespace

extern "C" {

BOOL WINAPI CreateFeed(HPAD pad, HWND window, UINT message, DWORD flags) {
  (void)message;
  (void)flags;
  if (!IsWindow(window) || !IsRegisteredPad(pad)) return FALSE;
  return FALSE;
}

BOOL WINAPI CreateCallback(HPAD pad, FeedCallback callback, DWORD flags, DWORD userData) {
  (void)flags;
  (void)userData;
  if (!IsRegisteredPad(pad) || callback == nullptr) return FALSE;
  return FALSE;
}

BOOL WINAPI DestroyFeed(HPAD pad) { return IsRegisteredPad(pad); }

// Without a feed there is nothing to start.
BOOL WINAPI StartFeed(HPAD pad) {
  (void)pad;
  return FALSE;
}

// Nor anything to stop.
BOOL WINAPI StopFeed(HPAD pad) { return IsRegisteredPad(pad); }

// No record ever waits.
BOOL WINAPI GetData(HPAD pad, void *buffer, DWORD *size) {
  (void)pad;
  (void)buffer;
  (void)size;
  return FALSE;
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

// Only a feed has resolutions.
BOOL WINAPI SetFeedResolution(HPAD pad, DWORD paths, BOOL high) {
  (void)pad;
  (void)paths;
  (void)high;
  return FALSE;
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
