#!/usr/bin/env python3
"""tools/install-deps.sh as root and as an ordinary user: the package manager
runs non-interactively either way (sudo clears the environment, so the
setting must reach apt-get through sudo), and a user who lacks the packages
and has no sudo is told what is missing and that root must install it,
instead of a bare "sudo: command not found".

The script runs with a PATH of its own: stand-ins for id, dpkg-query,
apt-get and sudo, and the machine's own tools for the rest."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "tools", "install-deps.sh")
# What the script runs besides the stand-ins.
TOOLS = ["bash", "grep", "find", "tr", "cut", "mktemp", "rm", "cat", "sleep", "env"]


def stand_in(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/bash\n" + body + "\n")
    os.chmod(path, 0o755)


def run_case(uid, has_sudo, installed):
    with tempfile.TemporaryDirectory() as folder:
        bin_dir = os.path.join(folder, "bin")
        os.mkdir(bin_dir)
        for tool in TOOLS:
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        calls = os.path.join(folder, "calls")
        stand_in(bin_dir, "id", 'echo %d' % uid)
        status = "install ok installed" if installed else "unknown ok not-installed"
        stand_in(bin_dir, "dpkg-query", 'echo "%s"' % status)
        stand_in(bin_dir, "apt-get",
                 'for a; do case $a in update|install) '
                 'echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $a" >> %s;; esac; done' % calls)
        if has_sudo:
            # As sudo does by default (env_reset): the command gets a clean environment.
            stand_in(bin_dir, "sudo", 'echo sudo >> %s; exec env -i PATH="$PATH" "$@"' % calls)
        env = {"PATH": bin_dir, "HOME": folder, "LC_ALL": "C.UTF-8"}
        done = subprocess.run([os.path.join(bin_dir, "bash"), SCRIPT], env=env,
                              capture_output=True, text=True, timeout=120)
        made = open(calls).read().split("\n")[:-1] if os.path.exists(calls) else []
        return done, made


def main():
    failures = []
    noninteractive_update = "apt-get DEBIAN_FRONTEND=noninteractive update"
    noninteractive_install = "apt-get DEBIAN_FRONTEND=noninteractive install"
    cases = [
        # (what, uid, sudo there, packages there, exit status 0, calls, said on stderr)
        ("root installs directly", 0, False, False, True,
         [noninteractive_update, noninteractive_install], None),
        ("a user installs through sudo, non-interactively", 1000, True, False, True,
         ["sudo", noninteractive_update, "sudo", noninteractive_install], None),
        ("a user without sudo is told what to do", 1000, False, False, False,
         [], "installing them needs root"),
        ("a user without sudo needs nothing", 1000, False, True, True, [], None),
    ]
    for what, uid, has_sudo, installed, succeeds, calls, said in cases:
        done, made = run_case(uid, has_sudo, installed)
        if (done.returncode == 0) != succeeds:
            failures.append("%s: exit %d, said %r" % (what, done.returncode, done.stderr))
        if made != calls:
            failures.append("%s: calls %r, expected %r" % (what, made, calls))
        if said and (said not in done.stderr or "libgtest-dev" not in done.stderr):
            failures.append("%s: said %r" % (what, done.stderr))
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
