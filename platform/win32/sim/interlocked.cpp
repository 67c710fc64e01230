// kernel32's interlocked arithmetic. The simulated PC has one processor and
// a thread gives it up only when it waits, but the calls stay atomic anyway.
#include <windows.h>

extern "C" {

LONG WINAPI InterlockedIncrement(LONG volatile *lpAddend) {
  return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedDecrement(LONG volatile *lpAddend) {
  return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

}  // extern "C"
