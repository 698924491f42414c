"""The messaging socket of the local server: CR LF framed JSON lines, the
session-key exchange, login by password or ticket, and the requests of every
service (see handlers.py). Pushes to clients are requests that the client
acknowledges; unanswered pushes are kept per connection for inspection."""

import binascii
import json
import secrets
import socket
import string
import sys
import threading
import time
import uuid

from wirecodec import compact, decipher, encipher, split_lines

# A client line longer than this without CR LF closes the connection.
MAX_LINE = 8 * 1024 * 1024
KEEPALIVE_SECONDS = 30
# Requests a client may send before it has logged in.
OPEN_TYPES = {"clientconfig", "encryptkey", "login"}


class ClientError(Exception):
    """A request the server refuses: answered with code and msg."""

    def __init__(self, msg, code="0001"):
        super().__init__(msg)
        self.code = code
        self.msg = msg


def log(text):
    sys.stderr.write(time.strftime("%H:%M:%S ") + text + "\n")
    sys.stderr.flush()


class Connection:
    def __init__(self, server, sock, address):
        self.server = server
        self.sock = sock
        self.address = address
        self.key = None
        self.user_id = None
        self.mac = None
        self.closed = False
        # Re-entrant: releasing held pushes sends them while holding it.
        self.write_lock = threading.RLock()
        self.unacked = {}  # push id -> type
        # While a login hands out what was kept for its user, group and
        # avatar changes wait here (a list), so that none overtakes an older
        # one kept. Others (messages, presence) go out at once.
        self.held = None
        # Whether the client said "ready" (its pull after login has ended)
        # since its last login on this connection.
        self.ready = False

    # ---- writing -------------------------------------------------------------

    def send_bytes(self, data):
        with self.write_lock:
            if self.closed:
                return False
            try:
                self.sock.sendall(data)
                return True
            except OSError:
                return False

    def send(self, envelope, plain=False):
        text = compact(envelope)
        if self.key and not plain:
            text = encipher(text, self.key)
        return self.send_bytes(text.encode("utf-8") + b"\r\n")

    def reply(self, request, code="0000", msg="", data=None, plain=False):
        envelope = {"type": request.get("type"), "action": "response", "id": request.get("id"),
                    "code": code, "msg": msg}
        if data is not None:
            envelope["data"] = data
        return self.send(envelope, plain)

    def push(self, push_type, data, push_id=None, behind_kept=False):
        push_id = push_id or uuid.uuid4().hex.upper()
        envelope = {"type": push_type, "action": "request", "id": push_id, "data": data}
        with self.write_lock:
            self.unacked[push_id] = push_type
            if behind_kept and self.held is not None:
                self.held.append(envelope)
                return not self.closed
            return self.send(envelope)

    def hold_pushes(self):
        with self.write_lock:
            self.held = []

    def release_pushes(self, kept):
        """Sends the pushes kept while the user was away ([(type, data)]),
        then those held since, in order; later pushes go out at once."""
        with self.write_lock:
            held, self.held = self.held or [], None
            for push_type, data in kept:
                self.push(push_type, data)
            for envelope in held:
                self.send(envelope)

    def take_held(self):
        """The pushes held for the login, no longer held: [(type, data)]."""
        with self.write_lock:
            held, self.held = self.held or [], None
        return [(envelope["type"], envelope["data"]) for envelope in held]

    def peer_gone(self):
        """Whether the client has closed its side (only while nothing else
        reads the socket: the connection's own thread, inside a handler)."""
        try:
            return self.sock.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
        except BlockingIOError:
            return False
        except OSError:
            return True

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

    # ---- reading -------------------------------------------------------------

    def serve(self):
        buffer = b""
        try:
            while not self.closed:
                try:
                    chunk = self.sock.recv(65536)
                except OSError:
                    break
                if not chunk:
                    break
                lines, buffer = split_lines(buffer, chunk)
                if len(buffer) > MAX_LINE:
                    log("connection %s: line without end over %d bytes; closed" % (self.address, MAX_LINE))
                    break
                for line in lines:
                    if line:
                        self.handle_line(line)
        finally:
            self.close()
            self.server.forget(self)

    def read_line(self, line):
        """The JSON object of a line (plain or enciphered), or raises ValueError."""
        text = line.decode("utf-8", errors="replace")
        try:
            value = json.loads(text)
        except ValueError:
            if not self.key:
                raise ValueError("no JSON object and no session key yet")
            try:
                value = json.loads(decipher(text, self.key))
            except (ValueError, binascii.Error, UnicodeDecodeError) as e:
                raise ValueError("cannot decipher: %s" % e)
        if not isinstance(value, dict):
            raise ValueError("no JSON object")
        return value

    def handle_line(self, line):
        try:
            request = self.read_line(line)
        except ValueError as e:
            log("connection %s: bad line (%s)" % (self.address, e))
            self.send({"type": "error", "action": "response", "id": "", "code": "0001",
                       "msg": "无法读取的请求：%s" % e})
            return
        action = request.get("action")
        if action == "response":
            with self.write_lock:
                self.unacked.pop(request.get("id"), None)
            return
        if action != "request":
            self.reply(request, "0001", "未知的动作")
            return
        request_type = request.get("type")
        if not isinstance(request_type, str) or not request_type:
            self.reply(request, "0001", "请求缺少类型")
            return
        plain = request_type.lower() in ("clientconfig", "encryptkey")
        if self.user_id is None and request_type.lower() not in OPEN_TYPES:
            self.reply(request, "0401", "请先登录", plain=plain)
            return
        data = request.get("data", {})
        if data is None:
            data = {}
        try:
            if not isinstance(data, dict):
                raise ClientError("data 不是对象")
            result = self.server.handlers.handle(self, request_type, data, request)
        except ClientError as e:
            self.reply(request, e.code, e.msg, plain=plain)
            return
        except Exception as e:  # a fault in a handler must not end the connection
            log("request %s failed: %s: %s" % (request_type, type(e).__name__, e))
            self.reply(request, "0001", "服务器内部错误", plain=plain)
            return
        if result is None:
            return  # the handler has answered
        self.reply(request, data=result, plain=plain)
        if request_type.lower() == "encryptkey":
            self.key = result["key"]


