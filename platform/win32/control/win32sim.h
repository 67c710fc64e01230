// The control surface of the simulated Win32 layer, for tests, peers and the
// machine: user programs as processes with a user and a Windows version,
// their threads and their end, and what they hold open. System code never
// includes it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ntsim.h"

namespace win32sim {

// ---- Versions ---------------------------------------------------------------------------

// What GetVersionExA reports. On Windows 9x the build number's high word
// holds the major and minor version, as those systems report it.
struct Version {
  DWORD PlatformId;
  DWORD Major;
  DWORD Minor;
  DWORD Build;
  std::string ServicePack;  // szCSDVersion
};

inline const Version kWindows2000{VER_PLATFORM_WIN32_NT, 5, 0, 2195, ""};
inline const Version kWindowsNT4{VER_PLATFORM_WIN32_NT, 4, 0, 1381, ""};
inline const Version kWindows95{VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x040003B6, ""};
inline const Version kWindows98{VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A07CE, ""};
inline const Version kWindowsMe{VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0x045A0BB8, ""};

// The process attributes the version is kept in, for the layers above.
constexpr const char *kPlatformIdAttribute = "Win32.PlatformId";
constexpr const char *kMajorVersionAttribute = "Win32.MajorVersion";
constexpr const char *kMinorVersionAttribute = "Win32.MinorVersion";
constexpr const char *kBuildNumberAttribute = "Win32.BuildNumber";
constexpr const char *kServicePackAttribute = "Win32.CSDVersion";

void SetVersion(PEPROCESS process, const Version &version);
// Windows 2000 unless set.
Version VersionOf(PEPROCESS process);
bool IsWindows9x(PEPROCESS process);

// ---- Processes and threads ------------------------------------------------------------------

// A user program's process: the kernel's process, run by `userSid`, whose
// Win32 calls report `version`.
PEPROCESS NewProcess(const std::string &imageName, const std::string &userSid,
                     const Version &version = kWindows2000);

// A Win32 thread of `process`; the body's value is its exit code. Null once
// the process is ending.
PETHREAD StartThread(PEPROCESS process, std::function<DWORD()> body,
                     const std::string &name = "thread");
// The program's main thread: when `main` returns, the process exits with
// its value, as the C run-time's start-up code makes it.
PETHREAD StartMain(PEPROCESS process, std::function<int()> main, const std::string &name = "main");

// Ends a process from outside, as TerminateProcess does: its threads end
// first, then its handles are closed. Returns at once; let the threads run
// for the rundown to finish.
void TerminateProcessOf(PEPROCESS process, UINT exitCode);
bool ProcessEnded(PEPROCESS process);
// STILL_ACTIVE (259) until the process ends.
DWORD ProcessExitCode(PEPROCESS process);
// A thread ended by its process's end has the process's exit code.
DWORD ThreadExitCode(PETHREAD thread);

// A handle to `target` in `holder`'s handle table, as CreateProcess or
// OpenProcess would give one.
HANDLE OpenProcessHandle(PEPROCESS holder, PEPROCESS target);

// ---- The registry ---------------------------------------------------------------------------

// A key a process has open, with the access it asked for (recorded, not enforced).
struct OpenKey {
  HKEY Handle;
  std::string Path;  // the kernel's path
  REGSAM Access;
};
std::vector<OpenKey> OpenKeys(PEPROCESS process);

}  // namespace win32sim
