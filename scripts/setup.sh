#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for this project, then
# configures the build. Safe to run again: it installs only what is missing.
#   scripts/setup.sh [--sanitize|--fuzz]   configures build/ (or build-san/,
#                                         or build-fuzz/ with clang)
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# valgrind counts the packet path's instructions; clang with its i386
# run-times builds the fuzz targets.
for p in g++-multilib cmake ninja-build googletest lib32asan8 lib32ubsan1 valgrind clang libclang-rt-14-dev; do
  have_pkg "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
  else
    echo "Missing packages: ${need[*]}"
    echo "Run as root: apt-get update && apt-get install -y ${need[*]}"
    exit 1
  fi
fi

configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
if [ "${1:-}" = "--sanitize" ]; then
  configure build-san -DTACTRA_SANITIZE=ON -DTACTRA_WERROR=${TACTRA_WERROR:-OFF}
elif [ "${1:-}" = "--fuzz" ]; then
  CC=clang CXX=clang++ configure build-fuzz -DTACTRA_FUZZ=ON -DTACTRA_WERROR=${TACTRA_WERROR:-OFF}
else
  configure build -DTACTRA_WERROR=${TACTRA_WERROR:-OFF}
fi
