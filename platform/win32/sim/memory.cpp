// kernel32's pointer probes. A simulated program's memory is the host
// process's, so a range is good when the host maps every byte of it with
// the access asked for; the probe reads the host's map of itself and never
// touches the range.
#include <cstdio>

#include "internal.h"

namespace {

// Every byte of [begin, begin + size) lies in mappings that allow `access`
// ('r' or 'w').
bool Mapped(const volatile void *address, UINT_PTR size, char access) {
  unsigned long long begin = reinterpret_cast<ULONG_PTR>(address);
  unsigned long long end = begin + size;
  FILE *maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  unsigned long long covered = begin;  // the ranges are in address order
  char line[512];
  while (covered < end && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long from = 0, to = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &from, &to, perms) != 3) continue;
    if (to <= covered) continue;
    if (from > covered) break;  // a hole
    bool allowed = access == 'r' ? perms[0] == 'r' : perms[1] == 'w';
    if (!allowed) break;
    covered = to;
  }
  std::fclose(maps);
  return covered >= end;
}

}  // namespace

extern "C" {

BOOL WINAPI IsBadReadPtr(CONST VOID *lp, UINT_PTR ucb) {
  if (ucb == 0) return FALSE;
  if (lp == nullptr) return TRUE;
  return Mapped(lp, ucb, 'r') ? FALSE : TRUE;
}

BOOL WINAPI IsBadWritePtr(LPVOID lp, UINT_PTR ucb) {
  if (ucb == 0) return FALSE;
  if (lp == nullptr) return TRUE;
  return Mapped(lp, ucb, 'w') ? FALSE : TRUE;
}

}  // extern "C"
