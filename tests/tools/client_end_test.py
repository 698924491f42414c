#!/usr/bin/python3
"""What tools/setup.sh does when the client it started has ended
(tools/client-end.sh): a failed client stops the local server started for
it, whoever else runs a program called velta on the machine; only another
client of the same user keeps the server, and that is said.

The user who runs setup.sh is a second local user made here (useradd, root
only), so that the test's own and other tests' clients (run by root) are
another user's processes for it. Without root the test is skipped (77).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIP = 77


def wait_for(condition, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


def main():
    if os.geteuid() != 0 or not shutil.which("useradd"):
        print("SKIP: needs root and useradd to make a second local user")
        return SKIP
    user = "vt" + uuid.uuid4().hex[:12]
    made = subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", user],
                          capture_output=True, text=True)
    if made.returncode != 0:
        print("SKIP: useradd failed: " + made.stderr.strip())
        return SKIP
    # In the machine's shared temporary folder: the other user must reach the
    # stand-in program, and the test's own folders are closed to others.
    folder = tempfile.mkdtemp(prefix="client-end-", dir="/tmp")
    running = []
    failures = []
    try:
        os.chmod(folder, 0o777)
        # A program called velta that is not a client: it only waits.
        stand_in = os.path.join(folder, "velta")
        shutil.copy("/bin/sleep", stand_in)
        os.chmod(stand_in, 0o755)
        # The checkout may lie in a home closed to other users (a clone in
        # one's own home on a fresh machine): the other user runs a copy.
        client_end = os.path.join(folder, "client-end.sh")
        shutil.copy(os.path.join(ROOT, "tools", "client-end.sh"), client_end)
        os.chmod(client_end, 0o644)
        record = os.path.join(folder, "server-calls")
        server = os.path.join(folder, "server")
        with open(server, "w") as f:
            f.write('#!/bin/sh\necho "$@" >> %s\n' % record)
        os.chmod(server, 0o755)
        uid = int(subprocess.run(["id", "-u", user], capture_output=True, text=True, check=True).stdout)

        def velta_of(owner_uid):
            found = subprocess.run(["pgrep", "-u", str(owner_uid), "-x", "velta"], capture_output=True, text=True)
            return found.stdout.split()

        cases = [
            # (what, status, started the server, velta of: "other" | "own" | None, server stopped)
            ("failed, another user's velta runs", 1, "1", "other", True),
            ("failed, nothing else runs", 3, "1", None, True),
            ("failed, own other client runs", 1, "1", "own", False),
            ("ended well", 0, "1", None, False),
            ("failed, server was running before", 1, "", None, False),
        ]
        for what, status, started, velta, stopped in cases:
            if os.path.exists(record):
                os.remove(record)
            process = None
            if velta == "other":
                process = subprocess.Popen([stand_in, "600"])
                if not wait_for(lambda: str(process.pid) in velta_of(0)):
                    failures.append(what + ": the stand-in did not show")
            elif velta == "own":
                process = subprocess.Popen(["runuser", "-u", user, "--", stand_in, "600"])
                if not wait_for(lambda: velta_of(uid)):
                    failures.append(what + ": the stand-in did not show")
            if process:
                running.append(process)
            script = 'source "$1"; velta_client_ended "$2" "$3" "$4"'
            ended = subprocess.run(["runuser", "-u", user, "--", "bash", "-c", script, "bash",
                                    client_end, str(status), started, server],
                                   capture_output=True, text=True, timeout=60)
            calls = open(record).read().split() if os.path.exists(record) else []
            if (calls == ["stop"]) != stopped or ended.returncode != 0:
                failures.append("%s: server calls %r, exit %d, said %r" % (what, calls, ended.returncode,
                                                                            ended.stderr))
            if velta == "own" and "keeps running for your other client" not in ended.stderr:
                failures.append("%s: nothing said about the kept server: %r" % (what, ended.stderr))
            if stopped and "stopping the local server" not in ended.stderr:
                failures.append("%s: the stop was not said: %r" % (what, ended.stderr))
            if process:
                if velta == "own":
                    # The stand-in itself, under runuser: by its process id.
                    for pid in velta_of(uid):
                        os.kill(int(pid), signal.SIGTERM)
                else:
                    process.terminate()
                process.wait(30)
                running.remove(process)
    finally:
        for process in running:
            process.kill()
            process.wait()
        # An account left behind outlives the test: that is a failure too.
        removed = subprocess.run(["userdel", user], capture_output=True, text=True)
        if removed.returncode != 0:
            failures.append("the user %s was not removed (userdel exit %d): %s"
                            % (user, removed.returncode, removed.stderr.strip()))
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    print("ok" if not failures else "%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
