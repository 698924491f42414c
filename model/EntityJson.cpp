/*
 * Turns the server's JSON objects into model entities, one reader for each kind of object. A
 * reader returns at once on a null entity and otherwise assigns fields from the keys, mostly
 * through JsonRead. Nested objects go to the matching reader: departmentFromJson calls itself and
 * userFromJson, which calls corpFromJson and positionFromJson. Child entities are created with new
 * and put into the parent's list, which then holds them. groupFromJson differs from the rest in
 * that it starts from the stored group and replaces just the parts whose version key changed.
 */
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


namespace {

// The elements of an array value, each as an object (elements that are not
// objects read as empty objects and still make an entity).
QList<QJsonObject> objectsOf(const QJsonObject& json, const char* key)
{
    // Stays empty when the key is absent or its value is no array, so callers can loop over the
    // result without a check of their own.
    QList<QJsonObject> objects;
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isArray())
        return objects;
    for (const QJsonValue& element : value.toArray())
        objects.append(element.isObject() ? element.toObject() : QJsonObject());
    return objects;
}

// Goes through QString because its toLower handles full Unicode and does not depend on the system
// locale.
std::wstring lower(const std::wstring& value)
{
    return QString::fromStdWString(value).toLower().toStdWString();
}

}  // namespace

// Overwrites the listed fields even when their keys are absent, so the JSON has to be a complete
// application record; only the two fields of the extra configuration can keep their old values.
void appListFromJson(const QJsonObject& json, CApp* app)
{
    if (!app)
        return;
    app->id = JsonRead::text(json, "appId");
    app->name = JsonRead::text(json, "appName");
    app->appType = JsonRead::text(json, "appType");
    app->desc = JsonRead::text(json, "appDesc");
    app->url = JsonRead::text(json, "appHomeUrl");
    app->configUrl = JsonRead::text(json, "appConfigUrl");
    app->iconUrl = JsonRead::text(json, "fileUrl");
    app->iconMd5 = JsonRead::text(json, "fileMd5");
    app->iconSize = JsonRead::numberText(json, "fileSize");
    app->iconId = JsonRead::text(json, "fileId");
    app->unreadUrl = JsonRead::text(json, "unreadUrl");
    const std::wstring status = JsonRead::text(json, "status");
    // The text "02" becomes 1 and "03" becomes 2; any other text, and a missing status, becomes 0.
    app->status = status == L"02" ? 1 : status == L"03" ? 2 : 0;
    // Only the number 1 makes the application visible, so a missing key hides it.
    app->isVisible = JsonRead::int32(json, "visible") == 1 ? 1 : 0;
    app->iconExt = JsonRead::text(json, "ext");
    app->md5 = JsonRead::text(json, "md5");
    // The extra configuration is a JSON text inside a JSON string.
    const std::wstring extra = JsonRead::text(json, "extalConfig");
    // With no extra text, defaultBrowser and cleanUnreadUrl keep what the entity already had.
    if (!extra.empty())
        appExtraConfigFromJson(parseJsonObject(extra), app);
}

void appExtraConfigFromJson(const QJsonObject& json, CApp* app)
{
    if (!app)
        return;
    // The flag is sent as text and compared without regard to case, so "True" gives 1. A JSON
    // boolean reads as empty text and gives 0.
    app->defaultBrowser = lower(JsonRead::text(json, "defaultBrowser")) == L"true" ? 1 : 0;
    app->cleanUnreadUrl = JsonRead::text(json, "clean_unread_url");
}

void helloFromJson(const QJsonObject& json, CHello* hello)
{
    if (!hello)
        return;
    // The entity is keyed by the other user's id, not by the id of the record, which goes to
    // mesSvrId. Records about the same user therefore share one id.
    hello->id = JsonRead::text(json, "targetId");
    hello->targetId = hello->id;
    hello->name = JsonRead::text(json, "targetName");
    hello->mesSvrId = JsonRead::text(json, "id");
    hello->time = JsonRead::int64(json, "time");
    hello->message = JsonRead::text(json, "message");
    hello->status = JsonRead::int32(json, "status");
    hello->read = JsonRead::boolean(json, "read") ? 1 : 0;
    // Has to follow the reading of "status", because an accepted request counts as status 1
    // whatever number the server sent.
    if (lower(JsonRead::text(json, "biz")) == L"acceptfriend")
        hello->status = 1;
    hello->fromType = 0;
    hello->des = 1;
}

