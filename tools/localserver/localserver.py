#!/usr/bin/python3
"""A local messaging server to try the client on: HTTPS (server list, side
channel, files, avatars) and the messaging socket, with a sample organisation.

    localserver.py start   [options]   start in the background unless one runs
    localserver.py run     [options]   serve in the foreground (Ctrl+C ends it)
    localserver.py stop    [--data DIR]
    localserver.py status  [--data DIR]
    localserver.py configure-client --client-data DIR [--login ID] [--data DIR]
                                        point a client's settings at this server

Options: --data DIR (default: $XDG_DATA_HOME/velta-localserver), --port N
(HTTPS, default 18443), --socket-port N (default 18900), --help-port N (the
remote-assistance help server, default 18901), --org FILE (the sample
organisation used when the state is first made), --people N (that
organisation grown to N people when the state is first made: see bigorg.py;
give a large organisation a --data folder of its own). Port 0 picks a free port;
the ports in use are in DIR/ports.json. --update-offers off: the newest
version is never newer (tests that must not meet the update check's
windows). configure-client also takes --home
DIR (default $HOME): the CA goes into DIR/.pki/nssdb for the web view.
Tests add --control-stdin to play a hostile server (testcontrol.py).

Needs Debian's /usr/bin/python3 with python3-pycryptodome (and python3-pil
for the avatars), openssl, osslsigncode and certutil. The state lives in
DIR/state.db, the CA the client must trust in DIR/tls/ca.pem, the update
packages and the pins of their signer in DIR/update/.
"""

import argparse
import importlib.util
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "peer"))  # the shared wire and TLS parts

from state import open_state  # noqa: E402

# The serving parts (and the ciphers they import) are loaded by "run" only:
# configure-client, start, stop and status do without them.

DEFAULT_HTTPS_PORT = 18443
DEFAULT_SOCKET_PORT = 18900
DEFAULT_HELP_PORT = 18901
CA_NICKNAME = "Velta Local Server CA"
CA_DAYS = 3650
# How long stop waits for the server's process to end.
STOP_SECONDS = 20


def default_folder():
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "velta-localserver")


class App:
    def __init__(self, folder, state):
        self.folder = folder
        self.state = state
        self.file_lock = threading.Lock()
        self.https_port = 0
        self.socket_port = 0
        self.handlers = None
        self.web = None
        self.people = {}  # user id -> name of the sample organisation's people

    def file_path(self, file_id):
        return os.path.join(self.folder, "files", file_id)

    def log(self, text):
        from messaging import log
        log(text)


def ensure_tls(folder):
    """The CA is made once and kept; the server certificate is remade when missing."""
    from tlsfiles import make_ca, make_server_certificate
    tls = os.path.join(folder, "tls")
    if not os.path.isfile(os.path.join(tls, "ca.pem")) or not os.path.isfile(os.path.join(tls, "ca.key")):
        make_ca(tls, CA_DAYS, "Velta Local Server CA")
        for stale in ("server.pem", "server.key"):
            if os.path.exists(os.path.join(tls, stale)):
                os.remove(os.path.join(tls, stale))
    if not os.path.isfile(os.path.join(tls, "server.pem")):
        make_server_certificate(tls, CA_DAYS, new_ca=False)
    return tls


