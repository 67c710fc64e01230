#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh          the plain build, the sanitizer build, and the
#                            fuzz targets for a bounded time each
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
  scripts/fuzz.sh "${TACTRA_FUZZ_SECONDS:-30}"
fi
