#!/usr/bin/env python3
"""Runs ctest entries many times, optionally beside a CPU load, and sums up
each entry's runs as a table: runs, passed, failed, skipped, median and worst
time. A test that fails once in twenty runs is a fault like any other; the
output of every run that did not pass is kept to find out why.

  tools/repeat-tests.py [--build build] [--runs 20] [--jobs 1] [--stress 4]
                        [-R regex]... [-L label]... [--logs folder] [--record file]

The entries are read from ctest (--show-only=json-v1) and run as ctest runs
them (their command through the launcher, environment, working folder, time
limit, skip code, the output that makes them pass, and the resources none
may share), without ctest itself, so two runs may go at once
(--jobs) without sharing ctest's files. The runs of the entries alternate,
so each entry sees the same load. --stress N starts `stress-ng --cpu N` for
the whole run and ends it, by its process id, afterwards. --record appends
each run to a file and sums up every run recorded there, so that twenty runs
may be made in batches.
"""
import argparse
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import threading
import time


def entries(build, regexes, labels):
    command = ["ctest", "--test-dir", build, "--show-only=json-v1"]
    if regexes:
        command += ["-R", "|".join("(%s)" % regex for regex in regexes)]
    for label in labels:
        command += ["-L", label]
    listing = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    found = []
    for test in listing.get("tests", []):
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for pair in props.get("ENVIRONMENT", []):
            key, _, value = pair.partition("=")
            env[key] = value
        found.append({"name": test["name"], "command": test["command"], "env": env,
                      "cwd": props.get("WORKING_DIRECTORY", build),
                      "timeout": float(props.get("TIMEOUT", 1500)),
                      "skip": props.get("SKIP_RETURN_CODE"),
                      # As ctest: an entry with pass expressions passes when
                      # its output matches one, whatever its exit status.
                      "pass": props.get("PASS_REGULAR_EXPRESSION", []),
                      "locks": set(props.get("RESOURCE_LOCK", []))})
    return found


def end_group(process):
    """TERM to the run's process group (the launcher cleans up), KILL after 10 s."""
    for sig, grace in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
            return
        except subprocess.TimeoutExpired:
            pass


RUNNING = set()  # the runs under way, ended when the script is interrupted
STOPPING = threading.Event()  # set then: a run ended that way counts as none


def run_once(test, number, logs):
    path = os.path.join(logs, "%s.%s.%02d.log" % (test["name"], time.strftime("%Y%m%d-%H%M%S"), number))
    started = time.monotonic()
    with open(path, "wb") as out:
        process = subprocess.Popen(test["command"], cwd=test["cwd"], env=test["env"], stdout=out,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        RUNNING.add(process)
        try:
            code = process.wait(test["timeout"])
            if test["skip"] is not None and code == int(test["skip"]):
                result = "skipped"
            elif test["pass"]:
                out.flush()
                with open(path, "rb") as written:
                    output = written.read().decode("utf-8", "replace")
                result = "passed" if any(re.search(p, output) for p in test["pass"]) else "failed"
            else:
                result = "passed" if code == 0 else "failed"
        except subprocess.TimeoutExpired:
            end_group(process)
            result = "failed"
            out.write(b"\n[repeat-tests] ended at its time limit of %d s\n" % test["timeout"])
        finally:
            RUNNING.discard(process)
    seconds = time.monotonic() - started
    if result == "passed":
        os.remove(path)
    return result, seconds, path


def table(names, results):
    lines = ["| test | runs | passed | failed | skipped | median s | worst s |",
             "|---|---|---|---|---|---|---|"]
    for name in names:
        mine = results[name]
        times = [seconds for _, seconds, _ in mine]
        count = {kind: sum(1 for r, _, _ in mine if r == kind) for kind in ("passed", "failed", "skipped")}
        lines.append("| %s | %d | %d | %d | %d | %s | %s |" % (
            name, len(mine), count["passed"], count["failed"], count["skipped"],
            "%.0f" % statistics.median(times) if times else "-", "%.0f" % max(times) if times else "-"))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--jobs", type=int, default=1, help="runs at once (2 at most on a shared machine)")
    parser.add_argument("--stress", type=int, default=0, help="CPUs stress-ng keeps busy meanwhile")
    parser.add_argument("-R", dest="regexes", action="append", default=[])
    parser.add_argument("-L", dest="labels", action="append", default=[])
    parser.add_argument("--logs", help="where the output of runs that did not pass goes (build/repeat)")
    parser.add_argument("--record", help="a file each run is added to; the table sums up all of its runs")
    args = parser.parse_args()
    # Interrupted (also as a background job, which ignores SIGINT) or told
    # to end: the runs under way and the load end with it.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    build = os.path.abspath(args.build)
    logs = os.path.abspath(args.logs or os.path.join(build, "repeat"))
    os.makedirs(logs, exist_ok=True)
    tests = entries(build, args.regexes, args.labels)
    if not tests:
        sys.exit("no ctest entry matches")
    # Round by round: every entry's first run, then every entry's second, ...
    queue = [(test, number) for number in range(1, args.runs + 1) for test in tests]
    results = {test["name"]: [] for test in tests}
    lock = threading.Lock()
    load = subprocess.Popen(["stress-ng", "--cpu", str(args.stress), "--quiet"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if args.stress > 0 else None

    held = set()  # the resource locks of the runs under way

    def worker(offset):
        # Starts staggered: two virtual displays asked for at the same moment
        # may be given the same number.
        time.sleep(offset)
        while True:
            with lock:
                if not queue:
                    return
                # The first whose resources no run under way holds.
                free = [i for i, (t, _) in enumerate(queue) if not t["locks"] & held]
                if free:
                    test, number = queue.pop(free[0])
                    held.update(test["locks"])
            if not free:
                time.sleep(0.5)
                continue
            try:
                result, seconds, path = run_once(test, number, logs)
            finally:
                with lock:
                    held.difference_update(test["locks"])
            with lock:
                if STOPPING.is_set():
                    return
                results[test["name"]].append((result, seconds, path))
                if args.record:
                    with open(args.record, "a") as record:
                        record.write("%s\t%s\t%.1f\t%s\n" % (test["name"], result, seconds, path))
                note = "" if result == "passed" else "  " + path
                print("%-40s run %2d  %-7s %6.0f s%s" % (test["name"], number, result, seconds, note), flush=True)

    try:
        workers = [threading.Thread(target=worker, args=(3 * i,), daemon=True) for i in range(max(1, args.jobs))]
        for w in workers:
            w.start()
        while any(w.is_alive() for w in workers):
            time.sleep(0.5)
    except KeyboardInterrupt:
        STOPPING.set()
        with lock:
            queue.clear()
        for process in list(RUNNING):
            end_group(process)
        sys.exit("interrupted: the runs under way were ended; those done are in the record")
    finally:
        if load is not None:
            load.terminate()
            load.wait()
    names = [test["name"] for test in tests]
    if args.record:
        results = {}
        with open(args.record) as record:
            for line in record:
                name, result, seconds, path = line.rstrip("\n").split("\t")
                results.setdefault(name, []).append((result, float(seconds), path))
        names = sorted(results)
    print()
    print(table(names, results))
    failed = any(r == "failed" for mine in results.values() for r, _, _ in mine)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