def load_org(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def print_accounts(state, out=sys.stdout):
    out.write("Demo accounts (login id / password):\n")
    org_passwords = state_passwords(state)
    for login_id, user_id, name in state.demo_accounts():
        if login_id.startswith("demo"):
            out.write("  %-8s %-10s %s (%s)\n" % (login_id, org_passwords.get(login_id, "?"), name, user_id))
    out.write("  ... and %d more people of the sample organisation (passwords in sample_org.json)\n"
              % max(0, len(state.demo_accounts()) - 2))
    out.flush()


def state_passwords(state):
    # The passwords of the demo accounts are those of the sample organisation.
    path = os.path.join(state_folder_of(state), "org.json")
    try:
        return {u["loginId"]: u["password"] for u in load_org(path)["users"]}
    except (OSError, ValueError, KeyError):
        return {}


def state_folder_of(state):
    return getattr(state, "folder", "")


def run(args):
    from avatars import people_of
    from handlers import Handlers
    from messaging import MessagingServer, log
    from updates import Updates
    from webapps import WebServices
    from webserver import start_https
    folder = os.path.abspath(args.data)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.makedirs(os.path.join(folder, "files"), mode=0o700, exist_ok=True)
    state = open_state(folder)
    state.folder = folder
    org = load_org(args.org)
    if args.people:
        from bigorg import grow
        org = grow(org, args.people)
    if not state.is_seeded():
        state.seed(org)
        with open(os.path.join(folder, "org.json"), "w", encoding="utf-8") as f:
            json.dump(org, f, ensure_ascii=False, indent=1)
    elif state.upgrade(org):
        log("the state gained the sample organisation's partners, friend requests and quick replies")
    if importlib.util.find_spec("PIL") is None:
        log("the avatars cannot be drawn; install python3-pil")
    tls = ensure_tls(folder)
    updates = Updates(folder, org["update"], CA_DAYS)
    app = App(folder, state)
    app.people = people_of(org)
    app.web = WebServices(app, folder, updates)
    help_code = secrets.token_hex(8)
    help_port = start_help_server(args.help_port, help_code)
    messaging = MessagingServer(state, port=args.socket_port)
    app.socket_port = messaging.port
    https = start_https(app, args.port, tls)
    app.https_port = https.server_address[1]
    app.handlers = Handlers(state, messaging, app.https_port)
    app.handlers.help_server = "127.0.0.1:%d" % help_port
    app.handlers.help_code = help_code
    app.handlers.updates = updates if args.update_offers == "on" else None
    app.handlers.web = app.web
    app.handlers.recall_limit_seconds = args.recall_limit
    messaging.handlers = app.handlers
    messaging.start()
    if getattr(args, "control_stdin", False):
        from testcontrol import TestControl
        TestControl(state, messaging).start()

    ports = {"https": app.https_port, "socket": app.socket_port, "help": help_port, "pid": os.getpid(),
             "ca": os.path.join(tls, "ca.pem"), "update": updates.pins}
    tmp = os.path.join(folder, "ports.json.tmp")
    with open(tmp, "w") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(folder, "ports.json"))
    with open(os.path.join(folder, "server.pid"), "w") as f:
        f.write("%d\n" % os.getpid())

    print("Velta local server: https://127.0.0.1:%d (server list, files), messaging socket 127.0.0.1:%d"
          % (app.https_port, app.socket_port))
    print("CA to trust: %s" % ports["ca"])
    print_accounts(state)
    print("READY https=%d socket=%d" % (app.https_port, app.socket_port), flush=True)
    # The first people search would otherwise read the pinyin table while the
    # client waits (seconds on a busy machine); read it now, beside serving.
    # The people index too (about a second per hundred thousand people).
    threading.Thread(target=state.people_index, name="people-index", daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(1.0):
        pass
    messaging.stop()
    https.shutdown()
    state.close()
    for name in ("server.pid", "ports.json"):
        try:
            os.remove(os.path.join(folder, name))
        except OSError:
            pass
    return 0


def start_help_server(port, code):
    """The remote-assistance help server the screen-sharing stand-in logs in
    to (the protocol of tests/peer/screenpeer.py), on loopback; its port."""
    import screenpeer
    settings = argparse.Namespace(code=code, max=64)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        server.bind(("127.0.0.1", port))
    except OSError:
        # Taken (another server, a test): the login reply names the port.
        server.bind(("127.0.0.1", 0))
    server.listen(16)
    screenpeer.serve_clients(server, settings)
    return server.getsockname()[1]


def serves(pid):
    """Whether process pid is a local server serving (a process that has
    ended, a zombie too, has no command line)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            cmdline = f.read().split(b"\0")
    except OSError:
        return False
    return any(part.endswith(b"localserver.py") for part in cmdline) and b"run" in cmdline


def running_pid(folder):
    """The pid of a local server serving folder, or None."""
    try:
        with open(os.path.join(folder, "server.pid")) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return None
    return pid if serves(pid) else None


def start(args):
    folder = os.path.abspath(args.data)
    pid = running_pid(folder)
    if pid:
        print("The local server already runs (pid %d)." % pid)
        return status(args)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    log_path = os.path.join(folder, "server.log")
    command = [sys.executable, os.path.abspath(__file__), "run", "--data", folder, "--port", str(args.port),
               "--socket-port", str(args.socket_port), "--help-port", str(args.help_port),
               "--update-offers", args.update_offers,
               "--org", os.path.abspath(args.org)] + (["--people", str(args.people)] if args.people else []) \
        + (["--recall-limit", str(args.recall_limit)] if args.recall_limit is not None else [])
    with open(log_path, "ab") as log_file:
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log_file, stderr=log_file,
                                 start_new_session=True, close_fds=True)
    # Seeding a generated organisation of a hundred thousand people takes a while.
    deadline = time.monotonic() + 60 + args.people / 1000
    while time.monotonic() < deadline:
        if child.poll() is not None:
            print("The local server did not start; see %s" % log_path, file=sys.stderr)
            return 1
        if running_pid(folder) == child.pid and os.path.isfile(os.path.join(folder, "ports.json")):
            print("Started the local server (pid %d); log: %s" % (child.pid, log_path))
            return status(args)
        time.sleep(0.2)
    print("The local server did not get ready in time; see %s" % log_path, file=sys.stderr)
    return 1


def stop(args):
    folder = os.path.abspath(args.data)
    pid = running_pid(folder)
    if not pid:
        print("No local server runs for %s." % folder)
        return 0
    os.kill(pid, signal.SIGTERM)
    # The server removes its pid file before its process ends: stopped is
    # when the process has gone, so that its ports and state are free.
    deadline = time.monotonic() + STOP_SECONDS
    while serves(pid):
        if time.monotonic() >= deadline:
            print("The local server (pid %d) did not stop within %d s." % (pid, STOP_SECONDS), file=sys.stderr)
            return 1
        time.sleep(0.1)
    print("Stopped the local server (pid %d)." % pid)
    return 0


def status(args):
    folder = os.path.abspath(args.data)
    pid = running_pid(folder)
    if not pid:
        print("No local server runs for %s." % folder)
        return 3
    with open(os.path.join(folder, "ports.json")) as f:
        ports = json.load(f)
    print("Local server pid %d: https 127.0.0.1:%d, socket 127.0.0.1:%d, remote-assistance help server "
          "127.0.0.1:%d, CA %s" % (pid, ports["https"], ports["socket"], ports.get("help", 0), ports["ca"]))
    state = open_state(folder)
    state.folder = folder
    print_accounts(state)
    state.close()
    return 0


def configure_client(args):
    """Writes host, port and CA file into the client's settings file, keeping
    what else it holds, and offers the login id in the login window."""
    folder = os.path.abspath(args.data)
    # The ports are those of the running server: without one there is
    # nothing to point the client at.
    ports = None
    if running_pid(folder):
        try:
            with open(os.path.join(folder, "ports.json")) as f:
                ports = json.load(f)
        except (OSError, ValueError):
            ports = None
    if not isinstance(ports, dict) or not all(key in ports for key in ("https", "ca")):
        print("No local server runs for %s: start it first (localserver.py start%s), then configure the client."
              % (folder, "" if folder == os.path.abspath(default_folder()) else " --data " + folder), file=sys.stderr)
        return 1
    client_root = os.path.abspath(args.client_data)
    os.makedirs(client_root, mode=0o700, exist_ok=True)
    path = os.path.join(client_root, "config.txt")
    settings = {}
    try:
        with open(path, encoding="utf-8") as f:
            settings = json.loads(f.read().strip() or "{}")
    except (OSError, ValueError):
        settings = {}
    if not isinstance(settings, dict):
        settings = {}
    settings["host"] = "127.0.0.1"
    settings["port"] = ports["https"]
    settings["caFile"] = ports["ca"]
    # The cloud disk's REST service is on the same HTTPS port.
    settings["cloudDiskScheme"] = "https"
    if args.login:
        users = [u for u in settings.get("users", []) if isinstance(u, dict)]
        # An account the client remembers already keeps what it remembers
        # (its user id, by which the login window shows its avatar, and its
        # automatic login) and only comes first again.
        known = next((u for u in users if u.get("n") == args.login), None)
        users = [u for u in users if u.get("n") != args.login]
        users.insert(0, known if known is not None else {"n": args.login, "p": "", "auto": False, "uid": ""})
        settings["users"] = users
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(json.dumps(settings, ensure_ascii=False, indent=4) + "\n")
    os.replace(tmp, path)
    print("Client settings %s now point at 127.0.0.1:%d" % (path, ports["https"]))
    if "update" in ports:
        write_deployment(client_root, ports["update"])
    else:
        print("The running local server is older than this one: stop it (tools/setup.sh --stop-server) and start "
              "again for the cloud disk and the update check", file=sys.stderr)
    trust_ca_in_nssdb(os.path.join(os.path.abspath(args.home), ".pki", "nssdb"), ports["ca"])
    return 0


def set_ini_values(text, section, values):
    """text with key=value set in [section]: keys found there are replaced in
    place, the others added at the section's end (a new section at the end of
    the file). Every other line, comments and lines a strict INI parser would
    refuse included, stays as it was: the file holds a deployment's secrets."""
    lines = text.splitlines()
    header = "[%s]" % section
    current = None
    last_in_section = None
    missing = dict(values)
    for n, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("["):
            current = stripped
            if current == header and last_in_section is None:
                last_in_section = n
            continue
        if current != header:
            continue
        if stripped and not stripped.startswith((";", "#")):
            last_in_section = n
        key = stripped.split("=", 1)[0].strip() if "=" in stripped else None
        if key in values:
            lines[n] = "%s=%s" % (key, values[key])
            missing.pop(key, None)
    added = ["%s=%s" % item for item in missing.items()]
    if last_in_section is None:
        if lines and lines[-1].strip():
            lines.append("")
        lines += [header] + added
    else:
        lines[last_in_section + 1:last_in_section + 1] = added
    return "\n".join(lines) + "\n"


