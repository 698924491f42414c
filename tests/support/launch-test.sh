#!/usr/bin/env bash
# Runs one ctest entry (velta_add_test): in a home of its own, with its own
# XDG folders and temporary folder, all made here and removed afterwards, so
# no test reads or writes the user's home and none leaves anything behind;
# and with its result said the way ctest reads it: a GoogleTest run that
# skipped a case and failed none ends with 77, the entries' skip code
# (SKIP_RETURN_CODE), so ctest counts it as skipped, not passed.
#
#   launch-test.sh <program> [arguments...]
set -u

# Short: a test may put a socket (at most 107 bytes of path) a few folders down.
top=$(mktemp -d "${TMPDIR:-/tmp}/vt.XXXXXX") || exit 1
mkdir -m 700 "$top/home" "$top/config" "$top/data" "$top/cache" "$top/run" "$top/tmp" || exit 1

# ctest kills an entry that runs past its time limit, with no chance to
# clean up: a watcher outside the entry's process tree removes the folder
# once nothing of the entry holds its lock any more.
exec 9>"$top/lock"
flock 9
(setsid flock "$top/lock" rm -rf "$top" 9>&- </dev/null >/dev/null 2>&1 &)

export HOME="$top/home"
export XDG_CONFIG_HOME="$top/config"
export XDG_DATA_HOME="$top/data"
export XDG_CACHE_HOME="$top/cache"
export XDG_RUNTIME_DIR="$top/run"
export TMPDIR="$top/tmp"
# Nothing reaches the user's session bus or its services.
unset DBUS_SESSION_BUS_ADDRESS

"$@" 2>&1 9>&- | tee "$top/output" 9>&-
status=${PIPESTATUS[0]}

if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \] [0-9]* tests\?, listed below:' "$top/output"; then
  status=77
fi
rm -rf "$top"
exit "$status"
