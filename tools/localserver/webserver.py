"""The local server's HTTPS side: the server list, the side channel
(history pages and user search), file upload with resume, download and
avatars, and the web services of webapps.py. Everything but the server list,
the static pages and the application icons needs a valid ticket and mac (or
the cloud disk's access token)."""

import json
import os
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import httpfaults
from handlers import side_channel
from tlsfiles import MultipartStream, StreamDigest, multipart_boundary, safe_id

MAX_UPLOAD = 512 * 1024 * 1024
MAX_PARAM = 64 * 1024
# How long a connection kept open for more requests may stay idle.
KEEP_ALIVE_SECONDS = 120


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VeltaLocal/1"

    def log_message(self, fmt, *args):
        pass

    @property
    def app(self):
        return self.server.app

    def reply(self, status, body=b"", content_type="application/json; charset=utf-8", headers=None,
              keep_alive=False):
        """keep_alive: the connection stays open for the client's next
        request, as web servers keep it, until it has been idle for
        KEEP_ALIVE_SECONDS; otherwise it is closed after the reply."""
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        if not keep_alive:
            self.send_header("Connection", "close")
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = not keep_alive
        if keep_alive:
            self.connection.settimeout(KEEP_ALIVE_SECONDS)

    def reply_json(self, obj, status=200, keep_alive=False):
        self.reply(status, json.dumps(obj, ensure_ascii=False), keep_alive=keep_alive)

    def error(self, msg, code="0001"):
        self.reply_json({"code": code, "msg": msg})

    def query(self):
        url = urllib.parse.urlsplit(self.path)
        values = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        return url.path.strip("/"), values

    def user(self, values):
        return self.app.state.user_of_ticket(values.get("ticket", ""), values.get("mac", ""))

    # ---- GET --------------------------------------------------------------------

    def do_GET(self):
        try:
            self.route_get()
        except (ConnectionError, ssl.SSLError):
            pass
        except Exception as e:  # a bad request must not end the server
            self.app.log("HTTPS GET failed: %s: %s" % (type(e).__name__, e))
            try:
                self.error("服务器内部错误")
            except OSError:
                pass

    def fault_for(self, path, values):
        """The fault a test set for this request (testcontrol.py
        "httpFault"), or None."""
        faults = getattr(self.app.handlers, "http_faults", None) if self.app.handlers is not None else None
        if not faults:
            return None
        key = path
        if path == "base/ask.do":
            try:
                kind = str(json.loads(values.get("param", "")).get("type", "")).lower()
            except (ValueError, AttributeError):
                kind = ""
            if path + ":" + kind in faults:
                key = path + ":" + kind
        fault = faults.get(key)
        if fault is not None:
            served = self.app.handlers.http_faults_served
            served[key] = served.get(key, 0) + 1
        return fault

    def route_get(self):
        path, values = self.query()
        fault = self.fault_for(path, values)
        if fault is not None:
            return httpfaults.serve(self, fault)
        if path == "base/ask.do":
            return self.ask(values)
        if self.app.web is not None and self.app.web.handle_get(self, path, values):
            return None
        user_id = self.user(values)
        if user_id is None:
            return self.reply(403, "登录已失效", "text/plain; charset=utf-8")
        if path == "base/download.do":
            return self.download(values)
        if path == "base/head.do":
            return self.avatar(values)
        if path == "base/upload/add.do":
            return self.register(user_id, values)
        if path == "base/remove.do":
            refusal = self.app.state.unshare_file(values.get("id", ""), user_id)
            if refusal:
                return self.error(refusal)
            return self.reply_json({"code": "0000", "msg": "", "data": {}})
        if path == "base/upload/status.do":
            record = self.app.state.file(values.get("id", ""))
            if record is None or record["ownerId"] != user_id:
                return self.error("没有这个文件")
            name = self.app.file_path(record["id"])
            held = os.path.getsize(name) if os.path.isfile(name) else 0
            return self.reply_json({"code": "0000", "msg": "", "data": {"progress": held}})
        return self.reply(404, "not found", "text/plain")

    def ask(self, values):
        param = values.get("param", "")
        if len(param) > MAX_PARAM:
            return self.error("请求过长")
        try:
            envelope = json.loads(param)
        except ValueError:
            return self.error("param 不是 JSON")
        if not isinstance(envelope, dict):
            return self.error("param 不是对象")
        if str(envelope.get("type", "")).lower() == "listserver":
            server = {"serverId": "local", "version": "1", "ip": "127.0.0.1", "socketPort": self.app.socket_port,
                      "sslSocketPort": 0, "websocketPort": 0, "httpPort": 0, "httpsPort": self.app.https_port,
                      "filePort": self.app.https_port, "streamPort": 0, "count": 0, "resource": ""}
            return self.reply_json({"code": "0000", "msg": "", "id": envelope.get("id"),
                                    "data": {"message": [server], "resource": [server]}})
        user_id = self.user(values)
        if user_id is None:
            return self.error("登录已失效，请重新登录", "0402")
        return self.reply_json(side_channel(self.app.handlers, user_id, envelope))

    def register(self, user_id, values):
        try:
            length = int(values.get("length", ""))
        except ValueError:
            return self.error("length 应为数字")
        if getattr(self.app.state, "refuse_uploads", False):
            return self.error("文件服务器暂不可用")
        md5 = values.get("md5", "").upper()
        if length < 0 or length > MAX_UPLOAD or not md5:
            return self.error("文件大小或摘要错误")
        file_id, exists = self.app.state.register_file(user_id, md5, length, values.get("fileName", "")[:255],
                                                       values.get("fileType", "")[:32], values.get("type", "")[:16],
                                                       values.get("targetId", "")[:128])
        # A file the server holds already is shared with the group at once,
        # or becomes the avatar at once.
        if exists and values.get("type", "") == "group":
            self.app.state.share_file(file_id, values.get("targetId", "")[:128], user_id,
                                      values.get("fileName", "")[:255])
        if exists and values.get("type", "") == "head":
            self.take_head(user_id, file_id)
        return self.reply_json({"code": "0000", "msg": "",
                                "data": {"id": file_id, "exists": exists, "width": 0, "height": 0}})

    def send_file(self, name, keep_alive=False):
        with open(name, "rb") as f:
            data = f.read()
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes="):
            first, _, last = wanted[len("bytes="):].partition("-")
            try:
                start = int(first)
                end = int(last) if last else len(data) - 1
            except ValueError:
                return self.reply(416, "", "text/plain", {"Content-Range": "bytes */%d" % len(data)})
            if start >= len(data) or end < start:
                return self.reply(416, "", "text/plain", {"Content-Range": "bytes */%d" % len(data)})
            body = data[start:end + 1]
            return self.reply(206, body, "application/octet-stream",
                              {"Content-Range": "bytes %d-%d/%d" % (start, start + len(body) - 1, len(data))},
                              keep_alive=keep_alive)
        return self.reply(200, data, "application/octet-stream", keep_alive=keep_alive)

    def download(self, values):
        record = self.app.state.file(values.get("id", ""))
        if record is None or not record["complete"]:
            return self.reply(404, "file not found", "text/plain")
        return self.send_file(self.app.file_path(record["id"]))

    def take_head(self, user_id, file_id):
        """A complete upload of kind "head" becomes the uploader's avatar:
        base/head.do serves it from now on, and everyone online (the uploader's
        own connections too) is told its new version by "modHead"."""
        folder = os.path.join(self.app.folder, "avatars")
        os.makedirs(folder, exist_ok=True)
        name = os.path.join(folder, safe_id(user_id) + ".png")
        with open(self.app.file_path(file_id), "rb") as source:
            data = source.read()
        with open(name + ".part", "wb") as target:
            target.write(data)
        os.replace(name + ".part", name)
        version = "head-%s-%d" % (file_id[:12], time.time() * 1000)
        self.app.state.set_head(user_id, version)
        if self.app.handlers is not None:
            messaging = self.app.handlers.server
            everyone = self.app.state.all_user_ids()
            # The others hear of it at their next login, as of a message.
            messaging.push_or_keep(everyone, "modHead", {"userId": user_id, "headImg": version},
                                   lambda away: self.app.state.keep_head_notice(away, user_id, version))
        self.app.log("avatar of %s is now %s" % (user_id, version))

    def avatar(self, values):
        user_id = safe_id(values.get("userId", ""))
        name = os.path.join(self.app.folder, "avatars", user_id + ".png")
        if not os.path.isfile(name) and user_id in self.app.people:
            # The sample organisation's avatars are drawn when first asked for.
            try:
                from avatars import draw_once
                draw_once(self.app.people[user_id], name)
            except ImportError as e:
                self.app.log("avatar not drawn (%s); install python3-pil" % e)
        # A client fetches the avatars of the rows it shows one after
        # another over one connection.
        if not os.path.isfile(name):
            return self.reply(404, "no avatar", "text/plain", keep_alive=True)
        return self.send_file(name, keep_alive=True)

    # ---- POST -------------------------------------------------------------------

    def do_POST(self):
        try:
            path, _ = self.query()
            if path == "base/upload/breakpoint.do":
                return self.breakpoint()
            if self.app.web is not None:
                try:
                    length = int(self.headers.get("Content-Length", "0") or 0)
                except ValueError:
                    length = -1
                if 0 <= length <= MAX_PARAM and self.app.web.handle_post(self, path, self.rfile.read(length)):
                    return None
            return self.reply(404, "not found", "text/plain")
        except (ConnectionError, ssl.SSLError):
            pass
        except Exception as e:
            self.app.log("HTTPS POST failed: %s: %s" % (type(e).__name__, e))
            try:
                self.error("服务器内部错误")
            except OSError:
                pass

    def breakpoint(self):
        """One piece of an upload. The body is read as it comes and the
        file's bytes go straight to its file, digested on the way, so that
        however large the piece the answer follows its last byte at once and
        the server never holds more than a block of it. The client sends the
        form's fields before the file's part."""
        try:
            length = int(self.headers.get("Content-Length", "0") or 0)
        except ValueError:
            return self.error("Content-Length 错误")
        if length <= 0 or length > MAX_UPLOAD + 65536:
            return self.error("上传内容过大或为空")
        boundary = multipart_boundary(self.headers.get("Content-Type", ""))
        if not boundary:
            return self.error("没有这个上传")
        form = {}
        answer = None
        try:
            for info, pieces in MultipartStream(self.rfile, length, boundary).parts():
                if info["name"] == "stream" and answer is None:
                    answer = self.take_stream(form, pieces)
                elif not info.get("filename") and info["name"] is not None:
                    value = b""
                    for piece in pieces:
                        value += piece
                        if len(value) > MAX_PARAM:
                            raise ValueError("form field too long")
                    form[info["name"]] = value.decode("utf-8", "replace")
        except ValueError:
            return self.error("上传内容不完整")
        if answer is None:
            answer = self.stream_refusal(form) or ("没有这个上传", "0001")
        if answer is not True:
            return self.error(*answer)
        return self.reply_json({"code": "0000", "msg": "", "data": {"width": 0, "height": 0}})

    def stream_refusal(self, form):
        """(message, code) when the form does not name an upload of its
        sender's, else None."""
        user_id = self.app.state.user_of_ticket(form.get("ticket", ""), form.get("mac", ""))
        if user_id is None:
            return ("登录已失效，请重新登录", "0402")
        record = self.app.state.file(form.get("id", ""))
        if record is None or record["ownerId"] != user_id:
            return ("没有这个上传", "0001")
        return None

    def take_stream(self, form, pieces):
        """Writes the file's part at its place; True, or the refusal as
        (message, code). The pieces left unread are drained by the caller."""
        refusal = self.stream_refusal(form)
        if refusal:
            return refusal
        record = self.app.state.file(form.get("id", ""))
        try:
            start = int(form.get("start", "0") or 0)
        except ValueError:
            return ("start 应为数字", "0001")
        name = self.app.file_path(record["id"])
        total = record["length"]
        digest = StreamDigest(total)
        with self.app.file_lock:
            held = os.path.getsize(name) if os.path.isfile(name) else 0
            if start < 0 or start > held:
                return ("续传位置错误", "0001")
            f = open(name, "r+b" if os.path.isfile(name) else "wb")
            f.truncate(start)
        with f:
            # What the file held before this piece counts for the digest too.
            f.seek(0)
            while f.tell() < start:
                digest.update(f.read(min(MultipartStream.BLOCK, start - f.tell())))
            written = start
            for piece in pieces:
                if written + len(piece) > total:
                    f.truncate(start)
                    return ("续传位置错误", "0001")
                f.write(piece)
                digest.update(piece)
                written += len(piece)
        if written == total:
            if digest.hexdigest() != record["md5"]:
                os.remove(name)
                return ("文件摘要不符，请重新上传", "0001")
            self.app.state.complete_file(record["id"])
            if record["kind"] == "head":
                self.take_head(self.app.state.user_of_ticket(form.get("ticket", ""), form.get("mac", "")),
                               record["id"])
        return True


class Server(ThreadingHTTPServer):
    daemon_threads = True
    tls = None
    app = None

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake runs on the request's own thread, so a client that
        # refuses the certificate cannot stall the accept loop.
        sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass


def start_https(app, port, tls_dir):
    server = Server(("127.0.0.1", port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(tls_dir, "server.pem"), os.path.join(tls_dir, "server.key"))
    server.tls = context
    server.app = app
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
