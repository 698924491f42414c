/*
 * Shared groundwork for the business services, covering both directions of a request. Going out,
 * prepareMessage() fills in a message and sendRequest() wraps data in an envelope and queues it.
 * Coming back, checkedReply() sorts a reply into error, unchanged or usable before a handler
 * applies it. The account's data comes from the data centre, which can be null, so each function
 * that reads it has a path for that.
 */
#include "services/ServiceBase.h"

#include "foundation/Log.h"
#include "model/Entrance.h"
#include "model/Message.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UIObserverManager.h"

#include <QDateTime>
#include <QJsonArray>

const wchar_t* const kUnavailableText = L"该功能暂不可用";

CServiceBase::CServiceBase(CBusinessObserverManager* bus)
    : CBusinessBase(bus)
{
}

// Returns once the envelope is queued, without waiting for an answer. An empty result means
// nothing was sent.
QJsonObject CServiceBase::sendRequest(ActionCode code, const QJsonObject& data, bool withData) const
{
    CMessageQueue* queue = messageQueue();
    if (!queue)
        return {};
    QJsonObject envelope = makeEnvelope(code);
    if (withData)
        envelope.insert(QStringLiteral("data"), data);
    queue->push(envelope);
    return envelope;
}

void CServiceBase::postUi(int module, int subCode, const std::wstring& text, const std::wstring& text2,
    const CDataBase* payload)
{
    if (CUIObserverManager* ui = CUIObserverManager::current())
        ui->notify(module, subCode, text, text2, payload);
}

// On false, out keeps its former content.
bool CServiceBase::ReplyCheck::list(const char* key, QJsonArray& out) const
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (!value.isArray())
        return false;
    out = value.toArray();
    return true;
}

// On an error, data, unchanged and store keep their defaults. A check that converts to true can
// still have a null store, so handlers must test store separately.
CServiceBase::ReplyCheck CServiceBase::checkedReply(const QJsonObject& reply, const QString& md5Key) const
{
    ReplyCheck check;
    check.error = checkReply(reply);
    if (!check.error.empty())
        return check;
    check.data = reply.value(QStringLiteral("data")).toObject();
    check.unchanged = !md5Key.isEmpty() && replyMatches(reply, md5Key);
    check.store = dataCenter();
    return check;
}

void CServiceBase::logUnavailable(const char* operation)
{
    writeLogUtf8("unavailable", std::string(operation) + " is not yet available in this build");
}

bool CServiceBase::isAppliedLoginReply(const QJsonObject& reply)
{
    if (!replyError(reply).empty())
        return false;
    const std::wstring ticket = replyData(reply, QStringLiteral("ticket")).toString().toStdWString();
    CDataCenter* data = dataCenter();
    // An empty ticket never counts as applied, even if the data centre's own ticket is empty as
    // well.
    return data && !ticket.empty() && data->ticket() == ticket;
}

std::wstring CServiceBase::ownCorporations()
{
    CDataCenter* data = dataCenter();
    if (!data)
        return {};
    const CUser user = data->currentUserCopy();
    std::wstring ids;
    // A flag, not ids.empty(), decides on the comma, because a null entry adds no text yet keeps
    // its place: 7, null, 9 gives "7,,9", and null, 9 gives ",9".
    bool first = true;
    for (const CEntrance* entrance : user.entrances) {
        if (!first)
            ids += L',';
        first = false;
        if (entrance)
            ids += entrance->id;
    }
    return ids;
}

// Overwrites most fields of message, so the caller must set an attachment or a different status
// afterwards. Without a data centre the message is still prepared, with the sender taken from a
// default CUser.
void CServiceBase::prepareMessage(const std::wstring& targetId, int conversationKind, int callback,
    CMessage& message)
{
    CSession entry;
    CDataCenter* data = dataCenter();
    CUser user;
    if (data) {
        data->recentSessions().getSession(targetId, entry);
        user = data->currentUserCopy();
    }
    // An id already present is kept, so a message sent again stays the same message.
    if (message.id.empty())
        message.id = newRequestId();
    message.sourceId = user.id;
    message.sourceName = user.name;
    message.targetId = targetId;
    message.targetName = entry.name;
    message.belong = conversationKind;
    message.setAttachment(nullptr);
    message.status = MessageSending;
    message.time = QDateTime::currentMSecsSinceEpoch();
    message.des = 0;
    message.isContinuity = 1;
    message.isLocal = 1;
    message.callback = callback;
}
