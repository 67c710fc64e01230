// The state of the loader, program start, the environment, debug output and
// the 9x devices for the kernel now booted, and what it hears of the kernel:
// a process's end unmaps its modules, and so does the kernel's shutdown.
#include "kernel32.h"

#include <algorithm>

namespace win32sim::impl {

namespace {

Kernel32State *g_k32 = nullptr;

}  // namespace

Kernel32State &K() {
  const std::string &mark = S().Mark;
  if (g_k32 == nullptr || g_k32->Mark != mark) {
    // The previous boot unmapped its modules at its shutdown.
    delete g_k32;
    g_k32 = new Kernel32State;
    g_k32->Mark = mark;
    ntsim::AddRundownListener([](PEPROCESS process) { UnloadModules(process); });
    ntsim::AddShutdownListener([] {
      for (auto &entry : K().Processes) UnloadModules(entry.first);
    });
  }
  return *g_k32;
}

ProcessData &DataOf(PEPROCESS process) {
  auto &processes = K().Processes;
  auto it = processes.find(process);
  if (it == processes.end()) {
    it = processes.try_emplace(process).first;
    KeInitializeEvent(&it->second.LoaderFree, SynchronizationEvent, FALSE);
  }
  return it->second;
}

std::string UpperCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return s;
}

std::string FileNameOf(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash == std::string::npos && name.size() >= 2 && name[1] == ':') name = name.substr(2);
  return name;
}

std::string FolderOf(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos)
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
  return path.substr(0, slash);
}

bool HasExtension(const std::string &fileName) { return fileName.find('.') != std::string::npos; }

}  // namespace win32sim::impl
