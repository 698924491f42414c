#!/usr/bin/python3
"""Cloud-disk REST peer for the tests, written from the wire contract.

    cloudpeer.py --dir WORK [--port 0] [--tls]    serve; prints "PORT <n>"

Routes (GET only):
  api/v2/auth/sign_in?ticket&mac&from=pc&refDeptId   -> data.accessToken
  base/authorize.do?action=list&accessToken&path&roleId
  base/authorize.do?action=add&accessToken&departmentIds&path&roleId&userIds
  base/authorize.do?action=del&accessToken&ids
  base/search.do?accessToken&content&path&search&start

WORK holds:
  tls/            with --tls: a CA (ca.pem) and a certificate for 127.0.0.1
  config.json     behaviour, re-read on every request (see DEFAULTS)
  rights.json     the folders' rights, read and written by the peer:
                  {"<path>": {"right": bool, "creator": text,
                              "members": [{"id", "roleId", "identityId",
                                           "identityName", "identityType"}]}}
  gates/<name>    lets the requests held by a "gate" rule be answered
  requests.jsonl  one JSON line per request received
"""

import argparse
import json
import os
import sys
import threading
import time
import urllib.parse

import peerserver

LOCK = threading.Lock()
STATE = {"nextId": 1, "served": {}}
WORK = "."
PAGE = 20
ROLES = ("pan_category_manager", "pan_category_member", "pan_category_observer")

DEFAULTS = {
    # the ticket sign-in expects; None accepts any non-empty one
    "ticket": None,
    # the token sign-in hands out and every base/ request must carry
    "token": "tok-A1",
    # identity id -> identity name ("部门/姓名") for rights added
    "names": {},
    # the files search looks through, in this order: {"type": "01" folder or
    # "02" file, "path", "text", "creator", "creatorId", "createTime"}
    "files": [],
    # route ("sign_in", "list", "add", "del", "search") -> a rule or a list of
    # rules served in turn (the last one repeats): {"status", "body"} answers
    # as given; {"gate": name} holds the request until gates/<name> exists
    # (at most 120 s) and then answers as usual; {"drop": true} hangs up
    "replies": {},
}


def config():
    return peerserver.load_config(WORK, DEFAULTS)


