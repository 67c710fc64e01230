// A program for the loader's tests. Its command line is a list of steps;
// each step reports to the process's debug output:
//   exit:N     end with N
//   quit:N     ExitProcess(N)
//   module     the program's file name
//   string:N   string N of its string table
//   env:NAME   a variable of its environment
//   library    load ldrtest.dll and bump its counter
//   single:M   take the named mutex M first, or end with 1 if another has it
//   wait:E     wait for the named event E
//   cmdline    its whole command line
//   startup    the flags and show command of its start-up information
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_runs = 0;  // one per process that maps the program

void Say(const std::string &line) { OutputDebugStringA(("ldrtest.exe: " + line).c_str()); }

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
  char buffer[MAX_PATH];
  std::snprintf(buffer, sizeof buffer, "run %d show %d args [%s]%s%s", ++g_runs, nShowCmd,
                lpCmdLine, hPrevInstance ? " previous" : "",
                hInstance == GetModuleHandleA(nullptr) ? "" : " foreign");
  Say(buffer);
  std::string args = lpCmdLine;
  size_t at = 0;
  while (at < args.size()) {
    size_t end = args.find(' ', at);
    std::string step = args.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? args.size() : end + 1;
    std::string value = step.find(':') == std::string::npos ? "" : step.substr(step.find(':') + 1);
    if (step.rfind("exit:", 0) == 0) return std::atoi(value.c_str());
    if (step.rfind("quit:", 0) == 0) ExitProcess(UINT(std::atoi(value.c_str())));
    if (step == "module") {
      GetModuleFileNameA(nullptr, buffer, sizeof buffer);
      Say(std::string("module ") + buffer);
    } else if (step.rfind("string:", 0) == 0) {
      int n = LoadStringA(hInstance, UINT(std::atoi(value.c_str())), buffer, sizeof buffer);
      Say("string " + std::to_string(n) + " " + buffer);
    } else if (step.rfind("env:", 0) == 0) {
      DWORD n = GetEnvironmentVariableA(value.c_str(), buffer, sizeof buffer);
      Say(value + (n ? "=" + std::string(buffer) : " missing"));
    } else if (step == "library") {
      HMODULE library = LoadLibraryA("ldrtest");
      auto bump = reinterpret_cast<int(WINAPI *)()>(GetProcAddress(library, "Bump"));
      Say(bump ? "bump " + std::to_string(bump()) : "no library");
    } else if (step.rfind("single:", 0) == 0) {
      CreateMutexA(nullptr, TRUE, value.c_str());
      if (GetLastError() == ERROR_ALREADY_EXISTS) {
        Say("another instance runs");
        return 1;
      }
    } else if (step.rfind("wait:", 0) == 0) {
      HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, value.c_str());
      Say(WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 ? "woken" : "no event");
    } else if (step == "cmdline") {
      Say(std::string("cmdline ") + GetCommandLineA());
    } else if (step == "startup") {
      STARTUPINFOA si;
      GetStartupInfoA(&si);
      Say("startup flags " + std::to_string(si.dwFlags) + " show " + std::to_string(si.wShowWindow));
    }
  }
  return 0;
}

BEGIN_STRINGTABLE
STRINGTABLE_ENTRY(1, "Program string one")
END_STRINGTABLE
