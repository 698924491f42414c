"""The local server's state in its own SQLite file: the organisation, accounts,
friends, groups, messages and their read marks, quick replies, tickets and
uploaded files. Every public method takes the one lock, so the socket and
HTTPS threads may call them freely."""

import bisect
import hashlib
import json
import os
import sqlite3
import threading
import time
import uuid

import pinyin

SCHEMA = """
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS departments (id TEXT PRIMARY KEY, name TEXT, parentId TEXT, corpId TEXT, sn INTEGER);
CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, loginId TEXT UNIQUE, password TEXT, json TEXT,
    departmentId TEXT, sn INTEGER);
CREATE TABLE IF NOT EXISTS friends (a TEXT, b TEXT, PRIMARY KEY (a, b));
CREATE TABLE IF NOT EXISTS friend_requests (id TEXT PRIMARY KEY, fromId TEXT, toId TEXT, message TEXT,
    time INTEGER, status INTEGER);
CREATE TABLE IF NOT EXISTS groups_ (id TEXT PRIMARY KEY, name TEXT, intro TEXT, ownerId TEXT, createTime INTEGER,
    system INTEGER, fixed INTEGER, version INTEGER);
CREATE TABLE IF NOT EXISTS group_members (groupId TEXT, userId TEXT, role INTEGER, joinTime INTEGER, sn INTEGER,
    PRIMARY KEY (groupId, userId));
CREATE TABLE IF NOT EXISTS messages (id TEXT PRIMARY KEY, conv TEXT, kind TEXT, sourceId TEXT, targetId TEXT,
    msgType INTEGER, callback TEXT, body TEXT, time INTEGER, recalled INTEGER DEFAULT 0);
CREATE INDEX IF NOT EXISTS messages_conv ON messages (conv, time);
CREATE TABLE IF NOT EXISTS unread (userId TEXT, messageId TEXT, conv TEXT, PRIMARY KEY (userId, messageId));
CREATE TABLE IF NOT EXISTS quick_replies (userId TEXT PRIMARY KEY, md5 TEXT, "values" TEXT);
CREATE TABLE IF NOT EXISTS tickets (ticket TEXT PRIMARY KEY, userId TEXT, mac TEXT, time INTEGER);
CREATE TABLE IF NOT EXISTS pending_heads (userId TEXT, ownerId TEXT, headImg TEXT, PRIMARY KEY (userId, ownerId));
CREATE TABLE IF NOT EXISTS pending_pushes (seq INTEGER PRIMARY KEY AUTOINCREMENT, userId TEXT, type TEXT, data TEXT);
CREATE TABLE IF NOT EXISTS files (id TEXT PRIMARY KEY, md5 TEXT, length INTEGER, fileName TEXT, fileType TEXT,
    kind TEXT, targetId TEXT, ownerId TEXT, complete INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS shared_files (id TEXT, groupId TEXT, ownerId TEXT, fileName TEXT, createTime INTEGER,
    PRIMARY KEY (id, groupId));
CREATE TABLE IF NOT EXISTS group_settings (groupId TEXT, userId TEXT, disturb INTEGER, top INTEGER, topTime INTEGER,
    showName INTEGER, PRIMARY KEY (groupId, userId));
CREATE TABLE IF NOT EXISTS group_fixed (groupId TEXT, userId TEXT, fixed INTEGER, PRIMARY KEY (groupId, userId));
CREATE TABLE IF NOT EXISTS partners (corpId TEXT PRIMARY KEY, name TEXT, sn INTEGER);
"""

# What a state made by an older server lacks is added once: 2 brought the
# partner organisations, the pending friend requests and the quick replies.
SEED_VERSION = 2
DEFAULT_QUICK_REPLIES = "好的，收到|稍等，我马上处理|我在开会，稍后回复你|谢谢！"

USER_FIELDS = ("mobile", "telephone", "email", "signature", "qq", "weiXin", "room")


def now_ms():
    return int(time.time() * 1000)


def md5_of(value):
    return hashlib.md5(json.dumps(value, sort_keys=True, ensure_ascii=False).encode("utf-8")).hexdigest()


def hash_password(password, salt):
    return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt.encode("utf-8"), 50000).hex()


def conversation_key(kind, a, b=None):
    """One key for both sides of a direct conversation; the group id for a group."""
    if kind == "group":
        return "group:" + a
    return "user:" + ":".join(sorted([a, b]))



def path_above(dept, lookup):
    """The names from the organisation's root down to the department's
    parent, apart by backslashes ("维尔塔科技\\研发中心" for 服务端组); lookup
    gives a department's row by its id, or None."""
    names = []
    seen = {dept["id"]}
    current = dept["parentId"]
    while current and current not in seen:
        row = lookup(current)
        if row is None:
            break
        names.insert(0, row["name"])
        seen.add(current)
        current = row["parentId"]
    return "\\".join(names)


