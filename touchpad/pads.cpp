// Pads and the pad registry.
#include "pads.h"

#include <new>

#include "feedthreads.h"
#include "waits.h"

CPadRegistry PadRegistry;

CPad::CPad(DeviceId resolved) : deviceId_(resolved) {
  // Set while no call uses the pad.
  Idle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

// The feed goes first, its threads ended; then the members go in the
// reverse order of their making: the record queue, ProcessorLock, the raw
// queue, ReaderLock.
CPad::~CPad() {
  TeardownFeed(this);
  if (Idle != nullptr) CloseHandle(Idle);
}

bool CPadRegistry::Insert(CPad *pad) {
  CLockGuard guard(&lock_);
  try {
    pads_.insert(pad);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool CPadRegistry::IsRegistered(const void *handle) {
  CLockGuard guard(&lock_);
  return pads_.count(handle) != 0;
}

CPad *CPadRegistry::Use(const void *handle) {
  CLockGuard guard(&lock_);
  if (pads_.count(handle) == 0) return nullptr;
  CPad *pad = static_cast<CPad *>(const_cast<void *>(handle));
  if (pad->Uses++ == 0) ResetEvent(pad->Idle);
  return pad;
}

// The count falls and the event is set under the lock, so a ReleasePad that
// sees no use left knows the last user has let go of the pad.
void CPadRegistry::Unuse(CPad *pad) {
  CLockGuard guard(&lock_);
  if (--pad->Uses == 0) SetEvent(pad->Idle);
}

bool CPadRegistry::Release(const void *handle) {
  CPad *pad = nullptr;
  {
    CLockGuard guard(&lock_);
    if (pads_.erase(handle) == 0) return false;
    pad = static_cast<CPad *>(const_cast<void *>(handle));
  }
  // No call can take the pad any more; those that took it before end first.
  for (;;) {
    {
      CLockGuard guard(&lock_);
      if (pad->Uses == 0) break;
    }
    if (!WaitServingSentMessages(pad->Idle)) Sleep(10);
  }
  delete pad;
  return true;
}

size_t CPadRegistry::Size() {
  CLockGuard guard(&lock_);
  return pads_.size();
}
