#!/usr/bin/python3
"""Messaging-server peer for the tests, written from the wire contract.

The wire: one TCP connection; every line is one compact UTF-8 JSON object
ended by CR LF. The envelope has "type", "action" ("request" or "response"),
"id" and "data"; replies add "code" ("0000" is success) and "msg". A bare
CR LF is a keep-alive, answered with a bare CR LF. The client's first
requests are plain; the "encryptKey" request is answered in plain with
{"code":"0000","data":{"key":K}}, and from then on lines are enciphered:
Base64 (one line) of DES-ECB over the first 8 bytes of K with PKCS#5
padding. Every server request ("action" "request" with an "id" and a "type")
is acknowledged by the client with
{"action":"response","code":"0000","id":ID,"type":TYPE}.

Run it with Debian's interpreter (it needs python3-pycryptodome):

    /usr/bin/python3 msgpeer.py [--port 0] [--port-file F] [--record F]
                                [--script F] [--key K] [--no-stdin]

It listens on 127.0.0.1. The first line on stdout is "PORT <n>" (also
written to --port-file when given). Every line it receives is appended to
the --record file as one JSON object:
    {"seq": n, "conn": c, "kind": "line" | "keepalive",
     "raw": the line as received without CR LF,
     "enciphered": true when it was Base64 + DES with valid padding,
     "plain": the plain text (deciphered, or as received),
     "json": the plain text read as JSON, or null,
     "error": why the line could not be read, or null}

Control: one JSON object per line on stdin; each command is answered by one
JSON line on stdout ({"ok": true, ...} or {"ok": false, "error": ...}).
The peer ends on {"cmd": "quit"} or when stdin closes. Commands:

  {"cmd":"rule","type":T,"reply":R,"times":n,"delayMs":d,"then":X,"plain":b}
      For a received request of type T answer with R (an object; "type",
      "action":"response" and the request's "id" are filled in unless R
      sets them). "reply": null sends nothing. "times" limits how often the
      rule applies (default: always); the newest matching rule wins.
      "then": "drop" closes the connection after the reply (or at once),
      "stall" stops reading from the connection.
      "plain": true sends the reply in plain text even after the key exchange.
  {"cmd":"default","reply":R}
      Answer every request that no rule matches with R (null: stay silent,
      which is the default: an unanswered request times out in the client).
  {"cmd":"clearRules"}
  {"cmd":"key","key":K}          the key the next "encryptKey" reply carries
  {"cmd":"push","envelope":E,"plain":b}
      Send E to the connected client (enciphered once the key is active).
  {"cmd":"raw","text":S} / {"cmd":"raw","base64":B}
      Send exactly these bytes (nothing added, nothing enciphered); with
      "repeat": n, n copies of them in one write.
  {"cmd":"enciphered","text":S}
      Send S enciphered with the active key, then CR LF.
  {"cmd":"burst","count":N,"envelope":E}
      Send N copies of E (ids "b0", "b1", ...), enciphered, in one write.
      Answers with the byte count once written.
  {"cmd":"burst","count":N,"envelope":E,"prefix":P,"outbox":true}
      As burst; with "prefix" the ids are P0, P1, ... and "data"."id" and
      "data"."time" (from E's time on, +1 each) are set per copy as well.
      With "outbox" every copy stays in the outbox until the client
      acknowledges its id, and what is left there is sent again after each
      later successful "login" reply (a server that re-delivers).
  {"cmd":"outbox","ids":b}        {"ok":true,"pending":n,"acked":m,"ackedIds":[...] (with "ids")}
  {"cmd":"keepalive"}             send a bare CR LF
  {"cmd":"keepalive","timed":true} the same, noting the time; while lines are ignored, the
                                  first bare CR LF read back afterwards ends the measurement
  {"cmd":"keepaliveAnswer","timeoutMs":t}  {"ok":b,"ms":m}: how long that answer took
  {"cmd":"drop"}                  close the client's connection now
  {"cmd":"stall","read":false}    stop reading from the client ("read":true resumes)
  {"cmd":"wait","lines":n,"timeoutMs":t}
      Answer once n lines have been recorded since start ("ok":false on time-out).
  {"cmd":"waitConnections","count":n,"timeoutMs":t}
      Answer once n connections have been accepted since start; the answer
      gives "connections" (accepted) and "ended" (see waitEnded).
  {"cmd":"acceptedSoFar","timeoutMs":t}
      {"ok":b,"connections":n}: the connections accepted, once every one a
      client made before this command has been taken from the listening
      socket (the peer connects to itself and waits until that connection,
      queued behind them, is taken; it is not counted).
  {"cmd":"waitEnded","count":n,"timeoutMs":t}
      Answer once n connections have ended (closed by either side), every
      line read on them recorded.
  {"cmd":"records","since":k}     the records from seq k on
  {"cmd":"countKeepalives","on":true}
      bare CR LF lines from the client are counted instead of recorded
      (a flood of them would fill the record); false resumes
  {"cmd":"keepalives"}            {"ok":true,"count":n}: the bare CR LF lines counted so far
  {"cmd":"ignore","on":true}      read lines and drop them, neither recorded
                                  nor answered (for benchmarks); false resumes
  {"cmd":"quit"}

A --script file is a JSON object {"key": K, "default": R, "rules": [rule...]}
whose rules take the form of the "rule" command without "cmd".
"""

