// OutputDebugStringA: one log per process, each string as it was passed.
#include "kernel32.h"

using namespace win32sim::impl;

namespace win32sim {

std::vector<std::string> DebugStrings(PEPROCESS process) { return DataOf(process).DebugLog; }

}  // namespace win32sim

extern "C" {

VOID WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  DataOf(PsGetCurrentProcess()).DebugLog.push_back(lpOutputString);
}

}  // extern "C"
