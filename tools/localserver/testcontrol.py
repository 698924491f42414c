"""Test-only control of the local server, read from its standard input when
it runs with --control-stdin: one JSON command per line, one answer per line
on standard output as "CONTROL " and a JSON object ({"ok": true, ...} or
{"ok": false, "error": ...}). With it a test plays a broken or hostile
server towards a logged-in client. Without the option nothing here runs.

  {"cmd":"send","user":U,"parts":[P,...]}
      Writes the parts to every connection of U in one write, in order.
      A part is one of
        {"message":{"from":F,"text":T}}    a text message from F to U, stored
                                           as if F had sent it; its push goes
                                           out enciphered, then CR LF
        ... "corrupt":M                    the same, with the UTF-8 bytes of M
                                           in the push replaced by FF FE before
                                           enciphering (ill-formed UTF-8)
        ... "cut":true                     the same, its line cut short: the
                                           first half of its cipher text, then
                                           CR LF (a push the client cannot read)
        {"raw":B64,"repeat":n}             bytes as they are (n copies)
        {"spoiled":T}                      a push of text T, not stored, with a
                                           zero byte in its cipher text
      Answers {"ok":true,"ids":[ids of the stored messages],"bytes":n}.
  {"cmd":"endless","user":U,"bytes":N}
      Starts a line on every connection of U that never ends: "x" after "x",
      no CR LF, until N bytes are out (at most 4 GiB), the client closes the
      connection or two minutes have passed; the connection then stays as
      it is. Answers at once {"ok":true,"connections":c}; "logins" tells
      when the client has logged in again.
  {"cmd":"push","user":U,"type":T,"data":D,"id":I}
      One push of type T with data D (and id I, or a new one) to every
      connection of U, enciphered, as a hostile server writes it; nothing is
      stored. Answers {"ok":true,"id":push id}.
  {"cmd":"burst","user":U,"from":F,"count":N,"text":T,"push":B}
      N text messages from F to U ("T 0" ... "T N-1"), stored, pushed in one
      write (with B false only stored, for U's next pull, and U need not be
      connected). Answers {"ok":true,"ids":N,"bytes":n}.
  {"cmd":"httpFault","path":P,"fault":F}
      From now on every HTTPS GET of path P ("base/head.do", or
      "base/ask.do:<type>" for one kind of envelope, e.g.
      "base/ask.do:listserver" or "base/ask.do:listmessage") is answered with
      the fault F of tests/peer/httpfaults.py ({"fault":"endless"}, ...);
      F null answers it as before. Answers {"ok":true}.
  {"cmd":"httpFaultCount","path":P}
      {"ok":true,"served":n}: the requests of P answered with a fault so far.
  {"cmd":"holdLogin","seconds":S,"user":U,"from":F,"count":N,"text":T}
      From now on every login's reply is held back S seconds once the
      connection counts as its user's (pushes reach it meanwhile); with
      "count", each login of U is first sent N text messages from F
      ("T 0" ... "T N-1", numbered on across logins), stored and pushed
      before the reply. Seconds 0 and no count end it. Answers
      {"ok":true}.
  {"cmd":"holdLogin","gate":B}
      With B true every login's reply is held back from now on, once the
      connection counts as its user's, until B false (at most two minutes).
      Answers {"ok":true}.
  {"cmd":"removalMembers","send":B}
      With B false member removal pushes carry no "members" (who went is
      told only in "names"), until B true. Answers {"ok":true}.
  {"cmd":"holdHistory","hold":B}
      With B true every history page ("listMessage") is held back from now
      on until B false (at most two minutes), as a slow side channel holds
      the pull after a login. Answers {"ok":true}.
  {"cmd":"holdMessages","user":U,"hold":B}
      With B true every message U sends from now on waits, not yet stamped
      nor answered, until B false (at most two minutes), as a message on a
      slow way to the server does while others are stamped before it.
      Answers {"ok":true}.
  {"cmd":"holdHistory","hold":B,"id":C}
      As "holdHistory" without "id", for the history pages of conversation
      C alone (the other party's id, or the group's); answers
      {"ok":true,"waiting":n}, the pages of C held at this moment (with B
      true a test waits for a pull to reach C, as the end of the pulls
      before it).
  {"cmd":"historyDelay","low":L,"high":H}
      From now on every history page is answered after a pause of L to H
      seconds (drawn for each page), as a busy server answers; H 0 ends it.
      Answers {"ok":true}.
  {"cmd":"unacked","user":U}
      {"ok":true,"unacked":n,"connections":c}: pushes to U's connections not
      yet acknowledged.
  {"cmd":"logins","user":U}
      {"ok":true,"logins":n,"listUser":m,"connections":c,"ready":r}: U's
      logins since the server started, the "listUser" requests of
      everybody, U's connections now, and how many of them said "ready"
      (the client's pull after login has ended) since their login.
  {"cmd":"drop","user":U}
      Closes every connection of U, as a network that fails would; the
      client logs in again on a new one. Answers {"ok":true,"dropped":n}.
  {"cmd":"leavegroup","user":U,"group":G}
      Takes U out of group G and tells nobody, as a change whose push was
      lost while U's network was down: U learns of it only from the group
      list at its next login ("drop" makes one). Answers
      {"ok":true,"removed":n}.
  {"cmd":"uploads","refuse":B}
      With B true every new upload is refused (as a full or broken file server
      refuses it), until B false. Answers {"ok":true}.
  {"cmd":"org","renameDepartment":D,"name":N}
  {"cmd":"org","leave":U}
  {"cmd":"org","remove":U}
      Changes the organisation while clients are logged in: department D
      takes the name N, or person U leaves the company (out of every
      department; the account stays), or U's account is removed (U's
      connections close, U logs in no more, is in no group or friend list,
      and conversations with U are refused; the messages stay). Every
      connection then gets a
      "modDepartment" push naming the department concerned, as a server
      announces a change of its tree; the trees a client asks for from now
      on show it. Answers {"ok":true,"departmentId":the department}.
  {"cmd":"befriend","user":U,"count":N}
      Makes U and the first N other people of the organisation (in its
      order) friends of each other, as if each had accepted a request; U
      learns of it from the friend list at its next login. Answers
      {"ok":true,"friends":[their names]}.
  {"cmd":"forgetheads","user":U}
      Drops the avatar changes kept for U while U was offline, as a server
      that keeps no pushes for the absent does: U learns of them only from
      the organisation tree. Answers {"ok":true,"forgotten":n}.
"""

