#!/usr/bin/env python3
"""The launcher of every ctest entry (tests/support/launch-test.sh): what a
test leaves running is ended before the test's folders go, so nothing writes
into them afterwards, also when the entry itself is killed (a time-out); and
no session bus is launched for a test."""

import os
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LAUNCHER = os.path.join(ROOT, "tests", "support", "launch-test.sh")
LIMIT = 60  # seconds a wait for state may take on a loaded machine

# The test's helper: it writes its number down, and, told to end, writes into
# the test's home on its way out, as a client saving its settings does.
HELPER = ('(trap \'mkdir -p "$HOME/written-late"; exit 0\' TERM; echo "$BASHPID" > "$MARK"; '
          'sleep 600 & wait) </dev/null >/dev/null 2>&1 & '
          'while [ ! -s "$MARK" ]; do sleep 0.01; done; ')


def wait_for(condition):
    end = time.monotonic() + LIMIT
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def running(pid):
    """Alive and not a zombie waiting to be reaped."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def processes_with_home(home):
    """The processes whose environment holds the test's home: what the test
    started, wherever it went (a daemon leaves the process group)."""
    found = []
    entry = ("HOME=" + home).encode()
    for name in os.listdir("/proc"):
        if not name.isdigit() or not running(int(name)):
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                if entry in f.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


# The test asks for the session bus on a display of its own, as a window
# test's toolkit does: no bus may be launched for it (dbus-launch would start
# a daemon in a session of its own, with its socket in /tmp).
BUS_SCRIPT = ('echo "$HOME" > "$MARK.home"; '
              'if dbus-send --session --print-reply --dest=org.freedesktop.DBus / '
              'org.freedesktop.DBus.ListNames >/dev/null 2>&1; then echo reached > "$MARK"; '
              'else echo none > "$MARK"; fi')


def check_no_bus(failures):
    what = "a session bus asked for under a display"
    with tempfile.TemporaryDirectory() as scratch:
        tmp = os.path.join(scratch, "tmp")
        os.mkdir(tmp)
        mark = os.path.join(scratch, "bus")
        env = dict(os.environ, TMPDIR=tmp, MARK=mark)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("DISPLAY", None)
        ended = subprocess.run(["bash", LAUNCHER, "xvfb-run", "-a", "bash", "-c", BUS_SCRIPT], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=LIMIT * 3).returncode
        if ended != 0 or not os.path.exists(mark):
            failures.append("%s: the test did not run (exit status %d)" % (what, ended))
            return
        if open(mark).read().strip() != "none":
            failures.append(what + ": a bus answered")
        home = open(mark + ".home").read().strip()
        # Nothing the test started is left, in the group or out of it.
        if not wait_for(lambda: not processes_with_home(home)):
            left = processes_with_home(home)
            failures.append("%s: left running: %r" % (what, left))
            for pid in left:
                os.kill(pid, signal.SIGKILL)
        if not wait_for(lambda: not os.listdir(tmp)):
            failures.append(what + ": left behind: %r" % os.listdir(tmp))


def main():
    failures = []
    check_no_bus(failures)
    cases = [
        # (what, the test's script, the launcher killed while it runs, its exit status)
        ("a helper left running", HELPER + "exit 3", False, 3),
        ("the entry killed, as at its time limit", HELPER + "sleep 600", True, None),
    ]
    for what, script, killed, status in cases:
        with tempfile.TemporaryDirectory() as scratch:
            tmp = os.path.join(scratch, "tmp")
            os.mkdir(tmp)
            mark = os.path.join(scratch, "helper")
            env = dict(os.environ, TMPDIR=tmp, MARK=mark)
            launcher = subprocess.Popen(["bash", LAUNCHER, "bash", "-c", script], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if killed:
                if not wait_for(lambda: os.path.exists(mark) and os.path.getsize(mark) > 0):
                    failures.append(what + ": the helper never started")
                launcher.send_signal(signal.SIGKILL)
            ended = launcher.wait(LIMIT)
            if not killed and ended != status:
                failures.append("%s: exit status %d, not %d" % (what, ended, status))
            helper = int(open(mark).read())
            if not wait_for(lambda: not running(helper)):
                failures.append(what + ": the helper still runs")
                os.kill(helper, signal.SIGKILL)
            # The helper has gone: what is removed now stays removed.
            if not wait_for(lambda: not os.listdir(tmp)):
                failures.append(what + ": left behind: %r" % os.listdir(tmp))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
