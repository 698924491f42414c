/*
 * Turns model entities and message attachments into JSON, and compares such JSON with a partial
 * expectation. dumpEntity writes the shared base fields, adds the fields of one branch chosen by
 * runtime type, and recurses through dumpList and dumpAll into the lists an entity points to; a
 * message also passes its attachment to dumpAttach. subsetMismatch then walks an expected value
 * and a dumped one side by side and returns the first difference as text with its path.
 * readJsonFile supplies expectations from disk. The functions share no state, so they can be
 * called in any order.
 */
#include "tests/model/EntityDump.h"
#include "foundation/StringUtil.h"

#include "model/Entities.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// Writes the five fields that every entity carries, whatever its type. QJsonObject::insert
// replaces the value of an existing key, so a branch of dumpEntity that reused one of these names
// would silently overwrite the base value; none does now, and a new field must keep it so.
void dumpBase(const CDataBase& entity, QJsonObject& json)
{
    json.insert("kind", entity.kind);
    json.insert("id", q(entity.id));
    json.insert("name", q(entity.name));
    json.insert("extra", q(entity.extra));
    json.insert("taken", entity.taken);
}

// Keeps the order of the list, which matters because subsetMismatch compares arrays by index. Each
// pointer is dereferenced unchecked, so the list must hold no null. An empty list gives an empty
// array rather than a missing key, so a fixture can expect [].
template <class T, class F>
QJsonArray dumpList(const std::list<T*>& list, F dump)
{
    QJsonArray array;
    for (const T* item : list)
        array.append(dump(*item));
    return array;
}

// Leads dumpList back into dumpEntity, so each element is dumped by its own runtime type: a
// CGroupMember among a group's members carries its role besides the base fields. The recursion
// ends at entities whose lists are empty; an entity reachable from itself would never finish.
QJsonObject dumpAll(const CDataBase& e)
{
    return dumpEntity(e);
}

}  // namespace

// The type tests here are separate ifs, not an else chain, so an attachment that matches several
// of them collects the keys of each. The "kind" value comes from the field while the extra keys
// follow the C++ type, so a dump shows when the two disagree. An attachment matching none of the
// tests yields just the common keys.
QJsonObject dumpAttach(const CMsgAttachBase& a)
{
    QJsonObject json;
    json.insert("kind", a.kind);
    json.insert("attachId", q(a.attachId));
    json.insert("text", q(a.text));
    json.insert("md5", q(a.md5));
    json.insert("length", a.length);
    json.insert("attachExt", q(a.attachExt));
    json.insert("attachPath", q(a.attachPath));
    json.insert("keep", a.keep);
    if (const auto* o = dynamic_cast<const CMsgImg*>(&a)) {
        json.insert("thumbw", o->thumbw);
        json.insert("thumbh", o->thumbh);
    }
    if (const auto* o = dynamic_cast<const CMsgAudio*>(&a))
        json.insert("voicelength", o->voicelength);
    if (const auto* o = dynamic_cast<const CMsgPosition*>(&a)) {
        json.insert("lo", q(o->lo));
        json.insert("la", q(o->la));
    }
    if (const auto* o = dynamic_cast<const CMsgFile*>(&a)) {
        json.insert("isOnline", o->isOnline);
        json.insert("isGroupFile", o->isGroupFile);
    }
    if (const auto* o = dynamic_cast<const CMsgRichTextLink*>(&a)) {
        // Link items are written by this lambda instead of dumpAll, so they get exactly the keys
        // listed here and no base fields.
        json.insert("items", dumpList(o->items, [](const RichLinkItem& i) {
                        QJsonObject item;
                        item.insert("title", q(i.title));
                        item.insert("desc", q(i.desc));
                        item.insert("type", i.type);
                        item.insert("url", q(i.url));
                        item.insert("pubtime", i.pubtime);
                        item.insert("thumburl", q(i.thumburl));
                        item.insert("width", i.width);
                        item.insert("height", i.height);
                        return item;
                    }));
    }
    if (const auto* o = dynamic_cast<const CMsgVideo*>(&a)) {
        json.insert("videolength", o->videolength);
        json.insert("width", o->width);
        json.insert("height", o->height);
    }
    if (const auto* o = dynamic_cast<const CMsgTurnback*>(&a)) {
        json.insert("recallId", q(o->recallId));
        json.insert("recallText", q(o->recallText));
    }
    if (const auto* o = dynamic_cast<const CMsgVideoAudioTalk*>(&a)) {
        json.insert("meetingId", q(o->meetingId));
        json.insert("callFlag", o->callFlag);
        json.insert("action", o->action);
    }
    if (const auto* o = dynamic_cast<const CMsgRemoteControl*>(&a)) {
        json.insert("action", o->action);
        json.insert("nnsid", q(o->nnsid));
        json.insert("nnspw", q(o->nnspw));
    }
    return json;
}