def load_rights():
    try:
        with open(os.path.join(WORK, "rights.json"), "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except FileNotFoundError:
        return {}


def save_rights(rights):
    tmp = os.path.join(WORK, "rights.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(rights, f, ensure_ascii=False, indent=1)
    os.replace(tmp, os.path.join(WORK, "rights.json"))


def record(entry):
    line = json.dumps(entry, ensure_ascii=False, sort_keys=True)
    with LOCK:
        with open(os.path.join(WORK, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(line + "\n")


def ok(data=None):
    reply = {"code": "0000", "msg": ""}
    if data is not None:
        reply["data"] = data
    return reply


def ids_of(text):
    return [part for part in text.split(",") if part]


def hint_of(text, keyword):
    """The hit text as the server marks it: the keyword in <em>, the rest as it is."""
    if not keyword:
        return text
    return text.replace(keyword, "<em>" + keyword + "</em>")


class Handler(peerserver.Handler):
    def reply(self, status, body):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def reply_json(self, obj):
        self.reply(200, json.dumps(obj, ensure_ascii=False))

    def rule(self, route, cfg):
        rules = cfg["replies"].get(route)
        if rules is None:
            return None
        if isinstance(rules, list):
            with LOCK:
                served = STATE["served"].get(route, 0)
                STATE["served"][route] = served + 1
            return rules[min(served, len(rules) - 1)] if rules else None
        return rules

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        query = dict(pairs)
        path = url.path.lstrip("/")
        route = {"api/v2/auth/sign_in": "sign_in", "base/search.do": "search"}.get(path)
        if path == "base/authorize.do":
            route = query.get("action", "")
        record({"path": path, "route": route, "query": query, "queryOrder": [k for k, _ in pairs],
                "rawQuery": url.query, "time": time.time()})
        cfg = config()
        rule = self.rule(route, cfg)
        if rule is not None:
            if rule.get("drop"):
                return self.drop()
            if "gate" in rule:
                gate = os.path.join(WORK, "gates", rule["gate"])
                limit = time.time() + 120
                while not os.path.exists(gate) and time.time() < limit:
                    time.sleep(0.02)
            elif "status" in rule or "body" in rule:
                return self.reply(rule.get("status", 200), rule.get("body", ""))
        if route == "sign_in":
            return self.sign_in(query, cfg)
        if route not in ("list", "add", "del", "search"):
            return self.reply(404, json.dumps({"code": "0404", "msg": "not found"}))
        if query.get("accessToken") != cfg["token"]:
            return self.reply_json({"code": "0002", "msg": "令牌无效"})
        return getattr(self, "do_" + route)(query, cfg)

    def sign_in(self, query, cfg):
        ticket = query.get("ticket", "")
        if not ticket or (cfg["ticket"] is not None and ticket != cfg["ticket"]):
            return self.reply_json({"code": "0003", "msg": "票据无效"})
        return self.reply_json(ok({"accessToken": cfg["token"]}))

    def do_list(self, query, cfg):
        with LOCK:
            folder = load_rights().get(query.get("path", ""), {})
        members = folder.get("members", [])
        data = {"creator": folder.get("creator", "")}
        if "right" in folder:
            data["right"] = folder["right"]
        for key, role in zip(("manager", "member", "observer"), ROLES):
            data[key] = str(sum(1 for m in members if m["roleId"] == role))
        data["members"] = [{k: m[k] for k in ("id", "identityId", "identityName", "identityType")}
                           for m in members if m["roleId"] == query.get("roleId")]
        return self.reply_json(ok(data))

    def do_add(self, query, cfg):
        role = query.get("roleId", "")
        path = query.get("path", "")
        if role not in ROLES or not path:
            return self.reply_json({"code": "0004", "msg": "参数错误"})
        with LOCK:
            rights = load_rights()
            folder = rights.setdefault(path, {"creator": "", "members": []})
            # An added right stands beside the identity's other rights.
            for kind, key in (("user", "userIds"), ("department", "departmentIds")):
                for identity in ids_of(query.get(key, "")):
                    right = "r%d" % STATE["nextId"]
                    STATE["nextId"] += 1
                    folder["members"].append({"id": right, "roleId": role, "identityId": identity,
                                              "identityName": cfg["names"].get(identity, identity),
                                              "identityType": kind})
            save_rights(rights)
        return self.reply_json(ok())

    def do_del(self, query, cfg):
        wanted = set(ids_of(query.get("ids", "")))
        with LOCK:
            rights = load_rights()
            known = {m["id"] for folder in rights.values() for m in folder.get("members", [])}
            if not wanted or not wanted <= known:
                return self.reply_json({"code": "0005", "msg": "权限不存在"})
            for folder in rights.values():
                folder["members"] = [m for m in folder.get("members", []) if m["id"] not in wanted]
            save_rights(rights)
        return self.reply_json(ok())

    def do_search(self, query, cfg):
        keyword = query.get("search", "")
        base = query.get("path", "")
        try:
            start = int(query.get("start", "0"))
        except ValueError:
            return self.reply_json({"code": "0004", "msg": "参数错误"})
        prefix = base.rstrip("/") + "/"
        hits = []
        for f in cfg["files"]:
            name = f["path"].rsplit("/", 1)[-1]
            text = f.get("text", "")
            if not f["path"].startswith(prefix) or (keyword not in name and keyword not in text):
                continue
            hits.append({"type": f.get("type", "02"), "path": f["path"],
                         "hint": hint_of(text or name, keyword), "creator": f.get("creator", ""),
                         "creatorId": f.get("creatorId", ""), "createTime": f.get("createTime", 0)})
        return self.reply_json(ok({"file": hits[start:start + PAGE]}))


def main():
    global WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", action="store_true")
    args = parser.parse_args()
    WORK = os.path.abspath(args.dir)
    os.makedirs(os.path.join(WORK, "gates"), exist_ok=True)
    server = peerserver.Server(("127.0.0.1", args.port), Handler)
    if args.tls:
        server.use_tls(os.path.join(WORK, "tls"))
    peerserver.watch_parent()
    return peerserver.announce_and_serve(server)


if __name__ == "__main__":
    sys.exit(main())
