// The end of a process, and the yield of a thread that has nothing to wait for.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core.h"
#include "ntnative.h"

using namespace ntsim;
using namespace ntsim::detail;

namespace {

// Kept beside the user-mode layers' attributes, which report it.
constexpr const char *kExitStatusAttribute = "ExitStatus";
// Windows waits for an ending thread's requests in steps of 100 ms, five minutes at most.
constexpr LONGLONG kRequestPoll = Ms(100);
constexpr int kRequestPolls = 3000;

bool IsThreadOf(_EPROCESS *process, PETHREAD thread) {
  auto &threads = process->Threads;
  return std::find(threads.begin(), threads.end(), thread) != threads.end();
}

void TerminateOthers(_EPROCESS *process, PETHREAD self) {
  std::vector<PETHREAD> threads = process->Threads;
  for (PETHREAD t : threads)
    if (t != self && !ThreadEnded(t)) TerminateThreadOf(t);
}

bool RequestsPending(_EPROCESS *process, PETHREAD self) {
  for (PETHREAD t : process->Threads)
    if (t != self && !t->IrpList.empty()) return true;
  return false;
}

// A request without a cancel routine stays until its driver completes it.
void WaitForRequests(const std::function<bool()> &pending) {
  for (int i = 0; i < kRequestPolls && pending(); ++i) {
    LARGE_INTEGER step;
    step.QuadPart = -kRequestPoll;
    KeDelayExecutionThread(KernelMode, FALSE, &step);
  }
}

// Stands in for the process's last thread, which on Windows closes the
// handle table once every thread has run down.
void RunDown(_EPROCESS *process) {
  PETHREAD self = Current();
  // A thread that started (or was still ending) after the termination began.
  TerminateOthers(process, self);
  WaitForRequests([process, self] { return RequestsPending(process, self); });
  // NtClose works on the current thread's process, which is this one.
  while (!process->Handles.empty()) {
    auto first = process->Handles.begin();
    if (!NT_SUCCESS(NtClose(reinterpret_cast<HANDLE>(ULONG_PTR(first->first)))))
      process->Handles.erase(first);
  }
  std::vector<std::function<void(PEPROCESS)>> listeners = g->RundownListeners;
  for (auto &listener : listeners) listener(process);
  std::lock_guard<std::mutex> lock(g->Mtx);
  process->Header.SignalState = 1;
  SignalObject(&process->Header);
}

}  // namespace

namespace ntsim {

void TerminateProcessOf(PEPROCESS process, NTSTATUS exitStatus) {
  if (process == g->System) return;
  PETHREAD self = Current();
  if (!ProcessEnding(process)) {
    process->Attributes[kExitStatusAttribute] = std::to_string(ULONG(exitStatus));
    TerminateOthers(process, self);
    CreateThreadObject(process, [process] { RunDown(process); }, "process rundown");
  }
  if (IsThreadOf(process, self)) EndCurrentThread(exitStatus);
}

void EndCurrentThread(NTSTATUS exitStatus) {
  PETHREAD self = Current();
  if (self->Adopted) {
    std::fprintf(stderr, "ntsim: the test's own thread cannot end\n");
    std::abort();
  }
  std::vector<PIRP> pending(self->IrpList.begin(), self->IrpList.end());
  for (PIRP irp : pending) IoCancelIrp(irp);
  WaitForRequests([self] { return !self->IrpList.empty(); });
  ExitCurrentThread(exitStatus);
}

bool ProcessEnding(PEPROCESS process) {
  return process->Attributes.count(kExitStatusAttribute) != 0;
}

bool ProcessEnded(PEPROCESS process) { return process->Header.SignalState > 0; }

NTSTATUS ProcessExitStatus(PEPROCESS process) {
  auto it = process->Attributes.find(kExitStatusAttribute);
  if (it == process->Attributes.end()) return STATUS_PENDING;
  return NTSTATUS(std::stoul(it->second));
}

size_t HandleCount(PEPROCESS process) { return process->Handles.size(); }

void AddRundownListener(std::function<void(PEPROCESS process)> listener) {
  g->RundownListeners.push_back(std::move(listener));
}

void AddShutdownListener(std::function<void()> listener) {
  g->ShutdownListeners.push_back(std::move(listener));
}

void YieldToReadyThreads() {
  PETHREAD self = Current();
  std::unique_lock<std::mutex> lock(g->Mtx);
  if (g->ReadyQueue.empty()) return;
  MakeReady(self);
  SwitchAway(lock);
}

}  // namespace ntsim