// The branches form an else chain, so the first matching cast wins. A class derived from another
// class tested here must come before its base, or its own fields would be left out. An entity that
// matches no branch is still dumped, with the five base fields alone; a new entity type therefore
// needs a branch before fixtures can check its fields.
QJsonObject dumpEntity(const CDataBase& e)
{
    QJsonObject json;
    dumpBase(e, json);
    if (const auto* o = dynamic_cast<const CUser*>(&e)) {
        json.insert("headImg", q(o->headImg));
        json.insert("headImg2", q(o->headImg2));
        json.insert("mobile", q(o->mobile));
        json.insert("telephone", q(o->telephone));
        json.insert("email", q(o->email));
        json.insert("signature", q(o->signature));
        json.insert("md5", q(o->md5));
        json.insert("sex", o->sex);
        json.insert("isTop", o->isTop);
        json.insert("topTime", o->topTime);
        json.insert("qq", q(o->qq));
        json.insert("weiXin", q(o->weiXin));
        json.insert("idNumber", q(o->idNumber));
        json.insert("entrances", dumpList(o->entrances, dumpAll));
        json.insert("positions", dumpList(o->positions, dumpAll));
        json.insert("talk1", o->talk1);
        json.insert("right1", o->right1);
        json.insert("open1", o->open1);
        json.insert("group1", o->group1);
        json.insert("room", q(o->room));
    } else if (const auto* o = dynamic_cast<const CEntrance*>(&e)) {
        json.insert("subUnitId", q(o->subUnitId));
        json.insert("subUnitName", q(o->subUnitName));
    } else if (const auto* o = dynamic_cast<const CPosition*>(&e)) {
        json.insert("corpId", q(o->corpId));
        json.insert("corpName", q(o->corpName));
        json.insert("departmentId", q(o->departmentId));
        json.insert("departmentName", q(o->departmentName));
        json.insert("pathName", q(o->pathName));
    } else if (const auto* o = dynamic_cast<const CDepartment*>(&e)) {
        json.insert("parentId", q(o->parentId));
        json.insert("md5", q(o->md5));
        json.insert("corpId", q(o->corpId));
        json.insert("userCount", o->userCount);
        json.insert("sort", o->sort);
        // Sub-departments and users are dumped in full, so a whole department tree ends up nested
        // in one object, and a mismatch deep inside is reported with a path such as
        // $.children[0].users[1].name.
        json.insert("children", dumpList(o->children, dumpAll));
        json.insert("users", dumpList(o->users, dumpAll));
        json.insert("isShowOnlineState", o->isShowOnlineState);
    } else if (const auto* o = dynamic_cast<const CGroup*>(&e)) {
        json.insert("ownerId", q(o->ownerId));
        json.insert("intro", q(o->intro));
        json.insert("disturb", o->disturb);
        json.insert("top", o->top);
        json.insert("topTime", o->topTime);
        json.insert("showName", o->showName);
        json.insert("joinTime", o->joinTime);
        json.insert("createTime", o->createTime);
        json.insert("system", o->system);
        json.insert("fixed", o->fixed);
        json.insert("count", o->count);
        json.insert("md5", q(o->md5));
        json.insert("headMd5", q(o->headMd5));
        json.insert("heads", dumpList(o->heads, dumpAll));
        json.insert("memberMd5", q(o->memberMd5));
        json.insert("members", dumpList(o->members, dumpAll));
        json.insert("sort", o->sort);
    } else if (const auto* o = dynamic_cast<const CGroupMember*>(&e)) {
        json.insert("role", o->role);
    } else if (const auto* o = dynamic_cast<const CMessage*>(&e)) {
        json.insert("sourceId", q(o->sourceId));
        json.insert("sourceName", q(o->sourceName));
        json.insert("targetId", q(o->targetId));
        json.insert("targetName", q(o->targetName));
        // QJsonValue can be built from bool, int, qint64 and double, so an integer of another
        // type, such as long, would be an ambiguous argument. The cast selects the 64-bit
        // constructor; the other casts to qint64 below work the same way.
        json.insert("time", static_cast<qint64>(o->time));
        json.insert("des", o->des);
        json.insert("status", o->status);
        json.insert("belong", o->belong);
        json.insert("isContinuity", o->isContinuity);
        json.insert("isLocal", o->isLocal);
        json.insert("callback", o->callback);
        // A message without an attachment still gets the key, holding JSON null. A fixture can
        // thus expect null explicitly, while leaving the key out of the fixture means the
        // attachment is not checked.
        if (o->attachment)
            json.insert("attachment", dumpAttach(*o->attachment));
        else
            json.insert("attachment", QJsonValue());
    } else if (const auto* o = dynamic_cast<const CSession*>(&e)) {
        json.insert("belong", o->belong);
        json.insert("unread", o->unread);
        json.insert("disturb", o->disturb);
        json.insert("top", o->top);
        json.insert("desc", q(o->desc));
        json.insert("time", static_cast<qint64>(o->time));
    } else if (const auto* o = dynamic_cast<const CHello*>(&e)) {
        json.insert("targetId", q(o->targetId));
        json.insert("mesSvrId", q(o->mesSvrId));
        json.insert("fromType", o->fromType);
        json.insert("sourceType", o->sourceType);
        json.insert("status", o->status);
        json.insert("time", static_cast<qint64>(o->time));
        json.insert("message", q(o->message));
        json.insert("des", o->des);
        json.insert("read", o->read);
    } else if (const auto* o = dynamic_cast<const CState*>(&e)) {
        // The paths are plain strings, not pointers to entities, so dumpList does not fit and the
        // array is built by hand.
        QJsonArray paths;
        for (const std::wstring& path : o->paths)
            paths.append(q(path));
        json.insert("paths", paths);
        json.insert("status", o->status);
        json.insert("time", static_cast<qint64>(o->time));
    } else if (const auto* o = dynamic_cast<const CPhoto*>(&e)) {
        // Just the presence of a valid image is recorded; two photos with different pixels but
        // equal other fields give the same dump.
        json.insert("hasImage", o->image.isValid());
        json.insert("path", q(o->path));
    } else if (const auto* o = dynamic_cast<const CCloudFile*>(&e)) {
        json.insert("md5", q(o->md5));
        json.insert("fileType", q(o->fileType));
        json.insert("ownerId", q(o->ownerId));
        json.insert("ownerName", q(o->ownerName));
        json.insert("description", q(o->description));
        json.insert("length", static_cast<qint64>(o->length));
        json.insert("createTime", static_cast<qint64>(o->createTime));
        json.insert("path", q(o->path));
    } else if (const auto* o = dynamic_cast<const CQuickReply*>(&e)) {
        json.insert("md5", q(o->md5));
        // The values are already a QStringList, so they need no conversion through q().
        json.insert("values", QJsonArray::fromStringList(o->values));
    } else if (const auto* o = dynamic_cast<const CCloudData*>(&e)) {
        json.insert("type", o->type);
        json.insert("path", q(o->path));
        json.insert("creator", q(o->creator));
        json.insert("creatorId", q(o->creatorId));
        json.insert("createTime", static_cast<qint64>(o->createTime));
    } else if (const auto* o = dynamic_cast<const CApp*>(&e)) {
        json.insert("appType", q(o->appType));
        json.insert("desc", q(o->desc));
        json.insert("url", q(o->url));
        json.insert("configUrl", q(o->configUrl));
        json.insert("iconUrl", q(o->iconUrl));
        json.insert("iconMd5", q(o->iconMd5));
        json.insert("iconSize", static_cast<qint64>(o->iconSize));
        json.insert("iconId", q(o->iconId));
        json.insert("status", o->status);
        json.insert("isVisible", o->isVisible);
        json.insert("iconExt", q(o->iconExt));
        json.insert("md5", q(o->md5));
        json.insert("defaultBrowser", o->defaultBrowser);
        json.insert("unreadUrl", q(o->unreadUrl));
        json.insert("unreadCount", o->unreadCount);
        json.insert("cleanUnreadUrl", q(o->cleanUnreadUrl));
    } else if (const auto* o = dynamic_cast<const CFileInfo*>(&e)) {
        json.insert("attachId", q(o->attachId));
        json.insert("sourceId", q(o->sourceId));
        json.insert("sourceName", q(o->sourceName));
        json.insert("targetId", q(o->targetId));
        json.insert("size", static_cast<qint64>(o->size));
        json.insert("time", static_cast<qint64>(o->time));
        json.insert("action", o->action);
        json.insert("belong", o->belong);
        json.insert("localPath", q(o->localPath));
        json.insert("des", o->des);
        json.insert("tag", o->tag);
        json.insert("waiting", o->waiting);
        // Reduced to whether the pointer is set; what it points to is not part of the dump.
        json.insert("hasOnlineFile", !o->onlineFile.isNull());
    } else if (const auto* o = dynamic_cast<const CCircleMessage*>(&e)) {
        json.insert("update", o->update);
        json.insert("news", o->news);
        json.insert("message", o->message);
    } else if (const auto* o = dynamic_cast<const CCloudShareRole*>(&e)) {
        json.insert("creator", q(o->creator));
        json.insert("manager", o->manager);
        json.insert("member", o->member);
        json.insert("observer", o->observer);
        json.insert("members", dumpList(o->members, dumpAll));
    } else if (const auto* o = dynamic_cast<const CShareMember*>(&e)) {
        json.insert("identityType", o->identityType);
        json.insert("entryId", q(o->entryId));
        json.insert("departmentPath", q(o->departmentPath));
    } else if (const auto* o = dynamic_cast<const CDataList*>(&e)) {
        // Each element picks its own branch, so a list mixing entity types is dumped correctly.
        json.insert("items", dumpList(o->items, dumpAll));
    }
    return json;
}

