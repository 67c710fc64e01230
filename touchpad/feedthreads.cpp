// The feed's inside. Lock order: ProcessorLock (BuildFeed, the processor's
// whole run), then a queue's lock, held only for one insertion, removal,
// emptying or look-copy-remove and never across a call into the client or
// the driver. ReaderLock is the reader's for its whole run and is taken by
// a teardown only once the reader has ended.
#include "feedthreads.h"

#include <cstring>
#include <new>
#include <utility>

#include "waits.h"

namespace {

constexpr WORD kReadSamples = 20;
constexpr DWORD kReadRetryMs = 10;
// A thread ends at its 102nd failed wait.
constexpr int kWaitFailuresTolerated = 100;

// The pad that started each slot's capture, so that an unload can stop
// the captures without the registry's lock or any wait. Only one capture
// per device can be open, so a slot has one owner at a time.
std::atomic<CPad *> CaptureOwners[MAX_DEVICE_SLOTS];

void ClaimCapture(CPad *pad, DeviceId id) {
  BYTE slot = SlotOfDeviceId(id);
  if (slot < MAX_DEVICE_SLOTS) CaptureOwners[slot].store(pad);
}

void ReleaseCapture(CPad *pad) {
  for (auto &owner : CaptureOwners) {
    CPad *expected = pad;
    owner.compare_exchange_strong(expected, nullptr);
  }
}

BOOL Command(CPad *pad, WORD command) {
  CTactoDriver *driver = TheDriver();
  return driver != nullptr && driver->CaptureCommand(pad->Id(), command);
}

bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

void CloseAndClear(HANDLE &handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

void EmptyRawQueue(CPad *pad) {
  CLockGuard guard(&pad->RawQueue.Lock);
  pad->RawQueue.Samples.clear();
}

void EmptyRecordQueue(CPad *pad) {
  CLockGuard guard(&pad->RecordQueue.Lock);
  pad->RecordQueue.Records.clear();
}

// Waits for a feed thread to end while the messages sent to the calling
// thread are still handled: the processor may be sending to its window.
void WaitForEnd(HANDLE thread) {
  while (!WaitServingSentMessages(thread)) Sleep(kReadRetryMs);
}

void PushSamples(CPad *pad, const FeedSample *samples, WORD count) {
  for (WORD i = 0; i < count; ++i) {
    CLockGuard guard(&pad->RawQueue.Lock);
    auto &queue = pad->RawQueue.Samples;
    if (queue.size() >= pad->RawQueueLimit.load()) queue.pop_front();
    try {
      queue.push_back(samples[i]);
    } catch (const std::bad_alloc &) {
      // Lost, as an overflow would lose it.
    }
  }
  SetEvent(pad->DataReadyEvent);
}

DWORD WINAPI ReaderThread(LPVOID parameter) {
  try {
    CPad *pad = static_cast<CPad *>(parameter);
    CLockGuard guard(&pad->ReaderLock);
    int failures = 0;
    HANDLE events[2] = {pad->ReaderRunEvent, pad->ReaderStopEvent};
    for (;;) {
      DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
      if (result == WAIT_OBJECT_0) {
        FeedSample samples[kReadSamples];
        CTactoDriver *driver = TheDriver();
        WORD count = driver != nullptr ? driver->ReadPackets(pad->Id(), samples, kReadSamples) : 0;
        if (count > 0)
          PushSamples(pad, samples, count);
        else
          Sleep(kReadRetryMs);
      } else if (result != WAIT_OBJECT_0 + 1) {
        if (failures > kWaitFailuresTolerated) break;
        ++failures;
      }
      if (Signalled(pad->ReaderStopEvent)) break;
    }
  } catch (...) {
  }
  return 0;
}

void DeliverRecord(CPad *pad, FeedItem &item) {
  HWND window = pad->TargetWindow;
  if (window != nullptr) {
    if (!IsWindow(window)) return;
    WPARAM wParam = WPARAM(reinterpret_cast<ULONG_PTR>(pad));
    if (pad->FeedFlags & FEED_SENDMESSAGE) {
      try {
        SendMessageA(window, pad->Message, wParam, LPARAM(reinterpret_cast<ULONG_PTR>(item.Record())));
      } catch (...) {
      }
      return;
    }
    {
      CLockGuard guard(&pad->RecordQueue.Lock);
      auto &queue = pad->RecordQueue.Records;
      if (queue.size() >= pad->RecordQueueLimit.load()) queue.pop_front();
      try {
        queue.push_back(std::move(item));
      } catch (const std::bad_alloc &) {
        return;
      }
    }
    PostMessageA(window, pad->Message, wParam, 0);
    return;
  }
  if (pad->Callback == nullptr) return;
  try {
    pad->Callback(reinterpret_cast<HPAD>(pad), item.Record(), pad->UserData);
  } catch (...) {
  }
}

DWORD WINAPI ProcessorThread(LPVOID parameter) {
  try {
    CPad *pad = static_cast<CPad *>(parameter);
    // BuildFeed holds it until the feed is whole.
    CLockGuard guard(&pad->ProcessorLock);
    int failures = 0;
    HANDLE events[2] = {pad->DataReadyEvent, pad->ProcessorStopEvent};
    for (;;) {
      DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
      if (result != WAIT_OBJECT_0 && result != WAIT_OBJECT_0 + 1) {
        if (failures > kWaitFailuresTolerated) break;
        ++failures;
      }
      // Reset before the drain: a batch pushed meanwhile is drained now or
      // wakes the next wait.
      ResetEvent(pad->DataReadyEvent);
      for (;;) {
        FeedSample sample;
        {
          CLockGuard queueGuard(&pad->RawQueue.Lock);
          auto &queue = pad->RawQueue.Samples;
          if (queue.empty()) break;
          sample = queue.front();
          queue.pop_front();
        }
        FeedItem item = BuildRecord(sample, pad->FeedFlags, pad->Filter);
        if (item.Valid) DeliverRecord(pad, item);
      }
      if (Signalled(pad->ProcessorStopEvent)) break;
    }
  } catch (...) {
  }
  return 0;
}

// Events and thread of the processor, under ProcessorLock.
BOOL StartProcessor(CPad *pad) {
  CLockGuard guard(&pad->ProcessorLock);
  if (pad->ProcessorThread != nullptr) return TRUE;
  if (pad->ProcessorStopEvent == nullptr)
    pad->ProcessorStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (pad->DataReadyEvent == nullptr)
    pad->DataReadyEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (pad->ProcessorStopEvent == nullptr || pad->DataReadyEvent == nullptr) return FALSE;
  pad->ProcessorThread =
      CreateThread(nullptr, 0, ProcessorThread, pad, 0, &pad->ProcessorThreadId);
  return pad->ProcessorThread != nullptr;
}

// Whether or not the thread still ran, every handle and event is closed:
// a thread that ended by itself leaves no handle that would pass for a feed.
void StopProcessor(CPad *pad) {
  HANDLE thread = pad->ProcessorThread;
  if (thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
    SetEvent(pad->ProcessorStopEvent);
    WaitForEnd(thread);
  }
  CLockGuard guard(&pad->ProcessorLock);
  CloseAndClear(pad->ProcessorThread);
  pad->ProcessorThreadId = 0;
  CloseAndClear(pad->ProcessorStopEvent);
  CloseAndClear(pad->DataReadyEvent);
}

void StopReader(CPad *pad) {
  HANDLE thread = pad->ReaderThread;
  if (thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
    SetEvent(pad->ReaderStopEvent);
    WaitForEnd(thread);
  }
  {
    CLockGuard guard(&pad->ReaderLock);
    CloseAndClear(pad->ReaderThread);
    pad->ReaderThreadId = 0;
    CloseAndClear(pad->ReaderStopEvent);
    CloseAndClear(pad->ReaderRunEvent);
  }
  StopProcessor(pad);
}

}  // namespace

BOOL HasFeed(const CPad *pad) {
  if (pad->Callback == nullptr && pad->TargetWindow == nullptr) return FALSE;
  return pad->ReaderRunEvent != nullptr;
}

BOOL BuildFeed(CPad *pad, DWORD flags) {
  pad->FeedFlags = flags;
  InitFilterState(pad->Filter, flags);
  BOOL built = FALSE;
  {
    CLockGuard guard(&pad->ProcessorLock);
    if (pad->ReaderThread != nullptr) return TRUE;
    if (pad->ReaderStopEvent == nullptr)
      pad->ReaderStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (pad->ReaderRunEvent == nullptr)
      pad->ReaderRunEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (pad->ReaderStopEvent != nullptr && pad->ReaderRunEvent != nullptr)
      pad->ReaderThread = CreateThread(nullptr, 0, ReaderThread, pad, 0, &pad->ReaderThreadId);
    if (pad->ReaderThread != nullptr) {
      SetThreadPriority(pad->ReaderThread, THREAD_PRIORITY_ABOVE_NORMAL);
      built = StartProcessor(pad);
    }
    // Whatever was made goes again: a feed without one of them would
    // pass for one that runs.
    if (!built) StopReader(pad);
  }
  if (!built) {
    pad->TargetWindow = nullptr;
    pad->Message = 0;
    pad->FeedFlags = 0;
  }
  return built;
}

void TeardownFeed(CPad *pad) {
  StopCapture(pad);
  // A refused stop or close means the driver has closed the capture itself
  // (its device went away and came back) or holds it still: closed once
  // more, best effort, and the pad no longer feeds either way, so that a
  // new feed really opens a new capture. The close also ends a held read.
  if (pad->Feeding) {
    Command(pad, CAPTURE_CLOSE);
    pad->Feeding = FALSE;
    ReleaseCapture(pad);
  }
  StopReader(pad);
  // No processor is left to take them.
  EmptyRawQueue(pad);
  pad->TargetWindow = nullptr;
  pad->Message = 0;
  pad->FeedFlags = 0;
}

BOOL StartCapture(CPad *pad) {
  if (pad->Feeding) return TRUE;
  if (!HasFeed(pad)) return FALSE;
  DeviceId id = pad->Id();
  if (!Command(pad, CAPTURE_OPEN)) return FALSE;
  if (!Command(pad, CAPTURE_START)) {
    Command(pad, CAPTURE_CLOSE);
    return FALSE;
  }
  SetEvent(pad->ReaderRunEvent);
  pad->Feeding = TRUE;
  ClaimCapture(pad, id);
  return TRUE;
}

BOOL StopCapture(CPad *pad) {
  if (!pad->Feeding) return TRUE;
  if (!Command(pad, CAPTURE_STOP)) return FALSE;
  BOOL closed = Command(pad, CAPTURE_CLOSE);
  if (closed && pad->ReaderRunEvent != nullptr) {
    ResetEvent(pad->ReaderRunEvent);
    pad->Feeding = FALSE;
    ReleaseCapture(pad);
  }
  EmptyRawQueue(pad);
  EmptyRecordQueue(pad);
  return closed;
}

BOOL PopRecord(CPad *pad, void *buffer, DWORD *size) {
  CLockGuard guard(&pad->RecordQueue.Lock);
  auto &queue = pad->RecordQueue.Records;
  if (queue.empty()) return FALSE;
  // The size is written as well as read.
  if (IsBadReadPtr(size, sizeof *size) || IsBadWritePtr(size, sizeof *size)) return FALSE;
  DWORD needed = queue.front().Size;
  if (*size < needed) {
    *size = needed;
    return FALSE;
  }
  if (IsBadWritePtr(buffer, needed)) return FALSE;
  std::memcpy(buffer, queue.front().Buffer, needed);
  queue.pop_front();
  return TRUE;
}

void StopCapturesAtUnload(CTactoDriver *driver) {
  for (BYTE slot = 0; slot < MAX_DEVICE_SLOTS; ++slot) {
    if (CaptureOwners[slot].exchange(nullptr) == nullptr) continue;
    DeviceId id = DeviceIdOfSlot(slot);
    driver->CaptureCommand(id, CAPTURE_STOP);
    driver->CaptureCommand(id, CAPTURE_CLOSE);
  }
}
