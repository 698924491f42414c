#!/usr/bin/python3
"""Resident memory of a real client over many reconnects.

The local server (tools/localserver) runs on free loopback ports with a
state folder of its own; two real clients log in as a person starts them
("singleAuth"): demo1, whose connection the server's test control closes
again and again (the client logs in anew each time), and demo2, left alone
for the same time as the raw baseline. VmRSS of both is read from /proc
before the first reset and after every step of resets.

  xvfb-run -a bench/reconnect/reconnect_rss.py [velta] [resets, default 500] [step, default 50]

Needs a display (xvfb-run). Everything lives in a temporary folder that is
removed at the end; nothing leaves the machine.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = os.path.join(ROOT, "tools", "localserver", "localserver.py")
PYTHON = "/usr/bin/python3"
DEMO1, DEMO2 = "u014", "u015"


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, folder):
        self.proc = subprocess.Popen(
            [PYTHON, SERVER, "run", "--data", folder, "--port", "0", "--socket-port", "0", "--control-stdin"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        for line in self.proc.stdout:
            if line.startswith("READY "):
                self.https = int(line.split()[1].split("=")[1])
                break
        else:
            raise SystemExit("the local server did not start")

    def control(self, command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        for line in self.proc.stdout:
            if line.startswith("CONTROL "):
                return json.loads(line[8:])
        raise SystemExit("the local server ended")

    def online(self, user):
        return self.control({"cmd": "unacked", "user": user}).get("connections", 0)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(30)


class Client:
    def __init__(self, velta, folder, server, login, password):
        self.home = os.path.join(folder, login)
        data = os.path.join(self.home, "data", "velta")
        os.makedirs(data)
        run = os.path.join(self.home, "run")
        os.makedirs(run, mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"), XDG_RUNTIME_DIR=run)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("VELTA_TEST_SCRIPT", None)
        with open(os.path.join(data, "config.txt"), "w") as config:
            json.dump({"host": "127.0.0.1", "port": server.https,
                       "caFile": os.path.join(server.folder, "tls", "ca.pem")}, config)
        subprocess.run([PYTHON, SERVER, "configure-client", "--client-data", data, "--login", login,
                        "--data", server.folder, "--home", self.home], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        self.proc = subprocess.Popen([velta, "singleAuth", login, password], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class TimedOut(Exception):
    pass


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise TimedOut("timed out waiting for " + what)


def print_log_tail(client, lines=40):
    """The end of the client's newest log file, to see why it did not come back."""
    folder = os.path.join(client.home, "data", "velta", "log")
    names = sorted((os.path.getmtime(os.path.join(folder, n)), n) for n in os.listdir(folder)) if os.path.isdir(folder) else []
    if names:
        with open(os.path.join(folder, names[-1][1]), errors="replace") as log:
            print("".join(log.readlines()[-lines:]))


def main():
    velta = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "ui", "shell", "velta")
    resets = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    step = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    folder = tempfile.mkdtemp(prefix="reconnect-rss-")
    server = clients = None
    try:
        server_dir = os.path.join(folder, "server")
        os.makedirs(server_dir)
        server = Server(server_dir)
        server.folder = server_dir
        clients = [Client(velta, folder, server, "demo1", "demo1pass"),
                   Client(velta, folder, server, "demo2", "demo2pass")]
        for user in (DEMO1, DEMO2):
            wait_for(lambda: server.online(user) > 0, 120, "the login of " + user)
        # The first reset settles what every later one reuses (caches, pools).
        server.control({"cmd": "drop", "user": DEMO1})
        wait_for(lambda: server.online(DEMO1) > 0, 120, "the first login again")
        time.sleep(5)
        first = [rss_kib(c.proc.pid) for c in clients]
        print("resets  demo1 RSS (MiB, reset)  demo2 RSS (MiB, idle baseline)", flush=True)
        print("%6d  %22.1f  %30.1f" % (0, first[0] / 1024, first[1] / 1024), flush=True)
        started = time.monotonic()
        for n in range(1, resets + 1):
            server.control({"cmd": "drop", "user": DEMO1})
            wait_for(lambda: server.online(DEMO1) > 0, 120, "login %d" % n)
            if n % step == 0:
                now = [rss_kib(c.proc.pid) for c in clients]
                print("%6d  %22.1f  %30.1f" % (n, now[0] / 1024, now[1] / 1024), flush=True)
        last = [rss_kib(c.proc.pid) for c in clients]
        print("growth per reset: demo1 %.1f KiB, demo2 (idle, same time) %.1f KiB; %d resets in %.0f s"
              % ((last[0] - first[0]) / resets, (last[1] - first[1]) / resets, resets,
                 time.monotonic() - started), flush=True)
    except TimedOut as e:
        print(e, flush=True)
        if clients:
            print_log_tail(clients[0])
        return 1
    finally:
        for client in clients or []:
            client.stop()
        if server:
            server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
