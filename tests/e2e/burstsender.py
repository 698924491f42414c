#!/usr/bin/python3
"""A second account speaking the client's protocol to the local server: logs
in and sends a burst of numbered texts to one user, each confirmed by the
server before the next counts as sent.

    burstsender.py PORT LOGIN PASSWORD TARGET TAG COUNT [RATE]

The texts are TAG-0000 ... TAG-(COUNT-1); RATE (messages per second, 0: as
fast as the server confirms) spreads the burst over time. Prints "sent N"
after every 50 confirmed messages and "done N" at the end; exits 1 on any
refusal or lost connection."""

import json
import os
import socket
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
from wirecodec import compact, decipher, encipher, split_lines  # noqa: E402

# Requests written before their replies are awaited.
WINDOW = 20


class Sender:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.key = None
        self.buffer = b""
        self.replies = {}

    def send(self, envelope, plain=False):
        text = compact(envelope)
        if self.key and not plain:
            text = encipher(text, self.key)
        self.sock.sendall(text.encode("utf-8") + b"\r\n")

    def read_some(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed by the server")
        lines, self.buffer = split_lines(self.buffer, chunk)
        for line in lines:
            if not line:
                continue
            text = line.decode("utf-8")
            try:
                obj = json.loads(text)
            except ValueError:
                obj = json.loads(decipher(text, self.key))
            if obj.get("action") == "request":
                self.send({"action": "response", "code": "0000", "id": obj["id"], "type": obj["type"]})
            else:
                self.replies[obj.get("id")] = obj

    def reply_to(self, request_id):
        while request_id not in self.replies:
            self.read_some()
        return self.replies.pop(request_id)

    def request(self, request_type, data=None, plain=False):
        request_id = "q" + uuid.uuid4().hex.upper()
        envelope = {"action": "request", "id": request_id, "type": request_type}
        if data is not None:
            envelope["data"] = data
        self.send(envelope, plain)
        return self.reply_to(request_id)

    def login(self, login_id, password):
        self.request("clientConfig", {"terminal": "pc", "md5": ""}, plain=True)
        self.key = self.request("encryptKey", plain=True)["data"]["key"]
        reply = self.request("login", {"mac": "burst-sender", "deviceName": "burst", "deviceType": "pc-windows",
                                       "ip": "127.0.0.1", "os": "linux", "loginId": login_id, "password": password,
                                       "version": "3.0.7.1"})
        if reply.get("code") != "0000":
            raise RuntimeError("login refused: %s" % reply.get("msg"))


def main():
    port, login_id, password, target, tag, count = sys.argv[1:7]
    count = int(count)
    rate = float(sys.argv[7]) if len(sys.argv) > 7 else 0.0
    sender = Sender(int(port))
    sender.login(login_id, password)
    started = time.monotonic()
    waiting = []
    confirmed = 0
    for i in range(count):
        if rate > 0:
            pause = started + i / rate - time.monotonic()
            if pause > 0:
                time.sleep(pause)
        message_id = uuid.uuid4().hex.upper()
        sender.send({"action": "request", "id": message_id, "type": "message",
                     "data": {"targetId": target, "msgType": 2, "type": "user", "callback": "0",
                              "message": {"txt": "%s-%04d" % (tag, i)}}})
        waiting.append(message_id)
        while len(waiting) >= WINDOW or (i == count - 1 and waiting):
            reply = sender.reply_to(waiting.pop(0))
            if reply.get("code") != "0000":
                raise RuntimeError("message refused: %s" % reply.get("msg"))
            confirmed += 1
            if confirmed % 50 == 0:
                print("sent %d" % confirmed, flush=True)
    print("done %d" % confirmed, flush=True)
    sender.sock.close()


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # the test reads the reason from standard error
        sys.stderr.write("burst sender: %s: %s\n" % (type(e).__name__, e))
        sys.exit(1)
