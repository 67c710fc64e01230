// Failures a test injects into kernel32 calls, so that a program's handling
// of an event, a thread or a wait that fails can be tried.
#include <vector>

#include "internal.h"

namespace win32sim::impl {

namespace {

struct CallFaultRule {
  PEPROCESS Process;  // null for any
  CallFault Point;
  int Remaining;
  DWORD Error;
};

struct FaultState {
  std::string Mark;  // the boot it belongs to
  std::vector<CallFaultRule> Rules;
};

FaultState *g_faults = nullptr;

FaultState &F() {
  const std::string &mark = S().Mark;
  if (g_faults == nullptr || g_faults->Mark != mark) {
    delete g_faults;
    g_faults = new FaultState;
    g_faults->Mark = mark;
  }
  return *g_faults;
}

}  // namespace

bool TakeCallFault(CallFault point, DWORD *error) {
  auto &rules = F().Rules;
  PEPROCESS process = PsGetCurrentProcess();
  bool hit = false;
  for (auto it = rules.begin(); it != rules.end();) {
    bool counts = it->Point == point && (it->Process == nullptr || it->Process == process);
    if (!counts || --it->Remaining > 0) {
      ++it;
      continue;
    }
    if (!hit) *error = it->Error;
    hit = true;
    it = rules.erase(it);
  }
  return hit;
}

}  // namespace win32sim::impl

namespace win32sim {

void FailCall(PEPROCESS process, CallFault point, int nth, DWORD error) {
  impl::F().Rules.push_back({process, point, nth, error});
}

void ClearCallFaults() { impl::F().Rules.clear(); }

}  // namespace win32sim
