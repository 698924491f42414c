"""What the local server does with each request of the messaging socket and
the HTTPS side channel. A handler returns the reply's "data" (None when it
has answered itself) or raises ClientError."""

import collections
import random
import threading
import time
import uuid

import pinyin
from messaging import ClientError, new_session_key
from state import md5_of, now_ms

GROUP_MEMBER_TYPES = ("addgroupmember", "removegroupmember", "addgroupadmin", "removegroupadmin")
CLIENT_CONFIG = {
    "md5": "local-1",
    "list": [
        {"type": "text", "key": "allowEditData", "value": "1"},
        {"type": "text", "key": "banSendFile", "value": "0"},
    ],
}


def text(data, key, required=True, limit=4096):
    value = data.get(key)
    if value is None and not required:
        return ""
    if not isinstance(value, str) or (required and not value) or len(value) > limit:
        raise ClientError("缺少或错误的参数：%s" % key)
    return value


def id_list(data, key="userIds"):
    return [v for v in text(data, key).split(",") if v]


class Handlers:
    def __init__(self, state, server, https_port_ref):
        self.state = state
        self.server = server
        self.https_port = https_port_ref
        self.presence = {}  # user id -> last change, ms
        # Set by the server at start: the remote-assistance help server
        # ("host:port") and its code, the update offers, the web services.
        self.help_server = ""
        self.help_code = ""
        self.updates = None
        self.web = None
        # Tests only (testcontrol.py "holdLogin"): how long a login's reply
        # is held back once the connection counts as the user's, and what
        # is sent to it meanwhile (a callable given the connection).
        self.login_hold_seconds = 0.0
        self.before_login_reply = None
        # Tests only (testcontrol.py "holdLogin" with "gate"): while set,
        # login replies wait for it (at most two minutes).
        self.login_gate = None
        # Tests only (testcontrol.py "removalMembers"): false leaves "members"
        # out of member removal pushes, as a server that names who went only
        # in "names" does.
        self.removal_members = True
        # How long after sending a message may be recalled ("--recall-limit",
        # seconds); None: any time.
        self.recall_limit_seconds = None
        # Tests only (testcontrol.py "holdHistory"): while set, history pages
        # wait for it (at most two minutes).
        self.history_gate = None
        # Tests only (testcontrol.py "holdMessages"): a user's messages wait
        # for the user's gate here before the server stamps them.
        self.message_gates = {}
        # Tests only (testcontrol.py "holdHistory" with "id"): history pages
        # of these conversations (by the other party's or the group's id)
        # wait for their own gate, and how many wait now; and
        # ("historyDelay") each page is answered after a pause drawn from
        # (low, high) seconds, as a busy server answers it.
        self.history_gates = {}
        self.history_waiting = collections.Counter()
        self.history_delay = None
        # Tests only (testcontrol.py "httpFault"): HTTPS requests answered as
        # a server that misbehaves, by path or "base/ask.do:<type>".
        self.http_faults = {}
        # How many requests each of them answered.
        self.http_faults_served = {}
        # Logins by user id since the start, and requests by type (the test
        # control's "logins": a client that loses its connection logs in again).
        self.counts_lock = threading.Lock()
        self.logins = collections.Counter()
        self.requests = collections.Counter()

    # ---- dispatch --------------------------------------------------------------

    def handle(self, conn, request_type, data, request):
        name = request_type.lower()
        with self.counts_lock:
            self.requests[name] += 1
        method = getattr(self, "on_" + name, None)
        if method is None:
            if name in GROUP_MEMBER_TYPES:
                return self.group_members(conn, request_type, data)
            raise ClientError("不支持的请求：%s" % request_type[:64])
        return method(conn, data, request)

    # ---- connection and login ---------------------------------------------------

    def on_clientconfig(self, conn, data, request):
        return CLIENT_CONFIG

    def on_encryptkey(self, conn, data, request):
        return {"key": new_session_key()}

    def on_login(self, conn, data, request):
        if not conn.key:
            raise ClientError("请先交换密钥")
        mac = text(data, "mac", required=False, limit=256)
        if "ticket" in data and "password" not in data:
            user_id = self.state.user_of_ticket(data.get("ticket"), mac)
            if user_id is None:
                raise ClientError("登录已失效，请重新登录", "0402")
            ticket = data["ticket"]
        else:
            login_id = text(data, "loginId", limit=256)
            user_id = self.state.check_password(login_id, data.get("password"))
            if user_id is None:
                raise ClientError("用户名或密码错误")
            ticket = self.state.new_ticket(user_id, mac)
        conn.mac = mac
        with self.counts_lock:
            self.logins[user_id] += 1
        # From here on pushes reach the connection, messages before the reply
        # below as from a busy server; those of the kinds kept for the absent
        # (group changes, avatars) go out after the reply and after what was
        # kept for the user while away, so that none overtakes an older one.
        self.server.begin_login(conn, user_id)
        try:
            return self.finish_login(conn, request, user_id, ticket)
        finally:
            conn.release_pushes([])  # nothing stays held should the reply fail

    def finish_login(self, conn, request, user_id, ticket):
        if self.before_login_reply:
            self.before_login_reply(conn)
        if self.login_hold_seconds > 0:
            time.sleep(self.login_hold_seconds)
        gate = self.login_gate
        if gate is not None:
            gate.wait(120)
        if conn.peer_gone():
            # Gone before its reply: nothing kept for the user is handed out,
            # and what was held for this login waits for the next one.
            self.server.end_login_unheard(
                conn, user_id, lambda held: [self.state.keep_pushes([user_id], t, d) for t, d in held])
            return None
        reply = self.state.user(user_id)
        # The web applications, the circle and the password page live under
        # appUrl; the cloud disk's REST service on the same HTTPS port.
        reply.update({"ticket": ticket, "friendMode": "1", "groupMode": "1", "maxLength": 5000,
                      "appUrl": "https://127.0.0.1:%d/" % self.https_port,
                      "CIFSServer": "127.0.0.1", "CIFSPort": str(self.https_port),
                      "DEDezaVazara": self.help_server, "NNHelpAuthCode": self.help_code})
        conn.reply(request, data=reply)
        kept = [("addFriend", self.friend_request_push(pending))
                for pending in self.state.pending_friend_requests(user_id)]
        kept += [("modHead", {"userId": owner, "headImg": version})
                 for owner, version in self.state.take_head_notices(user_id)]
        kept += self.state.take_pushes(user_id)
        conn.release_pushes(kept)
        self.set_presence(user_id, "online")
        return None

    def on_disconnect(self, conn):
        if not self.server.online(conn.user_id):
            self.set_presence(conn.user_id, "offline")

    def set_presence(self, user_id, status):
        stamp = now_ms()
        self.presence[user_id] = stamp
        others = [u for u in self.state.all_user_ids() if u != user_id]
        self.server.push_to(others, "status", self.presence_record(user_id, status, stamp))

    def presence_record(self, user_id, status, stamp):
        corp_id, _ = self.state.corp()
        user = self.state.user(user_id)
        dept = user["position"][0]["departmentId"] if user and user["position"] else ""
        # One path entry: the department ids from the organisation down, so a
        # person counts as online in every department above theirs too.
        chain = self.state.department_chain(dept) if dept else []
        if not chain or chain[0] != corp_id:
            chain.insert(0, corp_id)
        return {"userId": user_id, "status": status, "time": stamp, "path": [",".join(chain)]}

    def on_logout(self, conn, data, request):
        return {}

    def on_ready(self, conn, data, request):
        conn.ready = True
        conn.reply(request)
        return None

    def on_circle(self, conn, data, request):
        return self.web.circle_counters(conn.user_id) if self.web else {"update": False, "news": 0, "message": 0}

    def on_newest(self, conn, data, request):
        device = text(data, "deviceType", required=False, limit=64) or "pc-windows"
        offer = self.updates.offer_for(conn.user_id, device) if self.updates else None
        return offer or {"newest": "", "url": ""}

    # ---- organisation, users, presence ------------------------------------------

    def on_listuser(self, conn, data, request):
        dept_id = text(data, "departmentId")
        md5 = text(data, "md5", required=False)
        level = data.get("level", 0)
        depth = 99 if md5 == "_0101010101_buffer_md5" else (1 if level == 1 else 0)
        dept = self.state.department(dept_id, depth)
        if dept is None:
            raise ClientError("没有这个部门：%s" % dept_id[:64])
        return dept

    def on_getuser(self, conn, data, request):
        user = self.state.user(text(data, "userId"))
        if user is None:
            raise ClientError("没有这个用户")
        return user

    def on_moduser(self, conn, data, request):
        if "name" in data and not (isinstance(data["name"], str) and data["name"].strip()):
            raise ClientError("姓名不能为空")
        self.state.update_user(conn.user_id, data)
        return self.state.user(conn.user_id)

    def on_setuser(self, conn, data, request):
        target = text(data, "userId")
        if not self.state.exists(target):
            raise ClientError("没有这个用户")
        return {"userId": target, "top": bool(data.get("top"))}

    def on_modhead(self, conn, data, request):
        """The user names a new avatar version: its record keeps it, and
        everyone is told as of an uploaded avatar, those offline at their
        next login, the user's other connections too."""
        head = text(data, "headImg", limit=256)
        user_id = conn.user_id
        self.state.set_head(user_id, head)
        self.server.push_or_keep(self.state.all_user_ids(), "modHead", {"userId": user_id, "headImg": head},
                                 lambda away: self.state.keep_head_notice(away, user_id, head), except_conn=conn)
        return {"userId": user_id, "headImg": head}

    def on_searchuser(self, conn, data, request):
        key = text(data, "key", limit=256).strip()
        limit = data.get("limit", 20)
        limit = limit if isinstance(limit, int) and 0 < limit <= 100 else 20
        return {"list": self.state.search_users(key, limit)}

    def on_listonline(self, conn, data, request):
        result = []
        for user_id in self.state.all_user_ids():
            if self.server.online(user_id):
                result.append(self.presence_record(user_id, "online", self.presence.get(user_id, now_ms())))
        return {"list": result}

    def on_unsubscribe(self, conn, data, request):
        return {}

    def on_socialcorp(self, conn, data, request):
        return {"list": self.state.partners()}

    def on_socialuser(self, conn, data, request):
        people = self.state.partner_people(text(data, "id", limit=128))
        if people is None:
            raise ClientError("没有这个友好企业")
        return {"list": people}

    # ---- friends ---------------------------------------------------------------

    def on_listfriend(self, conn, data, request):
        friends = self.state.friends(conn.user_id)
        return {"md5": md5_of(friends), "list": friends}

    def friend_request_push(self, row):
        return {"userId": row["fromId"], "name": self.state.name_of(row["fromId"]), "id": row["id"],
                "time": row["time"], "message": row["message"], "status": row["status"]}

    def on_addfriend(self, conn, data, request):
        target = text(data, "userId")
        if target == conn.user_id or not self.state.exists(target):
            raise ClientError("不能添加这个用户为好友")
        if self.state.are_friends(conn.user_id, target):
            raise ClientError("你们已经是好友")
        request_id, stamp = self.state.add_friend_request(conn.user_id, target,
                                                           text(data, "message", required=False, limit=512))
        self.server.push_to([target], "addFriend", self.friend_request_push(self.state.friend_request(request_id)))
        return {"id": request_id, "time": stamp}

    def settle(self, conn, data, accepted):
        row = self.state.friend_request(text(data, "id"))
        if row is None or row["toId"] != conn.user_id:
            raise ClientError("没有这个好友请求")
        row = self.state.settle_friend_request(row["id"], accepted)
        if row is None:
            raise ClientError("这个好友请求已处理")
        push = {"userId": conn.user_id, "name": self.state.name_of(conn.user_id), "id": row["id"], "time": now_ms()}
        self.server.push_to([row["fromId"]], "acceptFriend" if accepted else "refuseFriend", push)
        return self.state.user(row["fromId"]) if accepted else {}

    def on_acceptfriend(self, conn, data, request):
        return self.settle(conn, data, True)

    def on_refusefriend(self, conn, data, request):
        return self.settle(conn, data, False)

    def on_removefriend(self, conn, data, request):
        target = text(data, "userId")
        if not self.state.are_friends(conn.user_id, target):
            raise ClientError("你们不是好友")
        self.state.remove_friend(conn.user_id, target)
        self.server.push_to([target], "removeFriend", {"userId": conn.user_id, "time": now_ms()})
        return {"userId": target}

    # ---- groups ----------------------------------------------------------------

    def member_group(self, conn, data, code="0001"):
        group_id = text(data, "groupId")
        role = self.state.role_in(group_id, conn.user_id)
        if role is None:
            raise ClientError("你不在这个群聊中", code)
        return group_id, role

    def on_listgroup(self, conn, data, request):
        groups = self.state.groups_of(conn.user_id)
        return {"md5": md5_of(groups), "list": groups}

    def on_querygroup(self, conn, data, request):
        # A group that is gone, or that the user was taken out of, is
        # answered as gone ("0401"): the client lets it go, and tells
        # the person why when it asked so.
        if self.state.group(text(data, "groupId")) is None:
            raise ClientError("该群聊不存在或已解散", "0401")
        group_id, _ = self.member_group(conn, data, "0401")
        return self.state.group(group_id, conn.user_id)

    def on_creategroup(self, conn, data, request):
        name = text(data, "name", limit=128).strip()
        members = [u for u in id_list(data) if self.state.exists(u)]
        if not name or not members:
            raise ClientError("群聊需要名称和成员")
        group_id = self.state.create_group(conn.user_id, name, members, bool(data.get("fixed")))
        group = self.state.group(group_id, conn.user_id)
        notice = {"groupId": group_id, "createTime": group["createTime"], "members": group["members"],
                  "userId": conn.user_id, "userName": self.state.name_of(conn.user_id)}
        self.push_or_keep(self.state.members_of(group_id), "createGroup", notice, conn)
        return group

    def on_modgroup(self, conn, data, request):
        group_id, role = self.member_group(conn, data)
        if role != 1:
            raise ClientError("只有群主可以修改群名称和群介绍")
        self.state.modify_group(group_id, data.get("name"), data.get("intro"))
        self.server.push_to(self.state.members_of(group_id), "modGroup", {"groupId": group_id}, except_conn=conn,
                            behind_kept=True)
        return self.state.group(group_id, conn.user_id)

    def on_setgroup(self, conn, data, request):
        group_id, _ = self.member_group(conn, data)
        disturb = data.get("disturb", 1)
        if isinstance(disturb, bool) or not isinstance(disturb, int):
            raise ClientError("disturb 应为数字")
        fixed = data.get("fixed")
        if fixed is not None and not isinstance(fixed, bool):
            raise ClientError("fixed 应为布尔值")
        mine = self.state.set_group_settings(group_id, conn.user_id, disturb != 0, bool(data.get("top")),
                                             data.get("showName", True) is not False)
        if fixed is not None:
            # Fixed or not is each member's own choice, as top and disturb are.
            self.state.set_group_fixed(group_id, conn.user_id, fixed)
        return dict(mine, groupId=group_id)

    def on_removegroup(self, conn, data, request):
        group_id, role = self.member_group(conn, data)
        if role != 1 or self.state.is_system_group(group_id):
            raise ClientError("只有群主可以解散群聊")
        members = self.state.members_of(group_id)
        self.state.remove_group(group_id)
        self.server.push_to(members, "removeGroup", {"groupId": group_id}, except_conn=conn, behind_kept=True)
        return {"groupId": group_id}

    def on_quitgroup(self, conn, data, request):
        group_id, role = self.member_group(conn, data)
        if role == 1:
            raise ClientError("群主不能退出群聊，请先解散群聊")
        if self.state.is_system_group(group_id):
            raise ClientError("不能退出系统群")
        self.state.remove_members(group_id, [conn.user_id])
        # "quitGroup" tells the member's other clients that the group is no
        # longer theirs; those who stay are told the group changed.
        self.server.push_to([conn.user_id], "quitGroup", {"groupId": group_id}, except_conn=conn,
                            behind_kept=True)
        self.server.push_to(self.state.members_of(group_id), "modGroup", {"groupId": group_id}, behind_kept=True)
        return {"groupId": group_id}

    def group_members(self, conn, request_type, data):
        group_id, role = self.member_group(conn, data)
        name = request_type.lower()
        wanted = id_list(data)
        if name.endswith("admin"):
            if role != 1:
                raise ClientError("只有群主可以设置管理员")
            changed = self.state.set_admins(group_id, wanted, name.startswith("add"))
        elif name.startswith("add"):
            if role not in (1, 2) and self.state.is_system_group(group_id):
                raise ClientError("不能向系统群添加成员")
            changed = self.state.add_members(group_id, wanted)
        else:
            if role not in (1, 2):
                raise ClientError("只有群主和管理员可以移除成员")
            if role == 2 and any(self.state.role_in(group_id, u) in (1, 2) for u in wanted):
                raise ClientError("管理员只能移除普通成员")
            changed = self.state.remove_members(group_id, [u for u in wanted if u != conn.user_id])
        if not changed:
            raise ClientError("没有成员被更改")
        group = self.state.group(group_id, conn.user_id)
        # The notice names who made the change, then exactly the people it
        # concerns: an invitation names those invited, not the whole group.
        concerned = [conn.user_id] + [u for u in changed if u != conn.user_id]
        notice = {"groupId": group_id, "id": uuid.uuid4().hex, "time": now_ms(), "userId": conn.user_id,
                  "userName": self.state.name_of(conn.user_id), "userIds": ",".join(changed),
                  "names": "、".join(self.state.name_of(u) for u in changed),
                  "members": [{"userId": u, "name": self.state.name_of(u)} for u in concerned]}
        if name == "removegroupmember" and not self.removal_members:
            del notice["members"]
        receivers = set(self.state.members_of(group_id)) | set(changed)
        self.push_or_keep(receivers, request_type, notice, conn)
        return group

    def push_or_keep(self, user_ids, push_type, data, conn):
        """Pushes a group's change to its members online, the asking
        connection too: the notice is the actor's as well ("你邀请 …");
        those offline find it at their next login."""
        self.server.push_or_keep(
            user_ids, push_type, data,
            lambda away: self.state.keep_pushes([u for u in away if u != conn.user_id], push_type, data))

    def on_searchgroupuser(self, conn, data, request):
        group_id, _ = self.member_group(conn, data)
        key = text(data, "key", required=False, limit=256)
        start = data.get("start", 0) if isinstance(data.get("start"), int) else 0
        limit = data.get("limit", 50) if isinstance(data.get("limit"), int) else 50
        found = [{"userId": u, "name": self.state.name_of(u)} for u in self.state.members_of(group_id)
                 if not key.strip() or key in u or pinyin.matches(self.state.name_of(u), key)]
        return {"list": found[max(start, 0):max(start, 0) + max(limit, 0)]}

    def on_listgroupfile(self, conn, data, request):
        group_id, _ = self.member_group(conn, data)
        return {"list": self.state.group_files(group_id)}

    # ---- messages --------------------------------------------------------------

    def check_conversation(self, conn, kind, target):
        if kind == "user":
            if not self.state.exists(target):
                raise ClientError("没有这个用户")
        elif kind == "group":
            if self.state.role_in(target, conn.user_id) is None:
                raise ClientError("你不在这个群聊中")
        else:
            raise ClientError("不能向这类会话发送消息：%s" % kind[:32])

    def receivers(self, kind, target, sender):
        return [u for u in self.state.members_of(target) if u != sender] if kind == "group" else [target]

    def on_message(self, conn, data, request):
        gate = self.message_gates.get(conn.user_id)
        if gate is not None:
            gate.wait(120)
        message_id = request.get("id")
        if not isinstance(message_id, str) or not message_id or len(message_id) > 128:
            raise ClientError("消息缺少编号")
        kind = text(data, "type", limit=32)
        target = text(data, "targetId", limit=128)
        msg_type = data.get("msgType")
        body = data.get("message")
        if not isinstance(msg_type, int) or isinstance(msg_type, bool) or not isinstance(body, dict):
            raise ClientError("消息的类型或内容错误")
        callback = data.get("callback", "0")
        callback = callback if callback in ("0", "1") else "0"
        self.check_conversation(conn, kind, target)
        if self.state.has_message(message_id):
            stored = self.state.message(message_id, conn.user_id)
            if stored["sourceId"] != conn.user_id:
                raise ClientError("消息编号已被使用")
            return {"id": message_id, "time": stored["time"]}  # a resend: delivered once
        stamp = self.state.store_message(message_id, kind, conn.user_id, target, msg_type, callback, body)
        receivers = self.receivers(kind, target, conn.user_id)
        for receiver in receivers:
            self.server.push_to([receiver], "message", self.state.message(message_id, receiver),
                                push_id=message_id)
        return {"id": message_id, "time": stamp}

    def on_removemessage(self, conn, data, request):
        recalled_id = text(data, "id", limit=128)
        kind = text(data, "belong", limit=32)
        target = text(data, "chatId", limit=128)
        self.check_conversation(conn, kind, target)
        limit = self.recall_limit_seconds
        row = self.state.recall(recalled_id, conn.user_id,
                                None if limit is None else now_ms() - int(limit * 1000))
        if row == "late":
            raise ClientError("消息已超过可撤回的时间，不能撤回")
        if row is None or row["targetId"] != target:
            raise ClientError("只能撤回自己发送的消息")
        notice_id = uuid.uuid4().hex.upper()
        stamp = self.state.store_message(notice_id, kind, conn.user_id, target, 10, "0",
                                         {"id": recalled_id, "text": ""})
        for receiver in self.receivers(kind, target, conn.user_id):
            self.server.push_to([receiver], "message", self.state.message(notice_id, receiver), push_id=notice_id)
        return {"id": notice_id, "time": stamp}

    def on_read(self, conn, data, request):
        conv_id = text(data, "id", limit=128)
        kind = text(data, "type", required=False, limit=32) or "user"
        self.check_conversation(conn, kind, conv_id)
        key = ("group:" + conv_id) if kind == "group" else "user:" + ":".join(sorted([conn.user_id, conv_id]))
        self.state.mark_read(conn.user_id, key)
        # The mark is the reader's own: the reader's other devices clear the
        # conversation's unread count. The other party's count is theirs.
        self.server.push_to([conn.user_id], "read", {"id": conv_id}, except_conn=conn)
        return {"id": conv_id}

    def on_listlastcontact(self, conn, data, request):
        from_time = data.get("fromTime", 0)
        if not isinstance(from_time, (int, float)) or isinstance(from_time, bool):
            raise ClientError("fromTime 应为数字")
        return {"list": self.state.last_contacts(conn.user_id, int(from_time))}

    def on_listmessage(self, conn, data, request):
        gate = self.history_gate
        if gate is not None:
            gate.wait(120)
        conv_id = text(data, "id", limit=128)
        gate = self.history_gates.get(conv_id)
        if gate is not None:
            with self.counts_lock:
                self.history_waiting[conv_id] += 1
            try:
                gate.wait(120)
            finally:
                with self.counts_lock:
                    self.history_waiting[conv_id] -= 1
        delay = self.history_delay
        if delay is not None:
            time.sleep(random.uniform(*delay))
        kind = text(data, "type", required=False, limit=32) or "user"
        self.check_conversation(conn, kind, conv_id)
        limit = data.get("limit", "10")
        try:
            limit = max(1, min(int(limit), 1000))
        except (TypeError, ValueError):
            raise ClientError("limit 应为数字")
        page = self.state.history(conn.user_id, kind, conv_id, text(data, "fromId", required=False, limit=128),
                                  text(data, "toId", required=False, limit=128), limit)
        return {"list": page}

    # ---- quick replies ---------------------------------------------------------

    def on_quickreply(self, conn, data, request):
        md5, values = self.state.quick_replies(conn.user_id)
        return {"md5": md5, "values": values}

    def on_setquickreply(self, conn, data, request):
        values = text(data, "values", required=False, limit=65536)
        return {"md5": self.state.set_quick_replies(conn.user_id, values)}


class SideChannelConnection:
    """Stands in for a socket connection when a request comes over ask.do:
    the reply is collected instead of written."""

    def __init__(self, user_id):
        self.user_id = user_id
        self.key = None
        self.replied = None

    def reply(self, request, code="0000", msg="", data=None, plain=False):
        self.replied = (code, msg, data)
        return True

    def push(self, *args, **kwargs):
        return False


def side_channel(handlers, user_id, envelope):
    """The reply envelope of an ask.do request of a logged-in user."""
    request_type = envelope.get("type")
    base = {"type": request_type, "action": "response", "id": envelope.get("id")}
    if not isinstance(request_type, str) or request_type.lower() not in ("listmessage", "searchuser"):
        base.update({"code": "0001", "msg": "不支持的请求"})
        return base
    data = envelope.get("data", {})
    conn = SideChannelConnection(user_id)
    try:
        if not isinstance(data, dict):
            raise ClientError("data 不是对象")
        result = handlers.handle(conn, request_type, data, envelope)
    except ClientError as e:
        base.update({"code": e.code, "msg": e.msg})
        return base
    base.update({"code": "0000", "msg": "", "data": result})
    return base

