#include "extras/BusRemoteControl.h"
#include "foundation/StringUtil.h"

#include "foundation/Log.h"
#include "model/AttachmentJson.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "services/BusMessage.h"

#include <QJsonObject>

namespace {

enum RemoteControlCode : int {
    Request = 1,
    Accepted = 2,
    Refused = 3,
    Cancelled = 4,
};

const wchar_t* const kAlreadyBusy = L"已有远程协助在使用，不能重复发起！";
const wchar_t* const kLoginFailed = L"登录远程协助服务器失败，";
const wchar_t* const kSessionLeft = L"已退出远程协助！";
const wchar_t* const kRequestGone = L"远程协助请求已失效！";

void logLine(const std::wstring& text)
{
    writeLog(L"远程协助", text);
}

}  // namespace

CBusRemoteControl::CBusRemoteControl(CBusinessObserverManager* bus, const QString& libraryPath)
    : CServiceBase(bus)
    , m_screen(libraryPath)
{
    m_screen.setCallback(&CBusRemoteControl::libraryCallback, this);
    connect(this, &CBusRemoteControl::MsgSignal, this, &CBusRemoteControl::OnMsgSignal, Qt::AutoConnection);
}

CBusRemoteControl::~CBusRemoteControl()
{
    leaveBus();
    // The library is done calling back once the session has stopped; no
    // later event may reach a half-destroyed service.
    m_screen.stop();
    m_screen.setCallback(nullptr, nullptr);
}

bool CBusRemoteControl::isActivePeer(const std::wstring& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !userId.empty() && userId == m_pendingRequester;
}

std::wstring CBusRemoteControl::busyPeer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

void CBusRemoteControl::giveServer()
{
    CLoginSettings settings;
    if (CDataCenter* data = dataCenter())
        settings = data->loginSettings();
    m_screen.setServer(q(settings.DEDezaVazara).toUtf8(), q(settings.NNHelpAuthCode).toUtf8());
}

// ---- the user's steps (GUI thread) -----------------------------------------------

void CBusRemoteControl::requestRemoteControl(const std::wstring& peerId, quintptr window)
{
    if (peerId.empty())
        return;
    bool busy = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        busy = !m_busy.empty();
        if (!busy) {
            m_busy = peerId;
            m_window = window;
            m_sessionPeer = peerId;
            m_outgoing = true;
        }
    }
    if (busy) {
        postUi(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, peerId, kAlreadyBusy);
        return;
    }
    giveServer();
    sendControl(peerId, Request);
}

void CBusRemoteControl::acceptRemoteControl(const std::wstring& peerId, quintptr window)
{
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a request that waits for our answer can be accepted: the
        // password of our screen goes to no one else.
        waiting = !peerId.empty() && peerId == m_pendingRequester && peerId == m_busy;
        if (waiting) {
            m_window = window;
            m_sessionPeer = peerId;
            m_outgoing = false;
            // Answered: a chat window opened later shows no request any more.
            m_pendingRequester.clear();
        }
    }
    if (!waiting) {
        logLine(L"接受的远程协助请求已不存在: " + peerId);
        postUi(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, peerId, kRequestGone);
        return;
    }
    giveServer();
    m_screen.setWindow(static_cast<quint32>(window));
    m_screen.login();
}

void CBusRemoteControl::refuseRemoteControl(const std::wstring& peerId)
{
    if (peerId.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pendingRequester == peerId)
            m_pendingRequester.clear();
        if (m_busy == peerId)
            m_busy.clear();
    }
    sendControl(peerId, Refused);
}

void CBusRemoteControl::cancelRemoteControl(const std::wstring& peerId)
{
    if (peerId.empty())
        return;
    bool ownSession = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pendingRequester == peerId)
            m_pendingRequester.clear();
        if (m_busy == peerId)
            m_busy.clear();
        ownSession = m_sessionPeer == peerId;
    }
    sendControl(peerId, Cancelled);
    // A session with another partner goes on.
    if (ownSession)
        m_screen.stop();
}

// ---- messages ------------------------------------------------------------------

void CBusRemoteControl::sendControl(const std::wstring& peerId, int action, const std::wstring& sessionId,
    const std::wstring& password, const std::wstring& desc)
{
    CMessage message;
    prepareMessage(peerId, SessionUser, 0, message);
    CDataCenter* data = dataCenter();
    auto* attach = new CMsgRemoteControl();
    attach->action = action;
    attach->nnsid = sessionId;
    attach->nnspw = password;
    attach->text = desc;
    message.setAttachment(attach);

    // The stored copy leaves the password out: only the partner needs it.
    if (data)
        data->saveMessage(message);
    CSession conversation;
    CBusMessage::makeSession(message, conversation);
    CBusMessage::publishSession(conversation);

    CMessageQueue* queue = messageQueue();
    if (!queue)
        return;
    QJsonObject envelope = makeEnvelope(ActionCode::message);
    envelope.insert(QStringLiteral("id"), q(message.id));
    envelope.insert(QStringLiteral("data"),
        QJsonObject{{QStringLiteral("targetId"), q(message.sessionId())}, {QStringLiteral("msgType"), MsgRemoteControl},
            {QStringLiteral("type"), QStringLiteral("user")}, {QStringLiteral("message"), attachToJson(*attach)}});
    queue->push(envelope);
}

bool CBusRemoteControl::onRequest(const QJsonObject& request)
{
    if (request.value(QStringLiteral("type")).toString() != QLatin1String("message"))
        return true;
    const QJsonValue data = request.value(QStringLiteral("data"));
    if (!data.isObject())
        return true;
    CMessage message;
    messageFromJson(data.toObject(), &message);
    if (message.attachment && message.attachment->kind == MsgRemoteControl)
        onControlMessage(message);
    return true;
}

