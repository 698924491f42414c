#!/usr/bin/python3
"""Drives the local server (tools/localserver) over loopback as the client
does: key exchange, login, relaying with acknowledgements, the offline
message through the history pull, a restart, uploads and bad input; and the
demo's services: group notifications, web applications, circle and password
pages, cloud disk, update offers, the remote-assistance help server, partner
organisations, quick replies, friend requests and the client's settings."""

import configparser
import http.client
import json
import os
import shutil
import socket
import sqlite3
import stat
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "peer"))
from tlsfiles import file_digest  # noqa: E402
from wireclient import REPLY_LIMIT, Client  # noqa: E402
from wirecodec import compact  # noqa: E402

SERVER = os.path.join(ROOT, "tools", "localserver", "localserver.py")

# The key material a server makes at its first start (its TLS CA and
# certificate, the update signer and its signed packages): made once for the
# whole run by a server of its own and copied into each test's new data
# folder, since making it takes long on a loaded machine.
MATERIAL = {}


def setUpModule():
    MATERIAL["folder"] = tempfile.mkdtemp(prefix="localserver-material-")
    # A module whose set-up fails is not torn down: the folder goes here then.
    try:
        first = subprocess.Popen(["/usr/bin/python3", SERVER, "run", "--data", MATERIAL["folder"], "--port", "0",
                                  "--socket-port", "0", "--help-port", "0"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
        ready = any(line.startswith("READY") for line in first.stdout)
        first.terminate()
        first.wait()
        first.stdout.close()
        if not ready:
            raise RuntimeError("the server that makes the key material did not start")
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    shutil.rmtree(MATERIAL["folder"], ignore_errors=True)


class LocalServerTest(unittest.TestCase):
    # Tests that watch the server make its key material itself.
    MAKES_ITS_OWN_MATERIAL = {"test_the_certificate_is_checked_and_the_ca_is_kept_across_restarts"}
    # Tests that steer the server through its test control (testcontrol.py).
    CONTROLLED = {"test_changes_kept_for_the_absent_reach_them_before_any_made_during_their_login",
                  "test_what_a_login_held_waits_for_the_next_login_when_the_client_leaves_before_the_reply",
                  "test_a_renamed_department_and_a_person_who_left_are_announced_and_then_listed"}

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="localserver-test-")
        self.process = None
        if self._testMethodName not in self.MAKES_ITS_OWN_MATERIAL:
            for part in ("tls", "update"):
                shutil.copytree(os.path.join(MATERIAL["folder"], part), os.path.join(self.folder, part))
        self.start(*(("--control-stdin",) if self._testMethodName in self.CONTROLLED else ()))

    def tearDown(self):
        self.stop()
        subprocess.run(["rm", "-rf", self.folder])

    def start(self, *extra):
        self.process = subprocess.Popen(["/usr/bin/python3", SERVER, "run", "--data", self.folder, "--port", "0",
                                         "--socket-port", "0", "--help-port", "0", *extra], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True,
                                        stdin=subprocess.PIPE if "--control-stdin" in extra else None)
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
            self.process.wait(REPLY_LIMIT)
        if self.process:
            self.process.stdout.close()
            if self.process.stdin:
                self.process.stdin.close()

    def control(self, command):
        """The answer of the server's test control to one command."""
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        for line in self.process.stdout:
            if line.startswith("CONTROL "):
                answer = json.loads(line[len("CONTROL "):])
                self.assertTrue(answer.get("ok"), answer)
                return answer
        self.fail("the server ended without answering %r" % command)

    def client(self, login_id=None, password=None):
        c = Client(self.socket_port)
        self.addCleanup(c.close)
        if login_id:
            reply = c.login(login_id, password)
            self.assertEqual(reply["code"], "0000", reply)
        return c

    def https(self, path, params, body=None):
        url = "https://127.0.0.1:%d/%s?%s" % (self.https_port, path, urllib.parse.urlencode(params))
        request = urllib.request.Request(url, data=body, headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, context=self.tls, timeout=REPLY_LIMIT) as response:
            return response.read()

    def https_json(self, path, params, body=None):
        return json.loads(self.https(path, params, body))

    def ports(self):
        with open(os.path.join(self.folder, "ports.json")) as f:
            return json.load(f)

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
        # A position names its department and the path above it, which the
        # client shows with the department's name after it.
        def member(node, user_id):
            for child in node["children"]:
                if child.get("userId") == user_id:
                    return child
                found = member(child, user_id) if child.get("department") else None
                if found:
                    return found
            return None

        for user_id, path, name in (("u015", "维尔塔科技\\研发中心", "服务端组"), ("u004", "维尔塔科技", "研发中心"),
                                    ("u001", "维尔塔科技", "总经理办公室")):
            for source, person in (("getUser", c.request("getUser", {"userId": user_id, "md5": ""})["data"]),
                                   ("listUser", member(tree, user_id))):
                position = person["position"][0]
                self.assertEqual((position["pathName"], position["name"]), (path, name), (user_id, source))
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

    def test_a_renamed_department_and_a_person_who_left_are_announced_and_then_listed(self):
        c = self.client("demo1", "demo1pass")
        ticket = self.fresh_ticket("demo1", "demo1pass")

        def tree():
            return c.request("listUser", {"md5": "_0101010101_buffer_md5", "corpId": "c-velta",
                                          "departmentId": "c-velta", "level": 1})["data"]

        def departments(node):
            found = {}
            for child in node["children"]:
                if child.get("department"):
                    found[child["departmentId"]] = child
                    found.update(departments(child))
            return found

        def found(key):
            reply = self.ask({"action": "request", "id": "s-" + key, "type": "searchUser",
                              "data": {"key": key, "all": False, "limit": 20}}, ticket=ticket)
            return [u["userId"] for u in reply["data"]["list"]]

        self.assertEqual(self.control({"cmd": "org", "renameDepartment": "d-rd-server", "name": "平台服务组"}),
                         {"ok": True, "departmentId": "d-rd-server"})
        c.push_of("modDepartment", departmentId="d-rd-server")
        self.assertEqual(departments(tree())["d-rd-server"]["name"], "平台服务组")
        self.assertEqual(c.request("getUser", {"userId": "u015", "md5": ""})["data"]["position"][0]["name"], "平台服务组")

        # 宋欣 (u022) leaves: announced with the department she was in, then
        # in no tree and found by no search; her account stays.
        self.assertIn("u022", found("songxin"))
        place = c.request("getUser", {"userId": "u022", "md5": ""})["data"]["position"][0]["departmentId"]
        self.assertEqual(self.control({"cmd": "org", "leave": "u022"})["departmentId"], place)
        c.push_of("modDepartment", departmentId=place)
        whole = tree()
        self.assertEqual(whole["userCount"], 39)
        self.assertNotIn("u022", [m.get("userId") for d in departments(whole).values() for m in d["children"]])
        self.assertEqual(found("songxin"), [])
        self.assertEqual(c.request("getUser", {"userId": "u022", "md5": ""})["code"], "0000")
        # Unknown ids are refused and change nothing.
        for command in ({"cmd": "org", "leave": "nobody"}, {"cmd": "org", "remove": "nobody"},
                        {"cmd": "org", "renameDepartment": "d-none", "name": "x"}):
            self.process.stdin.write(json.dumps(command) + "\n")
            self.process.stdin.flush()
            answer = next(json.loads(line[len("CONTROL "):]) for line in self.process.stdout
                          if line.startswith("CONTROL "))
            self.assertFalse(answer["ok"], command)
        self.assertEqual(tree()["userCount"], 39)
        # 林秀英's (u016) account is removed: her connection closes, she logs
        # in no more, leaves her groups, and her conversations are refused.
        gone = Client(self.socket_port)
        self.addCleanup(gone.close)
        self.assertEqual(gone.login("lin.xiuying", "velta016")["code"], "0000")
        self.assertTrue(self.control({"cmd": "org", "remove": "u016"})["ok"])
        with self.assertRaises((ConnectionError, OSError)):
            gone.wait(lambda: False, timeout=30)
        again = Client(self.socket_port)
        self.addCleanup(again.close)
        self.assertNotEqual(again.login("lin.xiuying", "velta016")["code"], "0000")
        self.assertEqual(tree()["userCount"], 38)
        members = c.request("searchGroupUser", {"groupId": "g-all", "key": "", "limit": 100})["data"]["list"]
        self.assertEqual(len(members), 39)
        self.assertNotIn("u016", [m["userId"] for m in members])
        for request_type, data in (("listMessage", {"id": "u016", "type": "user"}),
                                   ("message", {"targetId": "u016", "type": "user", "msgType": 2,
                                                "message": {"txt": "还在吗"}})):
            self.assertEqual(c.request(request_type, data)["msg"], "没有这个用户", request_type)

    def test_people_are_found_by_characters_full_pinyin_and_initials(self):
        ticket = self.fresh_ticket("demo1", "demo1pass")
        # key: the person it must find (王伟 u001, 高超 u015, 刘敏 u004, 林秀英 u016)
        for key, wanted in (("王伟", "u001"), ("wangwei", "u001"), ("wang wei", "u001"), ("WangWei", "u001"),
                            ("ww", "u001"), ("gc", "u015"), ("gaochao", "u015"), ("gao chao", "u015"),
                            ("liumin", "u004"), ("lm", "u004"), ("lxy", "u016"), ("xiuying", "u016")):
            found = self.ask({"action": "request", "id": "s-" + key, "type": "searchUser",
                              "data": {"key": key, "all": False, "limit": 20}}, ticket=ticket)
            self.assertIn(wanted, [u["userId"] for u in found["data"]["list"]], key)
        # The login name and the mobile number find a person; the names of
        # the record's fields ("am" is in "name") and its other values do not.
        for key, wanted in (("demo2", ["u015"]), ("13800000015", ["u015"]), ("am", []), ("mobile", []),
                            ("example.com", []), ("signature", []), ("weiww", []), ("ww13800", [])):
            found = self.ask({"action": "request", "id": "s-" + key, "type": "searchUser",
                              "data": {"key": key, "all": False, "limit": 50}}, ticket=ticket)
            self.assertEqual([u["userId"] for u in found["data"]["list"]], wanted, key)
        for key in ("qqqq", "zzzz"):
            found = self.ask({"action": "request", "id": "s-" + key, "type": "searchUser",
                              "data": {"key": key, "all": False, "limit": 20}}, ticket=ticket)
            self.assertEqual(found["data"]["list"], [], key)
        # The group member search finds members the same way.
        c = self.client("demo1", "demo1pass")
        for key, wanted in (("gc", ["u015"]), ("gaochao", ["u015"]), ("高", ["u015"]), ("qqqq", [])):
            members = c.request("searchGroupUser", {"groupId": "g-launch", "key": key})["data"]["list"]
            self.assertEqual([m["userId"] for m in members], wanted, key)

    def test_a_generated_organisation_of_n_people(self):
        self.stop()
        for name in ("state.db", "state.db-wal", "state.db-shm", "org.json"):
            subprocess.run(["rm", "-f", os.path.join(self.folder, name)])
        self.start("--people", "3000")
        c = self.client("p003000", "velta-people")
        tree = c.request("listUser", {"md5": "_0101010101_buffer_md5", "corpId": "c-velta",
                                      "departmentId": "c-velta", "level": 1})["data"]
        self.assertEqual(tree["userCount"], 3000)
        people, departments = {}, {}

        def walk(node):
            for child in node["children"]:
                if child.get("department"):
                    departments[child["departmentId"]] = child
                    walk(child)
                else:
                    people[child["userId"]] = child
        walk(tree)
        self.assertEqual(len(people), 3000)
        self.assertEqual(len(departments["g-dept-service"]["children"]), 900)
        # Every count is its subtree's.
        for dept in departments.values():
            inside = dict(people=0)

            def count(node):
                for child in node["children"]:
                    if child.get("department"):
                        count(child)
                    else:
                        inside["people"] += 1
            count(dept)
            self.assertEqual(dept["userCount"], inside["people"], dept["departmentId"])
        # The search finds, among the generated people too, exactly whom
        # the rule finds, in the organisation's order, up to the limit.
        c.close()
        ticket = self.fresh_ticket("demo1", "demo1pass")
        sys.path.insert(0, os.path.join(ROOT, "tools", "localserver"))
        import pinyin
        with sqlite3.connect("file:%s?mode=ro" % os.path.join(self.folder, "state.db"), uri=True) as db:
            rows = db.execute("SELECT id, loginId, json FROM users ORDER BY sn").fetchall()
        for key in ("zh", "wang", "lj", "p00299", "1390000299", "ww"):
            found = self.ask({"action": "request", "id": "s-" + key, "type": "searchUser",
                              "data": {"key": key, "all": False, "limit": 100}}, ticket=ticket)
            wanted = [user_id for user_id, login_id, record in rows
                      if pinyin.matches(json.loads(record)["name"], key) or key in login_id.lower()
                      or key in json.loads(record)["mobile"]][:100]
            self.assertTrue(wanted, key)
            self.assertEqual([u["userId"] for u in found["data"]["list"]], wanted, key)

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
        # A read mark reaches the reader's other device, for a person and a
        # group, and never the other party, whose unread count it would clear.
        b2 = self.client()
        self.assertEqual(b2.login("demo2", "demo2pass", mac="mac-2")["code"], "0000")
        for conv, kind in (("u014", "user"), ("g-launch", "group")):
            self.assertEqual(b.request("read", {"id": conv, "type": kind})["code"], "0000")
            b2.push_of("read", id=conv)
        # What b's read pushed to a would have arrived before this reply.
        self.assertEqual(a.request("read", {"id": "u015", "type": "user"})["code"], "0000")
        self.assertFalse([p for p in a.pushes if p["type"] == "read"])
        self.assertFalse([p for p in b.pushes if p["type"] == "read"])
        # Recall.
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
        # Removing the shared file: a member who did not share it is refused,
        # the group's administrator (not its owner) may.
        shared_id = listing["data"]["list"][0]["id"]
        for login, password, code in (("song.xin", "velta022", "0001"), ("demo2", "demo2pass", "0000")):
            ticket2 = self.fresh_ticket(login, password)
            reply = json.loads(self.https("base/remove.do", {"ticket": ticket2, "mac": "mac-1", "id": shared_id}))
            self.assertEqual(reply["code"], code, login)
        listing = outsider.request("listGroupFile", {"groupId": "g-launch", "start": 0, "limit": 1000})
        self.assertEqual(listing["data"]["list"], [])

    def post_part(self, ticket, file_id, start, data):
        """data: the piece's bytes, or a list of blocks sent one after the
        other (a large piece need not be held in one piece here either)."""
        blocks = [data] if isinstance(data, bytes) else data
        boundary = "b" + uuid.uuid4().hex
        parts = []
        for name, value in (("id", file_id), ("mac", "mac-1"), ("start", str(start)), ("ticket", ticket)):
            parts.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n"
                          % (boundary, name, value)).encode())
        parts.append(("--%s\r\nContent-Disposition: form-data; name=\"stream\"; filename=\"a.bin\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" % boundary).encode())
        head = b"".join(parts)
        tail = ("\r\n--%s--\r\n" % boundary).encode()
        length = len(head) + sum(len(block) for block in blocks) + len(tail)
        request = urllib.request.Request("https://127.0.0.1:%d/base/upload/breakpoint.do" % self.https_port,
                                         data=iter([head, *blocks, tail]),
                                         headers={"Content-Type": "multipart/form-data; boundary=" + boundary,
                                                  "Content-Length": str(length)})
        with urllib.request.urlopen(request, context=self.tls, timeout=REPLY_LIMIT) as response:
            return json.loads(response.read())

    def memory(self, field):
        """The server's resident size (VmRSS) or its peak since the last
        reset_peak (VmHWM), in bytes."""
        with open("/proc/%d/status" % self.process.pid) as f:
            line = next(line for line in f if line.startswith(field + ":"))
        return int(line.split()[1]) * 1024

    def reset_peak(self):
        with open("/proc/%d/clear_refs" % self.process.pid, "w") as f:
            f.write("5")

    def test_a_large_upload_is_written_as_it_comes(self):
        # 48 MiB: the digest samples the file (above 32 MiB), here across a
        # stretch of CR bytes that the digest skips. The server's peak memory
        # grows by far less than the piece: it never holds the whole body.
        ticket = self.fresh_ticket("demo1", "demo1pass")
        # The search by pinyin waits for the readings the server loads at its
        # start, whose peak is not the upload's.
        found = self.ask({"action": "request", "id": "s1", "type": "searchUser",
                          "data": {"key": "gaochao", "all": False, "limit": 20}}, ticket=ticket)
        self.assertEqual(found["code"], "0000")
        block = os.urandom(1024 * 1024)
        blocks = [block] * 20 + [b"\r" * 4096 + block[4096:]] + [block] * 27
        path = os.path.join(self.folder, "large.bin")
        with open(path, "wb") as f:
            for piece in blocks:
                f.write(piece)
        size = os.path.getsize(path)
        for md5, code in ((file_digest(path), "0000"), ("0" * 32, "0001")):
            with self.subTest(md5=md5):
                reg = self.https_json("base/upload/add.do", {"ticket": ticket, "mac": "mac-1", "md5": md5,
                                                             "length": size, "fileName": "large.bin",
                                                             "type": "offline", "targetId": "u015"})
                self.reset_peak()
                before = self.memory("VmRSS")
                reply = self.post_part(ticket, reg["data"]["id"], 0, blocks)
                self.assertEqual(reply["code"], code, reply)
                self.assertLess(self.memory("VmHWM") - before, size // 3)
                again = self.https_json("base/upload/add.do", {"ticket": ticket, "mac": "mac-1", "md5": md5,
                                                               "length": size, "fileName": "large.bin",
                                                               "type": "offline"})
                self.assertEqual(again["data"]["exists"], code == "0000")

    def test_garbage_input_gets_error_replies_and_the_server_lives_on(self):
        c = self.client("demo1", "demo1pass")
        c.send_raw(b"\x00\xff garbage that is neither JSON nor cipher\r\n")
        error = c.wait(lambda: c.replies.pop("", None))
        self.assertEqual(error["code"], "0001")
        cases = [("noSuchType", {}, "0001"), ("getUser", {"userId": 5}, "0001"), ("message", {"targetId": "u015"},
                 "0001"), ("listMessage", {"id": "g-secret", "type": "group"}, "0001"),
                 ("queryGroup", {"groupId": "nope"}, "0401"), ("queryGroup", {"groupId": 5}, "0001")]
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
                                   timeout=REPLY_LIMIT)

    # ---- the demo's services ----------------------------------------------------

    def test_a_group_is_fixed_for_a_member_as_the_member_set_it(self):
        a = self.client("demo1", "demo1pass")
        b = self.client("demo2", "demo2pass")
        made = a.request("createGroup", {"name": "选人建的群", "fixed": False, "userIds": "u015"})["data"]
        group_id = made["groupId"]

        def fixed(c):
            listed = c.request("listGroup", {"md5": ""})["data"]["list"]
            return {g["groupId"]: g["fixed"] for g in listed}

        # Made with the picker: fixed for nobody; the demo's groups are.
        self.assertFalse(fixed(a)[group_id])
        self.assertFalse(fixed(b)[group_id])
        self.assertTrue(fixed(a)["g-launch"])
        before = a.request("listGroup", {"md5": ""})["data"]["md5"]
        settings = {"groupId": group_id, "disturb": 1, "top": False, "showName": True}
        self.assertEqual(a.request("setGroup", dict(settings, fixed=True))["code"], "0000")
        self.assertTrue(fixed(a)[group_id])
        self.assertFalse(fixed(b)[group_id])
        self.assertTrue(a.request("queryGroup", {"groupId": group_id})["data"]["fixed"])
        self.assertNotEqual(a.request("listGroup", {"md5": ""})["data"]["md5"], before)
        # Settings without the flag leave it; a flag of another type is refused.
        self.assertEqual(a.request("setGroup", settings)["code"], "0000")
        self.assertTrue(fixed(a)[group_id])
        self.assertEqual(a.request("setGroup", dict(settings, fixed=1))["code"], "0001")
        self.assertEqual(a.request("setGroup", dict(settings, fixed=False))["code"], "0000")
        self.assertFalse(fixed(a)[group_id])
        # Disbanded, it is answered as gone, in words that say so.
        self.assertEqual(a.request("removeGroup", {"groupId": group_id})["code"], "0000")
        gone = b.request("queryGroup", {"groupId": group_id})
        self.assertEqual((gone["code"], gone["msg"]), ("0401", "该群聊不存在或已解散"))

    def test_group_notifications_are_on_until_a_member_mutes_the_group_for_himself(self):
        a = self.client("demo1", "demo1pass")
        b = self.client("demo2", "demo2pass")
        self.assertEqual({g["disturb"] for g in a.request("listGroup", {"md5": ""})["data"]["list"]}, {1})
        made = a.request("createGroup", {"name": "新群", "userIds": "u015"})["data"]
        self.assertEqual(made["disturb"], 1)
        reply = a.request("setGroup", {"groupId": "g-launch", "fixed": True, "disturb": 0, "top": True,
                                       "showName": True})
        self.assertEqual(reply["code"], "0000")

        def launch(c):
            return c.request("queryGroup", {"groupId": "g-launch"})["data"]

        def contact(c):
            entries = c.request("listLastContact", {"fromTime": 0})["data"]["list"]
            return next(e for e in entries if e["lastMessage"]["targetId"] == "g-launch")

        self.assertEqual((launch(a)["disturb"], launch(a)["top"]), (0, True))
        self.assertEqual(contact(a)["disturb"], 0)
        self.assertEqual((launch(b)["disturb"], contact(b)["disturb"]), (1, 1))
        self.assertEqual(a.request("setGroup", {"groupId": "g-launch", "disturb": "0"})["code"], "0001")
        self.stop()
        self.start()
        again = self.client("demo1", "demo1pass")
        self.assertEqual(launch(again)["disturb"], 0)

    def test_member_notices_name_the_actor_and_exactly_the_people_concerned(self):
        a = self.client("demo1", "demo1pass")
        b = self.client("demo2", "demo2pass")
        group = a.request("createGroup", {"name": "发布小组", "userIds": "u015,u003,u022"})["data"]["groupId"]
        # The creator's own connection is told too: its notice reads "你邀请 …".
        self.assertEqual(a.push_of("createGroup", groupId=group)["data"]["userId"], "u014")
        cases = [
            # (request, user ids, members the notice names after the actor)
            ("addGroupMember", "u016", [("u016", "林秀英")]),
            ("addGroupMember", "u016,u001", [("u001", "王伟")]),  # u016 is in already
            ("addGroupAdmin", "u003", [("u003", "张娜")]),
            ("removeGroupMember", "u022", [("u022", "宋欣")]),
        ]
        for request, ids, named in cases:
            with self.subTest(request=request, ids=ids):
                self.assertEqual(a.request(request, {"groupId": group, "userIds": ids})["code"], "0000")
                notice = b.push_of(request, groupId=group)["data"]
                self.assertEqual([(m["userId"], m["name"]) for m in notice["members"]], [("u014", "朱明")] + named)
                self.assertEqual(notice["names"], "、".join(name for _, name in named))
                self.assertEqual((notice["userId"], notice["userName"]), ("u014", "朱明"))
                # The actor's own connection has the same notice.
                self.assertEqual(a.push_of(request, groupId=group)["data"], notice)

    def test_the_owner_and_an_administrator_have_their_own_rights_and_a_refusal_says_why(self):
        owner = self.client("demo1", "demo1pass")  # 朱明, owner of g-launch
        admin = self.client("demo2", "demo2pass")  # 高超, administrator of g-launch
        # (who, request, data, the refusal's text or None when it is done)
        cases = [
            (admin, "removeGroup", {}, "只有群主可以解散群聊"),
            (admin, "modGroup", {"name": "改名", "intro": ""}, "只有群主可以修改群名称和群介绍"),
            (admin, "addGroupAdmin", {"userIds": "u022"}, "只有群主可以设置管理员"),
            (admin, "removeGroupAdmin", {"userIds": "u015"}, "只有群主可以设置管理员"),
            (admin, "removeGroupMember", {"userIds": "u014"}, "管理员只能移除普通成员"),
            (owner, "quitGroup", {}, "群主不能退出群聊，请先解散群聊"),
            (admin, "removeGroupMember", {"userIds": "u022"}, None),
            (admin, "addGroupMember", {"userIds": "u022"}, None),
            (owner, "modGroup", {"name": "新版本发布", "intro": "周五发布"}, None),
        ]
        for who, request, data, refusal in cases:
            with self.subTest(request=request, data=data):
                reply = who.request(request, dict(data, groupId="g-launch"))
                if refusal is None:
                    self.assertEqual(reply["code"], "0000", reply)
                else:
                    self.assertEqual((reply["code"], reply["msg"]), ("0001", refusal))
        self.assertEqual([m["role"] for m in owner.request("queryGroup", {"groupId": "g-launch"})["data"]["members"]
                          if m["userId"] in ("u014", "u015")], ["1", "2"])

        # A member who quits is gone for his own other clients; those who
        # stay are told the group changed, not that they left it.
        other = self.client("demo2", "demo2pass")
        self.assertEqual(admin.request("quitGroup", {"groupId": "g-launch"})["code"], "0000")
        self.assertEqual(other.push_of("quitGroup", groupId="g-launch")["data"]["groupId"], "g-launch")
        owner.push_of("modGroup", groupId="g-launch")
        self.assertFalse([p for p in owner.pushes if p["type"] == "quitGroup"])
        # A group one is no longer in is answered as gone, as is one that is no more.
        self.assertEqual(admin.request("queryGroup", {"groupId": "g-launch"})["code"], "0401")
        self.assertEqual(owner.request("queryGroup", {"groupId": "g-none"})["code"], "0401")

    def test_an_avatar_named_on_the_socket_is_kept_and_waits_for_those_offline(self):
        a = self.client("demo1", "demo1pass")
        other_device = self.client("demo1", "demo1pass")
        self.assertEqual(a.request("modHead", {"headImg": "head-socket-1"})["code"], "0000")
        # demo1's other connection is told; the record names the version.
        self.assertEqual(other_device.push_of("modHead", userId="u014")["data"]["headImg"], "head-socket-1")
        self.assertEqual(a.request("getUser", {"userId": "u014"})["data"]["headImg"], "head-socket-1")
        # demo2 (u015) was offline: told at its next login, the newest version once.
        self.assertEqual(a.request("modHead", {"headImg": "head-socket-2"})["code"], "0000")
        b = self.client("demo2", "demo2pass")
        self.assertEqual(b.push_of("modHead", userId="u014")["data"]["headImg"], "head-socket-2")
        b.request("listGroup", {"md5": ""})
        self.assertEqual([p for p in b.pushes if p["type"] == "modHead"], [])

    def test_a_member_change_waits_for_a_member_who_was_offline(self):
        a = self.client("demo1", "demo1pass")
        group = a.request("createGroup", {"name": "复盘组", "userIds": "u015"})["data"]["groupId"]
        self.assertEqual(a.request("addGroupMember", {"groupId": group, "userIds": "u004,u005"})["code"], "0000")
        self.assertEqual(a.request("addGroupAdmin", {"groupId": group, "userIds": "u004"})["code"], "0000")
        # 刘敏 (u004) was offline: both changes wait, in order, for the login;
        # the creation was before 刘敏 was in the group.
        liu = self.client("liu.min", "velta004")
        added = liu.push_of("addGroupMember", groupId=group)["data"]
        self.assertEqual([m["userId"] for m in added["members"]], ["u014", "u004", "u005"])
        self.assertEqual(added["names"], "刘敏、陈静")
        self.assertEqual(liu.push_of("addGroupAdmin", groupId=group)["data"]["names"], "刘敏")
        self.assertEqual([p["type"] for p in liu.pushes if p["data"].get("groupId") == group], [])
        # Handed out once: the next login gets nothing more.
        again = self.client("liu.min", "velta004")
        again.request("listGroup", {"md5": ""})
        self.assertEqual([p for p in again.pushes if p["data"].get("groupId") == group], [])
        # demo2 (u015) was offline when the group was made: its creation waits too.
        b = self.client("demo2", "demo2pass")
        self.assertEqual(b.push_of("createGroup", groupId=group)["data"]["userId"], "u014")

    def held_login_of_demo2(self, login_id):
        """A client whose login as demo2 (u015) is sent and held back (the
        server's login gate shut), once the connection counts as demo2's."""
        self.control({"cmd": "holdLogin", "gate": True})
        b = self.client()
        b.handshake()
        b.send({"action": "request", "id": login_id, "type": "login",
                "data": {"mac": "mac-1", "deviceName": "t", "deviceType": "pc-windows", "ip": "127.0.0.1",
                         "os": "linux", "loginId": "demo2", "password": "demo2pass", "version": "3.0.7.1"}})
        deadline = time.monotonic() + REPLY_LIMIT
        while self.control({"cmd": "unacked", "user": "u015"})["connections"] == 0:
            self.assertLess(time.monotonic(), deadline, "the login never made the connection demo2's")
        return b

    def test_changes_kept_for_the_absent_reach_them_before_any_made_during_their_login(self):
        a = self.client("demo1", "demo1pass")
        group = a.request("createGroup", {"name": "回归组", "userIds": "u015,u022"})["data"]["groupId"]
        # demo2 (u015) is taken out while away; that change waits for its login.
        self.assertEqual(a.request("removeGroupMember", {"groupId": group, "userIds": "u015"})["code"], "0000")
        login_id = "q-login"
        b = self.held_login_of_demo2(login_id)
        # Once the connection is demo2's, while its login is under way,
        # demo2 is invited back.
        self.assertEqual(a.request("addGroupMember", {"groupId": group, "userIds": "u015"})["code"], "0000")
        self.control({"cmd": "holdLogin", "gate": False})
        self.assertEqual(b.wait(lambda: b.replies.pop(login_id, None))["code"], "0000")
        def of_group():
            return [p["type"] for p in b.pushes if p["data"].get("groupId") == group]
        b.wait(lambda: "addGroupMember" in of_group())
        # What was kept while away comes first: handled the other way round
        # the removal would leave demo2 out of a group it is in.
        self.assertEqual(of_group(), ["createGroup", "removeGroupMember", "addGroupMember"])

    def test_what_a_login_held_waits_for_the_next_login_when_the_client_leaves_before_the_reply(self):
        a = self.client("demo1", "demo1pass")
        group = a.request("createGroup", {"name": "断线组", "userIds": "u015,u022"})["data"]["groupId"]
        # Kept while demo2 (u015) is away: its creation and its removal.
        self.assertEqual(a.request("removeGroupMember", {"groupId": group, "userIds": "u015"})["code"], "0000")
        b = self.held_login_of_demo2("q-login")
        # Invited back while the reply is held (the push waits on the
        # connection); then the client goes before the reply comes.
        self.assertEqual(a.request("addGroupMember", {"groupId": group, "userIds": "u015"})["code"], "0000")
        b.close()
        self.control({"cmd": "holdLogin", "gate": False})
        deadline = time.monotonic() + REPLY_LIMIT
        while self.control({"cmd": "unacked", "user": "u015"})["connections"] != 0:
            self.assertLess(time.monotonic(), deadline, "the connection that left stayed demo2's")
        # The next login has all three, in order.
        again = self.client("demo2", "demo2pass")
        def of_group():
            return [p["type"] for p in again.pushes if p["data"].get("groupId") == group]
        again.wait(lambda: "addGroupMember" in of_group())
        self.assertEqual(of_group(), ["createGroup", "removeGroupMember", "addGroupMember"])

    def test_login_reply_names_the_web_services_and_the_help_server(self):
        c = self.client()
        data = c.login("demo1", "demo1pass")["data"]
        self.assertEqual(data["appUrl"], "https://127.0.0.1:%d/" % self.https_port)
        self.assertEqual((data["CIFSServer"], data["CIFSPort"]), ("127.0.0.1", str(self.https_port)))
        self.assertEqual(data["DEDezaVazara"], "127.0.0.1:%d" % self.ports()["help"])
        self.assertGreaterEqual(len(data["NNHelpAuthCode"]), 16)

    def test_applications_list_pages_and_unread_counts(self):
        ticket = self.fresh_ticket("demo1", "demo1pass")
        session = {"ticket": ticket, "mac": "mac-1"}
        listing = self.https_json("api/v2/company_app/list_apps_by_category",
                                  dict(session, **{"from": "pc", "refDeptId": "c-velta"}))
        self.assertEqual(listing["code"], "0000")
        apps = {a["appId"]: a for c in listing["data"]["companyApp"] for a in c["appList"]}
        self.assertEqual(set(apps), {"notice", "approval", "schedule"})
        notice = apps["notice"]

        def expand(url):
            return url.replace("${ticket}", ticket).replace("${mac}", "mac-1")

        def get(url):
            path, _, query = expand(url).partition("?")
            return self.https(path, dict(urllib.parse.parse_qsl(query)))

        unread = json.loads(get(notice["unreadUrl"]))["data"]
        self.assertEqual((unread["success"], unread["result"]), (True, 3))
        page = get(notice["appHomeUrl"]).decode("utf-8")
        self.assertIn("公告通知", page)
        self.assertIn("朱明", page)
        clean = json.loads(expand(notice["extalConfig"]))["clean_unread_url"]
        self.assertEqual(json.loads(get(clean))["data"]["result"], 0)
        self.assertEqual(json.loads(get(notice["unreadUrl"]))["data"]["result"], 0)
        # Another user's counts are his own.
        other = self.fresh_ticket("demo2", "demo2pass", mac="mac-2")
        self.assertEqual(self.https_json("api/apps/notice/unread", {"ticket": other, "mac": "mac-2"})
                         ["data"]["result"], 3)
        icon = self.https(notice["fileUrl"], {})
        self.assertTrue(icon.startswith(b"\x89PNG"))
        self.assertEqual(notice["fileMd5"], __import__("hashlib").md5(icon).hexdigest())
        refused = self.https_json("api/v2/company_app/list_apps_by_category", {"ticket": "bogus", "mac": "mac-1"})
        self.assertEqual(refused["code"], "0402")
        with self.assertRaises(urllib.error.HTTPError) as denied:
            self.https("apps/notice/", {"ticket": "bogus"})
        self.assertEqual(denied.exception.code, 403)

    def test_the_unread_address_keeps_its_connection_for_the_next_poll(self):
        ticket = self.fresh_ticket("demo1", "demo1pass")
        query = urllib.parse.urlencode({"ticket": ticket, "mac": "mac-1"})
        connection = http.client.HTTPSConnection("127.0.0.1", self.https_port, context=self.tls,
                                                 timeout=REPLY_LIMIT)
        self.addCleanup(connection.close)
        answers = []
        sockets = set()
        for _ in range(3):
            connection.request("GET", "/api/apps/approval/unread?" + query)
            sockets.add(id(connection.sock))
            response = connection.getresponse()
            answers.append((json.loads(response.read())["data"]["result"], response.will_close))
        self.assertEqual(answers, [(1, False)] * 3)
        self.assertEqual(len(sockets), 1)
        # Other replies still close theirs.
        connection.request("GET", "/api/v2/company_app/list_apps_by_category?" + query)
        listing = connection.getresponse()
        self.assertEqual(json.loads(listing.read())["code"], "0000")
        self.assertTrue(listing.will_close)

    def test_circle_page_and_its_counters(self):
        c = self.client("demo1", "demo1pass")
        before = c.request("circle")["data"]
        self.assertTrue(before["update"])
        self.assertGreater(before["news"], 0)
        self.assertIn(b"/api/circle/posts", self.https("pc-app/v1.0/prod/circle/", {}))
        ticket = self.fresh_ticket("demo1", "demo1pass")
        posts = self.https_json("api/circle/posts", {"ticket": ticket, "mac": "mac-1"})["data"]["posts"]
        self.assertEqual(len(posts), before["news"])
        self.assertEqual(c.request("circle")["data"], {"update": False, "news": 0, "message": 0})

    def test_password_page_changes_the_password_only_with_the_old_one(self):
        self.assertIn(b"update-password", self.https("ticket-signin.html", {}))
        ticket = self.fresh_ticket("demo2", "demo2pass")
        cases = [({"oldPassword": "wrong", "newPassword": "newpass2"}, "0001", "原密码错误"),
                 ({"oldPassword": "demo2pass", "newPassword": "abc"}, "0001", "长度"),
                 ({"oldPassword": "demo2pass"}, "0001", "请填写"),
                 ({"oldPassword": "demo2pass", "newPassword": "newpass2", "ticket": "bogus"}, "0402", "")]
        for form, code, text in cases:
            body = dict({"ticket": ticket, "mac": "mac-1"}, **form)
            reply = self.https_json("api/password/update", {}, json.dumps(body).encode())
            self.assertEqual(reply["code"], code, form)
            self.assertIn(text, reply["msg"])
        self.assertEqual(self.client().login("demo2", "demo2pass")["code"], "0000")
        reply = self.https_json("api/password/update", {}, json.dumps(
            {"ticket": ticket, "mac": "mac-1", "oldPassword": "demo2pass", "newPassword": "newpass2"}).encode())
        self.assertEqual(reply["code"], "0000")
        self.assertEqual(self.client().login("demo2", "demo2pass")["code"], "0001")
        self.assertEqual(self.client().login("demo2", "newpass2")["code"], "0000")

    def test_cloud_disk_sign_in_rights_and_search(self):
        def sign_in(login_id, password):
            ticket = self.fresh_ticket(login_id, password)
            reply = self.https_json("api/v2/auth/sign_in", {"ticket": ticket, "mac": "mac-1", "from": "pc",
                                                           "refDeptId": ""})
            self.assertEqual(reply["code"], "0000")
            return reply["data"]["accessToken"]

        token = sign_in("demo1", "demo1pass")

        def call(route, token=token, **params):
            return self.https_json(route, dict(params, accessToken=token))

        listed = call("base/authorize.do", action="list", path="/项目资料", roleId="pan_category_member")["data"]
        self.assertEqual((listed["right"], listed["manager"], listed["member"], listed["observer"]),
                         (True, "1", "2", "1"))
        self.assertEqual({m["identityType"] for m in listed["members"]}, {"user", "department"})
        self.assertIn("服务端组/高超", [m["identityName"] for m in listed["members"]])
        self.assertEqual(call("base/authorize.do", action="add", path="/项目资料", roleId="pan_category_observer",
                              userIds="u030", departmentIds="")["code"], "0000")
        observers = call("base/authorize.do", action="list", path="/项目资料",
                         roleId="pan_category_observer")["data"]["members"]
        added = next(m for m in observers if m["identityId"] == "u030")
        # demo2 is a member, not a manager: he may look but not change.
        other = sign_in("demo2", "demo2pass")
        self.assertFalse(call("base/authorize.do", token=other, action="list", path="/项目资料",
                              roleId="pan_category_member")["data"]["right"])
        self.assertEqual(call("base/authorize.do", token=other, action="del", ids=added["id"])["code"], "0006")
        self.assertEqual(call("base/authorize.do", action="del", ids=added["id"])["code"], "0000")
        self.assertEqual(call("base/authorize.do", action="del", ids=added["id"])["code"], "0005")
        hits = call("base/search.do", path="/", search="发布", content="true", start="0")["data"]["file"]
        self.assertEqual([h["path"] for h in hits], ["/项目资料/新版本发布计划.docx", "/制度/报销制度.pdf"])
        self.assertIn("<em>发布</em>", hits[0]["hint"])
        self.assertEqual(hits[0]["creator"], "朱明")
        inside = call("base/search.do", path="/项目资料", search="发布", content="true", start="0")["data"]["file"]
        self.assertEqual(len(inside), 1)
        self.assertEqual(call("base/search.do", token="bogus", path="/", search="x")["code"], "0002")
        # Rights are kept across a restart.
        self.stop()
        self.start()
        token = sign_in("demo1", "demo1pass")
        kept = call("base/authorize.do", token=token, action="list", path="/项目资料", roleId="pan_category_member")
        self.assertEqual(kept["data"]["member"], "2")

    def test_update_offers_one_package_that_verifies_and_one_that_does_not(self):
        pins = self.ports()["update"]
        serial = subprocess.run(["openssl", "x509", "-in", pins["caFile"], "-noout", "-serial"], check=True,
                                capture_output=True, text=True).stdout.strip().split("=")[1].lower()
        self.assertEqual(serial, pins["signerSerial"])
        for login_id, password, version, verifies in (("demo1", "demo1pass", "9.0.0.1", True),
                                                      ("demo2", "demo2pass", "9.0.0.2", False)):
            c = self.client(login_id, password)
            offer = c.request("newest", {"deviceType": "pc-windows"})["data"]
            self.assertEqual(offer, {"newest": version, "url": ""})
            notes = self.https_json("client/description.do", {"type": "pc-windows", "version": version})
            self.assertTrue(notes["description"])
            ticket = self.fresh_ticket(login_id, password)
            package = self.https("client/download.do", {"ticket": ticket, "mac": "mac-1", "type": "pc-windows",
                                                        "version": version})
            path = os.path.join(self.folder, version + ".exe")
            with open(path, "wb") as f:
                f.write(package)
            checked = subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile", pins["caFile"]],
                                     capture_output=True)
            self.assertEqual(checked.returncode == 0, verifies, checked.stdout[-300:])
        with self.assertRaises(urllib.error.HTTPError):
            self.https("client/download.do", {"ticket": "bogus", "mac": "mac-1", "version": "9.0.0.1"})
        # The signer is made once: a restart keeps the pins a client holds.
        self.stop()
        self.start("--update-offers", "off")
        self.assertEqual(self.ports()["update"], pins)
        # Offers switched off: no version is newer.
        quiet = self.client("demo1", "demo1pass")
        self.assertEqual(quiet.request("newest", {"deviceType": "pc-windows"})["data"]["newest"], "")

    def test_help_server_pairs_two_clients_with_the_code_of_the_login_reply(self):
        data = self.client().login("demo1", "demo1pass")["data"]
        host, port = data["DEDezaVazara"].split(":")

        def helper(code, password):
            sock = socket.create_connection((host, int(port)), timeout=REPLY_LIMIT)
            self.addCleanup(sock.close)
            reader = sock.makefile("r", encoding="utf-8")
            sock.sendall(("LOGIN %s %s\n" % (code, password)).encode())
            return sock, reader, reader.readline().strip()

        _, _, denied = helper("wrong", "pw")
        self.assertEqual(denied, "DENIED")
        _, shared_reader, shared = helper(data["NNHelpAuthCode"], "pw1")
        controller, controller_reader, answer = helper(data["NNHelpAuthCode"], "pw2")
        self.assertTrue(shared.startswith("OK ") and answer.startswith("OK "))
        controller.sendall(("CONNECT %s pw1\n" % shared.split()[1]).encode())
        self.assertEqual(controller_reader.readline().strip(), "CONNECTED")
        self.assertEqual(shared_reader.readline().strip(), "CONNECTED")
        # A line without end is cut off, not read on and on.
        endless = socket.create_connection((host, int(port)), timeout=REPLY_LIMIT)
        self.addCleanup(endless.close)
        endless.sendall(b"LOGIN " + b"x" * 8192)
        try:
            self.assertEqual(endless.recv(64), b"")
        except ConnectionResetError:
            pass

    def test_partners_quick_replies_and_pending_friend_requests(self):
        c = self.client("demo1", "demo1pass")
        requests = [c.push_of("addFriend", userId=u)["data"] for u in ("u020", "u031")]
        self.assertTrue(all(r["message"] for r in requests))
        accepted = c.request("acceptFriend", {"id": requests[0]["id"]})
        self.assertEqual(accepted["data"]["userId"], "u020")
        self.assertIn("u020", {f["userId"] for f in c.request("listFriend", {"md5": ""})["data"]["list"]})
        corps = c.request("socialCorp", {"corpId": "c-velta"})["data"]["list"]
        self.assertEqual([p["corpId"] for p in corps], ["c-hexin", "c-lanshan"])
        people = c.request("socialUser", {"corpId": "c-velta", "id": "c-hexin"})["data"]["list"]
        self.assertEqual(len(people), 3)
        self.assertEqual(people[0]["position"][0]["corpName"], "禾信物流")
        self.assertEqual(c.request("socialUser", {"corpId": "c-velta", "id": "c-velta"})["code"], "0001")
        replies = c.request("quickReply", {"md5": ""})["data"]
        self.assertTrue(replies["md5"])
        self.assertGreaterEqual(len(replies["values"].split("|")), 3)
        # The organisation tree holds no partner; the login of a partner's person works.
        tree = c.request("listUser", {"md5": "_0101010101_buffer_md5", "departmentId": "c-velta", "level": 1})
        self.assertEqual(tree["data"]["userCount"], 40)
        self.assertEqual(self.client().login("hexin.zhou", "hexin101")["data"]["entrance"][0]["corpId"], "c-hexin")
        # The other pending request is pushed again at the next login; the settled one is not.
        c.close()
        again = self.client("demo1", "demo1pass")
        self.assertEqual(again.push_of("addFriend")["data"]["userId"], "u031")
        self.assertFalse([p for p in again.pushes if p["type"] == "addFriend"])

    def test_a_state_of_an_older_server_gains_the_demo_extras_once(self):
        self.stop()
        db = sqlite3.connect(os.path.join(self.folder, "state.db"))
        with db:
            db.execute("DELETE FROM partners")
            db.execute("DELETE FROM departments WHERE id IN ('c-hexin', 'c-lanshan')")
            db.execute("DELETE FROM users WHERE id LIKE 'p%'")
            db.execute("DELETE FROM meta WHERE key='seedVersion'")
        db.close()
        self.start()
        c = self.client("demo1", "demo1pass")
        self.assertEqual(len(c.request("socialCorp", {"corpId": "c-velta"})["data"]["list"]), 2)
        db = sqlite3.connect(os.path.join(self.folder, "state.db"))
        self.assertEqual(db.execute("SELECT COUNT(*) FROM friend_requests WHERE toId='u014'").fetchone()[0], 2)
        db.close()

    def test_history_pages_are_capped_at_1000(self):
        c = self.client("demo1", "demo1pass")
        for n in range(1005):
            c.send({"action": "request", "id": "m%04d" % n, "type": "message",
                    "data": {"targetId": "u040", "msgType": 1, "type": "user", "callback": "0",
                             "message": {"txt": str(n)}}})
        c.wait(lambda: "m1004" in c.replies)
        ticket = self.fresh_ticket("demo1", "demo1pass")
        page = self.ask({"action": "request", "id": "h", "type": "listMessage",
                         "data": {"id": "u040", "type": "user", "limit": "5000"}}, ticket=ticket)
        self.assertEqual(len(page["data"]["list"]), 1000)
        self.assertEqual(page["data"]["list"][0]["id"], "m1004")

    def test_configure_client_writes_settings_deployment_and_trusts_the_ca_for_the_web_view(self):
        client_data = os.path.join(self.folder, "client", "velta")
        home = os.path.join(self.folder, "home")
        result = subprocess.run(["/usr/bin/python3", SERVER, "configure-client", "--data", self.folder,
                                 "--client-data", client_data, "--home", home, "--login", "demo1"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(client_data, "config.txt")) as f:
            settings = json.load(f)
        self.assertEqual((settings["port"], settings["cloudDiskScheme"]), (self.https_port, "https"))
        path = os.path.join(client_data, "deployment.ini")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        ini = configparser.ConfigParser(interpolation=None)
        ini.optionxform = str
        ini.read(path)
        pins = self.ports()["update"]
        self.assertEqual(dict(ini["update"]), pins)
        self.assertEqual(ini["support"]["windowsShare"], "1")
        listed = subprocess.run(["certutil", "-L", "-d", "sql:" + os.path.join(home, ".pki", "nssdb")],
                                capture_output=True, text=True)
        self.assertIn("Velta Local Server CA", listed.stdout)
        # Again: the sections a deployment already had stay.
        with open(path, "a") as f:
            f.write("[sso]\npassword=kept\n")
        subprocess.run(["/usr/bin/python3", SERVER, "configure-client", "--data", self.folder, "--client-data",
                        client_data, "--home", home], check=True, capture_output=True)
        ini.read(path)
        self.assertEqual(ini["sso"]["password"], "kept")
        # A server of an older version (no pins in its ports) still gets the settings written.
        ports = self.ports()
        del ports["update"]
        with open(os.path.join(self.folder, "ports.json"), "w") as f:
            json.dump(ports, f)
        older = subprocess.run(["/usr/bin/python3", SERVER, "configure-client", "--data", self.folder,
                                "--client-data", client_data, "--home", home], capture_output=True, text=True)
        self.assertEqual(older.returncode, 0, older.stderr)
        self.assertIn("stop it", older.stderr)

    def test_configure_client_offers_the_login_and_keeps_what_the_client_remembers_of_it(self):
        client_data = os.path.join(self.folder, "client", "velta")
        home = os.path.join(self.folder, "home")
        os.makedirs(client_data)
        remembered = [{"n": "demo2", "p": "", "auto": False, "uid": "u002"},
                      {"n": "demo1", "p": "", "auto": True, "uid": "u001"}]
        with open(os.path.join(client_data, "config.txt"), "w") as f:
            json.dump({"users": remembered}, f)
        cases = [("demo1", [remembered[1], remembered[0]]),
                 ("demo3", [{"n": "demo3", "p": "", "auto": False, "uid": ""}, remembered[1], remembered[0]])]
        for login, users in cases:
            with self.subTest(login=login):
                subprocess.run(["/usr/bin/python3", SERVER, "configure-client", "--data", self.folder,
                                "--client-data", client_data, "--home", home, "--login", login],
                               check=True, capture_output=True)
                with open(os.path.join(client_data, "config.txt")) as f:
                    self.assertEqual(json.load(f)["users"], users)


class CommandsWithoutAServingServerTest(unittest.TestCase):
    """stop and configure-client when the server is ending or not there."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="localserver-commands-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def command(self, *words):
        return subprocess.run(["/usr/bin/python3", SERVER, *words, "--data", os.path.join(self.folder, "server")],
                              capture_output=True, text=True, timeout=120)

    def test_configure_client_without_a_running_server_says_so_and_writes_nothing(self):
        server = os.path.join(self.folder, "server")
        client_data = os.path.join(self.folder, "client", "velta")
        # (what the server folder holds): never started; a server that was
        # killed and left its ports behind.
        cases = [None, {"https": 1, "socket": 2, "ca": "/nowhere/ca.pem"}]
        for ports in cases:
            with self.subTest(ports=ports):
                os.makedirs(server, exist_ok=True)
                if ports:
                    with open(os.path.join(server, "ports.json"), "w") as f:
                        json.dump(ports, f)
                result = self.command("configure-client", "--client-data", client_data,
                                      "--home", os.path.join(self.folder, "home"))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("No local server runs for %s" % server, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.folder, "client")))

    def test_stop_returns_when_the_process_has_ended(self):
        # A stand-in with the server's name that ends as the server does:
        # its pid file goes first, the process a while later.
        server = os.path.join(self.folder, "server")
        os.makedirs(server)
        stand_in = os.path.join(self.folder, "localserver.py")
        with open(stand_in, "w") as f:
            f.write("import os, signal, sys, time\n"
                    "pid_file = os.path.join(sys.argv[2], 'server.pid')\n"
                    "def end(*_):\n"
                    "    os.remove(pid_file)\n"
                    "    time.sleep(1.5)\n"
                    "    sys.exit(0)\n"
                    "signal.signal(signal.SIGTERM, end)\n"
                    "with open(pid_file + '.tmp', 'w') as f:\n"
                    "    f.write('%d\\n' % os.getpid())\n"
                    "os.replace(pid_file + '.tmp', pid_file)\n"
                    "while True:\n"
                    "    signal.pause()\n")
        process = subprocess.Popen(["/usr/bin/python3", stand_in, "run", server])
        self.addCleanup(process.wait)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        deadline = time.monotonic() + REPLY_LIMIT
        while not os.path.exists(os.path.join(server, "server.pid")):
            self.assertIsNone(process.poll())
            self.assertLess(time.monotonic(), deadline, "the stand-in did not start")
            time.sleep(0.05)
        result = self.command("stop")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Stopped the local server (pid %d)" % process.pid, result.stdout)
        self.assertIsNotNone(process.poll(), "stop said stopped while the server still ran")


class AvatarDrawingTest(unittest.TestCase):
    """The avatars drawn when first asked for."""

    def test_a_drawing_that_fails_leaves_no_piece_behind(self):
        sys.path.insert(0, os.path.join(ROOT, "tools", "localserver"))
        import avatars

        def half_drawn(name, path):
            with open(path, "wb") as f:
                f.write(b"\x89PNG")
            raise OSError("No space left on device")

        drawn = avatars.draw
        self.addCleanup(setattr, avatars, "draw", drawn)
        for failing in (True, False):
            with self.subTest(failing=failing), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "avatars", "u1.png")
                avatars.draw = half_drawn if failing else drawn
                if failing:
                    with self.assertRaises(OSError):
                        avatars.draw_once("张三", path)
                else:
                    avatars.draw_once("张三", path)
                self.assertEqual(os.listdir(os.path.dirname(path)), [] if failing else ["u1.png"])


class DeploymentFileTest(unittest.TestCase):
    """configure-client's edit of a deployment file the user already has."""

    PINS = {"signerSerial": "5a01", "signerSha256": "ab" * 32, "caFile": "/srv/local/update/signer.pem"}

    def test_the_pins_are_set_and_every_other_line_stays(self):
        sys.path.insert(0, os.path.join(ROOT, "tools", "localserver"))
        import localserver
        cases = [
            # (what the file held, lines that must stay)
            ("", []),
            ("[sso]\npassword=kept\n", ["password=kept"]),
            # QSettings reads these; a strict INI parser refuses them.
            ("module=/usr/lib/p11.so\n[sso]\npassword=kept\n", ["module=/usr/lib/p11.so", "password=kept"]),
            ("[sso]\npassword=kept\npassword=kept2\n", ["password=kept", "password=kept2"]),
            ("; the customer's settings\n[update]\ncaFile=/old.pem\nsignerSerial=00\n# pinned 2024\n"
             "[sso]\npassword=kept", ["; the customer's settings", "# pinned 2024", "password=kept"]),
        ]
        for held, kept in cases:
            with self.subTest(held=held), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "deployment.ini")
                if held:
                    with open(path, "w") as f:
                        f.write(held)
                    os.chmod(path, 0o600)
                for _ in range(2):  # run twice: nothing doubles
                    localserver.write_deployment(folder, self.PINS)
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
                with open(path) as f:
                    lines = [line if line.startswith((";", "#")) else "=".join(p.strip() for p in line.split("=", 1))
                             for line in f.read().splitlines()]
                for line in kept:
                    self.assertIn(line, lines)
                for key, value in self.PINS.items():
                    self.assertEqual(lines.count("%s=%s" % (key, value)), 1, lines)
                self.assertNotIn("caFile=/old.pem", lines)
                self.assertEqual(lines.count("windowsShare=1"), 1)
                # The pins sit in [update], the switch in [support].
                section = {}
                current = None
                for line in lines:
                    if line.startswith("["):
                        current = line
                    elif "=" in line and not line.startswith((";", "#")):
                        section[line.split("=")[0]] = current
                self.assertEqual((section["signerSerial"], section["caFile"], section["windowsShare"]),
                                 ("[update]", "[update]", "[support]"))

if __name__ == "__main__":
    unittest.main(verbosity=2)
