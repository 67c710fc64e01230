// user32's wsprintfA: the C library's formatting into a buffer of at most
// 1024 characters, as user32 limits it.
#include <cstdarg>
#include <cstdio>

#include "desktop.h"

extern "C" int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  if (lpOut == nullptr || lpFmt == nullptr) return 0;
  va_list args;
  va_start(args, lpFmt);
  int n = std::vsnprintf(lpOut, 1025, lpFmt, args);
  va_end(args);
  return n < 0 ? 0 : (n > 1024 ? 1024 : n);
}
