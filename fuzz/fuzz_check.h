// What every target checks besides the sanitizers: no rule of the simulated
// platform broken. A finding aborts, as libFuzzer expects of a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "ntsim.h"

namespace fuzz {

inline void OnViolation(const ntsim::Violation &v) {
  std::fprintf(stderr, "platform rule broken: %s %s\n", v.Rule.c_str(), v.Detail.c_str());
  std::abort();
}

inline void Require(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz
