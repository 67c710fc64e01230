// Boot and shutdown of the simulated kernel.
#include <cstdio>
#include <cstdlib>

#include "core.h"

#ifndef TACTRA_IMAGE_DIR
#define TACTRA_IMAGE_DIR "."
#endif

namespace ntsim {

using namespace detail;

void Boot(const BootOptions &options) {
  if (g != nullptr) {
    std::fprintf(stderr, "ntsim: the kernel is already booted\n");
    std::abort();
  }
  g = new Kernel;
  g->ImageDir = options.ImageDir.empty() ? TACTRA_IMAGE_DIR : options.ImageDir;
  g->NextProcessId = 4;
  g->System = NewProcess("System", "S-1-5-18");
  // 1 January 2000, in 100-ns units since 1601.
  g->BootTime = 125911584000000000LL;
  AdoptBootThread();
  InitRegistry();
  ResetHal();
  CreateRootBus();
  StartWorker();
  RegisterBuiltInImage("mouclass.sys", MouClassDriverEntry);
}

void Shutdown() {
  if (g == nullptr) return;
  RunUntilIdle();
  std::vector<std::function<void()>> listeners = std::move(g->ShutdownListeners);
  g->ShutdownListeners.clear();
  for (auto &listener : listeners) listener();
  StopWorker();
  bool parked = ReleaseThreads();
  ReleaseDevNodes();
  // A parked thread may still be inside a driver's code: keep it mapped.
  UnloadDrivers(parked);
  ResetMouClass();
  ReleaseAllPool();
  ReleaseRegistry();
  Kernel *k = g;
  g = nullptr;
  if (parked)
    AbandonKernel(k);
  else
    delete k;
}

}  // namespace ntsim
