// The verifier: rule violations, injected faults and small helpers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core.h"

namespace ntsim::detail {

// Reports broken rules, decides when injected faults strike and keeps the debug log, with all
// state held in the kernel `g`. Violate records a violation and calls the handler if one is set,
// then returns, so its callers must be able to carry on; without a handler it prints the violation
// and aborts. InjectFault queues a fault that TakeFault later counts down and removes, and
// TakeViolations empties the recorded list.
void Violate(const std::string &rule, const std::string &detail) {
  Violation v{rule, detail};
  if (g->OnViolation) {
    g->Violations.push_back(v);
    g->OnViolation(v);
    return;
  }
  std::fprintf(stderr, "VERIFIER: %s%s%s\n", rule.c_str(), detail.empty() ? "" : ": ",
               detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// True when this call must fail; the fault is then used up. A fault with tag 0 matches calls of
// every tag.
bool TakeFault(Fault point, ULONG tag, NTSTATUS *status) {
  for (auto it = g->Faults.begin(); it != g->Faults.end(); ++it) {
    if (it->Point != point) continue;
    if (it->Tag != 0 && it->Tag != tag) continue;
    // With a count of 3, two matching calls pass and the third fails. A call that triggers a fault
    // returns at once, so faults queued behind it do not count that call.
    if (--it->Countdown > 0) continue;
    if (status) *status = it->Status;
    g->Faults.erase(it);
    return true;
  }
  return false;
}

std::string Hex(ULONG v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%lX", v);
  return buf;
}

std::string Narrow(PCUNICODE_STRING s) {
  std::string out;
  if (s == nullptr || s->Buffer == nullptr) return out;
  // Length is in bytes and the buffer need not be terminated: a Length of 6 gives three
  // characters.
  for (USHORT i = 0; i < s->Length / sizeof(WCHAR); ++i) {
    WCHAR c = s->Buffer[i];
    out.push_back(c < 0x80 ? char(c) : '?');
  }
  return out;
}

std::string Narrow(PCWSTR s) {
  std::string out;
  if (s == nullptr) return out;
  for (; *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
  return out;
}

// Changes ASCII letters only, whatever the locale.
std::string Upper(std::string s) {
  for (auto &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace ntsim::detail

namespace ntsim {

using namespace detail;

void SetViolationHandler(ViolationHandler handler) { g->OnViolation = std::move(handler); }

std::vector<Violation> TakeViolations() {
  auto v = std::move(g->Violations);
  // A moved-from vector has an unspecified content, so it is emptied explicitly.
  g->Violations.clear();
  return v;
}

void InjectFault(Fault point, int nth, ULONG tag, NTSTATUS status) {
  g->Faults.push_back({point, nth, tag, status});
}

void ClearFaults() { g->Faults.clear(); }

void SetHooks(const Hooks &hooks) { g->Hook = hooks; }

std::vector<std::string> DebugOutput() { return g->DebugLog; }
void AppendDebugOutput(const std::string &line) { g->DebugLog.push_back(line); }

}  // namespace ntsim

extern "C" {

ULONG __attribute__((cdecl)) DbgPrint(PCSTR Format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, Format);
  // Text beyond 1023 characters is cut off.
  std::vsnprintf(buf, sizeof buf, Format, ap);
  va_end(ap);
  ntsim::detail::g->DebugLog.emplace_back(buf);
  return STATUS_SUCCESS;
}

// Returns to the caller when a violation handler is set, so code after a failed assertion still
// runs.
VOID NTAPI RtlAssert(PVOID FailedAssertion, PVOID FileName, ULONG LineNumber, PCHAR Message) {
  std::string detail = std::string(static_cast<const char *>(FailedAssertion)) + " at " +
                       static_cast<const char *>(FileName) + ":" + std::to_string(LineNumber);
  if (Message) detail += std::string(" ") + Message;
  ntsim::detail::Violate(ntsim::rule::kAssertion, detail);
}

}  // extern "C"