class State:
    def __init__(self, path):
        self.lock = threading.RLock()
        self.db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.executescript(SCHEMA)
        # The people search's index: what a key may match of each person,
        # made once and again after a change of someone's name or number.
        self._people_version = 0
        self._people_index = None
        # Password digests of one seeding by password: a generated
        # organisation of a hundred thousand people shares one password.
        self._digests = None

    def close(self):
        with self.lock:
            self.db.close()

    def _one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def _all(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    # ---- set-up -----------------------------------------------------------

    def is_seeded(self):
        with self.lock:
            row = self._one("SELECT value FROM meta WHERE key='seeded'")
            return row is not None

    def seed(self, org):
        """Fills an empty store from the sample organisation (see sample_org.json)."""
        with self.lock:
            self.db.execute("BEGIN")
            self._digests = {}
            try:
                corp = org["corp"]
                self.db.execute("INSERT INTO meta VALUES ('corpId', ?), ('corpName', ?)", (corp["id"], corp["name"]))
                self.db.execute("INSERT INTO departments VALUES (?, ?, '', ?, 0)", (corp["id"], corp["name"], corp["id"]))
                for sn, dept in enumerate(org["departments"], 1):
                    self.db.execute("INSERT INTO departments VALUES (?, ?, ?, ?, ?)",
                                    (dept["id"], dept["name"], dept.get("parentId") or corp["id"], corp["id"], sn))
                for sn, person in enumerate(org["users"], 1):
                    self._insert_user(person, sn)
                for a, b in org.get("friends", []):
                    self._befriend(a, b)
                base = now_ms() - 86400000
                for group in org.get("groups", []):
                    self.db.execute("INSERT INTO groups_ VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                                    (group["id"], group["name"], group.get("intro", ""), group["ownerId"], base,
                                     1 if group.get("system") else 0, 1 if group.get("fixed", True) else 0))
                    members = [group["ownerId"]] + [m for m in group["members"] if m != group["ownerId"]]
                    for sn, member in enumerate(members):
                        role = 1 if member == group["ownerId"] else (2 if member in group.get("admins", []) else 3)
                        self.db.execute("INSERT INTO group_members VALUES (?, ?, ?, ?, ?)",
                                        (group["id"], member, role, base, sn))
                for i, entry in enumerate(org.get("history", [])):
                    kind = entry.get("type", "user")
                    self._store_message(entry.get("id") or uuid.uuid4().hex, kind, entry["from"], entry["to"],
                                        2, "0", {"txt": entry["text"]}, base + 60000 * (i + 1), unread=False)
                self._seed_extras(org)
                self.db.execute("INSERT INTO meta VALUES ('seeded', '1')")
                self.db.execute("COMMIT")
            except Exception:
                self.db.execute("ROLLBACK")
                raise
            finally:
                self._digests = None
                self._people_version += 1

    def upgrade(self, org):
        """Adds to a state seeded by an older server what the sample
        organisation has since gained; nothing for a current one."""
        with self.lock:
            row = self._one("SELECT value FROM meta WHERE key='seedVersion'")
            if row is not None and int(row["value"]) >= SEED_VERSION:
                return False
            self.db.execute("BEGIN")
            try:
                self._seed_extras(org)
                self.db.execute("COMMIT")
            except Exception:
                self.db.execute("ROLLBACK")
                raise
            return True

    def _seed_extras(self, org):
        corp_id = org["corp"]["id"]
        for sn, partner in enumerate(org.get("partners", []), 1):
            if self._one("SELECT 1 FROM partners WHERE corpId=?", partner["corpId"]) is not None:
                continue
            self.db.execute("INSERT INTO partners VALUES (?, ?, ?)", (partner["corpId"], partner["name"], sn))
            # A partner is an organisation of its own: a root department
            # outside this one's tree, its people directly in it.
            self.db.execute("INSERT INTO departments VALUES (?, ?, '', ?, 0)",
                            (partner["corpId"], partner["name"], partner["corpId"]))
            base = self._one("SELECT COALESCE(MAX(sn), 0) FROM users")[0]
            for n, person in enumerate(partner.get("users", []), 1):
                self._insert_user(dict(person, departmentId=partner["corpId"]), base + n)
        stamp = now_ms() - 3600000
        for n, wish in enumerate(org.get("friendRequests", [])):
            if self.are_friends(wish["from"], wish["to"]) or self._one(
                    "SELECT 1 FROM friend_requests WHERE fromId=? AND toId=?", wish["from"], wish["to"]):
                continue
            self.db.execute("INSERT INTO friend_requests VALUES (?, ?, ?, ?, ?, 0)",
                            (uuid.uuid4().hex, wish["from"], wish["to"], wish.get("message", ""), stamp + n * 60000))
        replies = org.get("quickReplies", DEFAULT_QUICK_REPLIES)
        for row in self._all("SELECT u.id AS id FROM users u JOIN departments d ON d.id=u.departmentId WHERE d.corpId=?",
                             corp_id):
            self.db.execute('INSERT OR IGNORE INTO quick_replies VALUES (?, ?, ?)',
                            (row["id"], hashlib.md5(replies.encode("utf-8")).hexdigest(), replies))
        self.db.execute("INSERT OR REPLACE INTO meta VALUES ('seedVersion', ?)", (str(SEED_VERSION),))

    def _insert_user(self, person, sn):
        profile = {k: person.get(k, "") for k in USER_FIELDS}
        profile["name"] = person["name"]
        profile["sex"] = person.get("sex", 0)
        profile["position"] = person.get("position", "")
        digest = self._digests.get(person["password"]) if self._digests is not None else None
        if digest is None:
            salt = uuid.uuid4().hex
            digest = salt + "$" + hash_password(person["password"], salt)
            if self._digests is not None:
                self._digests[person["password"]] = digest
        self.db.execute("INSERT INTO users VALUES (?, ?, ?, ?, ?, ?)",
                        (person["id"], person["loginId"], digest,
                         json.dumps(profile, ensure_ascii=False), person["departmentId"], sn))
        self._people_version += 1

    def demo_accounts(self):
        with self.lock:
            corp_id = self.corp()[0]
            return [(r["loginId"], r["id"], json.loads(r["json"])["name"])
                    for r in self._all("SELECT u.* FROM users u JOIN departments d ON d.id=u.departmentId "
                                       "WHERE d.corpId=? ORDER BY u.sn", corp_id)]

    def corp(self):
        with self.lock:
            rows = dict(self._all("SELECT key, value FROM meta"))
            return rows.get("corpId", ""), rows.get("corpName", "")

    # ---- accounts and tickets ---------------------------------------------

    def check_password(self, login_id, password):
        """The user id for a right login id and password, else None."""
        with self.lock:
            row = self._one("SELECT id, password FROM users WHERE loginId=? OR id=?", login_id, login_id)
        if row is None or not isinstance(password, str):
            return None
        salt, _, digest = row["password"].partition("$")
        return row["id"] if hash_password(password, salt) == digest else None

    def new_ticket(self, user_id, mac):
        ticket = uuid.uuid4().hex.upper()
        with self.lock:
            self.db.execute("INSERT INTO tickets VALUES (?, ?, ?, ?)", (ticket, user_id, mac, now_ms()))
        return ticket

    def user_of_ticket(self, ticket, mac=None):
        if not isinstance(ticket, str) or not ticket:
            return None
        with self.lock:
            row = self._one("SELECT userId, mac FROM tickets WHERE ticket=?", ticket)
        if row is None or (mac is not None and row["mac"] != mac):
            return None
        return row["userId"]

    # ---- users and the organisation ----------------------------------------

    def exists(self, user_id):
        with self.lock:
            return self._one("SELECT 1 FROM users WHERE id=?", user_id) is not None

    def user(self, user_id, viewer=None):
        """The wire form of a user, or None."""
        with self.lock:
            row = self._one("SELECT * FROM users WHERE id=?", user_id)
            if row is None:
                return None
            dept = self._one("SELECT * FROM departments WHERE id=?", row["departmentId"])
            corp = self.corp()
            partner = None
            if dept is not None and dept["corpId"] != corp[0]:  # a partner organisation's person
                partner = (dept["corpId"], self._one("SELECT name FROM departments WHERE id=?", dept["corpId"])["name"])
            above = "" if dept is None else path_above(
                dept, lambda dept_id: self._one("SELECT * FROM departments WHERE id=?", dept_id))
        return self._user_wire(row, dept, partner or corp, above)

    @staticmethod
    def _user_wire(row, dept, corp, above):
        """The wire form of a user from its row, its department's row, its
        organisation (id, name) and the path of names above its department
        (path_above). A position's "pathName" is that path: the client shows
        it with the department's own name after it."""
        corp_id, corp_name = corp
        profile = json.loads(row["json"])
        obj = {"userId": row["id"], "name": profile["name"], "headImg": profile.get("headImg") or "avatar-" + row["id"],
               "sex": profile.get("sex", 0), "top": False, "topTime": 0, "idNumber": "",
               "talk": True, "right": True, "open": True, "group": True,
               "entrance": [{"corpId": corp_id, "name": corp_name}],
               "position": [{"corpId": corp_id, "corpName": corp_name, "departmentId": row["departmentId"],
                             "name": dept["name"] if dept else "", "position": profile.get("position", ""),
                             "pathName": above if dept else corp_name}]}
        for key in USER_FIELDS:
            obj[key] = profile.get(key, "")
        obj["md5"] = md5_of(obj)
        return obj

    def name_of(self, user_id):
        with self.lock:
            row = self._one("SELECT json FROM users WHERE id=?", user_id)
        return json.loads(row["json"])["name"] if row else ""

    def update_user(self, user_id, changes):
        with self.lock:
            row = self._one("SELECT json FROM users WHERE id=?", user_id)
            profile = json.loads(row["json"])
            for key in USER_FIELDS + ("name",):
                if isinstance(changes.get(key), str):
                    profile[key] = changes[key]
            if isinstance(changes.get("sex"), int):
                profile["sex"] = changes["sex"]
            self.db.execute("UPDATE users SET json=? WHERE id=?", (json.dumps(profile, ensure_ascii=False), user_id))
            self._people_version += 1

    def rename_department(self, dept_id, name):
        """Gives the department a new name; False when there is none of that id."""
        with self.lock:
            changed = self.db.execute("UPDATE departments SET name=? WHERE id=?", (name, dept_id)).rowcount
        return changed > 0

    def leave_organisation(self, user_id):
        """Takes the person out of every department, as a company does with
        someone who left: the account stays (old messages still name it), but
        no tree lists it and no search finds it. False for an unknown id."""
        with self.lock:
            changed = self.db.execute("UPDATE users SET departmentId=NULL WHERE id=?", (user_id,)).rowcount
            self._people_version += 1
        return changed > 0

    def remove_account(self, user_id):
        """Removes the account, as a company does with one it closed: the
        person logs in no more, is in no department, group or friend list,
        and the conversations with them are refused ("没有这个用户"); the
        messages stay. False for an unknown id."""
        with self.lock:
            changed = self.db.execute("DELETE FROM users WHERE id=?", (user_id,)).rowcount
            for sql in ("DELETE FROM tickets WHERE userId=?", "DELETE FROM group_members WHERE userId=?",
                        "DELETE FROM friends WHERE a=? OR b=?"):
                self.db.execute(sql, (user_id,) * sql.count("?"))
            self._people_version += 1
        return changed > 0

    def set_head(self, user_id, version):
        """Records a new avatar version of the user (its picture lies in
        avatars/); the user's record, and so its department's md5, changes."""
        with self.lock:
            row = self._one("SELECT json FROM users WHERE id=?", user_id)
            if row is None:
                return False
            profile = json.loads(row["json"])
            profile["headImg"] = version
            self.db.execute("UPDATE users SET json=? WHERE id=?", (json.dumps(profile, ensure_ascii=False), user_id))
        return True

    def keep_head_notice(self, user_ids, owner, version):
        """Keeps an avatar change for the users who were offline: they are
        told at their next login (the newest version per person)."""
        with self.lock:
            for user_id in user_ids:
                self.db.execute("INSERT OR REPLACE INTO pending_heads VALUES (?, ?, ?)", (user_id, owner, version))

    def take_head_notices(self, user_id):
        """[(ownerId, headImg)] kept for the user, now handed out."""
        with self.lock:
            rows = self._all("SELECT ownerId, headImg FROM pending_heads WHERE userId=?", user_id)
            self.db.execute("DELETE FROM pending_heads WHERE userId=?", (user_id,))
        return [(r["ownerId"], r["headImg"]) for r in rows]

    def keep_pushes(self, user_ids, push_type, data):
        """Keeps a push for users who were offline: they get it at their next
        login, in the order kept."""
        text = json.dumps(data, ensure_ascii=False)
        with self.lock:
            for user_id in user_ids:
                self.db.execute("INSERT INTO pending_pushes (userId, type, data) VALUES (?, ?, ?)",
                                (user_id, push_type, text))

    def take_pushes(self, user_id):
        """[(type, data)] kept for the user, now handed out."""
        with self.lock:
            rows = self._all("SELECT type, data FROM pending_pushes WHERE userId=? ORDER BY seq", user_id)
            self.db.execute("DELETE FROM pending_pushes WHERE userId=?", (user_id,))
        return [(r["type"], json.loads(r["data"])) for r in rows]

    def search_users(self, key, limit):
        """People found by the key as a server finds them: by their name's
        characters, full pinyin (with or without blanks) or initials, their
        login name or their mobile number; never by the names of the fields
        of their record."""
        wanted = "".join(key.split()).lower()
        if not wanted or "\0" in wanted or "\1" in wanted:
            return []
        ids, starts, text = self.people_index()
        found = []
        at = text.find(wanted)
        while at >= 0 and len(found) < limit:
            person = bisect.bisect_right(starts, at) - 1
            found.append(ids[person])
            if person + 1 >= len(ids):
                break
            at = text.find(wanted, starts[person + 1])
        return [self.user(user_id) for user_id in found]

    def people_index(self):
        """(ids in order, where each person's forms start, the forms): each
        person's name without blanks, its full pinyin and initials, login
        name and mobile number, lower case, apart by a zero character and
        ended by a one, so that a key found in the text lies in one form.
        Made from the rows read under the lock, but outside it."""
        with self.lock:
            version = self._people_version
            if self._people_index is not None and self._people_index[0] == version:
                return self._people_index[1]
            rows = self._all("SELECT id, loginId, json FROM users WHERE departmentId IS NOT NULL ORDER BY sn")
        ids, starts, parts = [], [], []
        length = 0
        for r in rows:
            person = json.loads(r["json"])
            forms = pinyin.keys_of(person.get("name", "")) + ((r["loginId"] or "").lower(),
                                                              str(person.get("mobile", "")).lower())
            entry = "\0".join(f.replace("\0", "").replace("\1", "") for f in forms) + "\1"
            ids.append(r["id"])
            starts.append(length)
            parts.append(entry)
            length += len(entry)
        index = (ids, starts, "".join(parts))
        with self.lock:
            if self._people_version == version:
                self._people_index = (version, index)
        return index

    def department(self, dept_id, depth):
        """The wire form of a department with its children down to depth levels
        (members of every listed department included), or None. The rows are
        read under the lock; the tree is made outside it, so a large
        organisation's tree holds up no other request."""
        with self.lock:
            departments = {r["id"]: r for r in self._all("SELECT * FROM departments ORDER BY sn")}
            if dept_id not in departments:
                return None
            counts = dict(self._all("SELECT departmentId, COUNT(*) FROM users GROUP BY departmentId"))
            subs = {}
            for row in departments.values():
                if row["parentId"] and row["parentId"] != row["id"]:
                    subs.setdefault(row["parentId"], []).append(row)
            listed = []
            wanted = [(dept_id, 0)]
            while wanted:
                current, level = wanted.pop()
                listed.append(current)
                if level < depth:
                    wanted.extend((sub["id"], level + 1) for sub in subs.get(current, []))
            members = {}
            for start in range(0, len(listed), 500):
                part = listed[start:start + 500]
                for row in self._all("SELECT * FROM users WHERE departmentId IN (%s) ORDER BY sn"
                                     % ",".join("?" * len(part)), *part):
                    members.setdefault(row["departmentId"], []).append(row)
            corp = self.corp()
        totals = {}
        paths = {}

        def total(current, seen=()):
            if current not in totals:
                totals[current] = counts.get(current, 0) + sum(
                    total(sub["id"], seen + (current,)) for sub in subs.get(current, []) if sub["id"] not in seen)
            return totals[current]

        def wire(row, level):
            children = []
            if level < depth:
                for sub in subs.get(row["id"], []):
                    child = wire(sub, level + 1)
                    child["department"] = True
                    children.append(child)
            for member in members.get(row["id"], []):
                dept = departments.get(member["departmentId"])
                owner = corp
                if dept is not None and dept["corpId"] != corp[0]:
                    partner = departments.get(dept["corpId"])
                    owner = (dept["corpId"], partner["name"] if partner is not None else "")
                if dept is not None and dept["id"] not in paths:
                    paths[dept["id"]] = path_above(dept, departments.get)
                children.append(self._user_wire(member, dept, owner, paths.get(member["departmentId"], "")))
            obj = {"departmentId": row["id"], "name": row["name"], "parentId": row["parentId"] or "",
                   "corpId": row["corpId"], "userCount": total(row["id"]), "sn": str(row["sn"]),
                   "children": [child["md5"] for child in children]}
            # Over the children's digests: it changes with any of them, and
            # the whole subtree is not written out again at every level.
            obj["md5"] = md5_of(obj)
            obj["children"] = children
            return obj

        return wire(departments[dept_id], 0)

    def department_chain(self, dept_id):
        """The ids from the organisation down to the department, the way a
        user's place in the tree is written in presence records."""
        chain = []
        with self.lock:
            current = dept_id
            while current and current not in chain:
                chain.insert(0, current)
                row = self._one("SELECT parentId FROM departments WHERE id=?", current)
                if row is None or not row["parentId"] or row["parentId"] == current:
                    break
                current = row["parentId"]
        return chain

    def all_user_ids(self):
        with self.lock:
            return [r["id"] for r in self._all("SELECT id FROM users ORDER BY sn")]

    def partners(self):
        with self.lock:
            return [{"corpId": r["corpId"], "name": r["name"]}
                    for r in self._all("SELECT * FROM partners ORDER BY sn")]

    def partner_people(self, corp_id):
        """The people of a partner organisation; None for no partner."""
        with self.lock:
            if self._one("SELECT 1 FROM partners WHERE corpId=?", corp_id) is None:
                return None
            rows = self._all("SELECT id FROM users WHERE departmentId=? ORDER BY sn", corp_id)
        return [self.user(r["id"]) for r in rows]

    def set_password(self, user_id, password):
        salt = uuid.uuid4().hex
        with self.lock:
            self.db.execute("UPDATE users SET password=? WHERE id=?",
                            (salt + "$" + hash_password(password, salt), user_id))

    def login_id_of(self, user_id):
        with self.lock:
            row = self._one("SELECT loginId FROM users WHERE id=?", user_id)
        return row["loginId"] if row else None

    # ---- friends -----------------------------------------------------------

    def _befriend(self, a, b):
        self.db.execute("INSERT OR IGNORE INTO friends VALUES (?, ?)", (a, b))
        self.db.execute("INSERT OR IGNORE INTO friends VALUES (?, ?)", (b, a))

    def befriend_first(self, user_id, count):
        """Makes user_id friends with the first count other people (by the
        organisation's order); gives them."""
        with self.lock:
            rows = self._all("SELECT id FROM users WHERE id<>? ORDER BY sn LIMIT ?", user_id, count)
            for row in rows:
                self._befriend(user_id, row["id"])
        return [self.user(row["id"]) for row in rows]

    def friends(self, user_id):
        with self.lock:
            rows = self._all("SELECT f.b FROM friends f JOIN users u ON u.id=f.b WHERE f.a=? ORDER BY u.sn", user_id)
        return [self.user(r["b"]) for r in rows]

    def are_friends(self, a, b):
        with self.lock:
            return self._one("SELECT 1 FROM friends WHERE a=? AND b=?", a, b) is not None

    def add_friend_request(self, from_id, to_id, message):
        request_id = uuid.uuid4().hex
        stamp = now_ms()
        with self.lock:
            self.db.execute("INSERT INTO friend_requests VALUES (?, ?, ?, ?, ?, 0)",
                            (request_id, from_id, to_id, message, stamp))
        return request_id, stamp

    def friend_request(self, request_id):
        with self.lock:
            row = self._one("SELECT * FROM friend_requests WHERE id=?", request_id)
        return dict(row) if row else None

    def settle_friend_request(self, request_id, accepted):
        with self.lock:
            row = self._one("SELECT * FROM friend_requests WHERE id=? AND status=0", request_id)
            if row is None:
                return None
            self.db.execute("UPDATE friend_requests SET status=? WHERE id=?", (1 if accepted else 2, request_id))
            if accepted:
                self._befriend(row["fromId"], row["toId"])
            return dict(row)

    def pending_friend_requests(self, user_id):
        with self.lock:
            return [dict(r) for r in self._all("SELECT * FROM friend_requests WHERE toId=? AND status=0 ORDER BY time",
                                               user_id)]

    def remove_friend(self, a, b):
        with self.lock:
            self.db.execute("DELETE FROM friends WHERE (a=? AND b=?) OR (a=? AND b=?)", (a, b, b, a))

    # ---- groups ------------------------------------------------------------

    def group(self, group_id, viewer=None):
        with self.lock:
            row = self._one("SELECT * FROM groups_ WHERE id=?", group_id)
            if row is None:
                return None
            members = self._all("SELECT m.userId, m.role, m.joinTime FROM group_members m WHERE m.groupId=? "
                                "ORDER BY m.sn", group_id)
        listed = [{"userId": m["userId"], "name": self.name_of(m["userId"]), "role": str(m["role"])}
                  for m in members]
        join_time = next((m["joinTime"] for m in members if m["userId"] == viewer), row["createTime"])
        mine = self.group_settings(group_id, viewer)
        obj = {"groupId": row["id"], "name": row["name"], "intro": row["intro"], "ownerId": row["ownerId"],
               "disturb": mine["disturb"], "top": mine["top"], "topTime": mine["topTime"],
               "showName": mine["showName"], "joinTime": join_time // 1000,
               "createTime": row["createTime"] // 1000, "system": bool(row["system"]),
               "fixed": self.group_fixed(group_id, viewer, bool(row["fixed"])),
               "count": len(listed), "members": listed,
               "heads": [{"userId": m["userId"], "name": m["name"]} for m in listed[:4]]}
        obj["memberMd5"] = md5_of(listed)
        obj["headMd5"] = md5_of(obj["heads"])
        obj["md5"] = md5_of([row["name"], row["intro"], row["ownerId"], bool(row["system"])])
        return obj

    def group_settings(self, group_id, user_id):
        """A member's own settings of a group; notifications are on (disturb
        1) until the member mutes the group."""
        with self.lock:
            row = self._one("SELECT * FROM group_settings WHERE groupId=? AND userId=?", group_id, user_id)
        if row is None:
            return {"disturb": 1, "top": False, "topTime": 0, "showName": True}
        return {"disturb": row["disturb"], "top": bool(row["top"]), "topTime": row["topTime"],
                "showName": bool(row["showName"])}

    def group_fixed(self, group_id, user_id, default):
        """Whether the group is among the member's fixed groups: as the member
        set it, else as the group was made."""
        with self.lock:
            row = self._one("SELECT fixed FROM group_fixed WHERE groupId=? AND userId=?", group_id, user_id)
        return default if row is None else bool(row["fixed"])

    def set_group_fixed(self, group_id, user_id, fixed):
        with self.lock:
            self.db.execute("INSERT OR REPLACE INTO group_fixed VALUES (?, ?, ?)", (group_id, user_id, 1 if fixed else 0))

    def set_group_settings(self, group_id, user_id, disturb, top, show_name):
        with self.lock:
            before = self.group_settings(group_id, user_id)
            top_time = (before["topTime"] or now_ms()) if top else 0
            self.db.execute("INSERT OR REPLACE INTO group_settings VALUES (?, ?, ?, ?, ?, ?)",
                            (group_id, user_id, 1 if disturb else 0, 1 if top else 0, top_time, 1 if show_name else 0))
        return self.group_settings(group_id, user_id)

    def groups_of(self, user_id):
        with self.lock:
            rows = self._all("SELECT g.id FROM groups_ g JOIN group_members m ON m.groupId=g.id WHERE m.userId=? "
                             "ORDER BY g.createTime, g.id", user_id)
        return [self.group(r["id"], user_id) for r in rows]

    def role_in(self, group_id, user_id):
        """1 owner, 2 administrator, 3 member, None outside the group."""
        with self.lock:
            row = self._one("SELECT role FROM group_members WHERE groupId=? AND userId=?", group_id, user_id)
        return row["role"] if row else None

    def members_of(self, group_id):
        with self.lock:
            return [r["userId"] for r in self._all("SELECT userId FROM group_members WHERE groupId=? ORDER BY sn",
                                                   group_id)]

    def is_system_group(self, group_id):
        with self.lock:
            row = self._one("SELECT system FROM groups_ WHERE id=?", group_id)
        return bool(row and row["system"])

    def create_group(self, owner, name, member_ids, fixed):
        group_id = "g" + uuid.uuid4().hex[:16]
        stamp = now_ms()
        with self.lock:
            self.db.execute("INSERT INTO groups_ VALUES (?, ?, '', ?, ?, 0, ?, 1)",
                            (group_id, name, owner, stamp, 1 if fixed else 0))
            self._add_members(group_id, [owner] + member_ids, stamp, owner)
        return group_id

    def _add_members(self, group_id, user_ids, stamp, owner=None):
        added = []
        start = self._one("SELECT COALESCE(MAX(sn), -1) + 1 FROM group_members WHERE groupId=?", group_id)[0]
        for user_id in user_ids:
            if user_id in added or not self.exists(user_id):
                continue
            cursor = self.db.execute("INSERT OR IGNORE INTO group_members VALUES (?, ?, ?, ?, ?)",
                                     (group_id, user_id, 1 if user_id == owner else 3, stamp, start + len(added)))
            if cursor.rowcount:
                added.append(user_id)
        return added

    def add_members(self, group_id, user_ids):
        with self.lock:
            return self._add_members(group_id, user_ids, now_ms())

    def remove_members(self, group_id, user_ids):
        removed = []
        with self.lock:
            for user_id in user_ids:
                cursor = self.db.execute("DELETE FROM group_members WHERE groupId=? AND userId=? AND role<>1",
                                         (group_id, user_id))
                if cursor.rowcount:
                    removed.append(user_id)
        return removed

    def set_admins(self, group_id, user_ids, admin):
        changed = []
        with self.lock:
            for user_id in user_ids:
                cursor = self.db.execute("UPDATE group_members SET role=? WHERE groupId=? AND userId=? AND role=?",
                                         (2 if admin else 3, group_id, user_id, 3 if admin else 2))
                if cursor.rowcount:
                    changed.append(user_id)
        return changed

    def modify_group(self, group_id, name, intro):
        with self.lock:
            if isinstance(name, str) and name:
                self.db.execute("UPDATE groups_ SET name=? WHERE id=?", (name, group_id))
            if isinstance(intro, str):
                self.db.execute("UPDATE groups_ SET intro=? WHERE id=?", (intro, group_id))

    def remove_group(self, group_id):
        with self.lock:
            self.db.execute("DELETE FROM group_settings WHERE groupId=?", (group_id,))
            self.db.execute("DELETE FROM group_fixed WHERE groupId=?", (group_id,))
            self.db.execute("DELETE FROM group_members WHERE groupId=?", (group_id,))
            self.db.execute("DELETE FROM groups_ WHERE id=?", (group_id,))

    # ---- messages ----------------------------------------------------------

    def _store_message(self, message_id, kind, source, target, msg_type, callback, body, stamp, unread=True):
        conv = conversation_key(kind, target, source) if kind != "group" else conversation_key("group", target)
        self.db.execute("INSERT INTO messages (id, conv, kind, sourceId, targetId, msgType, callback, body, time) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        (message_id, conv, kind, source, target, msg_type, callback,
                         json.dumps(body, ensure_ascii=False), stamp))
        if unread:
            readers = self.members_of(target) if kind == "group" else [target]
            for reader in readers:
                if reader != source:
                    self.db.execute("INSERT OR IGNORE INTO unread VALUES (?, ?, ?)", (reader, message_id, conv))

    def has_message(self, message_id):
        with self.lock:
            return self._one("SELECT 1 FROM messages WHERE id=?", message_id) is not None

    def store_message(self, message_id, kind, source, target, msg_type, callback, body):
        stamp = now_ms()
        with self.lock:
            self._store_message(message_id, kind, source, target, msg_type, callback, body, stamp)
        return stamp

    def message(self, message_id, viewer):
        """The wire form of a stored message as viewer receives it, or None."""
        with self.lock:
            row = self._one("SELECT * FROM messages WHERE id=?", message_id)
        return self._wire(row, viewer) if row else None

    def _wire(self, row, viewer):
        read = self._one("SELECT 1 FROM unread WHERE userId=? AND messageId=?", viewer, row["id"]) is None
        obj = {"id": row["id"], "time": row["time"], "sourceId": row["sourceId"],
               "sourceName": self.name_of(row["sourceId"]), "type": row["kind"], "targetId": row["targetId"],
               "callback": row["callback"], "read": read, "msgType": row["msgType"],
               "message": json.loads(row["body"])}
        if row["kind"] == "group":
            group = self._one("SELECT name FROM groups_ WHERE id=?", row["targetId"])
            obj["groupId"] = row["targetId"]
            obj["groupName"] = group["name"] if group else ""
            obj["targetName"] = obj["groupName"]
        else:
            obj["targetName"] = self.name_of(row["targetId"])
        return obj

    def recall(self, message_id, user_id, sent_after=None):
        """Marks the user's own message recalled; the stored row, or None.
        With sent_after (ms), a message sent before it stays as it is and
        the answer is "late"."""
        with self.lock:
            row = self._one("SELECT * FROM messages WHERE id=? AND sourceId=? AND recalled=0", message_id, user_id)
            if row is None:
                return None
            if sent_after is not None and row["time"] < sent_after:
                return "late"
            self.db.execute("UPDATE messages SET recalled=1 WHERE id=?", (message_id,))
            self.db.execute("DELETE FROM unread WHERE messageId=?", (message_id,))
            return dict(row)

    def mark_read(self, reader, conv):
        with self.lock:
            cursor = self.db.execute("DELETE FROM unread WHERE userId=? AND conv=?", (reader, conv))
            return cursor.rowcount

    def last_contacts(self, user_id, from_time):
        """For every conversation of the user with a message newer than
        from_time: its newest message and the user's unread count."""
        with self.lock:
            convs = ["group:" + g for g in
                     [r["groupId"] for r in self._all("SELECT groupId FROM group_members WHERE userId=?", user_id)]]
            rows = self._all("SELECT DISTINCT conv FROM messages WHERE sourceId=? OR targetId=?", user_id, user_id)
            convs += [r["conv"] for r in rows if r["conv"].startswith("user:")]
            result = []
            for conv in convs:
                last = self._one("SELECT * FROM messages WHERE conv=? AND recalled=0 ORDER BY time DESC, rowid DESC "
                                 "LIMIT 1", conv)
                if last is None or last["time"] <= from_time:
                    continue
                unread = self._one("SELECT COUNT(*) FROM unread WHERE userId=? AND conv=?", user_id, conv)[0]
                disturb = 1
                if conv.startswith("group:"):
                    disturb = self.group_settings(conv[len("group:"):], user_id)["disturb"]
                result.append({"lastMessage": self._wire(last, user_id), "unread": unread, "top": False,
                               "disturb": disturb, "biz": "message"})
            result.sort(key=lambda e: e["lastMessage"]["time"], reverse=True)
            return result

    def history(self, user_id, kind, other, from_id, to_id, limit):
        """A page of a conversation, newest first: after from_id and before to_id."""
        conv = conversation_key(kind, other, user_id)
        with self.lock:
            sql = "SELECT * FROM messages WHERE conv=? AND recalled=0"
            args = [conv]
            for message_id, op in ((from_id, ">"), (to_id, "<")):
                if message_id:
                    anchor = self._one("SELECT time, rowid FROM messages WHERE id=? AND conv=?", message_id, conv)
                    if anchor is not None:
                        sql += " AND (time %s ? OR (time = ? AND rowid %s ?))" % (op, op)
                        args += [anchor["time"], anchor["time"], anchor["rowid"]]
            sql += " ORDER BY time DESC, rowid DESC LIMIT ?"
            args.append(limit)
            return [self._wire(r, user_id) for r in self._all(sql, *args)]

    # ---- quick replies -----------------------------------------------------

    def quick_replies(self, user_id):
        with self.lock:
            row = self._one('SELECT md5, "values" FROM quick_replies WHERE userId=?', user_id)
        return (row["md5"], row["values"]) if row else ("", "")

    def set_quick_replies(self, user_id, values):
        digest = hashlib.md5(values.encode("utf-8")).hexdigest()
        with self.lock:
            self.db.execute("INSERT OR REPLACE INTO quick_replies VALUES (?, ?, ?)", (user_id, digest, values))
        return digest

    # ---- files -------------------------------------------------------------

    def register_file(self, owner, md5, length, name, file_type, kind, target):
        """(file id, already complete) for an upload; a complete file with the
        same digest and length is reused."""
        with self.lock:
            row = self._one("SELECT id FROM files WHERE md5=? AND length=? AND complete=1", md5, length)
            if row is not None:
                return row["id"], True
            row = self._one("SELECT id FROM files WHERE md5=? AND length=? AND ownerId=? AND complete=0",
                            md5, length, owner)
            if row is not None:
                return row["id"], False
            file_id = uuid.uuid4().hex
            self.db.execute("INSERT INTO files VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
                            (file_id, md5, length, name, file_type, kind, target, owner))
            return file_id, False

    def file(self, file_id):
        with self.lock:
            row = self._one("SELECT * FROM files WHERE id=?", file_id)
        return dict(row) if row else None

    def complete_file(self, file_id):
        with self.lock:
            self.db.execute("UPDATE files SET complete=1 WHERE id=?", (file_id,))
            row = self._one("SELECT * FROM files WHERE id=?", file_id)
        if row is not None and row["kind"] == "group":
            self.share_file(file_id, row["targetId"], row["ownerId"], row["fileName"])

    def share_file(self, file_id, group_id, owner, name):
        """Lists a complete upload among the group's shared files when its
        owner is a member; False otherwise."""
        if self.role_in(group_id, owner) is None:
            return False
        with self.lock:
            self.db.execute("INSERT OR IGNORE INTO shared_files VALUES (?, ?, ?, ?, ?)",
                            (file_id, group_id, owner, name, now_ms()))
        return True

    def unshare_file(self, file_id, user_id):
        """Takes a file off its group's shared files when the user shared it
        or manages the group (its owner or an administrator); the refusal's
        text otherwise, None when it went."""
        with self.lock:
            row = self._one("SELECT groupId, ownerId FROM shared_files WHERE id=?", file_id)
        if row is None:
            return "没有这个文件"
        if row["ownerId"] != user_id and self.role_in(row["groupId"], user_id) not in (1, 2):
            return "无权删除"
        with self.lock:
            self.db.execute("DELETE FROM shared_files WHERE id=?", (file_id,))
        return None

    def group_files(self, group_id):
        with self.lock:
            rows = self._all("SELECT s.id, s.ownerId, s.fileName, s.createTime, f.md5, f.length, f.fileType "
                             "FROM shared_files s JOIN files f ON f.id = s.id WHERE s.groupId=? AND f.complete=1 "
                             "ORDER BY s.createTime", group_id)
        return [{"id": r["id"], "name": r["fileName"], "md5": r["md5"], "fileType": r["fileType"],
                 "ownerId": r["ownerId"], "ownerName": self.name_of(r["ownerId"]), "description": "",
                 "length": r["length"], "createTime": r["createTime"]} for r in rows]


def open_state(folder):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    return State(os.path.join(folder, "state.db"))
