// The lstr* string calls of kernel32. A null string reads as empty and a
// null target is refused, as Windows' own guards around them do.
#include <cctype>
#include <cstring>

#include "internal.h"

extern "C" {

// Null-tolerant wrappers over the C string functions, working byte by byte with no locale
// collation; the copying calls return their target.
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr) return nullptr;
  std::strcpy(lpString1, lpString2 ? lpString2 : "");
  return lpString1;
}

// iMaxLength counts the terminator: with 4, "abcdef" is stored as "abc" and a zero. At zero or
// below nothing is written.
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (lpString1 == nullptr || iMaxLength <= 0) return lpString1;
  const char *from = lpString2 ? lpString2 : "";
  int i = 0;
  for (; i < iMaxLength - 1 && from[i] != 0; ++i) lpString1[i] = from[i];
  lpString1[i] = 0;
  return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr) return nullptr;
  std::strcat(lpString1, lpString2 ? lpString2 : "");
  return lpString1;
}

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? int(std::strlen(lpString)) : 0; }

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  int c = std::strcmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
  // Reduces strcmp's result, whose size is unspecified, to -1, 0 or 1.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  // Bytes are read unsigned because tolower is undefined for negative values other than EOF.
  const unsigned char *a = reinterpret_cast<const unsigned char *>(lpString1 ? lpString1 : "");
  const unsigned char *b = reinterpret_cast<const unsigned char *>(lpString2 ? lpString2 : "");
  for (;; ++a, ++b) {
    int x = std::tolower(*a), y = std::tolower(*b);
    if (x != y) return x < y ? -1 : 1;
    // x equals y here, so one test finds both ends.
    if (x == 0) return 0;
  }
}

}  // extern "C"
