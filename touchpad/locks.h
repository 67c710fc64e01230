// The library's locks: a base with a waitable handle, a recursive section
// of the process's threads, and the guard through which every lock of the
// library is taken, so that it is let go on every way out of a scope.
#pragma once

#include <windows.h>

class CSyncBase {
 public:
  CSyncBase() = default;
  CSyncBase(const CSyncBase &) = delete;
  CSyncBase &operator=(const CSyncBase &) = delete;

  // TRUE when the wait for the handle is satisfied in time.
  virtual BOOL Lock(DWORD timeout);
  // Does nothing.
  virtual BOOL Unlock(LONG count, LONG *previous);
  virtual BOOL Unlock() = 0;
  // Closes the handle.
  virtual ~CSyncBase();

  HANDLE Handle() const { return handle_; }

 protected:
  HANDLE handle_ = nullptr;
};

// A critical section: taken again by the thread that holds it.
class CSectionLock : public CSyncBase {
 public:
  CSectionLock();
  ~CSectionLock() override;

  // Never fails and ignores the time-out.
  BOOL Lock(DWORD timeout) override;
  BOOL Unlock(LONG count, LONG *previous) override;
  BOOL Unlock() override;

 private:
  CRITICAL_SECTION section_;
};

class CLockGuard {
 public:
  explicit CLockGuard(CSyncBase *object, BOOL lockNow = TRUE);
  ~CLockGuard();
  CLockGuard(const CLockGuard &) = delete;
  CLockGuard &operator=(const CLockGuard &) = delete;

  BOOL Lock(DWORD timeout = INFINITE);
  // TRUE once the lock is let go; an object that refuses keeps it acquired.
  BOOL Unlock();
  BOOL Acquired() const { return acquired_; }

 private:
  CSyncBase *object_;
  HANDLE handle_;  // the object's at construction; kept, not used
  BOOL acquired_;
};