// The type of the expected value decides how to compare. Keys found only in actual are ignored at
// every depth, but arrays must match in length. For example, expecting {"members":[{"id":"a"}]}
// from {"members":[{"id":"b","role":1}]} descends through $.members and $.members[0], skips role,
// and returns $.members[0].id: expected ["a"], got ["b"].
QString subsetMismatch(const QJsonValue& expected, const QJsonValue& actual, const QString& path)
{
    if (expected.isObject()) {
        // Checked before converting, because toObject() on another type returns an empty object:
        // an expected {} would then match a number or a string.
        if (!actual.isObject())
            return path + QStringLiteral(": expected an object");
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        // QJsonObject iterates in sorted key order, so the difference reported first is the first
        // by key name, not by position in the fixture. The key is looked up with contains() so
        // that an absent key is told apart from one holding null.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!a.contains(it.key()))
                return path + "." + it.key() + QStringLiteral(": missing");
            const QString inner = subsetMismatch(it.value(), a.value(it.key()), path + "." + it.key());
            if (!inner.isEmpty())
                return inner;
        }
        return QString();
    }
    if (expected.isArray()) {
        if (!actual.isArray())
            return path + QStringLiteral(": expected an array");
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // Without this check surplus elements in actual would go unnoticed, since the loop runs
        // over the expected ones alone. An expected [] is therefore a real demand for emptiness.
        if (e.size() != a.size())
            return path + QStringLiteral(": %1 elements instead of %2").arg(a.size()).arg(e.size());
        for (int i = 0; i < e.size(); ++i) {
            const QString inner = subsetMismatch(e.at(i), a.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!inner.isEmpty())
                return inner;
        }
        return QString();
    }
    // Numbers are compared as doubles, so it makes no difference whether a side was stored as an
    // integer or as floating point. Above 2^53 neighbouring integers can share a double and so
    // compare equal. Unequal numbers fall through to the message at the end.
    if (expected.isDouble() && actual.isDouble()) {
        if (expected.toDouble() == actual.toDouble())
            return QString();
    } else if (expected == actual) {
        // Strings, booleans and null must agree in type as well as value: an expected 1 does not
        // match "1".
        return QString();
    }
    // QJsonDocument takes only an object or array at its top, so each value is wrapped in a
    // one-element array; that is why the message shows brackets around plain values. Passing both
    // texts to one arg() call substitutes them together, so a %2 inside the expected text is not
    // taken for a placeholder.
    return path + QStringLiteral(": expected %1, got %2")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact)),
                           QString::fromUtf8(QJsonDocument(QJsonArray{actual}).toJson(QJsonDocument::Compact)));
}

// An unopenable file, malformed JSON and a top-level array all give the same empty object, as does
// a file holding {}. Callers that need the content must check for emptiness themselves.
QJsonObject readJsonFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}
