// A library with a data section that every process mapping it shares, for
// the loader's tests, beside a counter of its own per process.
#include <windows.h>

namespace {

__attribute__((section(".shared"))) LONG g_shared = 100;
LONG g_private = 100;

}  // namespace

extern "C" {

__declspec(dllexport) LONG WINAPI BumpShared(void) { return InterlockedIncrement(&g_shared); }
__declspec(dllexport) LONG WINAPI BumpPrivate(void) { return InterlockedIncrement(&g_private); }

}  // extern "C"
