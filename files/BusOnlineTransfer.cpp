/*
 * Negotiates direct file transfers with a peer and falls back to an offline upload when that is
 * not possible. Pushes from the peer are routed by action, and only the listed counterpart may
 * change an existing record; replies supply the TURN settings or show that the peer's pcOnline is
 * false. The waiting field of a listed record separates two kinds: non-zero is an online offer, 0
 * an upload run by m_offline. Online transfers that end are queued by id, and the release timer
 * later takes them off the list and deletes their COnlineFile.
 */
#include "files/BusOnlineTransfer.h"

#include "files/BusFile.h"
#include "files/BusOfflineFileTransfer.h"
#include "files/FileTransferList.h"
#include "files/OnlineFile.h"
#include "model/EntityJson.h"
#include "model/FileInfo.h"
#include "model/FileMessage.h"
#include "model/Message.h"
#include "model/store/DataCenter.h"
#include "network/BusinessObserver.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "network/http/TransferObserverManager.h"

#include <QTimerEvent>

namespace {

const std::wstring kQuoteText = L"\"";

// The status on a transfer row of an online transfer that ended without
// success.
constexpr int kOnlineEnded = 4004;

void postFinished(const std::wstring& id, int status)
{
    if (CTransferObserverManager* bus = CTransferObserverManager::instance())
        bus->postFinished(id, status);
}

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

} // namespace

CBusOnlineTransfer::CBusOnlineTransfer(CBusinessObserverManager* bus)
    : CServiceBase(bus)
    , m_releaseTimer(new DemandTimer(
          100, [this] { releaseQueued(); },
          [this] {
              std::lock_guard<std::mutex> lock(m_queueLock);
              return !m_releaseQueue.isEmpty();
          },
          this))
{
}

CBusOnlineTransfer::~CBusOnlineTransfer()
{
    leaveBus();
}

// Nothing here deletes the three parts, and any of them may be null: the methods test before use,
// so a missing part only skips its share of the work.
void CBusOnlineTransfer::setParts(CFileTransferList* list, CBusFile* owner, CBusOfflineFileTransfer* offline)
{
    m_list = list;
    m_owner = owner;
    m_offline = offline;
}

TurnSettings CBusOnlineTransfer::turnSettings() const
{
    std::lock_guard<std::mutex> lock(m_turnLock);
    return m_turn;
}

void CBusOnlineTransfer::requestTurnServer()
{
    sendRequest(ActionCode::ICEURI, QJsonObject(), false);
}

// The fileId also serves this side: onFileReply reads it back from the queued request to learn
// which transfer a reply is about.
void CBusOnlineTransfer::sendFileAction(const std::wstring& fileId, const std::wstring& targetId,
    const wchar_t* action)
{
    sendRequest(ActionCode::file,
        QJsonObject{{QStringLiteral("fileId"), text(fileId)}, {QStringLiteral("targetId"), text(targetId)},
            {QStringLiteral("type"), QStringLiteral("file")},
            {QStringLiteral("action"), QString::fromWCharArray(action)}});
}

void CBusOnlineTransfer::receive(const CFileInfo& record)
{
    if (!m_list)
        return;
    COnlineFile* online = createOnlineFile(record);
    online->setLocalPath(record.localPath);
    online->setReceiving(true);
    CFileInfo updated(record);
    updated.onlineFile = online;
    // Listed before the request goes out, so the record that later pushes and releaseTransfer look
    // up already carries its COnlineFile.
    m_list->put(updated);
    sendFileAction(record.id, record.sourceId, L"receive");
}

COnlineFile* CBusOnlineTransfer::createOnlineFile(const CFileInfo& record)
{
    auto* online = new COnlineFile(bus(), record.id, record.sourceId, this, turnSettings());
    online->setMessageQueue(messageQueue());
    return online;
}

void CBusOnlineTransfer::sendChange(const CFileInfo& record)
{
    CFileInfo listed;
    if (m_list && m_list->get(record.id, listed))
        sendFileAction(listed.id, listed.targetId, L"change");
}

