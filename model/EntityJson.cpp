#include "model/EntityJson.h"

#include "foundation/StringUtil.h"
#include "model/App.h"
#include "model/AttachmentJson.h"
#include "model/CloudData.h"
#include "model/CloudFile.h"
#include "model/CloudShareRole.h"
#include "model/Department.h"
#include "model/Entrance.h"
#include "model/FileInfo.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Hello.h"
#include "model/JsonRead.h"
#include "model/Message.h"
#include "model/ModelContext.h"
#include "model/MsgAttach.h"
#include "model/Position.h"
#include "model/Session.h"
#include "model/State.h"
#include "model/User.h"

#include <QJsonArray>
#include <QJsonValue>

using JsonRead::boolean;
using JsonRead::decimalText;
using JsonRead::int32;
using JsonRead::int64;
using JsonRead::numberText;
using JsonRead::text;

namespace {

// The elements of an array value, each as an object (elements that are not
// objects read as empty objects and still make an entity).
QList<QJsonObject> objectsOf(const QJsonObject& json, const char* key)
{
    QList<QJsonObject> objects;
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isArray())
        return objects;
    for (const QJsonValue& element : value.toArray())
        objects.append(element.isObject() ? element.toObject() : QJsonObject());
    return objects;
}

std::wstring lower(const std::wstring& value)
{
    return QString::fromStdWString(value).toLower().toStdWString();
}

}  // namespace

void appListFromJson(const QJsonObject& json, CApp* app)
{
    if (!app)
        return;
    app->id = text(json, "appId");
    app->name = text(json, "appName");
    app->appType = text(json, "appType");
    app->desc = text(json, "appDesc");
    app->url = text(json, "appHomeUrl");
    app->configUrl = text(json, "appConfigUrl");
    app->iconUrl = text(json, "fileUrl");
    app->iconMd5 = text(json, "fileMd5");
    app->iconSize = numberText(json, "fileSize");
    app->iconId = text(json, "fileId");
    app->unreadUrl = text(json, "unreadUrl");
    const std::wstring status = text(json, "status");
    app->status = status == L"02" ? 1 : status == L"03" ? 2 : 0;
    app->isVisible = int32(json, "visible") == 1 ? 1 : 0;
    app->iconExt = text(json, "ext");
    app->md5 = text(json, "md5");
    // The extra configuration is a JSON text inside a JSON string.
    const std::wstring extra = text(json, "extalConfig");
    if (!extra.empty())
        appExtraConfigFromJson(parseJsonObject(extra), app);
}

void appExtraConfigFromJson(const QJsonObject& json, CApp* app)
{
    if (!app)
        return;
    app->defaultBrowser = lower(text(json, "defaultBrowser")) == L"true" ? 1 : 0;
    app->cleanUnreadUrl = text(json, "clean_unread_url");
}

void helloFromJson(const QJsonObject& json, CHello* hello)
{
    if (!hello)
        return;
    hello->id = text(json, "targetId");
    hello->targetId = hello->id;
    hello->name = text(json, "targetName");
    hello->mesSvrId = text(json, "id");
    hello->time = int64(json, "time");
    hello->message = text(json, "message");
    hello->status = int32(json, "status");
    hello->read = boolean(json, "read") ? 1 : 0;
    if (lower(text(json, "biz")) == L"acceptfriend")
        hello->status = 1;
    hello->fromType = 0;
    hello->des = 1;
}

void friendRequestFromJson(const QJsonObject& json, CHello* hello)
{
    if (!hello)
        return;
    hello->id = text(json, "userId");
    hello->targetId = hello->id;
    hello->name = text(json, "name");
    hello->mesSvrId = text(json, "id");
    hello->time = int64(json, "time");
    hello->message = text(json, "message");
    hello->status = int32(json, "status");
    hello->fromType = 0;
    hello->des = 1;
}

void friendEventFromJson(const QJsonObject& json, CMessage* message)
{
    if (!message)
        return;
    message->id = text(json, "id");
    message->time = int64(json, "time");
    message->sourceId = text(json, "userId");
    message->sourceName = text(json, "name");
    message->targetId = text(json, "targetId");
    message->targetName = text(json, "targetName");
    const std::wstring biz = text(json, "biz");
    auto* prompt = new CMsgPrompt();
    if (biz == L"acceptFriend")
        prompt->text = L"你们已经是好友，现在可以开始聊天了。";
    else if (biz == L"addFriend")
        prompt->text = L"添加好友请求";
    else if (biz == L"removeFriend")
        prompt->text = L"已解除好友关系";
    message->des = 0;
    message->setAttachment(prompt);
}

