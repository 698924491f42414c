#!/usr/bin/env bash
# Runs every fuzz target built in <build-dir> for its share of <seconds>,
# starting from its seed corpus (fuzz/corpus/<target>/, never modified: new
# inputs go to a scratch corpus). Fails when a target crashes, leaks, times
# out on an input or cannot run.
#
#   fuzz/run.sh <build-dir> <seconds>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <build-dir> <seconds>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
total=$2
here=$(cd "$(dirname "$0")" && pwd)

targets=()
for cpp in "$here"/*_fuzz.cpp; do
  name=$(basename "$cpp" .cpp)
  exe="$build/fuzz/$name"
  if [ ! -x "$exe" ]; then
    echo "fuzz: $name was not built ($exe missing)" >&2
    exit 1
  fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets" >&2
  exit 1
fi

share=$(( total / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
for name in "${targets[@]}"; do
  seeds="$here/corpus/$name"
  work="$scratch/$name"
  mkdir -p "$work" "$scratch/$name-artifacts"
  echo "== fuzz $name for ${share}s"
  args=("-max_total_time=$share" "-timeout=10" "-rss_limit_mb=2048" "-max_len=65536"
        "-print_final_stats=1" "-artifact_prefix=$scratch/$name-artifacts/" "$work")
  [ -d "$seeds" ] && args+=("$seeds")
  if ! (cd "$scratch" && "$build/fuzz/$name" "${args[@]}") > "$scratch/$name.log" 2>&1; then
    failed=1
    echo "fuzz: $name FAILED" >&2
    grep -v '^QDEBUG\|^DEBUG' "$scratch/$name.log" | tail -n 60 >&2
    for artifact in "$scratch/$name-artifacts"/*; do
      [ -e "$artifact" ] || continue
      echo "fuzz: failing input (base64) $(basename "$artifact"):" >&2
      base64 -w0 "$artifact" >&2
      echo >&2
    done
  else
    grep -E '^stat::number_of_executed_units|^Done ' "$scratch/$name.log" || true
  fi
done
exit $failed
