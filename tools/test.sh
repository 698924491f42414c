#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds, runs every ctest
# test, then the non-GUI libraries once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets for a bounded time.
#
#   tools/test.sh                 everything
#   tools/test.sh --sanitize-windows
#                                 only a sanitizer pass over the whole program:
#                                 the windows built with clang too (build-asan-windows/)
#                                 and every test, the UI labels and the end-to-end
#                                 tests with them, run under the sanitizers; longer
#                                 than CI allows, run before an issue is resolved
#                                 (docs/testing.md)
#   VELTA_SKIP_SANITIZE=1 ...     skip the sanitizer pass
#   VELTA_SKIP_FUZZ=1 ...         skip the fuzz pass
#   VELTA_JOBS=N ...              parallel build and test jobs (default: the number of cores)
#   VELTA_BENCH=1 ...             build the benchmarks too (left out by default)
#   VELTA_FUZZ_SECONDS=N ...      fuzz time in all (default 60)
#
# The sanitizer tests and the fuzz targets share one clang build, build-asan/
# (static libraries, -O1 with line tables, Qt's and our assertions on, and
# clang's warnings as errors).
#
# The normal build uses the run command's build folder and flags
# (tools/build-common.sh), so what tools/setup.sh built is not compiled again.
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
cd "$velta_root"

windows=""
for arg in "$@"; do
  case "$arg" in
    --sanitize-windows) windows=1 ;;
    *) echo "test.sh: unknown argument: $arg" >&2; exit 2 ;;
  esac
done

bash tools/install-deps.sh

jobs=$velta_jobs

passed=0
failed=0
skipped=0
# Runs ctest and adds its counts to the summary printed at the end; a run
# that failed, or whose counts could not be read, returns 1. ctest counts a
# skipped test among the passed in its own percentage line; the summary
# does not.
run_ctest() {
  local log status=0 line total failures skips
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log" || status=$?
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  skips=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  rm -f "$log"
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return 1
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  failures=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
  [ "$status" -eq 0 ]
}

# What each skipped case said, from the pass's own log: ctest shows the
# output of failures only, and a skip must say why it did not run.
tell_skips() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  python3 - "$log" "$2" <<'PY'
import re, sys
entry, reasons = None, []
with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    lines = log.read().splitlines()
for i, line in enumerate(lines):
    m = re.match(r"^\d+/\d+ Testing: (\S+)", line)
    if m:
        entry = m.group(1)
    elif line.endswith(": Skipped") and entry:
        why = lines[i + 1].strip() if i + 1 < len(lines) else ""
        reasons.append((entry, why))
seen = set()
for entry, why in reasons:
    if (entry, why) not in seen:
        seen.add((entry, why))
        print(f"skipped ({sys.argv[2]}): {entry}: {why}")
PY
}

configure() { velta_configure "$@"; }

if [ -n "$windows" ]; then
  asan=build-asan-windows
  sanitize=1
  fuzz=""
else
  asan=build-asan
  echo "== build"
  velta_configure_normal
  cmake --build build -j "$jobs"

  # A failing pass does not stop the next: the summary says what all of them found.
  echo "== tests"
  run_ctest --test-dir build --output-on-failure -j "$jobs" || true

  sanitize=$([ -z "${VELTA_SKIP_SANITIZE:-}" ] && echo 1 || true)
  fuzz=$([ -z "${VELTA_SKIP_FUZZ:-}" ] && [ -f fuzz/CMakeLists.txt ] && echo 1 || true)
fi
if [ -n "$sanitize$fuzz" ]; then
  # One clang build serves both passes: the non-GUI libraries and their tests
  # with AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets
  # over the same objects.
  # Line tables are all a sanitizer report needs; the static libraries keep
  # each program self-contained.
  echo "== sanitizer build (clang: AddressSanitizer + UndefinedBehaviorSanitizer$([ -n "$windows" ] && echo ", the windows too" || echo ", fuzz targets"))"
  # A build folder keeps the compiler of its first configure: a build-asan
  # made with gcc by an older test command is made again with clang. The fuzz
  # targets live in build-asan now; an older build-fuzz only takes disk.
  if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
    rm -rf build-asan
  fi
  rm -rf build-fuzz
  # Debug, so that Q_ASSERT and Qt's own index checks stay on, at -O1 as the
  # sanitizers advise.
  # A failed build ends neither the command nor its summary: it is told there.
  CC=clang CXX=clang++ configure "$asan" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVELTA_SANITIZE=ON \
    -DVELTA_FUZZ="$([ -n "$fuzz" ] && echo ON || echo OFF)" -DVELTA_SHARED_LIBS=OFF \
    -DVELTA_CORE_ONLY="$([ -n "$windows" ] && echo OFF || echo ON)" -DVELTA_BENCH=OFF || sanitize_build_failed=1
  if [ -n "${sanitize_build_failed:-}" ]; then
    :
  elif [ -n "$sanitize" ]; then
    cmake --build "$asan" -j "$jobs" || sanitize_build_failed=1
  else
    cmake --build "$asan" -j "$jobs" --target velta_fuzz_all || sanitize_build_failed=1
  fi
  if [ -n "${sanitize_build_failed:-}" ]; then
    sanitize=""
    fuzz=""
  fi
fi

if [ -n "$sanitize" ]; then
  echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer ($([ -n "$windows" ] && echo "the whole program" || echo "non-GUI libraries"))"
  # The checks that read the sources (label "sources") run in the normal
  # pass; they run no compiled code.
  ASAN_OPTIONS=$([ -n "$windows" ] && echo "$velta_asan_windows_options" || echo "$velta_asan_options") LSAN_OPTIONS=$velta_lsan_options UBSAN_OPTIONS=$velta_ubsan_options \
    run_ctest --test-dir "$asan" --output-on-failure -j "$jobs" -LE 'slow|sources' || true
fi

if [ -n "$fuzz" ]; then
  echo "== fuzz targets (bounded)"
  bash fuzz/run.sh build-asan "${VELTA_FUZZ_SECONDS:-60}" || fuzz_failed=1
fi

[ -z "$windows" ] && tell_skips build "tests"
[ -n "$sanitize" ] && tell_skips "$asan" "sanitizer tests"
echo "tests: $passed passed, $failed failed, $skipped skipped"
if [ -n "${sanitize_build_failed:-}" ]; then
  echo "sanitizer build: failed (see above); its tests and the fuzz targets did not run"
fi
if [ -n "${fuzz_failed:-}" ]; then
  echo "fuzz: a target failed (see above)"
fi
[ "$failed" -eq 0 ] && [ -z "${fuzz_failed:-}" ] && [ -z "${sanitize_build_failed:-}" ]
