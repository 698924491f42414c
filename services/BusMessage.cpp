#include "services/BusMessage.h"

#include "model/DataList.h"
#include "model/RecentSessionList.h"
#include "model/Message.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"

#include <list>

CBusMessage::CBusMessage(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusMessage::~CBusMessage()
{
    leaveBus();
}

void CBusMessage::sendText(const std::wstring&, int, const std::wstring&, int, CMessage*)
{
    logUnavailable("CBusMessage::sendText");
}

void CBusMessage::sendImage(const std::wstring&, int, const std::wstring&, int, CMessage*)
{
    logUnavailable("CBusMessage::sendImage");
}

void CBusMessage::sendFile(const std::wstring&, int, const std::wstring&, int, CMessage*)
{
    logUnavailable("CBusMessage::sendFile");
}

std::wstring CBusMessage::sendShake(const std::wstring&, int, CMessage*)
{
    logUnavailable("CBusMessage::sendShake");
    return kUnavailableText;
}

void CBusMessage::resendMessage(const CMessage&)
{
    logUnavailable("CBusMessage::resendMessage");
}

std::wstring CBusMessage::forwardMessage(CMessage*, const std::wstring&, int)
{
    logUnavailable("CBusMessage::forwardMessage");
    return kUnavailableText;
}

void CBusMessage::sendFileInfoMessage(const std::wstring&, int, const CCloudFile&)
{
    logUnavailable("CBusMessage::sendFileInfoMessage");
}

void CBusMessage::sendBurnReceipt(const CMessage&)
{
    logUnavailable("CBusMessage::sendBurnReceipt");
}

void CBusMessage::recallMessage(const std::wstring&, int, const std::wstring&, CMessage*)
{
    logUnavailable("CBusMessage::recallMessage");
}

void CBusMessage::sendRead(const std::wstring& conversationId, int conversationKind)
{
    sendRequest(ActionCode::read,
        QJsonObject{{QStringLiteral("id"), QString::fromStdWString(conversationId)},
            {QStringLiteral("type"), QString::fromStdWString(sessionTypeName(conversationKind))}});
    CSession conversation;
    if (CDataCenter* data = dataCenter())
        data->recentSessions().setUnread(conversationId, 0, conversation);
    postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, conversationId, std::wstring(), &conversation);
}

void CBusMessage::loadHistory(const std::wstring& conversationId, int conversationKind,
    const std::wstring& fromMessageId)
{
    CDataCenter* data = dataCenter();
    std::list<CMessage*> page;
    if (data)
        data->getMessagesBefore(conversationId, fromMessageId, conversationKind, kHistoryPage, page);
    // A message not marked as following its predecessor without a gap means
    // the server holds messages the store lacks.
    bool gap = false;
    for (const CMessage* message : page)
        gap = gap || message->isContinuity != 1;
    if (!gap && !page.empty()) {
        CDataList list;
        for (CMessage* message : page)
            list.add(message);
        for (CMessage* message : page)
            deleteData(message);
        postUi(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, conversationId, std::wstring(), &list);
        return;
    }
    for (CMessage* message : page)
        deleteData(message);
    // Filling the gap needs the server's history, which this build does not fetch yet.
    logUnavailable("CBusMessage::loadHistory (server history)");
    postUi(UiNotifyModule::HistoryPage, UiNotifyResult::Failed, conversationId, kUnavailableText);
}

void CBusMessage::requestLastContacts(double fromTime)
{
    sendRequest(ActionCode::listLastContact, QJsonObject{{QStringLiteral("fromTime"), fromTime}});
}

bool CBusMessage::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) == ActionCode::login)
        onLoginReply(reply);
    return true;
}

void CBusMessage::onLoginReply(const QJsonObject& reply)
{
    // The login service, offered the reply first, has loaded this account's
    // recent list, unless it refused the reply.
    if (!isAppliedLoginReply(reply))
        return;
    CDataCenter* data = dataCenter();
    requestLastContacts(data ? static_cast<double>(data->recentSessions().lastTime()) : 0.0);
}