import argparse
import base64
import binascii
import json
import socket
import sys
import threading
import time

from wirecodec import compact, decipher, encipher

LOCK = threading.Condition()
STATE = {
    "key": "Kp4!xR9z",
    "rules": [],
    "default": None,
    "records": [],
    "connections": [],
    "accepted": 0,
    "ended": 0,         # connections whose every line has been read and recorded
    "port": 0,
    "marks": set(),     # local addresses of the peer's own connections to itself, not yet taken
    "ignore": False,
    "countKeepalives": False,
    "keepalives": 0,    # bare CR LF lines counted while countKeepalives is on
    "keepaliveSent": None,      # monotonic time of a timed keep-alive
    "keepaliveAnswered": None,  # monotonic time its answer was read
    "outbox": {},       # id -> compact envelope text, waiting for its acknowledgement
    "outboxOrder": [],  # ids in the order they were first sent
    "acked": set(),
}
RECORD_FILE = None
OUT_LOCK = threading.Lock()


def out(obj):
    with OUT_LOCK:
        sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
        sys.stdout.flush()


class Connection:
    def __init__(self, sock, index):
        self.sock = sock
        self.index = index
        self.key = None  # active session key once the key reply went out
        self.reading = threading.Event()
        self.reading.set()
        self.closed = False
        self.write_lock = threading.Lock()

    def send_bytes(self, data):
        with self.write_lock:
            if self.closed:
                return False
            try:
                self.sock.sendall(data)
                return True
            except OSError:
                return False

    def send_line(self, text, plain=False):
        if self.key and not plain and text:
            text = encipher(text, self.key)
        return self.send_bytes(text.encode("utf-8") + b"\r\n")

    def close(self):
        with self.write_lock:
            if self.closed:
                return
            self.closed = True
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()
        self.reading.set()


