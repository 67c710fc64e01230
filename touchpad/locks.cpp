// The lock classes.
#include "locks.h"

BOOL CSyncBase::Lock(DWORD timeout) {
  return WaitForSingleObject(handle_, timeout) == WAIT_OBJECT_0;
}

BOOL CSyncBase::Unlock(LONG count, LONG *previous) {
  (void)count;
  (void)previous;
  return TRUE;
}

CSyncBase::~CSyncBase() {
  if (handle_ != nullptr) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
}

CSectionLock::CSectionLock() { InitializeCriticalSection(&section_); }

CSectionLock::~CSectionLock() { DeleteCriticalSection(&section_); }

BOOL CSectionLock::Lock(DWORD timeout) {
  (void)timeout;
  EnterCriticalSection(&section_);
  return TRUE;
}

BOOL CSectionLock::Unlock(LONG count, LONG *previous) {
  (void)count;
  (void)previous;
  return TRUE;
}

BOOL CSectionLock::Unlock() {
  LeaveCriticalSection(&section_);
  return TRUE;
}

CLockGuard::CLockGuard(CSyncBase *object, BOOL lockNow)
    : object_(object), handle_(object->Handle()), acquired_(FALSE) {
  (void)handle_;
  if (lockNow) Lock(INFINITE);
}

CLockGuard::~CLockGuard() { Unlock(); }

BOOL CLockGuard::Lock(DWORD timeout) {
  acquired_ = object_->Lock(timeout);
  return acquired_;
}

BOOL CLockGuard::Unlock() {
  if (acquired_) acquired_ = !object_->Unlock();
  return !acquired_;
}
