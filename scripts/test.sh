#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh          the plain build and the sanitizer build
#   scripts/test.sh --quick  the plain build only
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run() {
  local dir=$1; shift
  scripts/setup.sh "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

run build
if [ "${1:-}" != "--quick" ]; then
  run build-san --sanitize
fi