// Answers without listing anything; a peer running this same code reacts in onPeerNotP2P by
// uploading the file instead.
void CBusOnlineTransfer::declineOffer(const CFileInfo& record)
{
    sendFileAction(record.id, record.sessionId(), L"notP2P");
}

// ---- replies ------------------------------------------------------------------------

bool CBusOnlineTransfer::onResponse(const QJsonObject& reply)
{
    switch (actionFromName(reply.value(QStringLiteral("type")).toString())) {
    case ActionCode::login:
        if (checkReply(reply).empty() && isAppliedLoginReply(reply))
            requestTurnServer();
        break;
    case ActionCode::ICEURI:
        onTurnServer(reply);
        break;
    case ActionCode::file:
        onFileReply(reply);
        break;
    default:
        break;
    }
    return true;
}

void CBusOnlineTransfer::onTurnServer(const QJsonObject& reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const QJsonObject object = data.toObject();
    TurnSettings turn;
    turn.ip = object.value(QStringLiteral("ip")).toString().toStdWString();
    bool ok = false;
    // The port is read as text: "3478" gives 3478, and text that is no decimal number gives 0.
    const int port = object.value(QStringLiteral("port")).toString().toInt(&ok, 10);
    turn.port = ok ? port : 0;
    turn.user = object.value(QStringLiteral("user")).toString().toStdWString();
    turn.password = object.value(QStringLiteral("password")).toString().toStdWString();
    turn.realm = object.value(QStringLiteral("realm")).toString().toStdWString();
    std::lock_guard<std::mutex> lock(m_turnLock);
    m_turn = turn;
}

