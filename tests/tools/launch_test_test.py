#!/usr/bin/env python3
"""The launcher of every ctest entry (tests/support/launch-test.sh): what a
test leaves running is ended before the test's folders go, so nothing writes
into them afterwards, also when the entry itself is killed (a time-out)."""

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


def main():
    failures = []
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