class MessagingServer:
    def __init__(self, state, host="127.0.0.1", port=0):
        self.state = state
        self.lock = threading.Lock()
        self.connections = []
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.handlers = None  # set by the caller (handlers.Handlers)
        # Orders pushes that may be kept for the absent against a login
        # making its user present (push_or_keep, begin_login).
        self.delivery_lock = threading.Lock()

    def start(self):
        threading.Thread(target=self.accept_loop, daemon=True).start()
        threading.Thread(target=self.keepalive_loop, daemon=True).start()

    def accept_loop(self):
        while True:
            try:
                sock, address = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = Connection(self, sock, "%s:%d" % address)
            with self.lock:
                self.connections.append(conn)
            threading.Thread(target=conn.serve, daemon=True).start()

    def keepalive_loop(self):
        # The client drops a connection that stays silent for 140 s.
        while True:
            time.sleep(KEEPALIVE_SECONDS)
            for conn in self.live():
                conn.send_bytes(b"\r\n")

    def live(self):
        with self.lock:
            return [c for c in self.connections if not c.closed]

    def forget(self, conn):
        with self.lock:
            if conn in self.connections:
                self.connections.remove(conn)
        if conn.user_id and self.handlers:
            self.handlers.on_disconnect(conn)

    def online(self, user_id):
        return [c for c in self.live() if c.user_id == user_id]

    def push_to(self, user_ids, push_type, data, except_conn=None, push_id=None, behind_kept=False):
        """Pushes to every connection of the users; the number of connections
        reached. behind_kept: a group or avatar change, which must not
        overtake those a login hands out (held until they are out)."""
        wanted = set(user_ids)
        reached = 0
        for conn in self.live():
            if conn.user_id in wanted and conn is not except_conn:
                if conn.push(push_type, data, push_id, behind_kept):
                    reached += 1
        return reached

    def push_or_keep(self, user_ids, push_type, data, keep, except_conn=None):
        """Pushes to the users' connections and calls keep with the users
        who have none. One step against a login (begin_login): each user
        gets the push on a connection or from what its login hands out."""
        with self.delivery_lock:
            self.push_to(user_ids, push_type, data, except_conn, behind_kept=True)
            away = [u for u in user_ids if not self.online(u)]
            if away:
                keep(away)

    def begin_login(self, conn, user_id):
        """The connection becomes the user's: pushes reach it from now on,
        those of the kinds kept for the absent held until its login releases
        them after what was kept."""
        with self.delivery_lock:
            conn.hold_pushes()
            conn.user_id = user_id
            conn.ready = False

    def end_login_unheard(self, conn, user_id, keep):
        """The client left while its login's reply was held back: the
        connection closes, and what was held for it is kept (keep, given
        [(type, data)]) for the user's next login, unless another of the
        user's connections is there to have had it."""
        with self.delivery_lock:
            conn.close()
            held = conn.take_held()
            if held and not self.online(user_id):
                keep(held)

    def stop(self):
        try:
            self.listener.close()
        except OSError:
            pass
        for conn in self.live():
            conn.close()


def new_session_key():
    alphabet = string.ascii_letters + string.digits
    return "".join(secrets.choice(alphabet) for _ in range(8))
