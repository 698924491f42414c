"""The local server's web services on its HTTPS port, under the login
reply's appUrl: the company applications (their list, small pages, unread
counts that grow while an application is not opened), the work circle's
page, the password page, the cloud disk's REST service and the update
check's release notes and packages."""

import hashlib
import html
import json
import os
import secrets
import threading
import time

from messaging import log

HERE = os.path.dirname(os.path.abspath(__file__))
APP_LIST_PATH = "api/v2/company_app/list_apps_by_category"
PASSWORD_MIN = 6
CLOUD_PAGE = 20
CLOUD_ROLES = ("pan_category_manager", "pan_category_member", "pan_category_observer")

# The applications of the demo organisation. "every": seconds after which one
# more unread item arrives while the application is not opened; "cap": the
# most it shows.
APPS = [
    {"appId": "notice", "appName": "公告通知", "appType": "办公", "char": "公",
     "appDesc": "公司公告与部门通知", "unread": 3, "every": 60, "cap": 9},
    {"appId": "approval", "appName": "审批", "appType": "办公", "char": "批",
     "appDesc": "请假、报销与采购审批", "unread": 1, "every": 120, "cap": 5},
    {"appId": "schedule", "appName": "日程", "appType": "工具", "char": "日",
     "appDesc": "会议室与日程安排", "unread": 0, "every": 0, "cap": 0},
]

APP_ITEMS = {
    "notice": ["关于调整夏季作息时间的通知", "新版本 3.1 发布计划已确定", "本周五下午进行消防演练",
               "第三季度优秀员工名单公示", "办公网络升级维护公告", "年度体检预约开始",
               "食堂菜单更新", "停车场改造通知", "知识分享会报名"],
    "approval": ["郭平的请假申请（2 天）", "马刚的差旅报销 ¥1,280.00", "办公用品采购 ¥560.00",
                 "梁晨的加班申请", "服务器扩容采购 ¥42,000.00"],
    "schedule": ["10:00 客户端周会 · 3 号会议室", "14:30 版本评审 · 线上", "16:00 与禾信物流对接 · 1 号会议室"],
}

CIRCLE_POSTS = [
    {"author": "u001", "text": "欢迎新同事加入研发中心！周五下午茶在 5 楼。", "minutesAgo": 35},
    {"author": "u022", "text": "华东区本季度签约目标提前完成，感谢各位支持！", "minutesAgo": 180},
    {"author": "u006", "text": "客户端新版本的界面预览已上传到企业微盘“项目资料”文件夹，欢迎提意见。", "minutesAgo": 1440},
]

CLOUD_FILES = [
    {"type": "01", "path": "/项目资料", "text": "", "creatorId": "u014"},
    {"type": "02", "path": "/项目资料/新版本发布计划.docx", "text": "新版本发布计划：三月完成客户端测试，四月发布",
     "creatorId": "u014"},
    {"type": "02", "path": "/项目资料/界面预览.pdf", "text": "客户端新版本界面预览与交互说明", "creatorId": "u006"},
    {"type": "01", "path": "/销售资料", "text": "", "creatorId": "u022"},
    {"type": "02", "path": "/销售资料/华东区客户名单.xlsx", "text": "华东区重点客户与联系人", "creatorId": "u022"},
    {"type": "02", "path": "/制度/报销制度.pdf", "text": "差旅报销标准与发布流程", "creatorId": "u036"},
]


def page(title, body, script=""):
    return ("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%s</title>"
            "<link rel=\"stylesheet\" href=\"/web/style.css\"></head><body>%s%s</body></html>"
            % (html.escape(title), body, ("<script>%s</script>" % script) if script else ""))


