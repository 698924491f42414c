#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds, runs every ctest
# test, then the non-GUI libraries once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets for a bounded time.
#
#   tools/test.sh                 everything
#   VELTA_SKIP_SANITIZE=1 ...     skip the sanitizer pass
#   VELTA_SKIP_FUZZ=1 ...         skip the fuzz pass
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/install-deps.sh

jobs=$(nproc)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DVELTA_WERROR=ON "$@" >/dev/null
}

echo "== build"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ -z "${VELTA_SKIP_SANITIZE:-}" ]; then
  echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer (non-GUI libraries)"
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTA_SANITIZE=ON -DVELTA_CORE_ONLY=ON -DVELTA_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE slow
fi

if [ -z "${VELTA_SKIP_FUZZ:-}" ] && [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets (bounded)"
  CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_FUZZ=ON \
    -DVELTA_CORE_ONLY=ON -DVELTA_BENCH=OFF -DVELTA_WERROR=OFF
  cmake --build build-fuzz -j "$jobs" --target velta_fuzz_all
  bash fuzz/run.sh build-fuzz "${VELTA_FUZZ_SECONDS:-60}"
fi
