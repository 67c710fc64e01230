#!/usr/bin/env bash
# Builds the system and runs the main program on its default scenario.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build -j "$(nproc)" --target padsim
exec build/bin/padsim "$@"
