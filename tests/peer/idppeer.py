#!/usr/bin/python3
"""HTTPS identity-provider peer for the tests of the OpenID Connect login,
written from the protocol (OpenID Connect discovery, OAuth 2.0 authorisation
code with PKCE S256, HTTP Basic client credentials, a bearer token).

    idppeer.py --dir WORK [--port 0] [--sink-host HOST]   serve; prints "PORT <n>"
                                                          (and "SINK <host>")

WORK holds:
  tls/            the CA (ca.pem) and the server certificate for 127.0.0.1,
                  made at start with openssl
  config.json     behaviour, re-read on every request (see DEFAULTS)
  requests.jsonl  one JSON line per request received (path, method, query,
                  cookie, body, authorization, problems found in it)
  sink.jsonl      every request that reached the redirect host

--sink-host serves plain HTTP on HOST port 82, the redirect host's port, only
to record what reaches it: the client must never send anything there.
"""

import argparse
import base64
import hashlib
import html
import json
import os
import secrets
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import peerserver

LOCK = threading.Lock()
CODES = {}    # code -> what the authorisation request registered
TOKENS = set()
WORK = "."
PORT = 0

DEFAULTS = {
    "clientId": "dvcpky-ihoofyfk",
    "clientSecret": "",
    # discovery members
    "responseTypes": ["code", "id_token"],
    "scopes": ["openid", "profile", "email"],
    # discovery, /token, /userinfo: {"status", "body"} replaces the answer;
    # "drop": close unanswered
    "discovery": None,
    "token": None,
    "userinfo": None,
    # the "sub" of a good user-information answer
    "sub": "tervan|b",
}


def config():
    return peerserver.load_config(WORK, DEFAULTS)


