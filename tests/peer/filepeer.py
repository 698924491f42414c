#!/usr/bin/python3
"""HTTPS file-server peer for the tests, written from the wire contract.

    filepeer.py --dir WORK [--port 0] [--plain]   serve; prints "PORT <n>"
    filepeer.py --make-ca DIR                     a CA of its own in DIR/ca.pem
    filepeer.py --digest PATH                     the file server's digest of PATH

WORK holds:
  tls/            the CA (ca.pem) and the server certificate for 127.0.0.1,
                  made at start with openssl
  config.json     behaviour, re-read on every request (see DEFAULTS)
  files/<id>      what base/download.do and base/head.do serve
  uploads/<id>    what base/upload/breakpoint.do has received
  requests.jsonl  one JSON line per request received
  stats.json      {"active": n, "maxActive": n} concurrent requests
"""

import argparse
import json
import os
import sys
import threading
import time
import urllib.parse

import httpfaults
import peerserver
from tlsfiles import file_digest, make_ca, parse_multipart, safe_id

LOCK = threading.Lock()
STATE = {"active": 0, "maxActive": 0, "counters": {}, "nextId": 1}
WORK = "."
PORT = 0

# Keys of config.json, with their defaults.
DEFAULTS = {
    # base/ask.do: {"status": int, "body": text}; default: a list naming this peer.
    # Here, in askReplies, downloads and pages, a {"fault": ...} of
    # httpfaults.py answers as a server that misbehaves instead.
    "ask": None,
    # base/ask.do by the "type" (and "data"."id") of the envelope in "param":
    # "<type>:<id>" or "<type>" -> {"status", "body", "holdMs"} or a list of
    # them, served in turn (the last one repeats); wins over "ask"; holdMs
    # waits that long before answering, "gate" (a name) until gates/<name>
    # exists (at most 120 s)
    "askReplies": {},
    # true: answers keep their connection open for the next request
    "keepAlive": False,
    # path (without leading "/") -> number of first requests dropped unanswered
    "dropFirst": {},
    # base/download.do per file id: ignoreRange, status, cutAfter (bytes),
    # holdMs (before the body), delayMs + chunk (between body chunks), gate
    # (a name: nothing is answered until gates/<name> exists, at most 120 s)
    "downloads": {},
    # base/upload/add.do: fileId, exists, width, height, code, msg
    "register": {},
    # base/upload/status.do: progress overrides the size held
    "status": {},
    # base/upload/breakpoint.do: width, height, code, msg, stallMs (before
    # reading the body), gate (a name: nothing is read until gates/<name>
    # exists, at most 120 s)
    "breakpoint": {},
    # any other GET path (without leading "/") -> {"status": int, "body": text}
    # or {"file": id} to serve files/<id> whole; "gate" holds the answer as
    # for downloads
    "pages": {},
    # base/remove.do per file id (or "*" for any): {"status", "body"};
    # default: {"code": "0000", "msg": ""}
    "remove": {},
}


def config():
    merged = dict(DEFAULTS)
    name = os.path.join(WORK, "config.json")
    try:
        stamp = os.stat(name).st_mtime_ns
        with open(name, "rb") as f:
            merged.update(json.loads(f.read().decode("utf-8")))
    except FileNotFoundError:
        stamp = 0
    with LOCK:
        # A new configuration starts the request counters of dropFirst afresh.
        if STATE.get("configStamp") != stamp:
            STATE["configStamp"] = stamp
            STATE["counters"] = {}
    return merged


def write_stats():
    tmp = os.path.join(WORK, "stats.json.tmp")
    with open(tmp, "w") as f:
        json.dump({"active": STATE["active"], "maxActive": STATE["maxActive"]}, f)
    os.replace(tmp, os.path.join(WORK, "stats.json"))


