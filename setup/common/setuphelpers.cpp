// The installer libraries' shared helpers; see setuphelpers.h for the
// variants a library picks with its compile definition.
#include "setuphelpers.h"

#include <fileapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#if defined(SETUP_HELPERS_NT4INSTALL) + defined(SETUP_HELPERS_WIN9XINSTALL) + \
        defined(SETUP_HELPERS_PNPINSTALLER) != 1
#error "define exactly one of SETUP_HELPERS_NT4INSTALL, _WIN9XINSTALL, _PNPINSTALLER"
#endif

namespace {

#if defined(SETUP_HELPERS_WIN9XINSTALL)
// "*.dll" twice, as the package lists it: the second pass copies the same
// files again, or finds nothing left to delete.
const char *const kPatterns[] = {"*.exe", "*.dll", "*.vxd", "*.dll", "*.sys", "*.inf"};
void Trace(const char *) {}
#elif defined(SETUP_HELPERS_NT4INSTALL)
const char *const kPatterns[] = {"*.sys", "*.inf"};
void Trace(const char *text) { OutputDebugStringA(text); }
#else
const char *const kPatterns[] = {"*.sys", "*.inf"};
void Trace(const char *text) { SetupLogTrace(text); }
#endif

// The search path is traced only where traces are written at all.
#if defined(SETUP_HELPERS_WIN9XINSTALL)
constexpr bool kTraceSearchPath = false;
#else
constexpr bool kTraceSearchPath = true;
#endif

}  // namespace

int CombinePath(char *out, const char *dir, const char *name) {
  if (out == nullptr || dir == nullptr || name == nullptr) return 0;
  size_t n = std::strlen(dir);
  const char *format = n > 0 && dir[n - 1] == '\\' ? "%s%s" : "%s\\%s";
  int written = std::snprintf(out, MAX_PATH, format, dir, name);
  if (written < 0 || written >= MAX_PATH) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int StringContainsNoCase(const char *needle, const char *text) {
  if (needle == nullptr || text == nullptr) return 0;
  size_t n = std::strlen(needle), m = std::strlen(text);
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  if (n > m) return 0;
  if (n == m) {
    for (size_t j = 0; j < n; ++j)
      if (lower(needle[j]) != lower(text[j])) return 0;
    return 1;
  }
  for (size_t i = 0; i + n <= m; ++i) {
    size_t j = 0;
    while (j < n && lower(needle[j]) == lower(text[i + j])) ++j;
    if (j == n) return 1;
  }
  return 0;
}

int GetParentWindowByClass(HWND *out, const char *className) {
  Trace("GetParentWindowByClass\n");
  HWND window = FindWindowA(className, nullptr);
#if defined(SETUP_HELPERS_PNPINSTALLER)
  if (window == nullptr) return 0;
  Trace("Found the window\n");
  if (!SetForegroundWindow(window)) return 0;
#else
  if (window == nullptr) {
    *out = GetDesktopWindow();
    return 0;
  }
  Trace("Found the window\n");
  if (!SetForegroundWindow(window)) {
    *out = GetDesktopWindow();
    return 0;
  }
#endif
  Trace("Setting foreground window\n");
  *out = window;
  return 1;
}

void CopyOrDeleteByPattern(const char *sourceDir, const char *targetDir, int mode) {
  if (sourceDir == nullptr || targetDir == nullptr) return;
  for (const char *pattern : kPatterns) {
    char search[MAX_PATH];
    if (!CombinePath(search, mode == COPY_BY_PATTERN ? sourceDir : targetDir, pattern)) continue;
    if (kTraceSearchPath) {
      Trace(search);
      Trace("\n");
    }
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(search, &found);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      char target[MAX_PATH];
      if (!CombinePath(target, targetDir, found.cFileName)) continue;
      if (mode == DELETE_BY_PATTERN) {
        DeleteFileA(target);
      } else {
        char source[MAX_PATH];
        if (CombinePath(source, sourceDir, found.cFileName)) CopyFileA(source, target, FALSE);
      }
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
}