def record(name, entry):
    with LOCK:
        with open(os.path.join(WORK, name), "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).decode("ascii").rstrip("=")


SIGN_IN_PAGE = """<!DOCTYPE html>
<html lang="zh"><head><meta charset="utf-8"><title>统一身份认证</title>
<style>
body {{ margin: 0; font-family: "Noto Sans CJK SC", sans-serif; background: #eef3f8; }}
.band {{ height: 180px; background: linear-gradient(135deg, #1d6fd6, #2fa4e7); }}
.card {{ width: 360px; margin: -110px auto 0; background: #fff; border-radius: 8px;
        box-shadow: 0 4px 18px rgba(0,0,0,.15); padding: 32px 36px; }}
h1 {{ font-size: 22px; color: #1d3b5c; margin: 0 0 6px; text-align: center; }}
p.sub {{ color: #7a8795; font-size: 13px; text-align: center; margin: 0 0 24px; }}
label {{ display: block; color: #44515e; font-size: 14px; margin: 14px 0 6px; }}
input[type=text], input[type=password] {{ width: 100%; box-sizing: border-box; height: 38px;
        border: 1px solid #c9d3dd; border-radius: 4px; padding: 0 10px; font-size: 14px; }}
button {{ width: 100%; height: 40px; margin-top: 26px; border: 0; border-radius: 4px;
        background: #1d6fd6; color: #fff; font-size: 16px; }}
.foot {{ text-align: center; color: #9aa6b2; font-size: 12px; margin-top: 18px; }}
</style></head>
<body><div class="band"></div><div class="card">
<h1>统一身份认证</h1><p class="sub">请使用单位账号登录</p>
<form id="signin" method="get" action="/approve">
<input type="hidden" name="code" value="{code}">
<label>账号</label><input type="text" name="user" value="zhangsan">
<label>密码</label><input type="password" name="pw" value="secret">
<button id="approve" type="submit">登录</button>
</form><div class="foot">测试身份提供方 · 127.0.0.1</div></div>
<img alt="" style="display:none" src="{pixel}"></body></html>
"""


class Handler(peerserver.Handler):
    def send(self, status, body, content_type="application/json", headers=None):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(data)

    def send_json(self, status, obj):
        self.send(status, json.dumps(obj, ensure_ascii=False))

    def scripted(self, rule):
        """Answers a scripted rule; true when it did."""
        if not rule:
            return False
        if rule.get("drop"):
            self.drop()
            return True
        self.send(rule.get("status", 200), rule.get("body", ""))
        return True

    def base(self):
        return "https://127.0.0.1:%d" % PORT

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        record("requests.jsonl", {"method": "GET", "path": url.path, "query": url.query,
                                  "cookie": self.headers.get("Cookie", "")})
        cfg = config()
        if url.path == "/.well-known/openid-configuration":
            if self.scripted(cfg["discovery"]):
                return
            self.send_json(200, {
                "issuer": self.base(),
                "authorization_endpoint": self.base() + "/authorize",
                "token_endpoint": self.base() + "/token",
                "userinfo_endpoint": self.base() + "/userinfo",
                "response_types_supported": cfg["responseTypes"],
                "scopes_supported": cfg["scopes"],
                "code_challenge_methods_supported": ["S256"],
            })
        elif url.path == "/authorize":
            one = {k: v[0] for k, v in query.items()}
            code = secrets.token_urlsafe(18)
            with LOCK:
                CODES[code] = one
            # The provider's sign-in session, which a failed login must forget.
            # A picture from the redirect host too: the client must keep
            # even that request from leaving.
            redirect = urllib.parse.urlsplit(one.get("redirect_uri", ""))
            pixel = "%s://%s/pixel.png" % (redirect.scheme, redirect.netloc) if redirect.netloc else ""
            page = SIGN_IN_PAGE.format(code=html.escape(code), pixel=html.escape(pixel))
            self.send(200, page, "text/html; charset=utf-8",
                      {"Set-Cookie": "idp_session=%s; Path=/; Secure; HttpOnly" % secrets.token_hex(8)})
        elif url.path == "/approve":
            code = query.get("code", [""])[0]
            with LOCK:
                registered = CODES.get(code)
            if not registered:
                self.send(400, "unknown code", "text/plain")
                return
            target = registered.get("redirect_uri", "") + "?" + urllib.parse.urlencode(
                {"code": code, "state": registered.get("state", "")})
            self.send(302, "", "text/plain", {"Location": target})
        else:
            self.send(404, "not found", "text/plain")

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        authorization = self.headers.get("Authorization", "")
        entry = {"method": "POST", "path": url.path, "query": url.query, "body": body,
                 "authorization": authorization, "contentType": self.headers.get("Content-Type", ""),
                 "problems": []}
        cfg = config()
        if url.path == "/token":
            self.token(entry, cfg, url, body, authorization)
        elif url.path == "/userinfo":
            self.userinfo(entry, cfg, authorization)
        else:
            record("requests.jsonl", entry)
            self.send(404, "not found", "text/plain")

    def token(self, entry, cfg, url, body, authorization):
        problems = entry["problems"]
        expected = "Basic " + base64.b64encode(
            (cfg["clientId"] + ":" + cfg["clientSecret"]).encode("utf-8")).decode("ascii")
        if authorization != expected:
            problems.append("client credentials")
        form = urllib.parse.parse_qs(body if body else url.query, keep_blank_values=True)
        form = {k: v[0] for k, v in form.items()}
        if body and not entry["contentType"].startswith("application/x-www-form-urlencoded"):
            problems.append("content type")
        if form.get("grant_type") != "authorization_code":
            problems.append("grant_type")
        with LOCK:
            registered = CODES.pop(form.get("code", ""), None)
        if registered is None:
            problems.append("code")
        else:
            if registered.get("code_challenge_method") != "S256":
                problems.append("challenge method")
            if challenge_of(form.get("code_verifier", "")) != registered.get("code_challenge"):
                problems.append("code_verifier")
            if form.get("redirect_uri") != registered.get("redirect_uri"):
                problems.append("redirect_uri")
        record("requests.jsonl", entry)
        if self.scripted(cfg["token"]):
            return
        if problems:
            self.send_json(400, {"error": "invalid_grant", "error_description": ", ".join(problems)})
            return
        token = secrets.token_urlsafe(24)
        with LOCK:
            TOKENS.add(token)
        self.send_json(200, {"access_token": token, "token_type": "Bearer", "expires_in": 3600})

    def userinfo(self, entry, cfg, authorization):
        token = authorization[len("Bearer "):] if authorization.startswith("Bearer ") else ""
        with LOCK:
            known = token in TOKENS
        if not known:
            entry["problems"].append("bearer token")
        record("requests.jsonl", entry)
        if self.scripted(cfg["userinfo"]):
            return
        if not known:
            self.send_json(401, {"error": "invalid_token"})
            return
        self.send_json(200, {"sub": cfg["sub"]})


class SinkHandler(BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except OSError:
            pass

    def do_any(self):
        record("sink.jsonl", {"method": self.command, "path": self.path})
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_POST = do_HEAD = do_any


def start_sink(host):
    try:
        server = ThreadingHTTPServer((host, 82), SinkHandler)
    except OSError:
        return False
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return True


def main():
    global WORK, PORT
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--sink-host", default="")
    args = parser.parse_args()
    WORK = args.dir
    server = peerserver.Server(("127.0.0.1", args.port), Handler)
    server.use_tls(os.path.join(WORK, "tls"), ca_name="Velta Test Identity CA")
    PORT = server.server_address[1]
    peerserver.watch_parent()
    if args.sink_host:
        print("SINK " + (args.sink_host if start_sink(args.sink_host) else "none"), flush=True)
    return peerserver.announce_and_serve(server)


if __name__ == "__main__":
    sys.exit(main())