def record(entry):
    line = json.dumps(entry, ensure_ascii=False, sort_keys=True)
    with LOCK:
        with open(os.path.join(WORK, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(peerserver.Handler):
    # --- plumbing -------------------------------------------------------
    # A request counts as active from its arrival until its answer starts:
    # once the client has read the answer it may open the next request
    # before this thread gets back to its own bookkeeping, so counting up
    # to the end of the handler would see one request too many.
    def handle_one_request(self):
        with LOCK:
            STATE["active"] += 1
            STATE["maxActive"] = max(STATE["maxActive"], STATE["active"])
            write_stats()
        self.counted = True
        try:
            super().handle_one_request()
        finally:
            self.uncount()

    def uncount(self):
        if getattr(self, "counted", False):
            self.counted = False
            with LOCK:
                STATE["active"] -= 1
                write_stats()

    def send_response(self, code, message=None):
        self.uncount()
        super().send_response(code, message)

    def reply(self, status, body=b"", content_type="application/json; charset=utf-8", headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        keep = config()["keepAlive"]
        if not keep:
            self.send_header("Connection", "close")
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.end_headers()
        if body:
            self.wfile.write(body)
        self.close_connection = not keep

    def reply_json(self, obj, status=200):
        self.reply(status, json.dumps(obj, ensure_ascii=False))

    def entry(self, url):
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        return {
            "method": self.command,
            "path": url.path.lstrip("/"),
            "rawQuery": url.query,
            "query": {k: v[0] for k, v in query.items()},
            "queryOrder": [k for k, _ in urllib.parse.parse_qsl(url.query, keep_blank_values=True)],
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "time": time.time(),
            # the connection it came on, and whether its TLS session was resumed
            "clientPort": self.client_address[1],
            "tlsResumed": bool(getattr(self.connection, "session_reused", False)),
        }

    def dropped(self, path, cfg):
        limit = cfg["dropFirst"].get(path, 0)
        with LOCK:
            seen = STATE["counters"].get(path, 0)
            STATE["counters"][path] = seen + 1
        return seen < limit

    # --- routes ---------------------------------------------------------
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        entry = self.entry(url)
        record(entry)
        cfg = config()
        path = entry["path"]
        if self.dropped(path, cfg):
            return self.drop()
        if path == "base/ask.do":
            return self.ask(entry, cfg)
        if path == "base/download.do" or path == "base/head.do":
            return self.download(entry, cfg)
        if path == "base/upload/add.do":
            return self.register(entry, cfg)
        if path == "base/upload/status.do":
            return self.status(entry, cfg)
        if path == "base/remove.do":
            return self.remove(entry, cfg)
        if path == "redirect":
            return self.reply(302, b"", headers={"Location": entry["query"].get("to", "/")})
        if path == "text":
            return self.reply(200, entry["query"].get("body", "").encode("utf-8"), "text/plain")
        page = cfg["pages"].get(path)
        if httpfaults.is_fault(page):
            return httpfaults.serve(self, page)
        if page is not None:
            if page.get("gate"):
                self.wait_gate(page["gate"])
            if "file" in page:
                name = os.path.join(WORK, "files", safe_id(page["file"]))
                with open(name, "rb") as f:
                    return self.reply(page.get("status", 200), f.read(), "application/octet-stream")
            return self.reply(page.get("status", 200), page.get("body", "").encode("utf-8"), "application/json")
        return self.reply(404, "not found", "text/plain")

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        entry = self.entry(url)
        cfg = config()
        path = entry["path"]
        if path == "base/upload/breakpoint.do":
            stall = cfg["breakpoint"].get("stallMs", 0)
            if stall:
                time.sleep(stall / 1000.0)
            if cfg["breakpoint"].get("gate"):
                self.wait_gate(cfg["breakpoint"]["gate"])
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        if path == "base/upload/breakpoint.do":
            return self.breakpoint(entry, body, cfg)
        entry["body"] = body.decode("utf-8", "replace")
        record(entry)
        if path == "echo":
            return self.reply_json({"headers": entry["headers"], "body": entry["body"]})
        return self.reply(404, "not found", "text/plain")

    def ask(self, entry, cfg):
        chosen = self.ask_reply(entry, cfg)
        if httpfaults.is_fault(chosen):
            return httpfaults.serve(self, chosen)
        if chosen is not None:
            if chosen.get("gate"):
                self.wait_gate(chosen["gate"])
            hold = chosen.get("holdMs", 0)
            if hold:
                time.sleep(hold / 1000.0)
            return self.reply(chosen.get("status", 200), chosen.get("body", ""))
        ask = cfg["ask"]
        if ask is None:
            server = {"serverId": "s1", "ip": "127.0.0.1", "httpsPort": PORT, "socketPort": 0, "count": 0}
            body = json.dumps({"code": "0000", "msg": "", "data": {"message": [server], "resource": [server]}})
            return self.reply(200, body)
        if httpfaults.is_fault(ask):
            return httpfaults.serve(self, ask)
        return self.reply(ask.get("status", 200), ask.get("body", ""))

    def ask_reply(self, entry, cfg):
        try:
            param = json.loads(entry["query"].get("param", ""))
        except ValueError:
            return None
        if not isinstance(param, dict):
            return None
        kind = str(param.get("type", ""))
        data = param.get("data") if isinstance(param.get("data"), dict) else {}
        replies = cfg.get("askReplies") or {}
        for key in (kind + ":" + str(data.get("id", "")), kind):
            if key not in replies:
                continue
            chosen = replies[key]
            if isinstance(chosen, list):
                if not chosen:
                    return None
                with LOCK:
                    seen = STATE["counters"].get("ask " + key, 0)
                    STATE["counters"]["ask " + key] = seen + 1
                chosen = chosen[min(seen, len(chosen) - 1)]
            return chosen
        return None

    def wait_gate(self, gate):
        opened = os.path.join(WORK, "gates", safe_id(gate))
        deadline = time.monotonic() + 120
        while not os.path.exists(opened) and time.monotonic() < deadline:
            time.sleep(0.02)

    def download(self, entry, cfg):
        file_id = entry["query"].get("id") or entry["query"].get("userId") or ""
        rules = cfg["downloads"].get(file_id, {})
        if httpfaults.is_fault(rules):
            return httpfaults.serve(self, rules)
        gate = rules.get("gate")
        if gate:
            self.wait_gate(gate)
        name = os.path.join(WORK, "files", safe_id(file_id))
        if rules.get("status") or not os.path.isfile(name):
            return self.reply(rules.get("status", 404), "file not found: " + file_id, "text/plain")
        with open(name, "rb") as f:
            data = f.read()
        status, headers, body = 200, {}, data
        wanted = entry["headers"].get("range", "")
        if wanted.startswith("bytes=") and not rules.get("ignoreRange"):
            first, _, last = wanted[len("bytes="):].partition("-")
            start = int(first)
            end = int(last) if last else len(data) - 1
            if start >= len(data):
                return self.reply(416, "", "text/plain", {"Content-Range": "bytes */%d" % len(data)})
            status, body = 206, data[start:end + 1]
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, start + len(body) - 1, len(data))
        hold = rules.get("holdMs", 0)
        if hold:
            time.sleep(hold / 1000.0)
        # A file served whole may keep its connection for the next request.
        keep = cfg["keepAlive"] and rules.get("cutAfter") is None
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        if not keep:
            self.send_header("Connection", "close")
        for key, value in headers.items():
            self.send_header(key, value)
        self.end_headers()
        self.close_connection = not keep
        cut = rules.get("cutAfter")
        if cut is not None:
            body = body[:cut]
        chunk = rules.get("chunk", 65536)
        delay = rules.get("delayMs", 0) / 1000.0
        try:
            for offset in range(0, len(body), chunk):
                self.wfile.write(body[offset:offset + chunk])
                self.wfile.flush()
                if delay:
                    time.sleep(delay)
        except OSError:
            return
        if cut is not None:
            self.drop()

    def register(self, entry, cfg):
        rules = cfg["register"]
        with LOCK:
            file_id = rules.get("fileId") or "F%d" % STATE["nextId"]
            STATE["nextId"] += 1
        data = {"id": file_id, "exists": rules.get("exists", False),
                "width": rules.get("width", 0), "height": rules.get("height", 0)}
        return self.reply_json({"code": rules.get("code", "0000"), "msg": rules.get("msg", ""), "data": data})

    def remove(self, entry, cfg):
        rules = cfg["remove"]
        file_id = entry["query"].get("id", "")
        chosen = rules.get(file_id, rules.get("*"))
        if chosen is None:
            return self.reply_json({"code": "0000", "msg": ""})
        return self.reply(chosen.get("status", 200), chosen.get("body", ""))

    def status(self, entry, cfg):
        file_id = entry["query"].get("id", "")
        held = cfg["status"].get("progress")
        if held is None:
            name = os.path.join(WORK, "uploads", safe_id(file_id))
            held = os.path.getsize(name) if os.path.isfile(name) else 0
        return self.reply_json({"code": "0000", "msg": "", "data": {"progress": held}})

    def breakpoint(self, entry, body, cfg):
        parts = parse_multipart(body, self.headers.get("Content-Type", ""))
        entry["formOrder"] = [p["name"] for p in parts]
        entry["form"] = {p["name"]: p["content"].decode("utf-8", "replace") for p in parts if not p.get("filename")}
        stream = next((p for p in parts if p["name"] == "stream"), None)
        if stream is not None:
            entry["streamFileName"] = stream.get("filename")
            entry["streamType"] = stream.get("type")
            entry["streamLength"] = len(stream["content"])
        record(entry)
        rules = cfg["breakpoint"]
        form = entry["form"]
        if stream is None or "id" not in form:
            return self.reply_json({"code": "0001", "msg": "no stream"})
        os.makedirs(os.path.join(WORK, "uploads"), exist_ok=True)
        name = os.path.join(WORK, "uploads", safe_id(form["id"]))
        start = int(form.get("start", "0") or 0)
        mode = "r+b" if os.path.isfile(name) else "wb"
        with open(name, mode) as f:
            f.truncate(start)
            f.seek(start)
            f.write(stream["content"])
        return self.reply_json({"code": rules.get("code", "0000"), "msg": rules.get("msg", ""),
                                "data": {"width": rules.get("width", 0), "height": rules.get("height", 0)}})


def main():
    global WORK, PORT
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--make-ca")
    parser.add_argument("--digest")
    args = parser.parse_args()
    if args.digest:
        print(file_digest(args.digest))
        return 0
    if args.make_ca:
        make_ca(args.make_ca)
        return 0
    WORK = os.path.abspath(args.dir)
    os.makedirs(os.path.join(WORK, "files"), exist_ok=True)
    os.makedirs(os.path.join(WORK, "uploads"), exist_ok=True)
    server = peerserver.Server(("127.0.0.1", args.port), Handler)
    if not args.plain:
        server.use_tls(os.path.join(WORK, "tls"))
    PORT = server.server_address[1]
    peerserver.watch_parent()
    write_stats()
    with open(os.path.join(WORK, "port"), "w") as f:
        f.write(str(PORT))
    return peerserver.announce_and_serve(server)


if __name__ == "__main__":
    sys.exit(main())
