#!/usr/bin/python3
"""Help-server peer of the stand-in screen-sharing library, for the tests.

It pairs two clients of the stand-in on the loopback interface. The wire:
one line of text per message, ended by LF.

    client -> "LOGIN <code> <password>"   -> "OK <session id>", "FULL" (more than
                                             --max clients) or "DENIED" (wrong code)
    client -> "CONNECT <id> <password>"   -> "CONNECTED" to both clients, or
                                             "FAILED <reason>" to the caller
    client -> "STOP"                      -> "STOPPED" to the partner

    /usr/bin/python3 screenpeer.py [--code C] [--max N]

The first line on stdout is "PORT <n>". Control: one JSON object per line
on stdin, each answered by one JSON line:
  {"cmd":"state"}  {"ok":true,"logins":n,"pairs":[[controller id, shared id], ...]}
  {"cmd":"quit"}
"""

import argparse
import json
import socket
import sys
import threading

LOCK = threading.Lock()
CLIENTS = {}   # session id -> client
PAIRS = []
NEXT_ID = [100000001]
MAX_LINE = 4096


class Client:
    def __init__(self, sock):
        self.sock = sock
        self.sid = None
        self.password = None
        self.partner = None
        self.lock = threading.Lock()

    def send(self, line):
        with self.lock:
            try:
                self.sock.sendall((line + "\n").encode("utf-8"))
            except OSError:
                pass


def serve(client, args):
    reader = client.sock.makefile("r", encoding="utf-8", newline="\n")
    try:
        while True:
            # A line longer than any command ends the connection rather than
            # growing without end.
            line = reader.readline(MAX_LINE + 1)
            if not line or len(line) > MAX_LINE:
                break
            words = line.strip().split(" ")
            if words[0] == "LOGIN" and client.sid is None:
                with LOCK:
                    if args.code and (len(words) < 2 or words[1] != args.code):
                        client.send("DENIED")
                        continue
                    if len(CLIENTS) >= args.max:
                        client.send("FULL")
                        continue
                    client.sid = str(NEXT_ID[0])
                    NEXT_ID[0] += 1
                    client.password = words[2] if len(words) > 2 else ""
                    CLIENTS[client.sid] = client
                client.send("OK " + client.sid)
            elif words[0] == "CONNECT" and client.sid is not None:
                with LOCK:
                    target = CLIENTS.get(words[1]) if len(words) > 1 else None
                    good = (target is not None and target is not client and target.password
                            and len(words) > 2 and words[2] == target.password)
                    if good:
                        client.partner = target
                        target.partner = client
                        PAIRS.append([client.sid, target.sid])
                if good:
                    client.send("CONNECTED")
                    target.send("CONNECTED")
                else:
                    client.send("FAILED 对方不在线或密码错误")
            elif words[0] == "STOP":
                with LOCK:
                    partner = client.partner
                    client.partner = None
                    if partner is not None:
                        partner.partner = None
                if partner is not None:
                    partner.send("STOPPED")
    except (OSError, UnicodeDecodeError):
        pass
    with LOCK:
        if client.sid is not None and CLIENTS.get(client.sid) is client:
            del CLIENTS[client.sid]
        partner = client.partner
        if partner is not None:
            partner.partner = None
    if partner is not None:
        partner.send("STOPPED")
    try:
        client.sock.close()
    except OSError:
        pass


def serve_clients(server, args):
    """Serves each client that connects to the listening socket on a thread of its own."""
    def accept_loop():
        while True:
            try:
                sock, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(Client(sock), args), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--code", default="")
    parser.add_argument("--max", type=int, default=16)
    args = parser.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print("PORT %d" % server.getsockname()[1], flush=True)
    serve_clients(server, args)
    for line in sys.stdin:
        try:
            cmd = json.loads(line)
        except ValueError:
            print(json.dumps({"ok": False, "error": "bad json"}), flush=True)
            continue
        if cmd.get("cmd") == "quit":
            break
        if cmd.get("cmd") == "state":
            with LOCK:
                answer = {"ok": True, "logins": len(CLIENTS), "pairs": list(PAIRS)}
            print(json.dumps(answer), flush=True)
        else:
            print(json.dumps({"ok": False, "error": "unknown command"}), flush=True)
    server.close()


if __name__ == "__main__":
    main()
