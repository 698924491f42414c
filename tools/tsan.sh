#!/usr/bin/env bash
# Looks for data races: builds the core with clang and ThreadSanitizer in
# build-tsan/ and runs the foundation, model, network and services tests
# there. A race report fails its test (ThreadSanitizer ends the program with
# status 66). Suppressions (tools/tsan.supp) are only for libraries outside
# the project, each with its reason.
#
#   tools/tsan.sh                 build and run the four labels
#   tools/tsan.sh -R <regex>      only the tests whose names match
#   VELTA_JOBS=N ...              parallel build and test jobs (default: the number of cores)
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
cd "$velta_root"

bash tools/install-deps.sh

# A build folder keeps the compiler of its first configure.
if [ -f build-tsan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-tsan/CMakeCache.txt; then
  rm -rf build-tsan
fi
CC=clang CXX=clang++ velta_configure build-tsan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVELTA_TSAN=ON \
  -DVELTA_SHARED_LIBS=OFF -DVELTA_CORE_ONLY=ON -DVELTA_BENCH=OFF -DVELTA_FUZZ=OFF -DVELTA_WERROR=OFF
cmake --build build-tsan -j "$velta_jobs"

# ThreadSanitizer's run-time (clang 14) maps its shadow memory at fixed
# addresses: with the kernel's larger address randomisation it stops with
# "unexpected memory mapping". Running without randomisation avoids that.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
export TSAN_OPTIONS="suppressions=$velta_root/tools/tsan.supp:second_deadlock_stack=1:history_size=4${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
"${norandom[@]}" ctest --test-dir build-tsan --output-on-failure -j "$velta_jobs" -L '^(foundation|model|store|network|http|services)$' -LE 'slow|sources' "$@"
