// libFuzzer entry point for the replies that come over HTTPS, read the way
// the client reads them: the body decoded as the HTTP client keeps it, then
// taken as the server list, as a list reply (the entries of "data"."list"
// and the other lists of "data" read as the entities the services make of
// them) and as a history page (every element read as a message, the oldest
// id and time found as the pull finds them). A server's reply must never
// crash, hang or leak.

#include "foundation/StringUtil.h"
#include "model/JsonRead.h"
#include "fuzz/FuzzUser.h"
#include "model/AttachmentJson.h"
#include "model/Entities.h"
#include "model/EntityJson.h"
#include "model/ModelContext.h"
#include "model/Session.h"
#include "network/BusinessBase.h"
#include "network/http/HttpApi.h"
#include "network/http/HttpClient.h"
#include "network/http/ServerList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <class T> void readEach(void (*read)(const QJsonObject&, T*), const QJsonArray& list)
{
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            continue;
        T entity;
        read(element.toObject(), &entity);
        CDataBase* copy = cloneData(&entity);
        deleteData(copy);
    }
}

void readServerList(const std::wstring& text)
{
    CServerInfo message;
    CServerInfo resource;
    bool fatal = false;
    readServerListReply(text, message, resource, fatal);
}

void readListReply(const QJsonObject& reply)
{
    CBusinessBase::checkReply(reply);
    CHttpApi::checkData(0, reply);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const QJsonObject fields = data.toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!it.value().isArray())
            continue;
        const QJsonArray list = it.value().toArray();
        readEach(&lastContactsFromJson, list);
        readEach(&groupFromJson, list);
        readEach(&groupMemberFromJson, list);
        readEach(&userFromJson, list);
        readEach(&departmentFromJson, list);
        readEach(&friendRequestFromJson, list);
        readEach(&stateFromJson, list);
        readEach(&fileInfoFromJson, list);
        readEach(&cloudFileFromJson, list);
    }
}

void readHistoryPage(const QJsonObject& reply)
{
    if (!CBusinessBase::checkReply(reply).empty())
        return;
    const QJsonArray elements = CBusinessBase::replyData(reply, QStringLiteral("list")).toArray();
    std::wstring oldestId;
    std::int64_t oldestTime = 0;
    for (int i = elements.size() - 1; i >= 0 && oldestId.empty(); --i) {
        const QJsonObject element = elements.at(i).toObject();
        oldestId = element.value(QStringLiteral("id")).toString().toStdWString();
        oldestTime = JsonRead::truncateToInt64(element.value(QStringLiteral("time")).toDouble());
    }
    (void)oldestTime;
    for (int i = elements.size() - 1; i >= 0; --i) {
        if (!elements.at(i).isObject())
            continue;
        CMessage message;
        messageFromJson(elements.at(i).toObject(), &message);
        if (message.attachment)
            attachToStoredJson(*message.attachment);
        CSession digest;
        messageDigest(message, digest);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzUser user;
    ModelContext::setCurrentUserSource(&user);

    // The body as the HTTP client keeps it, then as the services read it.
    const std::wstring text = decodeHttpReply(std::string(reinterpret_cast<const char*>(data), size)).toStdWString();
    readServerList(text);
    const QJsonObject reply = parseJsonObject(text);
    readListReply(reply);
    readHistoryPage(reply);
    return 0;
}
