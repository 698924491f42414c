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

# The test runs as a process group of its own (its number in $top/group):
# whatever it started and left running (a client, a helper) would go on
# writing into the folders after they were removed, and is ended first.
# group_left <group>: "pid name" of each of its processes still running.
group_left() {
  ps -e -o pgid=,stat=,pid=,comm= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ {print $3 " " $4}'
}
# end_group <group>: TERM, then KILL what is still there after 5 s.
end_group() {
  local deadline=$((SECONDS + 5))
  kill -TERM -- "-$1" 2>/dev/null || return 0
  while [ -n "$(group_left "$1")" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -KILL -- "-$1" 2>/dev/null
      break
    fi
    sleep 0.1
  done
}

# ctest kills an entry that runs past its time limit, with no chance to
# clean up: a watcher outside the entry's process tree ends what is left of
# the test and removes the folder once nothing of the entry holds its lock
# any more.
exec 9>"$top/lock"
flock 9
(setsid flock "$top/lock" bash -c "$(declare -f group_left end_group)"'
  if read -r group < "$1/group"; then end_group "$group"; fi
  rm -rf "$1"' watcher "$top" 9>&- </dev/null >/dev/null 2>&1 &)

export HOME="$top/home"
export XDG_CONFIG_HOME="$top/config"
export XDG_DATA_HOME="$top/data"
export XDG_CACHE_HOME="$top/cache"
export XDG_RUNTIME_DIR="$top/run"
export TMPDIR="$top/tmp"
# Nothing reaches the user's session bus or its services, and no bus is
# launched either: with no address and a display (an Xvfb test), the D-Bus
# library would start one through dbus-launch, a daemon in a session of its
# own that outlives the test's process group. The address is the one the
# client gives itself when the session has no bus (platform/SessionBus.cpp):
# connections fail at once. A test that needs a bus starts its own.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus

bash -c 'echo "$$" > "$0/group" && exec setsid "$@"' "$top" "$@" 2>&1 9>&- | tee "$top/output" 9>&-
status=${PIPESTATUS[0]}
if read -r group < "$top/group"; then
  left=$(group_left "$group")
  if [ -n "$left" ]; then
    echo "launch-test: the test left running, now ended:" $left
    end_group "$group"
  fi
fi

if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \] [0-9]* tests\?, listed below:' "$top/output"; then
  status=77
fi
rm -rf "$top"
exit "$status"