// Fills the same entity as helloFromJson from an object that names the other user with "userId"
// and "name" instead of "targetId" and "targetName". The read flag is not touched here.
void friendRequestFromJson(const QJsonObject& json, CHello* hello)
{
    if (!hello)
        return;
    hello->id = JsonRead::text(json, "userId");
    hello->targetId = hello->id;
    hello->name = JsonRead::text(json, "name");
    hello->mesSvrId = JsonRead::text(json, "id");
    hello->time = JsonRead::int64(json, "time");
    hello->message = JsonRead::text(json, "message");
    hello->status = JsonRead::int32(json, "status");
    hello->fromType = 0;
    hello->des = 1;
}

// Builds a chat message out of a friendship event, with a prompt text chosen by "biz" as its
// content.
void friendEventFromJson(const QJsonObject& json, CMessage* message)
{
    if (!message)
        return;
    message->id = JsonRead::text(json, "id");
    message->time = JsonRead::int64(json, "time");
    message->sourceId = JsonRead::text(json, "userId");
    message->sourceName = JsonRead::text(json, "name");
    message->targetId = JsonRead::text(json, "targetId");
    message->targetName = JsonRead::text(json, "targetName");
    const std::wstring biz = JsonRead::text(json, "biz");
    // The three words are compared with exact case; for any other word the prompt keeps the text
    // it was constructed with, and the message still gets its attachment.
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
    // One pass over the keys the object has (an organisation sends tens of
    // thousands of users with a handful of keys each) instead of a look-up
    // per known key. What an absent key gives is set first: empty texts, 0
    // and false; the permissions keep what they were.
    user->id.clear();
    user->name.clear();
    user->headImg.clear();
    user->mobile.clear();
    user->telephone.clear();
    user->email.clear();
    user->signature.clear();
    user->sex = 0;
    user->isTop = 0;
    user->topTime = 0;
    user->md5.clear();
    user->qq.clear();
    user->weiXin.clear();
    user->idNumber.clear();
    user->room.clear();
    // A value that is not a string leaves the field as cleared above, the same result as an absent
    // key.
    const auto textOf = [](const QJsonValue& value, std::wstring& field) {
        if (value.isString())
            field = value.toString().toStdWString();
    };
    const auto flagOf = [](const QJsonValue& value, std::uint8_t& field) {
        // Permissions are taken only from booleans; anything else keeps them.
        if (value.isBool())
            field = value.toBool() ? 1 : 0;
    };
    // Does for a value already at hand what objectsOf does for a key: anything but an array makes
    // no entity, and an element that is not an object makes one from an empty object.
    const auto objectsIn = [](const QJsonValue& value, auto make) {
        if (!value.isArray())
            return;
        for (const QJsonValue& element : value.toArray())
            make(element.isObject() ? element.toObject() : QJsonObject());
    };
    // Keys not named in the chain are skipped. A new field needs both a branch here and a default
    // above, or a reused entity would keep its old value when the key is absent.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("userId"))
            textOf(value, user->id);
        else if (key == QLatin1String("name"))
            textOf(value, user->name);
        else if (key == QLatin1String("headImg"))
            textOf(value, user->headImg);
        else if (key == QLatin1String("mobile"))
            textOf(value, user->mobile);
        else if (key == QLatin1String("telephone"))
            textOf(value, user->telephone);
        else if (key == QLatin1String("email"))
            textOf(value, user->email);
        else if (key == QLatin1String("signature"))
            textOf(value, user->signature);
        else if (key == QLatin1String("sex"))
            user->sex = value.isDouble() ? JsonRead::wholeInt32(value.toDouble()) : 0;
        else if (key == QLatin1String("top"))
            user->isTop = value.isBool() && value.toBool() ? 1 : 0;
        else if (key == QLatin1String("topTime"))
            user->topTime = value.isDouble() ? JsonRead::wholeInt32(value.toDouble()) : 0;
        else if (key == QLatin1String("md5"))
            textOf(value, user->md5);
        else if (key == QLatin1String("qq"))
            textOf(value, user->qq);
        else if (key == QLatin1String("weiXin"))
            textOf(value, user->weiXin);
        else if (key == QLatin1String("idNumber"))
            textOf(value, user->idNumber);
        else if (key == QLatin1String("room"))
            textOf(value, user->room);
        else if (key == QLatin1String("talk"))
            flagOf(value, user->talk1);
        else if (key == QLatin1String("right"))
            flagOf(value, user->right1);
        else if (key == QLatin1String("open"))
            flagOf(value, user->open1);
        else if (key == QLatin1String("group"))
            flagOf(value, user->group1);
        else if (key == QLatin1String("entrance"))
            objectsIn(value, [user](const QJsonObject& element) {
                // Entrances and positions are not cleared at the start, so reading into a user
                // that already has some adds to them.
                auto* entrance = new CEntrance();
                corpFromJson(element, entrance);
                user->entrances.push_back(entrance);
            });
        else if (key == QLatin1String("position"))
            objectsIn(value, [user](const QJsonObject& element) {
                auto* position = new CPosition();
                positionFromJson(element, position);
                user->positions.push_back(position);
            });
    }
}

