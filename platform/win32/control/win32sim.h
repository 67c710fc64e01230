// The control surface of the simulated Win32 layer, for tests, peers and the
// machine: user programs as processes with a user and a Windows version,
// their threads and their end, and what they hold open. System code never
// includes it.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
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
// The priority SetThreadPriority gave the thread; THREAD_PRIORITY_NORMAL
// unless set. The processor still serves ready threads in arrival order.
int ThreadPriority(PETHREAD thread);

// A handle to `target` in `holder`'s handle table, as CreateProcess or
// OpenProcess would give one.
HANDLE OpenProcessHandle(PEPROCESS holder, PEPROCESS target);

// Until cleared, OpenProcess of `target` (null: any process) fails with
// `error` when the access asked for has any bit of `access`.
void FailOpenProcess(PEPROCESS target, DWORD access, DWORD error = ERROR_ACCESS_DENIED);
void ClearOpenProcessFaults();

// ---- Images: the system's libraries and programs ---------------------------------------------
//
// A library (touchpad.dll) or program (padagent.exe) is a shared object named
// like its Windows file in the kernel's image folder; the layer also serves
// KERNEL32.DLL, USER32.DLL and ADVAPI32.DLL itself. The image folder stands
// for every folder: a path names an image by its file name alone. Each
// simulated process maps its own copy of an image, so the data of a library
// or program is per process, as on Windows.

// The folder GetModuleFileNameA reports for an image loaded or started by a
// bare name. By default "C:\Program Files\Tactra" for the system's images and
// the system folder for the layer's own modules.
void SetInstallFolder(const std::string &fileName, const std::string &folder);

// LoadStringA's strings for an image (or a program started without one),
// over those of the image's own string table.
void SetModuleStrings(const std::string &fileName, const std::map<UINT, std::string> &strings);

// Faults, until cleared: LoadLibraryA of `fileName` fails with `error`;
// GetProcAddress no longer finds an export (by name or by ordinal) of an
// image or of one of the layer's own modules.
void FailLoadLibrary(const std::string &fileName, DWORD error = ERROR_MOD_NOT_FOUND);
void RemoveExport(const std::string &fileName, const std::string &exportName);
void ClearLoaderFaults();

// An image's exports as the loader numbers them: names[i] has ordinal i + 1.
// Empty when there is no such image.
std::vector<std::string> ExportTable(const std::string &fileName);

struct LoadedModule {
  std::string FileName;  // as the program named it, ".dll" or ".exe" added
  std::string Path;      // as GetModuleFileNameA reports it
  HMODULE Handle;
  int LoadCount;
};
// A process's modules in load order, its program first.
std::vector<LoadedModule> LoadedModules(PEPROCESS process);

// ---- Program start --------------------------------------------------------------------------

// What WinExec and CreateProcessA do with a program. `Start` really starts an
// image (or a built-in program) in a new process; `Pretend` only succeeds:
// WinExec returns `WinExecResult` and CreateProcessA gives a process that ends
// at once with 0; `Fail` fails with `Error` (WinExec returns it when below 32).
struct LaunchResult {
  enum class Outcome { Start, Pretend, Fail } What = Outcome::Pretend;
  DWORD Error = ERROR_FILE_NOT_FOUND;
  UINT WinExecResult = 33;
};
// Per program file name ("VlmInet.exe"); "*" sets it for every program the
// layer has no image of. Images start and other programs pretend unless set.
void SetLaunchResult(const std::string &program, const LaunchResult &result);

// A program started without an image file: its WinMain, run on the new
// process's main thread.
using ProgramMain = std::function<int(HINSTANCE hInstance, LPSTR lpCmdLine, int nShowCmd)>;
void RegisterBuiltInProgram(const std::string &fileName, ProgramMain main);

// Every launch, in order, started or not.
struct Launch {
  std::string Call;             // "WinExec" or "CreateProcessA"
  std::string ApplicationName;  // CreateProcessA's, empty when null
  std::string CommandLine;      // exactly as passed
  std::string Program;          // the file name it resolved to, e.g. "padagent.exe"
  UINT Show;                    // the show command the program gets
  PEPROCESS Caller;
  LONGLONG Time;                // on the virtual clock
  PEPROCESS Started;            // the new process; null when it failed
  DWORD Error;                  // ERROR_SUCCESS unless it failed
};
std::vector<Launch> Launches();
void ClearLaunches();

// ---- The environment ------------------------------------------------------------------------

