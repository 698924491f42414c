#!/usr/bin/python3
"""Drives the local server (tools/localserver) over loopback as the client
does: key exchange, login, relaying with acknowledgements, the offline
message through the history pull, a restart, uploads and bad input."""

import json
import os
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peer"))
from tlsfiles import file_digest  # noqa: E402
from wireclient import Client  # noqa: E402
from wirecodec import compact  # noqa: E402

SERVER = os.path.join(ROOT, "tools", "localserver", "localserver.py")


class LocalServerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="localserver-test-")
        self.process = None
        self.start()

    def tearDown(self):
        self.stop()
        subprocess.run(["rm", "-rf", self.folder])

    def start(self):
        self.process = subprocess.Popen(["/usr/bin/python3", SERVER, "run", "--data", self.folder, "--port", "0",
                                         "--socket-port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        for line in self.process.stdout:
            if line.startswith("READY"):
                fields = dict(part.split("=") for part in line.split()[1:])
                self.https_port = int(fields["https"])
                self.socket_port = int(fields["socket"])
                break
        else:
            self.fail("the server did not start")
        self.tls = ssl.create_default_context(cafile=os.path.join(self.folder, "tls", "ca.pem"))

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        if self.process:
            self.process.stdout.close()

    def client(self, login_id=None, password=None):
        c = Client(self.socket_port)
        self.addCleanup(c.close)
        if login_id:
            reply = c.login(login_id, password)
            self.assertEqual(reply["code"], "0000", reply)
        return c

    def https(self, path, params):
        url = "https://127.0.0.1:%d/%s?%s" % (self.https_port, path, urllib.parse.urlencode(params))
        with urllib.request.urlopen(url, context=self.tls, timeout=10) as response:
            return response.read()

    def ask(self, envelope, ticket="", mac="mac-1"):
        return json.loads(self.https("base/ask.do", {"ticket": ticket, "mac": mac, "param": compact(envelope)}))

    # ---- tests -------------------------------------------------------------------

    def test_login_by_password_and_by_ticket(self):
        c = self.client()
        wrong = c.login("demo1", "nope")
        self.assertEqual(wrong["code"], "0001")
        self.assertEqual(c.request("listFriend", {"md5": ""})["code"], "0401")  # still not logged in
        reply = c.login("demo1", "demo1pass")
        self.assertEqual(reply["code"], "0000")
        data = reply["data"]
        self.assertEqual((data["userId"], data["name"]), ("u014", "朱明"))
        self.assertEqual(data["entrance"][0]["corpId"], "c-velta")
        self.assertTrue(data["ticket"])
        again = self.client()
        again.handshake()
        self.assertEqual(again.request("login", {"mac": "mac-1", "ticket": data["ticket"]})["data"]["userId"], "u014")
        other_mac = self.client()
        other_mac.handshake()
        self.assertEqual(other_mac.request("login", {"mac": "mac-2", "ticket": data["ticket"]})["code"], "0402")

    def test_organisation_friends_groups_and_quick_replies(self):
        c = self.client("demo1", "demo1pass")
        tree = c.request("listUser", {"md5": "_0101010101_buffer_md5", "corpId": "c-velta",
                                      "departmentId": "c-velta", "level": 1})["data"]
        self.assertEqual(tree["userCount"], 40)
        self.assertTrue(any(child.get("department") and child["children"] for child in tree["children"]))
        friends = c.request("listFriend", {"md5": ""})["data"]["list"]
        self.assertEqual({f["userId"] for f in friends}, {"u015", "u001", "u022"})
        groups = c.request("listGroup", {"md5": ""})["data"]["list"]
        self.assertEqual({g["groupId"] for g in groups}, {"g-all", "g-client", "g-launch"})
        self.assertEqual(c.request("setQuickReply", {"values": "好的|稍等"})["code"], "0000")
        self.assertEqual(c.request("quickReply", {"md5": ""})["data"]["values"], "好的|稍等")
        found = self.ask({"action": "request", "id": "s1", "type": "searchUser",
                          "data": {"key": "demo2", "all": False, "limit": 20}},
                         ticket=self.fresh_ticket("demo1", "demo1pass"))
        self.assertEqual([u["userId"] for u in found["data"]["list"]], ["u015"])

    def fresh_ticket(self, login_id, password, mac="mac-1"):
        c = self.client()
        return c.login(login_id, password, mac)["data"]["ticket"]

    def test_relay_between_two_clients_with_acks_recall_and_read(self):
        a = self.client("demo1", "demo1pass")
        b = self.client("demo2", "demo2pass")
        # The presence path names every department above the person's, so
        # the online count of 研发中心 includes 服务端组.
        online = a.push_of("status", userId="u015", status="online")
        self.assertEqual(online["data"]["path"], ["c-velta,d-rd,d-rd-server"])
        kinds = [(1, {"txt": "你好"}), (2, {"txt": "[微笑]"}),
                 (3, {"attachId": "f1", "attachExt": "png", "thumbw": 10, "thumbh": 10, "length": 3.0})]
        for msg_type, body in kinds:
            mid = uuid.uuid4().hex.upper()
            reply = a.request("message", {"targetId": "u015", "msgType": msg_type, "type": "user", "callback": "0",
                                          "message": body}, request_id=mid)
            self.assertEqual(reply["code"], "0000")
            self.assertEqual(reply["data"]["id"], mid)
            push = b.push_of("message", id=mid)
            self.assertEqual((push["id"], push["data"]["sourceId"], push["data"]["msgType"], push["data"]["message"]),
                             (mid, "u014", msg_type, body))
        # A resend of the same id is acknowledged and delivered once.
        self.assertEqual(a.request("message", {"targetId": "u015", "msgType": 1, "type": "user", "callback": "0",
                                               "message": {"txt": "x"}}, request_id=mid)["data"]["id"], mid)
        # A group message reaches every online member but its sender.
        gid = uuid.uuid4().hex.upper()
        self.assertEqual(a.request("message", {"targetId": "g-launch", "msgType": 1, "type": "group", "callback": "0",
                                               "message": {"txt": "群消息"}}, request_id=gid)["code"], "0000")
        self.assertEqual(b.push_of("message", id=gid)["data"]["groupId"], "g-launch")
        # Read marks and recall.
        self.assertEqual(b.request("read", {"id": "u014", "type": "user"})["code"], "0000")
        a.push_of("read", id="u015")
        recall = a.request("removeMessage", {"id": mid, "withdraw": True, "chatId": "u015", "belong": "user"})
        self.assertEqual(recall["code"], "0000")
        notice = b.push_of("message", msgType=10)
        self.assertEqual(notice["data"]["message"]["id"], mid)
        self.assertEqual(b.request("removeMessage", {"id": mid, "withdraw": True, "chatId": "u014",
                                                     "belong": "user"})["code"], "0001")
        # Every push was acknowledged by the client.
        self.assertFalse(b.pushes and [p for p in b.pushes if p["type"] == "message"])

    def test_offline_message_arrives_through_the_history_pull_and_survives_a_restart(self):
        a = self.client("demo1", "demo1pass")
        mid = uuid.uuid4().hex.upper()
        self.assertEqual(a.request("message", {"targetId": "u006", "msgType": 1, "type": "user", "callback": "0",
                                               "message": {"txt": "你不在线时发的"}}, request_id=mid)["code"], "0000")
        a.close()
        self.stop()
        self.start()
        b = self.client("yang.lei", "velta006")
        contacts = b.request("listLastContact", {"fromTime": 0})["data"]["list"]
        entry = next(e for e in contacts if e["lastMessage"]["id"] == mid)
        self.assertEqual(entry["unread"], 1)
        ticket = self.fresh_ticket("yang.lei", "velta006", mac="mac-b")
        page = self.ask({"action": "request", "id": "h1", "type": "listMessage",
                         "data": {"id": "u014", "type": "user", "fromId": "", "toId": "", "order": "desc",
                                  "both": True, "limit": "110"}}, ticket=ticket, mac="mac-b")
        self.assertEqual(page["code"], "0000")
        self.assertEqual([m["id"] for m in page["data"]["list"]], [mid])
        self.assertFalse(page["data"]["list"][0]["read"])
        b.request("read", {"id": "u014", "type": "user"})
        self.assertEqual(b.request("listLastContact", {"fromTime": 0})["data"]["list"][0]["unread"], 0)
        # Without a valid ticket the side channel refuses.
        refused = self.ask({"action": "request", "id": "h2", "type": "listMessage", "data": {"id": "u014"}},
                           ticket="bogus")
        self.assertEqual(refused["code"], "0402")

    def test_upload_with_resume_and_download(self):
        ticket = self.fresh_ticket("demo1", "demo1pass")
        content = os.urandom(100000)
        path = os.path.join(self.folder, "upload.bin")
        with open(path, "wb") as f:
            f.write(content)
        md5 = file_digest(path)
        reg = json.loads(self.https("base/upload/add.do", {"ticket": ticket, "mac": "mac-1", "md5": md5,
                                                           "length": len(content), "fileName": "a.bin",
                                                           "fileType": "bin", "type": "offline", "targetId": "u015"}))
        file_id = reg["data"]["id"]
        self.assertFalse(reg["data"]["exists"])
        self.assertEqual(self.post_part(ticket, file_id, 0, content[:40000])["code"], "0000")
        status = json.loads(self.https("base/upload/status.do", {"ticket": ticket, "mac": "mac-1", "id": file_id}))
        self.assertEqual(status["data"]["progress"], 40000)
        self.assertEqual(self.post_part(ticket, file_id, 40000, content[40000:])["code"], "0000")
        got = self.https("base/download.do", {"ticket": ticket, "mac": "mac-1", "id": file_id})
        self.assertEqual(got, content)
        again = json.loads(self.https("base/upload/add.do", {"ticket": ticket, "mac": "mac-1", "md5": md5,
                                                             "length": len(content), "fileName": "a.bin",
                                                             "type": "offline"}))
        self.assertTrue(again["data"]["exists"])
        avatar = self.https("base/head.do", {"ticket": ticket, "mac": "mac-1", "userId": "u014", "s": "0"})
        self.assertTrue(avatar.startswith(b"\x89PNG"))

    def test_group_uploads_are_listed_for_members_only(self):
        ticket = self.fresh_ticket("demo1", "demo1pass")
        content = b"release plan\n" * 100
        path = os.path.join(self.folder, "plan.txt")
        with open(path, "wb") as f:
            f.write(content)
        md5 = file_digest(path)
        outsider = self.client("demo1", "demo1pass")
        for group, listed in (("g-launch", True), ("g-none", False)):
            reg = json.loads(self.https("base/upload/add.do", {"ticket": ticket, "mac": "mac-1", "md5": md5,
                                                               "length": len(content), "fileName": "计划.txt",
                                                               "fileType": "txt", "type": "group",
                                                               "targetId": group}))
            if not reg["data"]["exists"]:
                self.assertEqual(self.post_part(ticket, reg["data"]["id"], 0, content)["code"], "0000")
            reply = outsider.request("listGroupFile", {"groupId": group, "start": 0, "limit": 1000})
            if listed:
                files = reply["data"]["list"]
                self.assertEqual([(f["name"], f["ownerId"], f["ownerName"], f["length"], f["fileType"])
                                  for f in files], [("计划.txt", "u014", "朱明", len(content), "txt")])
                self.assertGreater(files[0]["createTime"], 0)
            else:
                self.assertNotEqual(reply["code"], "0000")
        # An offline file is no shared file.
        other = b"offline only"
        path = os.path.join(self.folder, "offline.bin")
        with open(path, "wb") as f:
            f.write(other)
        reg = json.loads(self.https("base/upload/add.do", {"ticket": ticket, "mac": "mac-1", "md5": file_digest(path),
                                                           "length": len(other), "fileName": "o.bin",
                                                           "type": "offline", "targetId": "u015"}))
        self.assertEqual(self.post_part(ticket, reg["data"]["id"], 0, other)["code"], "0000")
        listing = outsider.request("listGroupFile", {"groupId": "g-launch", "start": 0, "limit": 1000})
        self.assertEqual(len(listing["data"]["list"]), 1)

    def post_part(self, ticket, file_id, start, data):
        boundary = "b" + uuid.uuid4().hex
        parts = []
        for name, value in (("id", file_id), ("mac", "mac-1"), ("start", str(start)), ("ticket", ticket)):
            parts.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n"
                          % (boundary, name, value)).encode())
        parts.append(("--%s\r\nContent-Disposition: form-data; name=\"stream\"; filename=\"a.bin\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" % boundary).encode() + data + b"\r\n")
        body = b"".join(parts) + ("--%s--\r\n" % boundary).encode()
        request = urllib.request.Request("https://127.0.0.1:%d/base/upload/breakpoint.do" % self.https_port,
                                         data=body, headers={"Content-Type": "multipart/form-data; boundary="
                                                             + boundary})
        with urllib.request.urlopen(request, context=self.tls, timeout=10) as response:
            return json.loads(response.read())

    def test_garbage_input_gets_error_replies_and_the_server_lives_on(self):
        c = self.client("demo1", "demo1pass")
        c.send_raw(b"\x00\xff garbage that is neither JSON nor cipher\r\n")
        error = c.wait(lambda: c.replies.pop("", None))
        self.assertEqual(error["code"], "0001")
        cases = [("noSuchType", {}, "0001"), ("getUser", {"userId": 5}, "0001"), ("message", {"targetId": "u015"},
                 "0001"), ("listMessage", {"id": "g-secret", "type": "group"}, "0001"),
                 ("queryGroup", {"groupId": "nope"}, "0001")]
        for request_type, data, code in cases:
            self.assertEqual(c.request(request_type, data)["code"], code, request_type)
        not_object = "q" + uuid.uuid4().hex
        c.send({"action": "request", "id": not_object, "type": "getUser", "data": [1, 2]})
        self.assertEqual(c.wait(lambda: c.replies.pop(not_object, None))["code"], "0001")
        bad_ask = json.loads(self.https("base/ask.do", {"param": "{not json"}))
        self.assertEqual(bad_ask["code"], "0001")
        # Still serving, and the connection still works.
        self.assertEqual(c.request("getUser", {"userId": "u015", "md5": ""})["data"]["name"], "高超")
        self.assertIsNone(self.process.poll())

    def test_the_certificate_is_checked_and_the_ca_is_kept_across_restarts(self):
        with open(os.path.join(self.folder, "tls", "ca.pem")) as f:
            ca_before = f.read()
        self.stop()
        self.start()
        with open(os.path.join(self.folder, "tls", "ca.pem")) as f:
            self.assertEqual(f.read(), ca_before)
        untrusting = ssl.create_default_context()
        with self.assertRaises(Exception):
            urllib.request.urlopen("https://127.0.0.1:%d/base/ask.do" % self.https_port, context=untrusting,
                                   timeout=5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
