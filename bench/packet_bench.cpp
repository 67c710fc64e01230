// The cost of one packet through padfilter's packet routine, for an active
// pad, a resting pad and a plain wheel mouse.
//
//   packet_bench                      nanoseconds per packet, median of runs
//   packet_bench --count CASE N       sends N packets of one case (0, 1, 2)
//                                     and prints how many it sent; run under
//                                     callgrind with the routine toggled to
//                                     count its instructions
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "workload.h"

namespace {

constexpr size_t kWarmUp = 20000;
constexpr size_t kPackets = 100000;
constexpr int kRuns = 7;

const bench::Case kCases[] = {bench::Case::ActivePad, bench::Case::RestingPad, bench::Case::WheelMouse};

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
    int c = std::atoi(argv[2]);
    if (c < 0 || c > 2) return 2;
    bench::Workload w(kCases[c]);
    w.Run(size_t(std::strtoul(argv[3], nullptr, 10)));
    std::printf("%zu\n", w.Sent());
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: packet_bench [--count CASE PACKETS]\n");
    return 2;
  }
  std::printf("%-12s %10s %10s\n", "case", "ns/packet", "reported");
  for (bench::Case c : kCases) {
    bench::Workload w(c);
    w.Run(kWarmUp);
    std::vector<double> runs;
    size_t reportedBefore = w.Reported();
    for (int r = 0; r < kRuns; ++r) runs.push_back(w.Run(kPackets) / kPackets);
    std::sort(runs.begin(), runs.end());
    double reported = double(w.Reported() - reportedBefore) / (kRuns * kPackets);
    std::printf("%-12s %10.1f %9.0f%%\n", bench::CaseName(c), runs[kRuns / 2], 100 * reported);
  }
  return 0;
}