// A process's variables, in their order. A process started by another
// inherits its caller's; any other begins with a default set for its version.
using Environment = std::vector<std::pair<std::string, std::string>>;
void SetEnvironment(PEPROCESS process, const Environment &variables);
Environment EnvironmentOf(PEPROCESS process);

// ---- Debug output -------------------------------------------------------------------------

// What a process passed to OutputDebugStringA, one string per call, in order.
std::vector<std::string> DebugStrings(PEPROCESS process);

// ---- Opening files and devices ----------------------------------------------------------------

// Every CreateFileA of a process, in order.
struct FileOpen {
  std::string Name;  // as passed
  DWORD Access;
  DWORD Share;
  DWORD Disposition;
  DWORD Flags;
  DWORD Error;  // ERROR_SUCCESS when it opened
};
std::vector<FileOpen> FileOpens(PEPROCESS process);

// The `nth` CreateFileA of `fileName` (any case) by `process` from now on
// fails with `error`; several may be pending. A null process means any.
void FailOpen(PEPROCESS process, const std::string &fileName, int nth,
              DWORD error = ERROR_FILE_NOT_FOUND);
void ClearOpenFaults();

// ---- Windows 9x virtual devices ----------------------------------------------------------------
//
// A process of a 9x version opens "\\.\NAME.VXD" or "\\.\NAME" as a virtual
// device registered here, and nothing else under "\\.\"; on the NT family the
// name means what it means there. DeviceIoControl on the handle reaches the
// device's Control with the caller's service number and buffers, as the 9x
// system passes them.

struct VxdRequest {
  ULONG Id;           // names a pending request to CompleteVxdRequest
  ULONG Session;      // the open it came through
  PEPROCESS Process;  // the caller's
  DWORD Service;      // dwIoControlCode
  LPVOID InBuffer;
  DWORD InSize;
  LPVOID OutBuffer;
  DWORD OutSize;
  bool Overlapped;  // the caller passed an OVERLAPPED
};
struct VxdDevice {
  // Optional: ERROR_SUCCESS lets the open succeed.
  std::function<DWORD(ULONG session, PEPROCESS process)> Open;
  // ERROR_SUCCESS with the bytes written to the out buffer; ERROR_IO_PENDING
  // to complete it later with CompleteVxdRequest; or the error the caller gets.
  std::function<DWORD(const VxdRequest &request, DWORD *bytesReturned)> Control;
  // The open's last handle closed; its requests still pending are cancelled next.
  std::function<void(ULONG session)> Close;
  // Optional: a pending request was cancelled (CancelIo, its handle's close, its
  // thread's or its process's end).
  std::function<void(const VxdRequest &request)> Cancelled;
};
// `name` without ".VXD", any case. Registering again replaces the device.
void RegisterVxd(const std::string &name, VxdDevice device);
// Completes a pending request: its OVERLAPPED gets the result and its event is
// set, or its synchronous caller returns. False when it is no longer pending.
bool CompleteVxdRequest(ULONG id, DWORD error, DWORD bytes);
std::vector<VxdRequest> PendingVxdRequests();

// ---- Injected failures of kernel32 calls -------------------------------------------------

// The kernel32 calls a test can make fail, with the result each gives then:
// CreateEventA and CreateThread return NULL, WaitForSingleObject,
// WaitForMultipleObjects and MsgWaitForMultipleObjects return WAIT_FAILED.
enum class CallFault { CreateEvent, CreateThread, Wait };
// The `nth` call at `point` from now on by `process` (null: any process)
// fails with `error`; several may be pending.
void FailCall(PEPROCESS process, CallFault point, int nth = 1,
              DWORD error = ERROR_NOT_ENOUGH_MEMORY);
void ClearCallFaults();

// ---- Critical sections ------------------------------------------------------------------------

// Rule names, as the layer reports misuse of a critical section through the
// kernel's verifier.
namespace rule {
constexpr const char *kLeaveNotOwned = "critical section left by a thread that does not hold it";
constexpr const char *kDeleteHeld = "critical section deleted while a thread holds it";
}  // namespace rule

// ---- The registry ---------------------------------------------------------------------------

// A key a process has open, with the access it asked for (recorded, not enforced).
struct OpenKey {
  HKEY Handle;
  std::string Path;  // the kernel's path
  REGSAM Access;
};
std::vector<OpenKey> OpenKeys(PEPROCESS process);

}  // namespace win32sim