void userFromJson(const QJsonObject& json, CUser* user)
{
    if (!user)
        return;
    user->id = text(json, "userId");
    user->name = text(json, "name");
    user->headImg = text(json, "headImg");
    user->mobile = text(json, "mobile");
    user->telephone = text(json, "telephone");
    user->email = text(json, "email");
    user->signature = text(json, "signature");
    user->sex = int32(json, "sex");
    user->isTop = boolean(json, "top") ? 1 : 0;
    user->topTime = int32(json, "topTime");
    user->md5 = text(json, "md5");
    user->qq = text(json, "qq");
    user->weiXin = text(json, "weiXin");
    user->idNumber = text(json, "idNumber");
    user->room = text(json, "room");
    // Permissions are taken only from booleans; anything else keeps them.
    const auto flag = [&json](const char* key, std::uint8_t& field) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isBool())
            field = value.toBool() ? 1 : 0;
    };
    flag("talk", user->talk1);
    flag("right", user->right1);
    flag("open", user->open1);
    flag("group", user->group1);
    for (const QJsonObject& element : objectsOf(json, "entrance")) {
        auto* entrance = new CEntrance();
        corpFromJson(element, entrance);
        user->entrances.push_back(entrance);
    }
    for (const QJsonObject& element : objectsOf(json, "position")) {
        auto* position = new CPosition();
        positionFromJson(element, position);
        user->positions.push_back(position);
    }
}

void corpFromJson(const QJsonObject& json, CEntrance* entrance)
{
    if (!entrance)
        return;
    entrance->id = text(json, "corpId");
    entrance->name = text(json, "name");
    entrance->subUnitId = text(json, "subUnitId");
    if (entrance->subUnitId.empty())
        entrance->subUnitId = entrance->id;
    entrance->subUnitName = text(json, "subUnitName");
    if (entrance->subUnitName.empty())
        entrance->subUnitName = entrance->name;
}

void positionFromJson(const QJsonObject& json, CPosition* position)
{
    if (!position)
        return;
    position->corpId = text(json, "corpId");
    position->corpName = text(json, "corpName");
    position->departmentId = text(json, "departmentId");
    position->departmentName = text(json, "name");
    position->name = text(json, "position");
    position->pathName = text(json, "pathName");
}

void departmentFromJson(const QJsonObject& json, CDepartment* department)
{
    if (!department)
        return;
    department->id = text(json, "departmentId");
    department->name = text(json, "name");
    department->parentId = text(json, "parentId");
    department->md5 = text(json, "md5");
    department->corpId = text(json, "corpId");
    department->userCount = int32(json, "userCount");
    department->sort = decimalText(json, "sn");
    if (!CDepartment::showsOnlineState(department->id))
        department->isShowOnlineState = 0;
    // Nesting is bounded by the JSON parser's own depth limit.
    for (const QJsonObject& element : objectsOf(json, "children")) {
        if (boolean(element, "department")) {
            auto* child = new CDepartment();
            departmentFromJson(element, child);
            department->children.push_back(child);
        } else {
            auto* user = new CUser();
            userFromJson(element, user);
            department->users.push_back(user);
        }
    }
}

void groupMemberFromJson(const QJsonObject& json, CGroupMember* member)
{
    if (!member)
        return;
    member->id = text(json, "userId");
    member->name = text(json, "name");
    member->role = decimalText(json, "role");
}

namespace {

void rebuildMembers(const QJsonObject& json, const char* key, std::list<CGroupMember*>& list)
{
    CGroup::freeMembers(list);
    for (const QJsonObject& element : objectsOf(json, key)) {
        auto* member = new CGroupMember();
        groupMemberFromJson(element, member);
        list.push_back(member);
    }
}

}  // namespace

