#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time,
# starting from its committed seed corpus (copied, so the run adds nothing
# to the tree). A finding fails the run and leaves its input in
# build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(control_requests packets registry_reload scenario_parser)
scripts/setup.sh --fuzz
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p build-fuzz/findings
status=0
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp fuzz/corpus/"$t"/* "$work"/
  if build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$t"- "$work" \
       >build-fuzz/fuzz_"$t".log 2>&1; then
    echo "fuzz $t: $(grep -E 'stat::number_of_executed_units' build-fuzz/fuzz_"$t".log | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $t: FINDING (build-fuzz/fuzz_$t.log)"
    tail -40 build-fuzz/fuzz_"$t".log
    status=1
  fi
  rm -rf "$work"
done
exit $status
