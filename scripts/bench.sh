#!/usr/bin/env bash
# Measures the packet path: nanoseconds per packet (median of runs) in the
# optimised build, and instructions per packet counted by callgrind, which
# repeats on a noisy machine; then the data feeds' capture-to-callback time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build -j "$(nproc)" --target packet_bench feed_bench padfilter touchpad
build/bin/packet_bench
packets=20000
printf '%-12s %12s\n' case instructions
for c in 0 1 2; do
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='PortPacketRoutine*' \
    build/bin/packet_bench --count "$c" "$packets" >/dev/null 2>&1
  total=$(awk '/^summary:/ {print $2}' "$out")
  rm -f "$out"
  name=$(case $c in 0) echo "active pad";; 1) echo "resting pad";; 2) echo "wheel mouse";; esac)
  printf '%-12s %12d\n' "$name" $((total / packets))
done
build/bin/feed_bench
