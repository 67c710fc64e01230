// What a program learns of the machine: the tick count and the time on the
// virtual clock (local time is UTC here), the processor, the computer's
// name, the system language, and the system's English texts for the
// error codes the layer reports.
#include <windows.h>
#include <sysinfoapi.h>

#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include "filesim.h"
#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;

namespace {

// The settings a test may change and the message buffers still out. The initial values here are
// what each boot starts with.
struct MachineState {
  std::string Mark;
  std::string ComputerName = "TESTPC";
  ProcessorInfo Processor;
  WORD Language = 0x0409;
  bool EnglishMessages = true;
  std::set<void *> Allocations;  // FormatMessageA's buffers, until LocalFree
};

// Calling S() first lets it notice a new boot and change its Mark. A Mark that differs from the
// stored one discards the old settings, so nothing set in one boot is seen in the next.
MachineState &M() {
  static MachineState *state = nullptr;
  const std::string &mark = S().Mark;
  if (state == nullptr || state->Mark != mark) {
    delete state;
    state = new MachineState;
    state->Mark = mark;
  }
  return *state;
}

// The table is built on first use and then shared. Each text ends in a line break, which counts
// towards the length FormatMessageA returns; a code without an entry fails there with
// ERROR_MR_MID_NOT_FOUND.
const std::map<DWORD, const char *> &Messages() {
  static const std::map<DWORD, const char *> texts = {
      {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
      {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
      {13, "The data is invalid.\r\n"},
      {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
      {80, "The file exists.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
      {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
      {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
      {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
      {ERROR_NOT_FOUND, "Element not found.\r\n"},
  };
  return texts;
}

}  // namespace

namespace win32sim {

// These setters write into the state of the current boot, so a test must call them after booting;
// the next boot brings the defaults back.
void SetComputerName(const std::string &name) { M().ComputerName = name; }
void SetProcessor(const ProcessorInfo &info) { M().Processor = info; }
void SetSystemLanguage(WORD langId) { M().Language = langId; }
void SetEnglishMessages(bool present) { M().EnglishMessages = present; }

}  // namespace win32sim

extern "C" {

// The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days of
// virtual time.
DWORD WINAPI GetTickCount(VOID) { return DWORD(ntsim::Now() / ntsim::kUnitsPerMs); }

BOOL WINAPI FileTimeToSystemTime(CONST FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime) {
  ULONGLONG units = (ULONGLONG(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime;
  // 100-ns units since 1601 to seconds since 1970.
  constexpr ULONGLONG kEpochDifference = 11644473600ULL;
  ULONGLONG seconds = units / 10000000ULL;
  // The subtraction below is unsigned and would wrap for a time before 1970. Such a time is
  // refused, and the caller's structure is left unwritten.
  if (seconds < kEpochDifference) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For example, 116444736012345678 units give 11644473601 seconds, which is 1 second after the
  // start of 1970. The milliseconds come from the units themselves, as time_t has dropped them:
  // 11644473601234 % 1000 is 234.
  time_t t = time_t(seconds - kEpochDifference);
  struct tm tm;
  gmtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0, while SYSTEMTIME wants the full year and
  // months from 1. Both number the weekdays from Sunday as 0.
  lpSystemTime->wYear = WORD(tm.tm_year + 1900);
  lpSystemTime->wMonth = WORD(tm.tm_mon + 1);
  lpSystemTime->wDayOfWeek = WORD(tm.tm_wday);
  lpSystemTime->wDay = WORD(tm.tm_mday);
  lpSystemTime->wHour = WORD(tm.tm_hour);
  lpSystemTime->wMinute = WORD(tm.tm_min);
  lpSystemTime->wSecond = WORD(tm.tm_sec);
  lpSystemTime->wMilliseconds = WORD((units / 10000ULL) % 1000ULL);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(CONST FILETIME *lpFileTime, LPFILETIME lpLocalFileTime) {
  *lpLocalFileTime = *lpFileTime;
  return TRUE;
}

VOID WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  LARGE_INTEGER now;
  KeQuerySystemTime(&now);
  // The 64-bit time is split into the two halves that FileTimeToSystemTime joins again.
  FILETIME ft{DWORD(now.QuadPart), DWORD(now.QuadPart >> 32)};
  FileTimeToSystemTime(&ft, lpSystemTime);
}

VOID WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) { GetSystemTime(lpSystemTime); }

VOID WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  const ProcessorInfo &p = M().Processor;
  // Clearing the whole structure first means the level and revision read as 0 when the branch at
  // the end skips them.
  std::memset(lpSystemInfo, 0, sizeof *lpSystemInfo);
  lpSystemInfo->wProcessorArchitecture = p.Architecture;
  lpSystemInfo->dwPageSize = 4096;
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x00010000);
  lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
  // One bit is set for each processor: a Count of 4 gives 0x10 - 1, or 0xF.
  lpSystemInfo->dwActiveProcessorMask = (1u << p.Count) - 1;
  lpSystemInfo->dwNumberOfProcessors = p.Count;
  lpSystemInfo->dwProcessorType = p.Type;
  lpSystemInfo->dwAllocationGranularity = 65536;
  // Windows 9x reports neither level nor revision.
  if (!IsWindows9x(PsGetCurrentProcess())) {
    lpSystemInfo->wProcessorLevel = p.Level;
    lpSystemInfo->wProcessorRevision = p.Revision;
  }
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  const std::string &name = M().ComputerName;
  // On entry *nSize is the room including the terminator, so a size equal to the name's length is
  // too small. With "TESTPC", 6 fails and sets *nSize to 7; 7 succeeds and sets it to 6, the
  // length without the terminator.
  if (nSize == nullptr || lpBuffer == nullptr || *nSize <= name.size()) {
    if (nSize) *nSize = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *nSize = DWORD(name.size());
  return TRUE;
}

LANGID WINAPI GetSystemDefaultLangID(VOID) { return M().Language; }

// Only FORMAT_MESSAGE_FROM_SYSTEM, without inserts, in English or the
// neutral language.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId,
                            DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize, va_list *Arguments) {
  UNREFERENCED_PARAMETER(lpSource);
  UNREFERENCED_PARAMETER(Arguments);
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwLanguageId != 0 && dwLanguageId != 0x0409) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  auto it = Messages().find(dwMessageId);
  if (!M().EnglishMessages || it == Messages().end()) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  size_t n = std::strlen(it->second);
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Here nSize is the least size to allocate, not a limit, so the buffer takes the larger of
    // nSize and the text with its terminator.
    char *copy = new char[n + 1 < nSize ? nSize : n + 1];
    std::memcpy(copy, it->second, n + 1);
    // LocalFree accepts only pointers found in this set, so the buffer must be entered before the
    // caller gets it.
    M().Allocations.insert(copy);
    *reinterpret_cast<LPSTR *>(lpBuffer) = copy;
    return DWORD(n);
  }
  // The terminator needs room too. "Access is denied." with its line break is 19 characters: an
  // nSize of 19 fails, while 20 succeeds and returns 19.
  if (nSize <= n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, it->second, n + 1);
  return DWORD(n);
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  if (hMem == nullptr) return nullptr;
  auto it = M().Allocations.find(hMem);
  // As on Windows, failure is shown by returning the handle itself and success by returning null.
  // Memory that did not come from FormatMessageA is not touched.
  if (it == M().Allocations.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  delete[] static_cast<char *>(hMem);
  M().Allocations.erase(it);
  return nullptr;
}

}  // extern "C"
