#!/usr/bin/env bash
# Runs every fuzz target built in <build-dir> for its share of <seconds>,
# starting from its seed corpus (fuzz/corpus/<target>/, never modified: new
# inputs go to a scratch corpus). Fails when a target crashes, leaks, times
# out on an input or cannot run. A leak is not counted only when the input,
# run again with full stacks, leaks nothing but what known-leaks.supp lists
# (third-party code); the target then goes on fuzzing from where it was.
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
# Whether the leak an input shows lies wholly in known third-party code.
known_leak() { # exe, input
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0" \
    LSAN_OPTIONS="suppressions=$here/known-leaks.supp:print_suppressions=0" \
    "$1" "$2" > /dev/null 2>&1
}

failed=0
for name in "${targets[@]}"; do
  seeds="$here/corpus/$name"
  work="$scratch/$name"
  artifacts="$scratch/$name-artifacts"
  mkdir -p "$work" "$artifacts"
  # The seeds go into the scratch corpus under the names libFuzzer gives
  # inputs (the SHA-1 of their content), so a seed can be set aside too.
  if [ -d "$seeds" ]; then
    for seed in "$seeds"/*; do
      [ -f "$seed" ] || continue
      cp "$seed" "$work/$(sha1sum "$seed" | cut -d' ' -f1)"
    done
  fi
  echo "== fuzz $name for ${share}s"
  deadline=$(( $(date +%s) + share ))
  round=0
  while :; do
    left=$(( deadline - $(date +%s) ))
    [ "$left" -ge 1 ] || break
    round=$((round + 1))
    args=("-max_total_time=$left" "-timeout=10" "-rss_limit_mb=2048" "-max_len=65536"
          "-print_final_stats=1" "-artifact_prefix=$artifacts/" "$work")
    log="$scratch/$name.$round.log"
    if (cd "$scratch" && "$build/fuzz/$name" "${args[@]}") > "$log" 2>&1; then
      grep -E '^stat::number_of_executed_units|^Done ' "$log" || true
      break
    fi
    leak=$(ls "$artifacts"/leak-* 2>/dev/null | head -n 1 || true)
    others=$(ls "$artifacts" | grep -v '^leak-' || true)
    if [ -n "$leak" ] && [ -z "$others" ] && [ "$round" -le 50 ] && known_leak "$build/fuzz/$name" "$leak"; then
      echo "fuzz: $name: a leak in third-party code only (known-leaks.supp), going on"
      # Set the input aside: reading it back would stop the next round at once.
      rm -f "$work/${leak##*/leak-}"
      mv "$leak" "$scratch/$name-known-$round"
      continue
    fi
    failed=1
    echo "fuzz: $name FAILED" >&2
    grep -v '^QDEBUG\|^DEBUG' "$log" | tail -n 60 >&2
    for artifact in "$artifacts"/*; do
      [ -e "$artifact" ] || continue
      echo "fuzz: failing input (base64) $(basename "$artifact"):" >&2
      base64 -w0 "$artifact" >&2
      echo >&2
    done
    break
  done
done
exit $failed