void corpFromJson(const QJsonObject& json, CEntrance* entrance)
{
    if (!entrance)
        return;
    entrance->id = JsonRead::text(json, "corpId");
    entrance->name = JsonRead::text(json, "name");
    entrance->subUnitId = JsonRead::text(json, "subUnitId");
    // A corporation without sub-units stands for its own sub-unit. With corpId "c1" and no
    // subUnitId, both id and subUnitId become "c1"; the name falls back in the same way.
    if (entrance->subUnitId.empty())
        entrance->subUnitId = entrance->id;
    entrance->subUnitName = JsonRead::text(json, "subUnitName");
    if (entrance->subUnitName.empty())
        entrance->subUnitName = entrance->name;
}

void positionFromJson(const QJsonObject& json, CPosition* position)
{
    if (!position)
        return;
    // The keys are crossed here: "name" holds the department's name, while the position's own name
    // comes under "position". The entity's id is not set.
    position->corpId = JsonRead::text(json, "corpId");
    position->corpName = JsonRead::text(json, "corpName");
    position->departmentId = JsonRead::text(json, "departmentId");
    position->departmentName = JsonRead::text(json, "name");
    position->name = JsonRead::text(json, "position");
    position->pathName = JsonRead::text(json, "pathName");
}

// Reads a department and, by recursion, everything below it. Children and users are appended, so
// the target should start with empty lists.
void departmentFromJson(const QJsonObject& json, CDepartment* department)
{
    if (!department)
        return;
    department->id = JsonRead::text(json, "departmentId");
    department->name = JsonRead::text(json, "name");
    department->parentId = JsonRead::text(json, "parentId");
    department->md5 = JsonRead::text(json, "md5");
    department->corpId = JsonRead::text(json, "corpId");
    department->userCount = JsonRead::int32(json, "userCount");
    department->sort = JsonRead::decimalText(json, "sn");
    // Only ever switches the flag off; for an ordinary department it keeps its value, which is 1
    // in a new entity. The id must have been read before this test.
    if (!CDepartment::showsOnlineState(department->id))
        department->isShowOnlineState = 0;
    // Nesting is bounded by the JSON parser's own depth limit.
    for (const QJsonObject& element : objectsOf(json, "children")) {
        // One array mixes sub-departments and users, told apart by the "department" flag. An
        // element without the flag, or one that is no object, becomes a user, in the latter case
        // with an empty id.
        if (JsonRead::boolean(element, "department")) {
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

// Used for both the "heads" and the "members" list of a group.
void groupMemberFromJson(const QJsonObject& json, CGroupMember* member)
{
    if (!member)
        return;
    member->id = JsonRead::text(json, "userId");
    member->name = JsonRead::text(json, "name");
    member->role = JsonRead::decimalText(json, "role");
}

namespace {

void rebuildMembers(const QJsonObject& json, const char* key, std::list<CGroupMember*>& list)
{
    // The old members are freed first, so an object whose version key changed but which lacks the
    // array leaves the list empty.
    CGroup::freeMembers(list);
    for (const QJsonObject& element : objectsOf(json, key)) {
        auto* member = new CGroupMember();
        groupMemberFromJson(element, member);
        list.push_back(member);
    }
}

}  // namespace

// The stored group comes first and the server's parts are laid over it. If the stored md5 is "a"
// and headMd5 is "b", an answer with md5 "c" and headMd5 "b" rewrites the properties but keeps the
// heads; without a memberMd5 key the members stay too.
void groupFromJson(const QJsonObject& json, CGroup* group)
{
    if (!group)
        return;
    // Settled before the stored group is copied in, because that copy overwrites group->id. An
    // object without an id means the group the caller passed.
    std::wstring groupId = JsonRead::text(json, "groupId");
    if (groupId.empty())
        groupId = group->id;
    const std::wstring md5 = JsonRead::text(json, "md5");
    const std::wstring headMd5 = JsonRead::text(json, "headMd5");
    const std::wstring memberMd5 = JsonRead::text(json, "memberMd5");

    bool stored = false;
    // Without a source, or when it does not know the id, stored stays false and the caller's
    // entity is the base that the versions are compared with.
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
        group->ownerId = JsonRead::text(json, "ownerId");
        group->name = JsonRead::text(json, "name");
        group->intro = JsonRead::text(json, "intro");
        group->disturb = JsonRead::int32(json, "disturb");
        group->top = JsonRead::boolean(json, "top") ? 1 : 0;
        group->topTime = JsonRead::int32(json, "topTime");
        group->showName = JsonRead::boolean(json, "showName") ? 1 : 0;
        group->joinTime = JsonRead::int32(json, "joinTime");
        group->createTime = JsonRead::int32(json, "createTime");
        group->system = JsonRead::boolean(json, "system") ? 1 : 0;
        group->count = JsonRead::int32(json, "count");
        group->fixed = JsonRead::boolean(json, "fixed") ? 1 : 0;
        // Stored together with the part it describes, so that the next answer with the same marker
        // skips this block.
        group->md5 = md5;
    }
    if (changed("headMd5", headMd5, group->headMd5)) {
        group->headMd5 = headMd5;
        rebuildMembers(json, "heads", group->heads);
    }
    if (changed("memberMd5", memberMd5, group->memberMd5)) {
        // The count is read here as well as among the properties, since the member list can change
        // while md5 stays the same.
        group->count = JsonRead::int32(json, "count");
        group->memberMd5 = memberMd5;
        rebuildMembers(json, "members", group->members);
    }
}

// Derives the session from its last message, so id, name, time and belong come from the message
// and only the unread, top and disturb values from the outer object.
void lastContactsFromJson(const QJsonObject& json, CSession* session)
{
    if (!session)
        return;
    CMessage message;
    messageFromJson(JsonRead::object(json, "lastMessage"), &message);
    // Runs before the assignments below, so the values they set are the ones that remain.
    messageDigest(message, *session);
    session->id = message.sessionId();
    session->name = message.sessionName();
    session->time = message.time;
    session->belong = message.belong;
    session->unread = JsonRead::count(json, "unread");
    session->top = JsonRead::boolean(json, "top") ? 1 : 0;
    // Depends on belong being set just above. For other sessions the disturb value is left as it
    // was.
    if (session->belong == SessionGroup)
        session->disturb = JsonRead::int32(json, "disturb") == 1 ? 1 : 0;
}

void stateFromJson(const QJsonObject& json, CState* state)
{
    if (!state)
        return;
    state->id = JsonRead::text(json, "userId");
    const QJsonValue path = json.value(QLatin1String("path"));
    // Without a path array only the id is filled; status and time keep the caller's values.
    if (!path.isArray())
        return;
    // An element that is not a string still adds an entry, an empty one.
    for (const QJsonValue& element : path.toArray())
        state->paths.push_back(element.toString().toStdWString());
    state->status = stateFromText(JsonRead::text(json, "status"));
    state->time = JsonRead::int64(json, "time");
}

void fileInfoFromJson(const QJsonObject& json, CFileInfo* info)
{
    if (!info)
        return;
    info->id = JsonRead::text(json, "fileId");
    info->sourceId = JsonRead::text(json, "sourceId");
    // Here "name" belongs to the source user; the file's name comes under "fileName".
    info->sourceName = JsonRead::text(json, "name");
    info->targetId = JsonRead::text(json, "targetId");
    info->size = JsonRead::int64(json, "size");
    info->name = JsonRead::text(json, "fileName");
    // The action arrives as a word, matched without regard to case; an unlisted word gives
    // TransferUnknown.
    info->action = transferActionFromName(QString::fromStdWString(JsonRead::text(json, "action")));
    info->time = JsonRead::int64(json, "time");
}

// A plain key-to-field copy in which every field listed is overwritten, with empty text or 0 for
// an absent key.
void cloudFileFromJson(const QJsonObject& json, CCloudFile* file)
{
    if (!file)
        return;
    file->id = JsonRead::text(json, "id");
    file->name = JsonRead::text(json, "name");
    file->md5 = JsonRead::text(json, "md5");
    file->fileType = JsonRead::text(json, "fileType");
    file->ownerId = JsonRead::text(json, "ownerId");
    file->ownerName = JsonRead::text(json, "ownerName");
    file->description = JsonRead::text(json, "description");
    file->length = JsonRead::int64(json, "length");
    file->createTime = JsonRead::int64(json, "createTime");
}

void shareFolderFromJson(const QJsonObject& json, CCloudData* folder)
{
    if (!folder)
        return;
    // Only the text "01" gives 1. The folder's id and name are not read here, so they stay as the
    // caller set them.
    folder->type = JsonRead::text(json, "type") == L"01" ? 1 : 0;
    folder->path = JsonRead::text(json, "path");
    folder->extra = JsonRead::text(json, "hint");
    folder->creator = JsonRead::text(json, "creator");
    folder->creatorId = JsonRead::text(json, "creatorId");
    folder->createTime = JsonRead::int64(json, "createTime");
}

// Overwrites the creator and the three role numbers, but appends the members to those already in
// the role.
void shareMembersFromJson(const QJsonObject& json, CCloudShareRole* role)
{
    if (!role)
        return;
    role->creator = JsonRead::text(json, "creator");
    role->manager = JsonRead::decimalText(json, "manager");
    role->member = JsonRead::decimalText(json, "member");
    role->observer = JsonRead::decimalText(json, "observer");
    for (const QJsonObject& element : objectsOf(json, "members")) {
        auto* member = new CShareMember();
        std::wstring identity = JsonRead::text(element, "identityName");
        // Both separators are brought to one form first, so that a single search finds the last
        // one and the stored path is uniform.
        for (wchar_t& c : identity) {
            if (c == L'/')
                c = L'\\';
        }
        // The part after the last separator is the name and the rest is the path: "Corp/Sales/Ann"
        // gives the name "Ann" and the path "Corp\Sales". Without a separator both fields get the
        // whole text.
        const std::size_t last = identity.rfind(L'\\');
        if (last == std::wstring::npos) {
            member->name = identity;
            member->departmentPath = identity;
        } else {
            member->name = identity.substr(last + 1);
            member->departmentPath = identity.substr(0, last);
        }
        // Two ids are kept apart: entryId is that of the share entry, while id is that of the user
        // or department it refers to.
        member->entryId = JsonRead::text(element, "id");
        member->id = JsonRead::text(element, "identityId");
        // Everything but the exact word "department" counts as 1, a missing type included.
        member->identityType = JsonRead::text(element, "identityType") == L"department" ? 2 : 1;
        role->members.push_back(member);
    }
}