def record(conn, raw_line):
    entry = {"seq": 0, "conn": conn.index, "kind": "line", "raw": None, "enciphered": False,
             "plain": None, "json": None, "error": None}
    text = raw_line.decode("utf-8", errors="replace")
    entry["raw"] = text
    if raw_line == b"":
        entry["kind"] = "keepalive"
    else:
        parsed = None
        try:
            parsed = json.loads(text)
        except ValueError:
            parsed = None
        if isinstance(parsed, dict):
            entry["plain"] = text
            entry["json"] = parsed
        elif conn.key:
            try:
                plain = decipher(text, conn.key)
                entry["enciphered"] = True
                entry["plain"] = plain
                try:
                    entry["json"] = json.loads(plain)
                except ValueError as e:
                    entry["error"] = "deciphered text is no JSON: %s" % e
            except (ValueError, binascii.Error, UnicodeDecodeError) as e:
                entry["error"] = "undecipherable: %s" % e
        else:
            entry["plain"] = text
            entry["error"] = "no JSON object"
    acked = entry["json"] if isinstance(entry["json"], dict) else None
    with LOCK:
        if acked and acked.get("action") == "response" and acked.get("id") in STATE["outbox"]:
            del STATE["outbox"][acked["id"]]
            STATE["acked"].add(acked["id"])
        entry["seq"] = len(STATE["records"])
        STATE["records"].append(entry)
        if RECORD_FILE:
            with open(RECORD_FILE, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        LOCK.notify_all()
    return entry


def find_rule(request_type):
    with LOCK:
        for rule in reversed(STATE["rules"]):
            if rule.get("type") != request_type:
                continue
            times = rule.get("times")
            if times is not None:
                if times <= 0:
                    continue
                rule["times"] = times - 1
            return dict(rule)
        if request_type == "encryptKey":
            return {"type": "encryptKey", "reply": {"code": "0000", "msg": "", "data": {"key": STATE["key"]}},
                    "plain": True}
        if STATE["default"] is not None:
            return {"type": request_type, "reply": STATE["default"]}
    return None


def answer(conn, request):
    request_type = request.get("type")
    rule = find_rule(request_type)
    if rule is None:
        return
    delay = rule.get("delayMs", 0)
    if delay:
        time.sleep(delay / 1000.0)
    reply = rule.get("reply")
    if reply is not None:
        envelope = {"type": request_type, "action": "response", "id": request.get("id")}
        envelope.update(reply)
        plain = rule.get("plain", False) or request_type == "encryptKey"
        conn.send_line(compact(envelope), plain=plain)
        if request_type == "encryptKey":
            key = (reply.get("data") or {}).get("key") if isinstance(reply.get("data"), dict) else None
            if envelope.get("code") == "0000" and isinstance(key, str) and key:
                conn.key = key
        if request_type == "login" and envelope.get("code") == "0000":
            resend_outbox(conn)
    then = rule.get("then")
    if then == "drop":
        conn.close()
    elif then == "stall":
        conn.reading.clear()


def resend_outbox(conn):
    with LOCK:
        texts = [STATE["outbox"][i] for i in STATE["outboxOrder"] if i in STATE["outbox"]]
    if not texts:
        return
    data = b"".join((encipher(t, conn.key) if conn.key else t).encode("utf-8") + b"\r\n" for t in texts)
    conn.send_bytes(data)


def serve_connection(conn):
    buffer = b""
    while not conn.closed:
        conn.reading.wait()
        if conn.closed:
            break
        try:
            chunk = conn.sock.recv(65536)
        except OSError:
            break
        if not chunk:
            break
        buffer += chunk
        if b"\r\n" not in buffer:
            continue
        lines = buffer.split(b"\r\n")
        buffer = lines.pop()
        if STATE["countKeepalives"]:
            kept = [line for line in lines if line]
            with LOCK:
                STATE["keepalives"] += len(lines) - len(kept)
                LOCK.notify_all()
            lines = kept
        for line in lines:
            if STATE["ignore"]:
                if line == b"" and STATE["keepaliveSent"] is not None and STATE["keepaliveAnswered"] is None:
                    with LOCK:
                        STATE["keepaliveAnswered"] = time.monotonic()
                        LOCK.notify_all()
                continue
            entry = record(conn, line)
            request = entry["json"]
            if isinstance(request, dict) and request.get("action") == "request":
                answer(conn, request)
    conn.close()
    with LOCK:
        STATE["ended"] += 1
        LOCK.notify_all()


def accept_loop(server):
    while True:
        try:
            sock, address = server.accept()
        except OSError:
            return
        with LOCK:
            if address in STATE["marks"]:
                STATE["marks"].discard(address)
                LOCK.notify_all()
                sock.close()
                continue
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with LOCK:
            conn = Connection(sock, STATE["accepted"])
            STATE["accepted"] += 1
            STATE["connections"].append(conn)
            LOCK.notify_all()
        threading.Thread(target=serve_connection, args=(conn,), daemon=True).start()


def live_connections():
    with LOCK:
        return [c for c in STATE["connections"] if not c.closed]


def wait_for(predicate, timeout_ms):
    deadline = time.monotonic() + timeout_ms / 1000.0
    with LOCK:
        while not predicate():
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            LOCK.wait(left)
        return True


def add_rule(rule):
    rule = dict(rule)
    rule.pop("cmd", None)
    with LOCK:
        STATE["rules"].append(rule)


def command(cmd):
    name = cmd.get("cmd")
    conns = live_connections()
    if name == "rule":
        add_rule(cmd)
    elif name == "default":
        with LOCK:
            STATE["default"] = cmd.get("reply")
    elif name == "clearRules":
        with LOCK:
            STATE["rules"] = []
            STATE["default"] = None
    elif name == "key":
        with LOCK:
            STATE["key"] = cmd["key"]
    elif name == "push":
        sent = [c.send_line(compact(cmd["envelope"]), plain=cmd.get("plain", False)) for c in conns]
        return {"ok": any(sent), "connections": len(conns)}
    elif name == "raw":
        data = base64.b64decode(cmd["base64"]) if "base64" in cmd else cmd["text"].encode("utf-8")
        data *= int(cmd.get("repeat", 1))
        sent = [c.send_bytes(data) for c in conns]
        return {"ok": any(sent), "connections": len(conns)}
    elif name == "enciphered":
        sent = [c.send_bytes(encipher(cmd["text"], c.key or STATE["key"]).encode("ascii") + b"\r\n")
                for c in conns]
        return {"ok": any(sent)}
    elif name == "burst":
        total = 0
        ok = False
        for c in conns:
            lines = []
            prefix = cmd.get("prefix")
            for i in range(int(cmd["count"])):
                envelope = dict(cmd["envelope"])
                envelope["id"] = "%s%d" % (prefix if prefix else "b", i)
                if prefix:
                    data = dict(envelope.get("data") or {})
                    data["id"] = envelope["id"]
                    data["time"] = int(data.get("time", 0)) + i
                    envelope["data"] = data
                text = compact(envelope)
                if cmd.get("outbox"):
                    with LOCK:
                        if envelope["id"] not in STATE["outbox"]:
                            STATE["outboxOrder"].append(envelope["id"])
                        STATE["outbox"][envelope["id"]] = text
                lines.append((encipher(text, c.key) if c.key else text).encode("utf-8") + b"\r\n")
            data = b"".join(lines)
            total += len(data)
            ok = c.send_bytes(data) or ok
        return {"ok": ok, "bytes": total}
    elif name == "outbox":
        with LOCK:
            return {"ok": True, "pending": len(STATE["outbox"]), "acked": len(STATE["acked"]),
                    "ackedIds": sorted(STATE["acked"]) if cmd.get("ids") else []}
    elif name == "keepalive":
        if cmd.get("timed"):
            with LOCK:
                STATE["keepaliveAnswered"] = None
                STATE["keepaliveSent"] = time.monotonic()
        sent = [c.send_bytes(b"\r\n") for c in conns]
        return {"ok": any(sent)}
    elif name == "keepaliveAnswer":
        deadline = time.monotonic() + int(cmd.get("timeoutMs", 15000)) / 1000.0
        with LOCK:
            while STATE["keepaliveAnswered"] is None and time.monotonic() < deadline:
                LOCK.wait(max(0.0, deadline - time.monotonic()))
            sent, answered = STATE["keepaliveSent"], STATE["keepaliveAnswered"]
            STATE["keepaliveSent"] = None
        if sent is None or answered is None:
            return {"ok": False}
        return {"ok": True, "ms": (answered - sent) * 1000.0}
    elif name in ("drop", "close"):
        for c in conns:
            c.close()
        return {"ok": True, "dropped": len(conns)}
    elif name == "stall":
        for c in conns:
            if cmd.get("read", False):
                c.reading.set()
            else:
                c.reading.clear()
    elif name == "wait":
        n = int(cmd["lines"])
        ok = wait_for(lambda: len(STATE["records"]) >= n, cmd.get("timeoutMs", 10000))
        with LOCK:
            return {"ok": ok, "lines": len(STATE["records"])}
    elif name == "waitConnections":
        n = int(cmd["count"])
        ok = wait_for(lambda: STATE["accepted"] >= n, cmd.get("timeoutMs", 10000))
        with LOCK:
            return {"ok": ok, "connections": STATE["accepted"], "ended": STATE["ended"]}
    elif name == "acceptedSoFar":
        mark = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            mark.bind(("127.0.0.1", 0))
            address = mark.getsockname()
            with LOCK:
                STATE["marks"].add(address)
            mark.connect(("127.0.0.1", STATE["port"]))
            ok = wait_for(lambda: address not in STATE["marks"], cmd.get("timeoutMs", 10000))
        finally:
            mark.close()
        with LOCK:
            STATE["marks"].discard(address)
            return {"ok": ok, "connections": STATE["accepted"]}
    elif name == "waitEnded":
        n = int(cmd["count"])
        ok = wait_for(lambda: STATE["ended"] >= n, cmd.get("timeoutMs", 10000))
        with LOCK:
            return {"ok": ok, "connections": STATE["accepted"], "ended": STATE["ended"]}
    elif name == "records":
        since = int(cmd.get("since", 0))
        with LOCK:
            return {"ok": True, "records": STATE["records"][since:]}
    elif name == "countKeepalives":
        with LOCK:
            STATE["countKeepalives"] = bool(cmd.get("on", True))
    elif name == "keepalives":
        with LOCK:
            return {"ok": True, "count": STATE["keepalives"]}
    elif name == "ignore":
        with LOCK:
            STATE["ignore"] = bool(cmd.get("on", True))
    elif name == "quit":
        return None
    else:
        return {"ok": False, "error": "unknown command %r" % name}
    return {"ok": True}


def main():
    global RECORD_FILE
    parser = argparse.ArgumentParser(description="messaging-server test peer")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--record")
    parser.add_argument("--script")
    parser.add_argument("--key")
    parser.add_argument("--no-stdin", action="store_true", help="serve until killed; no control")
    args = parser.parse_args()

    RECORD_FILE = args.record
    if RECORD_FILE:
        open(RECORD_FILE, "w").close()
    if args.script:
        with open(args.script, encoding="utf-8") as f:
            script = json.load(f)
        if "key" in script:
            STATE["key"] = script["key"]
        STATE["default"] = script.get("default")
        for rule in script.get("rules", []):
            add_rule(rule)
    if args.key is not None:
        STATE["key"] = args.key

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(16)
    port = server.getsockname()[1]
    STATE["port"] = port
    if args.port_file:
        with open(args.port_file, "w") as f:
            f.write("%d\n" % port)
    out_line = "PORT %d" % port
    with OUT_LOCK:
        sys.stdout.write(out_line + "\n")
        sys.stdout.flush()
    threading.Thread(target=accept_loop, args=(server,), daemon=True).start()

    if args.no_stdin:
        while True:
            time.sleep(3600)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            cmd = json.loads(line)
            reply = command(cmd)
        except Exception as e:  # a bad command must not kill the peer
            reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        if reply is None:
            out({"ok": True, "bye": True})
            break
        out(reply)
    server.close()
    for c in live_connections():
        c.close()


if __name__ == "__main__":
    main()
