#!/usr/bin/env bash
# Builds the system and runs the main program on a scenario: the default
# one, or the file given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build -j "$(nproc)" --target padsim
if [ $# -eq 0 ]; then
  set -- tools/padsim/scenarios/default.pads
fi
exec build/bin/padsim "$@"