void CBusOnlineTransfer::onFileReply(const QJsonObject& reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // A missing or non-boolean pcOnline reads as true, so only an explicit false turns the offer
    // into an upload.
    if (!data.isObject() || data.toObject().value(QStringLiteral("pcOnline")).toBool(true) || !m_list)
        return;
    CMessageQueue* queue = messageQueue();
    if (!queue)
        return;
    // The file id comes from the request being answered, found in the send queue by the reply's
    // id; if the request is not found, the id is empty and nothing happens.
    const QJsonObject request = queue->findRequest(reply.value(QStringLiteral("id")).toString().toStdWString());
    const std::wstring fileId =
        request.value(QStringLiteral("data")).toObject().value(QStringLiteral("fileId")).toString().toStdWString();
    CFileInfo record;
    if (fileId.empty() || !m_list->get(fileId, record) || record.waiting == 0)
        return;
    // The 0 must be stored before the upload starts: the offline service's onFinished reads the
    // listed record and ignores an end whose waiting is non-zero, so no file message would follow.
    // A repeated reply then stops at the check above and starts no second upload.
    record.waiting = 0;
    m_list->put(record);
    if (m_offline)
        m_offline->upload(record);
    postUi(UiNotifyModule::FileGoesOffline, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
}

// ---- pushes -------------------------------------------------------------------------

bool CBusOnlineTransfer::onRequest(const QJsonObject& push)
{
    if (actionFromName(push.value(QStringLiteral("type")).toString()) != ActionCode::file)
        return true;
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (data.isObject())
        onPeerFile(data.toObject());
    return true;
}

void CBusOnlineTransfer::onPeerFile(const QJsonObject& data)
{
    CFileInfo record;
    fileInfoFromJson(data, &record);
    switch (record.action) {
    case TransferRequest:
        onPeerOffer(record);
        break;
    case TransferReceive:
        onPeerAccepted(record);
        break;
    case TransferCancel:
        onPeerCancelled(record);
        break;
    case TransferChange:
        onPeerChanged(record);
        break;
    case TransferNotP2P:
        onPeerNotP2P(record);
        break;
    default:
        break;
    }
}

bool CBusOnlineTransfer::listedFromPeer(const CFileInfo& pushed, CFileInfo& out)
{
    if (!m_list || pushed.id.empty() || !m_list->get(pushed.id, out))
        return false;
    // Only the other side of the transfer may act on it: the sender of an
    // incoming file, the receiver of an outgoing one.
    const std::wstring& peer = out.des ? out.sourceId : out.targetId;
    // With des 1 and sourceId u7, a push from u7 passes and one from u9 fails; an empty sender
    // fails even against an empty peer.
    return !pushed.sourceId.empty() && pushed.sourceId == peer;
}

void CBusOnlineTransfer::onPeerOffer(CFileInfo& record)
{
    // Set here whatever the push said: des 1 marks the file as incoming, which decides the peer in
    // listedFromPeer and the wording of later prompt lines.
    record.des = 1;
    record.belong = SessionUser;
    if (!m_peerToPeer || !m_list) {
        declineOffer(record);
        return;
    }
    record.waiting = 1;
    m_list->put(record);
    if (m_owner)
        m_owner->postTransferTip(record, L"对方给您发送 " + kQuoteText + record.name + kQuoteText + L" 文件!");
    postUi(UiNotifyModule::FileOffered, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
}

void CBusOnlineTransfer::onPeerAccepted(const CFileInfo& pushed)
{
    CFileInfo record;
    if (!listedFromPeer(pushed, record))
        return;
    postUi(UiNotifyModule::FileAccepted, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
    if (COnlineFile* online = record.onlineFileAs<COnlineFile>()) {
        online->setLocalPath(record.localPath);
        online->setReceiving(false);
    }
}

void CBusOnlineTransfer::onPeerCancelled(const CFileInfo& pushed)
{
    CFileInfo record;
    if (!listedFromPeer(pushed, record))
        return;
    queueRelease(record.id);
    postUi(UiNotifyModule::FileCancelled, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
    if (m_owner) {
        m_owner->postTransferTip(record,
            L"对方已取消 " + kQuoteText + record.name + kQuoteText + L" 文件的" + (record.des ? L"发送!" : L"接收!"));
    }
}

void CBusOnlineTransfer::onPeerChanged(const CFileInfo& pushed)
{
    CFileInfo record;
    // Only an online offer can be turned into an offline file.
    if (!listedFromPeer(pushed, record) || record.waiting == 0)
        return;
    // Once the 0 is stored, a repeated change push and a late onTransferResult both return at
    // their waiting check while the record awaits release.
    record.waiting = 0;
    m_list->put(record);
    postUi(UiNotifyModule::FileCancelled, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
    postFinished(record.id, kOnlineEnded);
    // The next timer round takes it off the list and frees its transfer.
    queueRelease(record.id);
    CMessage message;
    replaceFileAttachWithPrompt(record, QString::fromStdWString(L"对方转为发送离线文件 " + kQuoteText + record.name + kQuoteText),
        message);
    if (CDataCenter* data = dataCenter())
        data->saveMessage(message);
    postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, message.id, std::wstring(), &message);
}

void CBusOnlineTransfer::onPeerNotP2P(const CFileInfo& pushed)
{
    CFileInfo record;
    if (!listedFromPeer(pushed, record) || record.waiting == 0)
        return;
    // Stored before the upload for the same reason as in onFileReply.
    record.waiting = 0;
    m_list->put(record);
    postUi(UiNotifyModule::FileGoesOffline, UiNotifyResult::Succeeded, record.id, std::wstring(), &record);
    if (m_offline)
        m_offline->upload(record);
}

// ---- connection and ends ------------------------------------------------------------

bool CBusOnlineTransfer::onState(int kind, const QJsonObject&)
{
    // Only a lost or failed connection ends transfers; the other socket
    // states (connecting, not yet connected) leave them alone.
    if (kind == BusinessNotifyKind::ConnectionLost)
        onNetworkLost();
    return true;
}

void CBusOnlineTransfer::onNetworkLost()
{
    if (!m_list)
        return;
    // Copies first; the reports (storage, notifications) run after the list
    // lock is released.
    for (const CFileInfo& record : m_list->snapshot()) {
        if (record.waiting == 0) {
            // An upload whose file message already went out is decided by
            // the reply (or its time-out); any other is cancelled and
            // reported here.
            if (!m_offline || !m_offline->takeOverUploadEnd(record))
                continue;
            // The lookup with true removes the record, so only the side that gets it reports; if
            // it has been taken meanwhile, nothing is said twice.
            CFileInfo taken;
            if (!m_list->get(record.id, taken, true))
                continue;
            reportFailure(taken, L"您的网络已断开!");
            continue;
        }
        queueRelease(record.id);
        reportFailure(record, L"您的网络已断开!");
    }
}

// An outgoing a.txt with no reason gives 发送 "a.txt " 文件失败,请检查本地网络是否正常! and an incoming one with
// reason R gives 接收 "a.txt " 文件失败,R.
std::wstring CBusOnlineTransfer::failureText(const CFileInfo& record, const std::wstring& reason)
{
    std::wstring text = (record.des ? L"接收 " : L"发送 ") + kQuoteText + record.name + L" " + kQuoteText + L" 文件失败";
    text += reason.empty() ? std::wstring(L",请检查本地网络是否正常!") : L"," + reason;
    return text;
}

// Does not touch the list; callers take the record off it or queue its release themselves.
void CBusOnlineTransfer::reportFailure(const CFileInfo& record, const std::wstring& reason)
{
    postFinished(record.id, kOnlineEnded);
    if (m_owner)
        m_owner->postTransferTip(record, failureText(record, reason));
}

// Code 0 stores and shows the file message, code 3 closes the transfer row without a prompt line,
// and any other code also writes a failure line. A record whose waiting is 0 has become an upload,
// which reports its own end.
void CBusOnlineTransfer::onTransferResult(const std::wstring& id, int code, const std::wstring& reason)
{
    CFileInfo record;
    if (!m_list || !m_list->get(id, record) || record.waiting == 0)
        return;
    if (code == 0) {
        postFinished(id, 200);
        CMessage message;
        fileMessageFromInfo(record, message);
        message.status = MessageAcked;
        if (CDataCenter* data = dataCenter())
            data->saveMessage(message);
        postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, message.id, std::wstring(), &message);
    } else if (code == 3) {
        postFinished(id, kOnlineEnded);
    } else {
        reportFailure(record, reason.empty() ? std::wstring(L"请检查网络是否异常!") : reason);
    }
    // Queued, not deleted here: the COnlineFile may be the caller, and deleting it now would
    // destroy it inside its own call.
    queueRelease(id);
}

void CBusOnlineTransfer::onTransferProgress(const std::wstring& id, std::int64_t total, std::int64_t done)
{
    if (total <= 0)
        return;
    // The cast truncates, so 1 of 3 gives 33 and 2 of 3 gives 66. A total of 0 has already
    // returned above, which keeps the division valid.
    const int percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    if (CTransferObserverManager* bus = CTransferObserverManager::instance())
        bus->postProgress(id, percent);
}

// Queuing an id twice does no harm: the first release takes the record off the list and the second
// finds nothing.
void CBusOnlineTransfer::queueRelease(const std::wstring& id)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_releaseQueue.append(QString::fromStdWString(id));
    }
    m_releaseTimer->wake();
}

void CBusOnlineTransfer::releaseQueued()
{
    // A nested call returns at once; ids queued in the meantime stay for a later round.
    if (m_releasing)
        return;
    m_releasing = true;
    QList<QString> ids;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Swapping empties the shared queue and lets the releases run without the lock, so a
        // release that leads to queueRelease cannot deadlock.
        ids.swap(m_releaseQueue);
    }
    for (const QString& id : ids)
        releaseTransfer(id.toStdWString());
    m_releasing = false;
}

// Leaves the list alone and lets the event loop delete the object later, whereas releaseTransfer
// unlists the record and deletes at once.
void CBusOnlineTransfer::dropTransfer(const CFileInfo& record)
{
    if (COnlineFile* online = record.onlineFileAs<COnlineFile>())
        online->deleteLater();
}

// Copies of a record share the raw COnlineFile pointer, so one kept beyond this call must not use
// it. Taking the record off the list first leaves the deletion to a single caller; a null pointer
// is harmless to delete.
void CBusOnlineTransfer::releaseTransfer(const std::wstring& id)
{
    CFileInfo record;
    if (!m_list || !m_list->get(id, record, true))
        return;
    // Destroying it also takes it off the observer bus.
    delete record.onlineFileAs<COnlineFile>();
}
