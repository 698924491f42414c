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

passed=0
# Runs ctest and adds its counts to the summary printed at the end.
run_ctest() {
  local log
  log=$(mktemp)
  local status=0
  ctest "$@" 2>&1 | tee "$log" || status=$?
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  rm -f "$log"
  if [ "$status" -ne 0 ] || [ -z "$line" ]; then
    return 1
  fi
  local total failed
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - failed))
}

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DVELTA_WERROR=ON "$@" >/dev/null
}

echo "== build"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

echo "== tests"
run_ctest --test-dir build --output-on-failure -j "$jobs"

if [ -z "${VELTA_SKIP_SANITIZE:-}" ]; then
  echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer (non-GUI libraries)"
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTA_SANITIZE=ON -DVELTA_CORE_ONLY=ON -DVELTA_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE slow
fi

if [ -z "${VELTA_SKIP_FUZZ:-}" ] && [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets (bounded)"
  CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_FUZZ=ON \
    -DVELTA_CORE_ONLY=ON -DVELTA_BENCH=OFF -DVELTA_WERROR=OFF
  cmake --build build-fuzz -j "$jobs" --target velta_fuzz_all
  bash fuzz/run.sh build-fuzz "${VELTA_FUZZ_SECONDS:-60}"
fi

echo "tests: $passed passed, 0 failed"