class WebServices:
    def __init__(self, app, folder, updates):
        self.app = app
        self.state = app.state
        self.folder = folder
        self.updates = updates
        self.lock = threading.Lock()
        self.unread = {}    # (user id, app id) -> (count at since, since in s)
        self.circle_seen = {}  # user id -> True once the circle page was read
        self.cloud_tokens = {}  # access token -> user id
        self.cloud_path = os.path.join(folder, "clouddisk.json")
        self.rights = self.load_rights()
        self.icons = self.draw_icons()
        with open(os.path.join(HERE, "web", "style.css"), "rb") as f:
            self.style = f.read()

    # ---- helpers --------------------------------------------------------------

    def draw_icons(self):
        """App id -> (PNG path, md5) of the icons drawn; empty without PIL."""
        icons = {}
        folder = os.path.join(self.folder, "appicons")
        try:
            from avatars import draw
        except ImportError:
            return icons
        os.makedirs(folder, exist_ok=True)
        for entry in APPS:
            path = os.path.join(folder, entry["appId"] + ".png")
            if not os.path.isfile(path):
                try:
                    draw(entry["char"], path, 96, square=True)
                except ImportError as e:
                    log("application icons not drawn (%s); install python3-pil" % e)
                    return icons
            with open(path, "rb") as f:
                icons[entry["appId"]] = (path, hashlib.md5(f.read()).hexdigest())
        return icons

    def user_of(self, values):
        mac = values.get("mac")
        return self.state.user_of_ticket(values.get("ticket", ""), mac if mac else None)

    @staticmethod
    def ok(data=None):
        reply = {"code": "0000", "msg": ""}
        if data is not None:
            reply["data"] = data
        return reply

    # ---- routing --------------------------------------------------------------

    def handle_get(self, handler, path, values):
        """Answers a GET of the web services; False when the path is not one."""
        if path == "web/style.css":
            handler.reply(200, self.style, "text/css; charset=utf-8")
        elif path == APP_LIST_PATH:
            self.app_list(handler, values)
        elif path.startswith("apps/icon/"):
            icon = self.icons.get(path[len("apps/icon/"):].rsplit(".", 1)[0])
            if icon is None:
                return handler.reply(404, "no icon", "text/plain") or True
            with open(icon[0], "rb") as f:
                handler.reply(200, f.read(), "image/png")
        elif path.startswith("apps/"):
            self.app_page(handler, path[len("apps/"):].strip("/"), values)
        elif path.startswith("api/apps/"):
            self.app_api(handler, path[len("api/apps/"):], values)
        elif path == "pc-app/v1.0/prod/circle":
            handler.reply(200, self.static_page("circle.html"), "text/html; charset=utf-8")
        elif path == "api/circle/posts":
            self.circle_posts(handler, values)
        elif path == "ticket-signin.html":
            handler.reply(200, self.static_page("password.html"), "text/html; charset=utf-8")
        elif path == "api/v2/auth/sign_in":
            self.cloud_sign_in(handler, values)
        elif path in ("base/authorize.do", "base/search.do"):
            self.cloud(handler, path, values)
        elif path == "client/description.do":
            notes = self.updates.notes(values.get("version", "")) if self.updates else None
            handler.reply_json({"description": notes or ""})
        elif path == "client/download.do":
            self.package(handler, values)
        else:
            return False
        return True

    def handle_post(self, handler, path, body):
        if path != "api/password/update":
            return False
        try:
            form = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            form = None
        if not isinstance(form, dict):
            handler.reply_json({"code": "0001", "msg": "请求格式错误"})
            return True
        handler.reply_json(self.change_password(form))
        return True

    @staticmethod
    def static_page(name):
        with open(os.path.join(HERE, "web", name), "rb") as f:
            return f.read()

    # ---- applications ---------------------------------------------------------

    def app_list(self, handler, values):
        if self.user_of(values) is None:
            return handler.reply_json({"code": "0402", "msg": "登录已失效，请重新登录"})
        categories = {}
        for entry in APPS:
            app_id = entry["appId"]
            query = "?ticket=${ticket}&mac=${mac}"
            icon = self.icons.get(app_id)
            item = {"appId": app_id, "appName": entry["appName"], "appType": entry["appType"],
                    "appDesc": entry["appDesc"], "appHomeUrl": "apps/%s/%s" % (app_id, query),
                    "appConfigUrl": "", "status": "01", "visible": 1, "md5": app_id + "-1",
                    "fileUrl": ("apps/icon/%s.png" % app_id) if icon else "", "fileMd5": icon[1] if icon else "",
                    "fileSize": str(os.path.getsize(icon[0])) if icon else "0", "fileId": app_id, "ext": "png",
                    "unreadUrl": ("api/apps/%s/unread%s" % (app_id, query)) if entry["every"] or entry["unread"]
                    else "",
                    "extalConfig": json.dumps({"defaultBrowser": "false",
                                               "clean_unread_url": "api/apps/%s/clean%s" % (app_id, query)})}
            categories.setdefault(entry["appType"], []).append(item)
        handler.reply_json(self.ok({"companyApp": [{"category": name, "appList": apps}
                                                   for name, apps in categories.items()]}))

    def unread_count(self, user_id, entry, reset=False):
        now = time.time()
        key = (user_id, entry["appId"])
        with self.lock:
            if reset:
                self.unread[key] = (0, now)
            base, since = self.unread.setdefault(key, (entry["unread"], now))
            grown = int((now - since) // entry["every"]) if entry["every"] else 0
            return min(max(entry["cap"], base), base + grown)

    def app_api(self, handler, rest, values):
        app_id, _, action = rest.partition("/")
        entry = next((a for a in APPS if a["appId"] == app_id), None)
        user_id = self.user_of(values)
        if entry is None or action not in ("unread", "clean"):
            return handler.reply(404, "not found", "text/plain")
        if user_id is None:
            return handler.reply_json({"code": "0402", "msg": "登录已失效，请重新登录"})
        count = self.unread_count(user_id, entry, reset=action == "clean")
        # The client asks every half minute all day: the connection stays
        # open for the next pass, as a web server keeps it.
        handler.reply_json(self.ok({"success": True, "result": count}), keep_alive=True)

    def app_page(self, handler, app_id, values):
        entry = next((a for a in APPS if a["appId"] == app_id), None)
        if entry is None:
            return handler.reply(404, page("没有这个应用", "<main><h1>没有这个应用</h1></main>"),
                                 "text/html; charset=utf-8")
        user_id = self.user_of(values)
        if user_id is None:
            return handler.reply(403, page("登录已失效", "<main><h1>登录已失效</h1><p>请重新登录客户端后再打开应用。</p>"
                                           "</main>"), "text/html; charset=utf-8")
        shown = max(self.unread_count(user_id, entry), 3)
        rows = "".join("<li%s><span class=\"dot\"></span>%s<time>%s</time></li>"
                       % (" class=\"new\"" if i < self.unread_count(user_id, entry) else "", html.escape(text),
                          time.strftime("%m-%d", time.localtime(time.time() - i * 86400)))
                       for i, text in enumerate(APP_ITEMS[app_id][:shown]))
        body = ("<header class=\"bar\"><b>%s</b><span>%s</span></header><main><p class=\"hello\">%s，你好</p>"
                "<ul class=\"items\">%s</ul><p class=\"foot\">本地服务器演示应用 · 打开后未读数清零，"
                "之后会陆续出现新的条目。</p></main>"
                % (html.escape(entry["appName"]), html.escape(entry["appDesc"]),
                   html.escape(self.state.name_of(user_id)), rows))
        handler.reply(200, page(entry["appName"], body), "text/html; charset=utf-8")

    # ---- circle ---------------------------------------------------------------

    def circle_counters(self, user_id):
        with self.lock:
            seen = self.circle_seen.get(user_id, False)
        return {"update": not seen, "news": 0 if seen else len(CIRCLE_POSTS), "message": 0 if seen else 1}

    def circle_posts(self, handler, values):
        user_id = self.user_of(values)
        if user_id is None:
            return handler.reply_json({"code": "0402", "msg": "登录已失效，请重新登录"})
        with self.lock:
            self.circle_seen[user_id] = True
        now = time.time()
        posts = [{"name": self.state.name_of(p["author"]), "userId": p["author"], "text": p["text"],
                  "time": time.strftime("%m-%d %H:%M", time.localtime(now - p["minutesAgo"] * 60))}
                 for p in CIRCLE_POSTS]
        handler.reply_json(self.ok({"me": self.state.name_of(user_id), "posts": posts}))

    # ---- password -------------------------------------------------------------

    def change_password(self, form):
        user_id = self.state.user_of_ticket(form.get("ticket", ""), form.get("mac") or None)
        if user_id is None:
            return {"code": "0402", "msg": "登录已失效，请重新登录"}
        old, new = form.get("oldPassword"), form.get("newPassword")
        if not isinstance(old, str) or not isinstance(new, str):
            return {"code": "0001", "msg": "请填写原密码和新密码"}
        if self.state.check_password(self.state.login_id_of(user_id), old) != user_id:
            return {"code": "0001", "msg": "原密码错误"}
        if len(new) < PASSWORD_MIN or len(new) > 64:
            return {"code": "0001", "msg": "新密码长度应为 %d 到 64 个字符" % PASSWORD_MIN}
        if new == old:
            return {"code": "0001", "msg": "新密码不能与原密码相同"}
        self.state.set_password(user_id, new)
        return {"code": "0000", "msg": "密码已修改，下次登录请使用新密码"}

    # ---- cloud disk -----------------------------------------------------------

    def load_rights(self):
        try:
            with open(self.cloud_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            pass
        # The demo's starting rights: one shared project folder.
        rights = {"/项目资料": {"creator": "u014", "members": []}}
        self.add_rights(rights, "/项目资料", "pan_category_manager", ["u014"], [])
        self.add_rights(rights, "/项目资料", "pan_category_member", ["u015"], ["d-rd-client"])
        self.add_rights(rights, "/项目资料", "pan_category_observer", ["u022"], [])
        return rights

    def save_rights(self):
        tmp = self.cloud_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(self.rights, f, ensure_ascii=False, indent=1)
        os.replace(tmp, self.cloud_path)

    def identity_name(self, kind, identity):
        corp_name = self.state.corp()[1]
        if kind == "department":
            dept = self.state.department(identity, 0)
            return None if dept is None else corp_name + "/" + dept["name"]
        user = self.state.user(identity)
        return None if user is None else user["position"][0]["name"] + "/" + user["name"]

    def add_rights(self, rights, path, role, user_ids, department_ids):
        folder = rights.setdefault(path, {"creator": "", "members": []})
        added = 0
        for kind, ids in (("user", user_ids), ("department", department_ids)):
            for identity in ids:
                name = self.identity_name(kind, identity)
                if name is None or any(m["identityId"] == identity and m["roleId"] == role
                                       for m in folder["members"]):
                    continue
                folder["members"].append({"id": "r" + secrets.token_hex(6), "roleId": role, "identityId": identity,
                                          "identityName": name, "identityType": kind})
                added += 1
        return added

    def cloud_sign_in(self, handler, values):
        user_id = self.user_of(values)
        if user_id is None:
            return handler.reply_json({"code": "0003", "msg": "票据无效"})
        token = secrets.token_hex(16)
        with self.lock:
            self.cloud_tokens[token] = user_id
        handler.reply_json(self.ok({"accessToken": token}))

    def cloud(self, handler, path, values):
        with self.lock:
            user_id = self.cloud_tokens.get(values.get("accessToken", ""))
        if user_id is None:
            return handler.reply_json({"code": "0002", "msg": "令牌无效"})
        if path == "base/search.do":
            return handler.reply_json(self.cloud_search(values))
        action = values.get("action", "")
        with self.lock:
            if action == "list":
                reply = self.cloud_list(user_id, values)
            elif action == "add":
                reply = self.cloud_add(user_id, values)
            elif action == "del":
                reply = self.cloud_del(user_id, values)
            else:
                reply = {"code": "0004", "msg": "参数错误"}
        handler.reply_json(reply)

    def may_manage(self, user_id, path):
        """The creator and managers of a folder or of a folder above it; the
        root and folders without rights are everyone's in the demo."""
        probe = path
        while probe:
            folder = self.rights.get(probe)
            if folder is not None:
                return folder.get("creator") == user_id or any(
                    m["identityId"] == user_id and m["roleId"] == CLOUD_ROLES[0] for m in folder["members"])
            probe = probe.rsplit("/", 1)[0]
        return True

    def cloud_list(self, user_id, values):
        path = values.get("path", "")
        if not path.startswith("/"):
            return {"code": "0004", "msg": "参数错误"}
        folder = self.rights.get(path, {"creator": "", "members": []})
        members = folder["members"]
        data = {"creator": self.state.name_of(folder.get("creator", "")) or "", "right": self.may_manage(user_id, path)}
        for key, role in zip(("manager", "member", "observer"), CLOUD_ROLES):
            data[key] = str(sum(1 for m in members if m["roleId"] == role))
        data["members"] = [{k: m[k] for k in ("id", "identityId", "identityName", "identityType")}
                           for m in members if m["roleId"] == values.get("roleId")]
        return self.ok(data)

    def cloud_add(self, user_id, values):
        path, role = values.get("path", ""), values.get("roleId", "")
        if role not in CLOUD_ROLES or not path.startswith("/"):
            return {"code": "0004", "msg": "参数错误"}
        if not self.may_manage(user_id, path):
            return {"code": "0006", "msg": "很抱歉，您无管理权限!"}
        ids = [[v for v in values.get(key, "").split(",") if v] for key in ("userIds", "departmentIds")]
        if path not in self.rights:
            self.rights[path] = {"creator": user_id, "members": []}
        if not self.add_rights(self.rights, path, role, ids[0], ids[1]):
            return {"code": "0004", "msg": "没有可添加的成员"}
        self.save_rights()
        return self.ok()

    def cloud_del(self, user_id, values):
        wanted = {v for v in values.get("ids", "").split(",") if v}
        owners = {m["id"]: path for path, folder in self.rights.items() for m in folder["members"]}
        if not wanted or not wanted <= set(owners):
            return {"code": "0005", "msg": "权限不存在"}
        if not all(self.may_manage(user_id, owners[i]) for i in wanted):
            return {"code": "0006", "msg": "很抱歉，您无管理权限!"}
        for folder in self.rights.values():
            folder["members"] = [m for m in folder["members"] if m["id"] not in wanted]
        self.save_rights()
        return self.ok()

    def cloud_search(self, values):
        keyword = values.get("search", "").strip()
        try:
            start = max(0, int(values.get("start", "0")))
        except ValueError:
            return {"code": "0004", "msg": "参数错误"}
        prefix = values.get("path", "/").rstrip("/") + "/"
        base = int(time.time() * 1000) - 7 * 86400000
        hits = []
        for n, f in enumerate(CLOUD_FILES):
            name = f["path"].rsplit("/", 1)[-1]
            text = f["text"]
            if not keyword or not f["path"].startswith(prefix) or (keyword not in name and keyword not in text):
                continue
            shown = html.escape(text or name).replace(html.escape(keyword), "<em>%s</em>" % html.escape(keyword))
            hits.append({"type": f["type"], "path": f["path"], "hint": shown,
                         "creator": self.state.name_of(f["creatorId"]), "creatorId": f["creatorId"],
                         "createTime": base + n * 3600000})
        return self.ok({"file": hits[start:start + CLOUD_PAGE]})

    # ---- updates --------------------------------------------------------------

    def package(self, handler, values):
        if self.user_of(values) is None:
            return handler.reply(403, "登录已失效", "text/plain; charset=utf-8")
        path = self.updates.package(values.get("version", "")) if self.updates else None
        if path is None:
            return handler.reply(404, "no such package", "text/plain")
        return handler.send_file(path)