def write_deployment(client_root, pins):
    """Switches the cloud disk's network location on and pins the signer of
    this server's update packages in the client's deployment.ini (private to
    its owner, as the client requires), keeping everything else it holds."""
    path = os.path.join(client_root, "deployment.ini")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        text = ""
    text = set_ini_values(text, "support", {"windowsShare": "1"})
    text = set_ini_values(text, "update", {"signerSerial": pins["signerSerial"], "signerSha256": pins["signerSha256"],
                                           "caFile": pins["caFile"]})
    tmp = path + ".tmp"
    if os.path.lexists(tmp):
        os.remove(tmp)
    descriptor = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(tmp, 0o600)
    os.replace(tmp, path)
    print("Client deployment %s: cloud disk location on, update signer pinned" % path)


def trust_ca_in_nssdb(nssdb, ca_file):
    """The application pages open in the web view, which trusts the NSS
    database of the user, not the settings' CA file: the CA goes there."""
    certutil = shutil.which("certutil")
    if certutil is None:
        print("certutil is missing (libnss3-tools): the application pages will refuse the server", file=sys.stderr)
        return
    os.makedirs(nssdb, mode=0o700, exist_ok=True)
    database = "sql:" + nssdb
    if not os.path.isfile(os.path.join(nssdb, "cert9.db")):
        subprocess.run([certutil, "-N", "-d", database, "--empty-password"], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A CA made anew (another server folder) replaces the one of the same name.
    subprocess.run([certutil, "-D", "-d", database, "-n", CA_NICKNAME], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = subprocess.run([certutil, "-A", "-d", database, "-n", CA_NICKNAME, "-t", "C,,", "-i", ca_file],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        print("could not add the CA to %s: %s" % (nssdb, result.stdout.decode("utf-8", "replace").strip()),
              file=sys.stderr)
        return
    print("The web view trusts the server's CA (NSS database %s)" % nssdb)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Velta local server")
    parser.add_argument("command", choices=["start", "run", "stop", "status", "configure-client"])
    parser.add_argument("--data", default=default_folder())
    parser.add_argument("--port", type=int, default=DEFAULT_HTTPS_PORT)
    parser.add_argument("--socket-port", type=int, default=DEFAULT_SOCKET_PORT)
    parser.add_argument("--help-port", type=int, default=DEFAULT_HELP_PORT)
    parser.add_argument("--update-offers", choices=["on", "off"], default="on")
    parser.add_argument("--home", default=os.path.expanduser("~"))
    parser.add_argument("--org", default=os.path.join(HERE, "sample_org.json"))
    parser.add_argument("--people", type=int, default=0,
                        help="grow the organisation to this many people when the state is first made")
    parser.add_argument("--recall-limit", type=float, default=None, metavar="SECONDS",
                        help="a message may be recalled only this long after it was sent (default: any time)")
    parser.add_argument("--client-data")
    parser.add_argument("--login")
    parser.add_argument("--control-stdin", action="store_true",
                        help="tests only: read control commands from standard input (see testcontrol.py)")
    args = parser.parse_args(argv)
    if args.command == "configure-client" and not args.client_data:
        parser.error("configure-client needs --client-data")
    return {"start": start, "run": run, "stop": stop, "status": status,
            "configure-client": configure_client}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
