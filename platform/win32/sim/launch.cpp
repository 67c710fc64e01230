// Program start: WinExec and CreateProcessA find the program named by the
// command line as Windows does, and a program of the system (an image with a
// WinMain, or one registered as built in) really starts in a new process of
// the caller's user, version and environment. Any other program is only
// recorded, with a result a test may set. Every launch is recorded.
//
// WinExec returns at once: nothing waits for the new program to go idle.
#include <cstring>

#include "kernel32.h"

using namespace win32sim;
using namespace win32sim::impl;
using Kind = _EPROCESS::HandleEntry::Kind;

namespace {

using WinMainProc = int(WINAPI *)(HINSTANCE, HINSTANCE, LPSTR, int);

// What a process ends with when its program's image cannot be mapped.
constexpr UINT kStatusDllInitFailed = 0xC0000142;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string WithExe(const std::string &fileName) {
  return HasExtension(fileName) ? fileName : fileName + ".exe";
}

bool Startable(const std::string &fileName) {
  if (K().BuiltInPrograms.count(UpperCase(fileName))) return true;
  const ImageFile *image = FindImage(fileName);
  return image != nullptr && image->Program;
}

// The program a launch names: as written, and its file name.
struct Target {
  std::string Token;
  std::string FileName;
};

// CreateProcessA takes the application name as it is. Otherwise the command
// line's first token: a quoted path, or the shortest run of words up to a
// blank that names a program there is ("C:\Program Files\x.exe" unquoted),
// else the first word; ".exe" is added to a name without an extension.
Target Resolve(LPCSTR application, const std::string &commandLine) {
  if (application) return {application, FileNameOf(application)};
  size_t start = 0;
  while (start < commandLine.size() && Blank(commandLine[start])) ++start;
  if (start < commandLine.size() && commandLine[start] == '"') {
    size_t end = commandLine.find('"', start + 1);
    std::string token = commandLine.substr(
        start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    return {token, WithExe(FileNameOf(token))};
  }
  std::vector<std::string> candidates;
  for (size_t i = start; i <= commandLine.size(); ++i)
    if ((i == commandLine.size() || Blank(commandLine[i])) && i > start)
      candidates.push_back(commandLine.substr(start, i - start));
  if (candidates.empty()) return {"", ""};
  for (const std::string &c : candidates) {
    // A run of several words counts only as a path, which has no second drive.
    bool path = &c == &candidates.front() ||
                (c.find_first_of("\\/") != std::string::npos && c.find(':', 2) == std::string::npos);
    if (path && Startable(WithExe(FileNameOf(c)))) return {c, WithExe(FileNameOf(c))};
  }
  // The first word, up to the first blank.
  return {candidates.front(), WithExe(FileNameOf(candidates.front()))};
}

// What WinMain gets: the command line after the program's name, as the C
// run-time's start-up code cuts it (the first quoted or blank-ended token).
size_t ArgumentsOffset(const std::string &commandLine) {
  size_t i = 0;
  if (i < commandLine.size() && commandLine[i] == '"') {
    ++i;
    while (i < commandLine.size() && commandLine[i] != '"') ++i;
    if (i < commandLine.size()) ++i;
  } else {
    while (i < commandLine.size() && UCHAR(commandLine[i]) > ' ') ++i;
  }
  while (i < commandLine.size() && UCHAR(commandLine[i]) <= ' ') ++i;
  return i;
}

LaunchResult Decide(const std::string &fileName) {
  auto &rules = K().LaunchResults;
  bool startable = !fileName.empty() && Startable(fileName);
  auto rule = rules.find(UpperCase(fileName));
  if (rule == rules.end() && !startable) rule = rules.find("*");
  LaunchResult result;
  if (rule != rules.end())
    result = rule->second;
  else if (startable)
    result.What = LaunchResult::Outcome::Start;
  if (fileName.empty() || (result.What == LaunchResult::Outcome::Start && !startable)) {
    result.What = LaunchResult::Outcome::Fail;
    result.Error = ERROR_FILE_NOT_FOUND;
  }
  return result;
}

Environment ParseBlock(LPVOID block) {
  Environment variables;
  for (const char *p = static_cast<const char *>(block); *p; p += std::strlen(p) + 1) {
    std::string entry = p;
    size_t eq = entry.find('=', 1);
    if (eq == std::string::npos) continue;
    variables.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return variables;
}

struct Started {
  PEPROCESS Process = nullptr;
  PETHREAD Main = nullptr;
};

// A new process for the program, its main thread ready to run.
void Spawn(const Target &target, const LaunchResult &result, const std::string &commandLine,
           DWORD startFlags, UINT show, const Environment &environment, Started *out) {
  PEPROCESS caller = PsGetCurrentProcess();
  const ImageFile *image = nullptr;
  ProgramMain builtIn;
  if (result.What == LaunchResult::Outcome::Start) {
    auto b = K().BuiltInPrograms.find(UpperCase(target.FileName));
    if (b != K().BuiltInPrograms.end())
      builtIn = b->second;
    else
      image = FindImage(target.FileName);
  }
  PEPROCESS child = NewProcess(target.FileName, ntsim::UserOf(caller), VersionOf(caller));
  ProcessData &d = DataOf(child);
  d.Started = true;
  d.CommandLine = commandLine;
  d.StartFlags = startFlags;
  d.Show = show;
  InheritEnvironment(child, environment);
  std::string folder = FolderOf(target.Token);
  std::string path =
      (folder.empty() ? InstallFolderOf(target.FileName) : folder) + "\\" + target.FileName;
  LPSTR arguments = d.CommandLine.data() + ArgumentsOffset(d.CommandLine);
  std::function<DWORD()> body;
  if (image) {
    std::string fileName = target.FileName;
    body = [image, fileName, path, arguments, show]() -> DWORD {
      DWORD error = ERROR_SUCCESS;
      Module *m = MapProgram(*image, fileName, path, &error);
      auto entry = m ? reinterpret_cast<WinMainProc>(ModuleSymbol(*m, "WinMain")) : nullptr;
      if (entry == nullptr) ExitProcess(kStatusDllInitFailed);
      ExitProcess(UINT(entry(m->Handle, nullptr, arguments, int(show))));
    };
  } else {
    HMODULE instance = AddProgramModule(child, target.FileName, path)->Handle;
    body = [builtIn, instance, arguments, show]() -> DWORD {
      ExitProcess(builtIn ? UINT(builtIn(instance, arguments, int(show))) : 0);
    };
  }
  out->Process = child;
  out->Main = StartWin32Thread(child, std::move(body), "main");
}

// Records the launch and starts or pretends; ERROR_SUCCESS or why not.
DWORD LaunchProgram(const char *call, LPCSTR application, const std::string &commandLine,
                    DWORD startFlags, UINT show, const Environment &environment,
                    LaunchResult *result, Started *started) {
  Target target = Resolve(application, commandLine);
  *result = Decide(target.FileName);
  DWORD error = ERROR_SUCCESS;
  if (result->What == LaunchResult::Outcome::Fail)
    error = result->Error;
  else if (result->What == LaunchResult::Outcome::Pretend && std::strcmp(call, "WinExec") == 0 &&
           result->WinExecResult < 32)
    error = result->WinExecResult;
  else
    Spawn(target, *result, commandLine, startFlags, show, environment, started);
  K().Launches.push_back({call, application ? application : "", commandLine, target.FileName, show,
                          PsGetCurrentProcess(), ntsim::Now(), started->Process, error});
  return error;
}

template <typename T>
T *ObjectOf(HANDLE h, Kind kind) {
  _EPROCESS::HandleEntry entry;
  if (!ntsim::detail::LookupHandle(ntsim::detail::HandleTableFor(h), h, &entry) ||
      entry.Type != kind)
    return nullptr;
  return static_cast<T *>(entry.Object);
}

}  // namespace

namespace win32sim {

void SetLaunchResult(const std::string &program, const LaunchResult &result) {
  K().LaunchResults[UpperCase(program)] = result;
}

void RegisterBuiltInProgram(const std::string &fileName, ProgramMain main) {
  K().BuiltInPrograms[UpperCase(fileName)] = std::move(main);
}

std::vector<Launch> Launches() { return K().Launches; }
void ClearLaunches() { K().Launches.clear(); }

}  // namespace win32sim

extern "C" {

UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
  if (lpCmdLine == nullptr) return ERROR_FILE_NOT_FOUND;
  LaunchResult result;
  Started started;
  DWORD error = LaunchProgram("WinExec", nullptr, lpCmdLine, STARTF_USESHOWWINDOW, uCmdShow,
                              VariablesOf(PsGetCurrentProcess()), &result, &started);
  if (error != ERROR_SUCCESS) return error < 32 ? UINT(error) : 0;
  return result.What == LaunchResult::Outcome::Pretend ? result.WinExecResult : 33;
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  UNREFERENCED_PARAMETER(lpProcessAttributes);
  UNREFERENCED_PARAMETER(lpThreadAttributes);
  UNREFERENCED_PARAMETER(bInheritHandles);
  UNREFERENCED_PARAMETER(lpCurrentDirectory);
  if ((lpApplicationName == nullptr && lpCommandLine == nullptr) || lpStartupInfo == nullptr ||
      lpProcessInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Nothing resumes a suspended thread yet.
  if (dwCreationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  PEPROCESS caller = PsGetCurrentProcess();
  std::string commandLine = lpCommandLine ? lpCommandLine : lpApplicationName;
  UINT show =
      (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW) ? lpStartupInfo->wShowWindow : kShowDefault;
  Environment environment = lpEnvironment ? ParseBlock(lpEnvironment) : VariablesOf(caller);
  LaunchResult result;
  Started started;
  DWORD error = LaunchProgram("CreateProcessA", lpApplicationName, commandLine,
                              lpStartupInfo->dwFlags, show, environment, &result, &started);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  lpProcessInformation->hProcess =
      ntsim::detail::InsertHandle(caller, Kind::Process, started.Process);
  lpProcessInformation->hThread = ntsim::detail::InsertHandle(caller, Kind::Thread, started.Main);
  lpProcessInformation->dwProcessId = ntsim::ProcessId(started.Process);
  lpProcessInformation->dwThreadId = ntsim::ThreadId(started.Main);
  return TRUE;
}

LPSTR WINAPI GetCommandLineA(VOID) {
  PEPROCESS process = PsGetCurrentProcess();
  ProcessData &d = DataOf(process);
  if (!d.Started && d.CommandLine.empty()) d.CommandLine = process->ImageName;
  return d.CommandLine.data();
}

VOID WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) {
  ProcessData &d = DataOf(PsGetCurrentProcess());
  std::memset(lpStartupInfo, 0, sizeof *lpStartupInfo);
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  lpStartupInfo->dwFlags = d.StartFlags;
  if (d.StartFlags & STARTF_USESHOWWINDOW) lpStartupInfo->wShowWindow = WORD(d.Show);
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto *process = ObjectOf<_EPROCESS>(hProcess, Kind::Process);
  if (process == nullptr || lpExitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = ProcessExitCode(process);
  return TRUE;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto *thread = ObjectOf<_ETHREAD>(hThread, Kind::Thread);
  if (thread == nullptr || lpExitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = ThreadExitCode(thread);
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto *process = ObjectOf<_EPROCESS>(hProcess, Kind::Process);
  if (process == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (ntsim::ProcessEnding(process)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  TerminateProcessOf(process, uExitCode);
  return TRUE;
}

}  // extern "C"
