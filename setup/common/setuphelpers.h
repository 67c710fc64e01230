// Helpers that the installer custom-action libraries share. One source unit,
// built into each library with that library's variant:
//   SETUP_HELPERS_NT4INSTALL    "*.sys", "*.inf"; traces to the debugger
//   SETUP_HELPERS_WIN9XINSTALL  the 9x driver files; no traces
//   SETUP_HELPERS_PNPINSTALLER  "*.sys", "*.inf"; traces to the setup log
//                               (SetupLogTrace), and a parent-window lookup
//                               that leaves *out alone when it fails
#pragma once

#include <windows.h>

// Joins `dir` and `name` with one backslash into `out` (MAX_PATH bytes).
// 0 when an argument is null or the joined path does not fit (out is then
// empty); else 1.
int CombinePath(char *out, const char *dir, const char *name);

// 1 when `text` contains `needle`, ignoring case.
int StringContainsNoCase(const char *needle, const char *text);

// The window of class `className`, brought to the foreground. 1 when found
// and brought forward; else 0 with the desktop window in *out (pnpinstaller:
// *out untouched).
int GetParentWindowByClass(HWND *out, const char *className);

// mode 0 copies the files of `sourceDir` that match the library's patterns
// into `targetDir` (overwriting); mode 1 deletes those names from `targetDir`.
void CopyOrDeleteByPattern(const char *sourceDir, const char *targetDir, int mode);

constexpr int COPY_BY_PATTERN = 0;
constexpr int DELETE_BY_PATTERN = 1;

#if defined(SETUP_HELPERS_PNPINSTALLER)
// pnpinstaller's setup log takes the helpers' traces.
void SetupLogTrace(const char *text);
#endif
