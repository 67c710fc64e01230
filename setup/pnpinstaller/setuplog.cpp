// The setup log. One mutex makes each line one atomic append, so the
// worker's lines and the custom-action thread's never interleave.
#include "setuplog.h"

#include <cstdio>
#include <cstring>

#include "setuphelpers.h"

namespace {

// Formatted lines are cut to this, as every text the library logs fits it.
constexpr int kLineBuffer = 260;

HANDLE g_file = nullptr;
HANDLE g_mutex = nullptr;

void WriteRaw(const char *text) {
  DWORD written = 0;
  WriteFile(g_file, text, DWORD(std::strlen(text)), &written, nullptr);
}

void WriteLine(const char *text) {
  if (text == nullptr) return;
  if (g_file == nullptr) {
    OutputDebugStringA(text);
    return;
  }
  if (WaitForSingleObject(g_mutex, INFINITE) != WAIT_OBJECT_0) return;
  WriteRaw(text);
  ReleaseMutex(g_mutex);
}

// The run-time's asctime form of a UTC time, line feed included.
void AscTime(const SYSTEMTIME &t, char *out, size_t size) {
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The weekday from the date (Sakamoto's rule), whatever the clock filled in.
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = t.wYear, m = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
  if (m < 3) y -= 1;
  int weekday = (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + t.wDay) % 7;
  std::snprintf(out, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[weekday], kMonths[m - 1],
                t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
}

}  // namespace

void LogOpen(const char *fileName) {
  if (fileName == nullptr || g_file != nullptr) return;
  HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    SetFilePointer(file, 0, nullptr, FILE_END);
  } else {
    OutputDebugStringA("Log file must not exist, create a new one\n");
    file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
  }
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  if (mutex == nullptr) {
    CloseHandle(file);
    return;
  }
  g_file = file;
  g_mutex = mutex;
  SYSTEMTIME now;
  GetSystemTime(&now);
  char date[64];
  AscTime(now, date, sizeof date);
  char header[kLineBuffer + 128];
  std::snprintf(header, sizeof header, "-------------->\n%s: Module Compiled- %s\nLog Date -%s\n\n",
                fileName, __DATE__, date);
  WriteRaw(header);
}

void LogText(const char *text) { WriteLine(text); }

void LogResult(BOOL ok, const char *text) {
  if (text == nullptr) return;
  char line[kLineBuffer];
  std::snprintf(line, sizeof line, "%s%s", text, ok ? " -Success\n" : " -FAIL\n");
  WriteLine(line);
}

void LogNumber(const char *text, int n) {
  if (text == nullptr) return;
  char line[kLineBuffer];
  std::snprintf(line, sizeof line, "%d - %s", n, text);
  WriteLine(line);
}

void LogIndented(const char *text) {
  if (text == nullptr) return;
  char line[kLineBuffer];
  std::snprintf(line, sizeof line, "  %s\t", text);
  WriteLine(line);
}

void LogClose() {
  if (g_file == nullptr) return;
  CloseHandle(g_mutex);
  CloseHandle(g_file);
  g_mutex = nullptr;
  g_file = nullptr;
}

// The shared helpers trace into the same log.
void SetupLogTrace(const char *text) { LogText(text); }
