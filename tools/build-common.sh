# Shared by tools/setup.sh and tools/test.sh (sourced, not run): one build
# folder configured with one set of flags, so the test command reuses what
# the run command built instead of compiling it again.
#
#   VELTA_JOBS=N    parallel build and test jobs (default: the number of cores)
#   VELTA_BENCH=1   build the benchmarks (bench/) too; they are left out by default

velta_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
velta_jobs=${VELTA_JOBS:-$(nproc)}
export CCACHE_BASEDIR="$velta_root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# velta_configure <dir> [extra cmake arguments]: the normal build is "build",
# RelWithDebInfo with warnings as errors; other flavours add their flags.
velta_configure() {
  local dir=$1; shift
  local bench=()
  if [ -n "${VELTA_BENCH:-}" ]; then
    bench=(-DVELTA_BENCH="$([ "$VELTA_BENCH" = 0 ] && echo OFF || echo ON)")
  fi
  cmake -S "$velta_root" -B "$velta_root/$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DVELTA_WERROR=ON ${bench[@]+"${bench[@]}"} "$@" >/dev/null
}

# Optimised, with line tables only (-g1): enough for a stack trace, a sanitizer
# report or a profile, and less compile time than full debug information.
# For a debugger session build a Debug folder of your own (see docs/building.md).
velta_configure_normal() {
  velta_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
}

# The sanitizers' settings for a run of the sanitizer build's tests (tools/test.sh),
# also for running one of them by hand: a report ends the program with a
# failure, and the leak check at its end leaves out only the leaks of
# libraries outside the project that tools/lsan.supp names, each with its
# reason.
velta_asan_options="detect_leaks=1:abort_on_error=1"
# The windows' programs are checked for leaks too: what Qt's platform
# plug-ins leave unreachable at exit is named in tools/lsan.supp.
velta_asan_windows_options=$velta_asan_options
velta_lsan_options="suppressions=$velta_root/tools/lsan.supp:print_suppressions=0"
velta_ubsan_options="print_stacktrace=1:halt_on_error=1"
