"""A minimal client of the messaging socket for tests that speak the client's
protocol to the local server (tools/localserver): plain clientConfig and
encryptKey, then enciphered lines; every push is acknowledged as the client
does."""

import json
import socket
import time
import uuid

from wirecodec import compact, decipher, encipher, split_lines

# How long a reply may take before a wait gives up: generous, for a server
# slowed by a loaded machine; a wait ends as soon as what it waits for came.
REPLY_LIMIT = 120


class Client:
    """A minimal messaging client: plain clientConfig and encryptKey, then enciphered lines."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=REPLY_LIMIT)
        self.key = None
        self.buffer = b""
        self.pushes = []
        self.replies = {}

    def send(self, envelope, plain=False):
        text = compact(envelope)
        if self.key and not plain:
            text = encipher(text, self.key)
        self.sock.sendall(text.encode("utf-8") + b"\r\n")

    def send_raw(self, data):
        self.sock.sendall(data)

    def read_some(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed by the server")
        lines, self.buffer = split_lines(self.buffer, chunk)
        for line in lines:
            if not line:
                continue  # keep-alive
            text = line.decode("utf-8")
            try:
                obj = json.loads(text)
            except ValueError:
                obj = json.loads(decipher(text, self.key))
            if obj.get("action") == "request":
                self.pushes.append(obj)
                # The acknowledgement, as the client writes it.
                self.send({"action": "response", "code": "0000", "id": obj["id"], "type": obj["type"]})
            else:
                self.replies[obj.get("id")] = obj

    def wait(self, predicate, timeout=REPLY_LIMIT):
        deadline = time.monotonic() + timeout
        while True:
            found = predicate()
            if found:
                return found
            if time.monotonic() > deadline:
                raise AssertionError("timed out")
            self.read_some()

    def request(self, request_type, data=None, plain=False, request_id=None):
        request_id = request_id or "q" + uuid.uuid4().hex.upper()
        envelope = {"action": "request", "id": request_id, "type": request_type}
        if data is not None:
            envelope["data"] = data
        self.send(envelope, plain)
        return self.wait(lambda: self.replies.pop(request_id, None))

    def push_of(self, push_type, **match):
        def find():
            for push in self.pushes:
                if push["type"] == push_type and all(push["data"].get(k) == v for k, v in match.items()):
                    self.pushes.remove(push)
                    return push
            return None
        return self.wait(find)

    def handshake(self):
        assert self.request("clientConfig", {"terminal": "pc", "md5": ""}, plain=True)["code"] == "0000"
        reply = self.request("encryptKey", plain=True)
        self.key = reply["data"]["key"]

    def login(self, login_id, password, mac="mac-1"):
        self.handshake()
        return self.request("login", {"mac": mac, "deviceName": "t", "deviceType": "pc-windows", "ip": "127.0.0.1",
                                      "os": "linux", "loginId": login_id, "password": password, "version": "3.0.7.1"})

    def close(self):
        self.sock.close()
