// Pads: what a client's pad handle points at, the process's registry of
// live pads that every handle is tested against, and the use a call keeps
// of a pad so that a ReleasePad on another thread waits for the call to end
// instead of destroying the pad under it.
#pragma once

#include <windows.h>

#include <padproto.h>

#include <atomic>
#include <deque>
#include <set>

#include "filterengine.h"
#include "locks.h"
#include "touchpad.h"

// The samples a feed's reader has read and its processor has not taken yet.
struct CRawQueue {
  std::deque<FeedSample> Samples;
  CSectionLock Lock;
};

// The records of a posted feed that wait for GetData.
struct CRecordQueue {
  std::deque<FeedItem> Records;
  CSectionLock Lock;
};

constexpr DWORD DEFAULT_QUEUE_LIMIT = 30;

class CPad {
 public:
  // `resolved` is a present device's id: the caller has resolved it.
  explicit CPad(DeviceId resolved);
  ~CPad();
  CPad(const CPad &) = delete;
  CPad &operator=(const CPad &) = delete;

  // False when the pad could not get what it needs to be released safely.
  bool Ready() const { return Idle != nullptr; }

  DeviceId Id() const { return deviceId_.load(); }
  void SetId(DeviceId id) { deviceId_.store(id); }

  // The feed, all of it null or 0 while the pad has none.
  DWORD FeedFlags = 0;
  HWND TargetWindow = nullptr;
  DWORD NotifyValue1 = 0;
  UINT Message = 0;
  DWORD NotifyValue2 = 0;
  DWORD UserData = 0;
  FeedCallback Callback = nullptr;
  BOOL Feeding = FALSE;
  HANDLE ReaderStopEvent = nullptr;
  HANDLE ReaderRunEvent = nullptr;
  HANDLE ReaderThread = nullptr;
  DWORD ReaderThreadId = 0;
  CSectionLock ReaderLock;
  CRawQueue RawQueue;
  std::atomic<DWORD> RawQueueLimit{DEFAULT_QUEUE_LIMIT};
  HANDLE ProcessorStopEvent = nullptr;
  HANDLE DataReadyEvent = nullptr;
  HANDLE ProcessorThread = nullptr;
  DWORD ProcessorThreadId = 0;
  CSectionLock ProcessorLock;
  CRecordQueue RecordQueue;
  std::atomic<DWORD> RecordQueueLimit{DEFAULT_QUEUE_LIMIT};
  FilterState Filter{};

  // The calls under way on the pad, counted under the registry's lock; Idle
  // is set whenever the count falls to 0.
  LONG Uses = 0;
  HANDLE Idle = nullptr;

 private:
  std::atomic<DeviceId> deviceId_;
};

// The process's live pads, by address.
class CPadRegistry {
 public:
  // False when the registry could not take the pad.
  bool Insert(CPad *pad);
  bool IsRegistered(const void *handle);
  // The registered pad with one more use, or null.
  CPad *Use(const void *handle);
  void Unuse(CPad *pad);
  // Erases the handle's pad, waits for its uses to end and destroys it, on
  // the calling thread; false when the handle is not registered (then
  // nothing is touched).
  bool Release(const void *handle);
  size_t Size();

 private:
  CSectionLock lock_;  // PadRegistryLock: never held across a call into the driver
  std::set<const void *> pads_;
};

extern CPadRegistry PadRegistry;

inline BOOL IsRegisteredPad(const void *handle) { return PadRegistry.IsRegistered(handle); }

// One use of a pad for the length of an export: empty when the handle is
// not a registered pad.
class CPadUse {
 public:
  explicit CPadUse(const void *handle) : pad_(PadRegistry.Use(handle)) {}
  ~CPadUse() {
    if (pad_ != nullptr) PadRegistry.Unuse(pad_);
  }
  CPadUse(const CPadUse &) = delete;
  CPadUse &operator=(const CPadUse &) = delete;

  explicit operator bool() const { return pad_ != nullptr; }
  CPad *operator->() const { return pad_; }
  CPad *Get() const { return pad_; }

 private:
  CPad *pad_;
};