import base64
import json
import sys
import threading
import time
import uuid

import httpfaults
from state import now_ms
from wirecodec import compact, encipher

OUT_LOCK = threading.Lock()


def set_gate(handlers, attribute, closed):
    """Closes the handlers' gate of that name (what waits on it waits from
    now on) or opens it (what waits goes on)."""
    if closed:
        if getattr(handlers, attribute) is None:
            setattr(handlers, attribute, threading.Event())
    else:
        gate = getattr(handlers, attribute)
        setattr(handlers, attribute, None)
        if gate is not None:
            gate.set()


def answer(obj):
    with OUT_LOCK:
        sys.stdout.write("CONTROL " + json.dumps(obj, ensure_ascii=False) + "\n")
        sys.stdout.flush()


class TestControl:
    def __init__(self, state, messaging):
        self.state = state
        self.messaging = messaging

    def start(self):
        threading.Thread(target=self.read_loop, daemon=True).start()

    def read_loop(self):
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                reply = self.command(json.loads(line))
            except Exception as e:  # a bad command must not end the server
                reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
            answer(reply)

    def connections(self, user):
        conns = self.messaging.online(user)
        if not conns:
            raise ValueError("%s is not connected" % user)
        return conns

    def store(self, sender, receiver, text):
        return self.store_many(sender, receiver, [text])[0]

    def store_many(self, sender, receiver, texts):
        """Text messages from sender to receiver, stored in one transaction
        (a burst must not wait for one disk flush per message); their ids and
        wire forms."""
        ids = [uuid.uuid4().hex.upper() for _ in texts]
        with self.state.lock:
            self.state.db.execute("BEGIN")
            try:
                for message_id, text in zip(ids, texts):
                    self.state._store_message(message_id, "user", sender, receiver, 2, "0", {"txt": text},
                                              now_ms())
                self.state.db.execute("COMMIT")
            except Exception:
                self.state.db.execute("ROLLBACK")
                raise
        return [(message_id, self.state.message(message_id, receiver)) for message_id in ids]

    @staticmethod
    def push_text(message_id, data):
        return compact({"type": "message", "action": "request", "id": message_id, "data": data})

    @staticmethod
    def wire(conn, text_bytes):
        """The line of a push: the bytes (UTF-8 or not) enciphered, CR LF."""
        return encipher(text_bytes, conn.key).encode("ascii") + b"\r\n"

    @staticmethod
    def endless_line(conn, limit):
        """Writes "x" to the connection until limit bytes are out, it closes
        or two minutes have passed (bounded: a test's server stops by
        itself)."""
        piece = b"x" * (1 << 20)
        sent = 0
        deadline = time.monotonic() + 120
        while sent < limit and time.monotonic() < deadline:
            if not conn.send_bytes(piece[:min(len(piece), limit - sent)]):
                return
            sent += min(len(piece), limit - sent)

    def command(self, cmd):
        name = cmd.get("cmd")
        if name == "send":
            user = cmd["user"]
            conns = self.connections(user)
            ids = []
            stored = []
            for part in cmd["parts"]:
                if "message" in part:
                    message_id, data = self.store(part["message"]["from"], user, part["message"]["text"])
                    ids.append(message_id)
                    stored.append((message_id, data, part.get("corrupt")))
                else:
                    stored.append((None, None, None))
            total = 0
            for conn in conns:
                chunk = b""
                for part, (message_id, data, corrupt) in zip(cmd["parts"], stored):
                    if message_id:
                        text = self.push_text(message_id, data).encode("utf-8")
                        if corrupt:
                            text = text.replace(corrupt.encode("utf-8"), b"\xff\xfe")
                        with conn.write_lock:
                            conn.unacked[message_id] = "message"
                        line = self.wire(conn, text)
                        if part.get("cut"):
                            line = line[:(len(line) - 2) // 2] + b"\r\n"
                        chunk += line
                    elif "raw" in part:
                        chunk += base64.b64decode(part["raw"]) * int(part.get("repeat", 1))
                    elif "spoiled" in part:
                        line = self.wire(conn, self.push_text(uuid.uuid4().hex.upper(),
                                                              {"msgType": 2, "message": {"txt": part["spoiled"]}})
                                         .encode("utf-8"))
                        middle = len(line) // 2
                        chunk += line[:middle] + b"\0" + line[middle + 1:]
                conn.send_bytes(chunk)
                total += len(chunk)
            return {"ok": True, "ids": ids, "bytes": total}
        if name == "endless":
            conns = self.connections(cmd["user"])
            limit = min(int(cmd.get("bytes", 1 << 30)), 4 << 30)
            for conn in conns:
                threading.Thread(target=self.endless_line, args=(conn, limit), daemon=True).start()
            return {"ok": True, "connections": len(conns)}
        if name == "push":
            # Any push as a hostile server writes it: type and data as given.
            conns = self.connections(cmd["user"])
            push_id = cmd.get("id") or uuid.uuid4().hex.upper()
            text = compact({"type": cmd["type"], "action": "request", "id": push_id, "data": cmd["data"]})
            for conn in conns:
                with conn.write_lock:
                    conn.unacked[push_id] = cmd["type"]
                conn.send_bytes(self.wire(conn, text.encode("utf-8")))
            return {"ok": True, "id": push_id}
        if name == "burst":
            user = cmd["user"]
            conns = self.connections(user) if cmd.get("push", True) else []
            pushes = self.store_many(cmd["from"], user, ["%s %d" % (cmd["text"], i) for i in range(int(cmd["count"]))])
            total = 0
            for conn in conns:
                lines = []
                for message_id, data in pushes:
                    with conn.write_lock:
                        conn.unacked[message_id] = "message"
                    lines.append(self.wire(conn, self.push_text(message_id, data).encode("utf-8")))
                chunk = b"".join(lines)
                conn.send_bytes(chunk)
                total += len(chunk)
            return {"ok": True, "ids": len(pushes), "bytes": total}
        if name == "holdLogin" and "gate" in cmd:
            set_gate(self.messaging.handlers, "login_gate", cmd.get("gate"))
            return {"ok": True}
        if name == "holdLogin":
            handlers = self.messaging.handlers
            handlers.login_hold_seconds = float(cmd.get("seconds", 0))
            count = int(cmd.get("count", 0))
            if count <= 0:
                handlers.before_login_reply = None
                return {"ok": True}
            user, sender, text = cmd["user"], cmd["from"], cmd.get("text", "held")
            numbered = {"next": 0}

            def push_first(conn):
                if conn.user_id != user:
                    return
                first = numbered["next"]
                numbered["next"] += count
                lines = []
                for message_id, data in self.store_many(sender, user,
                                                        ["%s %d" % (text, first + i) for i in range(count)]):
                    with conn.write_lock:
                        conn.unacked[message_id] = "message"
                    lines.append(self.wire(conn, self.push_text(message_id, data).encode("utf-8")))
                conn.send_bytes(b"".join(lines))

            handlers.before_login_reply = push_first
            return {"ok": True}
        if name == "removalMembers":
            self.messaging.handlers.removal_members = bool(cmd.get("send", True))
            return {"ok": True}
        if name == "httpFault":
            faults = self.messaging.handlers.http_faults
            fault = cmd.get("fault")
            if fault is None:
                faults.pop(cmd["path"], None)
            elif not httpfaults.is_fault(fault):
                return {"ok": False, "error": "no such fault: %r" % (fault,)}
            else:
                faults[cmd["path"]] = fault
            return {"ok": True}
        if name == "httpFaultCount":
            return {"ok": True, "served": self.messaging.handlers.http_faults_served.get(cmd["path"], 0)}
        if name == "holdHistory" and "id" in cmd:
            handlers = self.messaging.handlers
            conv_id = cmd["id"]
            if cmd.get("hold"):
                handlers.history_gates.setdefault(conv_id, threading.Event())
            else:
                gate = handlers.history_gates.pop(conv_id, None)
                if gate is not None:
                    gate.set()
            with handlers.counts_lock:
                return {"ok": True, "waiting": handlers.history_waiting[conv_id]}
        if name == "holdHistory":
            set_gate(self.messaging.handlers, "history_gate", cmd.get("hold"))
            return {"ok": True}
        if name == "holdMessages":
            gates = self.messaging.handlers.message_gates
            if cmd.get("hold"):
                gates.setdefault(cmd["user"], threading.Event())
            else:
                gate = gates.pop(cmd["user"], None)
                if gate is not None:
                    gate.set()
            return {"ok": True}
        if name == "historyDelay":
            low, high = float(cmd.get("low", 0)), float(cmd.get("high", 0))
            self.messaging.handlers.history_delay = (low, max(low, high)) if high > 0 else None
            return {"ok": True}
        if name == "unacked":
            conns = self.messaging.online(cmd["user"])
            unacked = 0
            for conn in conns:
                with conn.write_lock:
                    unacked += len(conn.unacked)
            return {"ok": True, "unacked": unacked, "connections": len(conns)}
        if name == "logins":
            handlers = self.messaging.handlers
            conns = self.messaging.online(cmd["user"])
            with handlers.counts_lock:
                return {"ok": True, "logins": handlers.logins[cmd["user"]],
                        "listUser": handlers.requests["listuser"], "connections": len(conns),
                        "ready": sum(1 for conn in conns if conn.ready)}
        if name == "drop":
            conns = self.messaging.online(cmd["user"])
            for conn in conns:
                conn.close()
            return {"ok": True, "dropped": len(conns)}
        if name == "leavegroup":
            return {"ok": True, "removed": len(self.state.remove_members(cmd["group"], [cmd["user"]]))}
        if name == "uploads":
            self.state.refuse_uploads = bool(cmd.get("refuse"))
            return {"ok": True}
        if name == "org":
            if "renameDepartment" in cmd:
                department = cmd["renameDepartment"]
                if not self.state.rename_department(department, cmd["name"]):
                    return {"ok": False, "error": "no department %r" % department}
            elif "remove" in cmd:
                person = self.state.user(cmd["remove"])
                if person is None or not self.state.remove_account(cmd["remove"]):
                    return {"ok": False, "error": "no person %r" % cmd["remove"]}
                department = person["position"][0]["departmentId"] if person["position"] else ""
                for conn in self.messaging.online(cmd["remove"]):
                    conn.close()
            else:
                person = self.state.user(cmd["leave"])
                if person is None or not self.state.leave_organisation(cmd["leave"]):
                    return {"ok": False, "error": "no person %r" % cmd["leave"]}
                department = person["position"][0]["departmentId"]
            self.messaging.push_to(self.state.all_user_ids(), "modDepartment",
                                   {"departmentId": department, "corpId": self.state.corp()[0]})
            return {"ok": True, "departmentId": department}
        if name == "befriend":
            people = self.state.befriend_first(cmd["user"], int(cmd["count"]))
            return {"ok": True, "friends": [person["name"] for person in people]}
        if name == "forgetheads":
            return {"ok": True, "forgotten": len(self.state.take_head_notices(cmd["user"]))}
        return {"ok": False, "error": "unknown command %r" % name}