void groupFromJson(const QJsonObject& json, CGroup* group)
{
    if (!group)
        return;
    std::wstring groupId = text(json, "groupId");
    if (groupId.empty())
        groupId = group->id;
    const std::wstring md5 = text(json, "md5");
    const std::wstring headMd5 = text(json, "headMd5");
    const std::wstring memberMd5 = text(json, "memberMd5");

    bool stored = false;
    if (IGroupSource* source = ModelContext::groupSource()) {
        CGroup copy;
        if (source->storedGroup(groupId, copy)) {
            group->copy(copy);
            stored = true;
        }
    }

    // A part is read when its version key differs from the stored one. An
    // object without the key (a push or a short answer) says nothing about
    // that part: the stored part stays, and only a group with nothing
    // stored takes what the object carries.
    const auto changed = [&json, stored](const char* key, const std::wstring& value, const std::wstring& current) {
        if (!json.contains(QLatin1String(key)))
            return !stored;
        return value != current;
    };
    if (changed("md5", md5, group->md5)) {
        group->id = groupId;
        group->ownerId = text(json, "ownerId");
        group->name = text(json, "name");
        group->intro = text(json, "intro");
        group->disturb = int32(json, "disturb");
        group->top = boolean(json, "top") ? 1 : 0;
        group->topTime = int32(json, "topTime");
        group->showName = boolean(json, "showName") ? 1 : 0;
        group->joinTime = int32(json, "joinTime");
        group->createTime = int32(json, "createTime");
        group->system = boolean(json, "system") ? 1 : 0;
        group->count = int32(json, "count");
        group->fixed = boolean(json, "fixed") ? 1 : 0;
        group->md5 = md5;
    }
    if (changed("headMd5", headMd5, group->headMd5)) {
        group->headMd5 = headMd5;
        rebuildMembers(json, "heads", group->heads);
    }
    if (changed("memberMd5", memberMd5, group->memberMd5)) {
        group->count = int32(json, "count");
        group->memberMd5 = memberMd5;
        rebuildMembers(json, "members", group->members);
    }
}

void lastContactsFromJson(const QJsonObject& json, CSession* session)
{
    if (!session)
        return;
    CMessage message;
    messageFromJson(JsonRead::object(json, "lastMessage"), &message);
    messageDigest(message, *session);
    session->id = message.sessionId();
    session->name = message.sessionName();
    session->time = message.time;
    session->belong = message.belong;
    session->unread = int32(json, "unread");
    session->top = boolean(json, "top") ? 1 : 0;
    if (session->belong == SessionGroup)
        session->disturb = int32(json, "disturb") == 1 ? 1 : 0;
}

void stateFromJson(const QJsonObject& json, CState* state)
{
    if (!state)
        return;
    state->id = text(json, "userId");
    const QJsonValue path = json.value(QLatin1String("path"));
    if (!path.isArray())
        return;
    for (const QJsonValue& element : path.toArray())
        state->paths.push_back(element.toString().toStdWString());
    state->status = stateFromText(text(json, "status"));
    state->time = int64(json, "time");
}

void fileInfoFromJson(const QJsonObject& json, CFileInfo* info)
{
    if (!info)
        return;
    info->id = text(json, "fileId");
    info->sourceId = text(json, "sourceId");
    info->sourceName = text(json, "name");
    info->targetId = text(json, "targetId");
    info->size = int64(json, "size");
    info->name = text(json, "fileName");
    info->action = transferActionFromName(QString::fromStdWString(text(json, "action")));
    info->time = int64(json, "time");
}

void cloudFileFromJson(const QJsonObject& json, CCloudFile* file)
{
    if (!file)
        return;
    file->id = text(json, "id");
    file->name = text(json, "name");
    file->md5 = text(json, "md5");
    file->fileType = text(json, "fileType");
    file->ownerId = text(json, "ownerId");
    file->ownerName = text(json, "ownerName");
    file->description = text(json, "description");
    file->length = int64(json, "length");
    file->createTime = int64(json, "createTime");
}

void shareFolderFromJson(const QJsonObject& json, CCloudData* folder)
{
    if (!folder)
        return;
    folder->type = text(json, "type") == L"01" ? 1 : 0;
    folder->path = text(json, "path");
    folder->extra = text(json, "hint");
    folder->creator = text(json, "creator");
    folder->creatorId = text(json, "creatorId");
    folder->createTime = int64(json, "createTime");
}

void shareMembersFromJson(const QJsonObject& json, CCloudShareRole* role)
{
    if (!role)
        return;
    role->creator = text(json, "creator");
    role->manager = decimalText(json, "manager");
    role->member = decimalText(json, "member");
    role->observer = decimalText(json, "observer");
    for (const QJsonObject& element : objectsOf(json, "members")) {
        auto* member = new CShareMember();
        std::wstring identity = text(element, "identityName");
        for (wchar_t& c : identity) {
            if (c == L'/')
                c = L'\\';
        }
        const std::size_t last = identity.rfind(L'\\');
        if (last == std::wstring::npos) {
            member->name = identity;
            member->departmentPath = identity;
        } else {
            member->name = identity.substr(last + 1);
            member->departmentPath = identity.substr(0, last);
        }
        member->entryId = text(element, "id");
        member->id = text(element, "identityId");
        member->identityType = text(element, "identityType") == L"department" ? 2 : 1;
        role->members.push_back(member);
    }
}