void CBusRemoteControl::onControlMessage(const CMessage& message)
{
    const auto* remote = dynamic_cast<const CMsgRemoteControl*>(message.attachment);
    // Only what a partner sent us in a one-to-one conversation; our own
    // messages (from another device) start nothing here.
    if (!remote || !message.des || message.belong != SessionUser || message.sourceId.empty())
        return;
    const std::wstring sender = message.sourceId;
    switch (remote->action) {
    case Request: {
        bool refuse = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_busy.empty() && m_busy != sender) {
                refuse = true;
            } else {
                m_pendingRequester = sender;
                m_busy = sender;
                m_outgoing = false;
            }
        }
        if (refuse) {
            // Another partner's request or session is under way: it is
            // left as it is, and this partner hears no at once.
            logLine(L"远程协助进行中，拒绝新的请求: " + sender);
            sendControl(sender, Refused);
            return;
        }
        postUi(UiNotifyModule::RemoteRequested, UiNotifyResult::Failed, sender, std::wstring());
        return;
    }
    case Accepted: {
        bool ours = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ours = m_outgoing && m_busy == sender && m_sessionPeer == sender;
        }
        if (!ours) {
            logLine(L"忽略未请求的远程协助应答: " + sender);
            return;
        }
        emit MsgSignal(q(remote->nnsid), q(remote->nnspw));
        postUi(UiNotifyModule::RemoteAccepted, UiNotifyResult::Failed, sender, std::wstring());
        return;
    }
    case Refused:
    case Cancelled: {
        bool concerned = false;
        bool ownSession = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pendingRequester == sender) {
                m_pendingRequester.clear();
                concerned = true;
            }
            if (m_busy == sender) {
                m_busy.clear();
                concerned = true;
                ownSession = m_sessionPeer == sender;
            }
        }
        if (!concerned) {
            logLine(L"忽略无关的远程协助消息: " + sender);
            return;
        }
        // The partner has gone: our side of the session ends as well, so
        // the screen is shared with no one any more.
        if (ownSession && m_screen.isRunning())
            m_screen.stop();
        postUi(remote->action == Refused ? UiNotifyModule::RemoteRefused : UiNotifyModule::RemoteCancelled,
            UiNotifyResult::Failed, sender, std::wstring());
        return;
    }
    default:
        return;
    }
}

bool CBusRemoteControl::onResponse(const QJsonObject& reply)
{
    if (reply.value(QStringLiteral("type")).toString() != QLatin1String("message"))
        return true;
    CMessageQueue* queue = messageQueue();
    if (!queue)
        return true;
    const QJsonObject request = queue->findRequest(reply.value(QStringLiteral("id")).toString().toStdWString());
    const QJsonObject data = request.value(QStringLiteral("data")).toObject();
    if (data.value(QStringLiteral("msgType")).toInt() != MsgRemoteControl)
        return true;
    const std::wstring error = checkReply(reply);
    if (error.empty())
        return true;
    if (data.value(QStringLiteral("message")).toObject().value(QStringLiteral("action")).toInt() != Request)
        return true;
    const std::wstring peerId = data.value(QStringLiteral("targetId")).toString().toStdWString();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy == peerId)
            m_busy.clear();
    }
    postUi(UiNotifyModule::RemoteMessage, UiNotifyResult::Failed, peerId, error);
    return true;
}

// ---- the screen session --------------------------------------------------------

void CBusRemoteControl::OnMsgSignal(const QString& sessionId, const QString& password)
{
    quintptr window = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cancelled meanwhile: nothing to connect to.
        if (m_busy.empty() || !m_outgoing)
            return;
        window = m_window;
    }
    m_screen.setWindow(static_cast<quint32>(window));
    m_screen.connectTo(sessionId.toUtf8(), password.toUtf8());
}

void CBusRemoteControl::libraryCallback(void* owner, int kind, int result, const QString& text, const QString& text2)
{
    if (owner)
        static_cast<CBusRemoteControl*>(owner)->onLibraryEvent(kind, result, text, text2);
}

void CBusRemoteControl::onLibraryEvent(int kind, int result, const QString& text, const QString& text2)
{
    if (kind == 0 && result == 0) {
        if (m_screen.isConnectMode())
            return;
        std::wstring peer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_outgoing && !m_sessionPeer.empty() && m_busy == m_sessionPeer)
                peer = m_sessionPeer;
        }
        // Ended before the login did: the password goes nowhere, and the
        // screen is not left shared for no one.
        if (peer.empty()) {
            m_screen.stop();
            return;
        }
        sendControl(peer, Accepted, text.toStdWString(), text2.toStdWString());
    } else if (kind == 0 && result == 1) {
        finishSession(kLoginFailed + text2.toStdWString(), true);
    } else if (kind == 2 && result == 1) {
        finishSession(text2.toStdWString(), true);
    } else if (kind == 2 && result == 3) {
        finishSession(text2.toStdWString(), false);
    }
}

void CBusRemoteControl::finishSession(const std::wstring& text, bool tellPartner)
{
    std::wstring peer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        peer = m_sessionPeer;
        // A session that was already ended (by either side) is not ended
        // twice.
        if (peer.empty() || m_busy != peer)
            return;
        m_busy.clear();
    }
    if (tellPartner)
        sendControl(peer, Cancelled, std::wstring(), std::wstring(), kSessionLeft);
    postUi(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, peer, text);
}
