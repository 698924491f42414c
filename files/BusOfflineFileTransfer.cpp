/*
 * Takes a chat file from local disk to a delivered file message in two stages joined by the
 * transfer id. The transfer manager uploads it and its callbacks store the attachment id on the
 * listed record; a successful end then sends the message request, and onResponse takes the record
 * off the list and builds the stored message. Failures seen here become prompt lines. The sets
 * m_awaitingReply and m_failed, under m_stateLock, settle whether the upload's own end or the
 * caller of takeOverUploadEnd reports a record.
 */
#include "files/BusOfflineFileTransfer.h"

#include "files/FileTransferList.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "model/AttachmentJson.h"
#include "model/FileInfo.h"
#include "model/FileMessage.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "network/http/TransferManager.h"
#include "network/http/TransferObserverManager.h"

#include <QFile>

namespace {

const wchar_t kQuote = L'"';

// The upload kind of the file server's "offline" files.
constexpr int kUploadOffline = 0;

std::wstring quoted(const std::wstring& name)
{
    return std::wstring(1, kQuote) + name + L" " + kQuote;
}

CTransferObserverManager* transferBus()
{
    return CTransferObserverManager::instance();
}

} // namespace

// With no endpoint given, the manager gets the address of m_accountEndpoint, which is declared
// before m_manager and so is built earlier and destroyed later than it.
CBusOfflineFileTransfer::CBusOfflineFileTransfer(CBusinessObserverManager* bus, const IFileServerEndpoint* endpoint)
    : CServiceBase(bus)
    , m_manager(std::make_unique<CZUHttpTransferMamager>(endpoint ? endpoint : &m_accountEndpoint))
{
}

CBusOfflineFileTransfer::~CBusOfflineFileTransfer()
{
    leaveBus();
    // The workers must stop here, not in the manager's own destructor: m_stateLock and the two id
    // sets are declared after m_manager, so they are destroyed first, and onFinished uses them.
    m_manager->shutdown();
}

void CBusOfflineFileTransfer::shutdown()
{
    m_manager->shutdown();
}

void CBusOfflineFileTransfer::newOutgoingMessage(const CFileInfo& record, int callback, CMessage& out)
{
    fileSenderFromInfo(record.targetId, record.belong, false, out);
    out.isLocal = 1;
    out.callback = callback;
}

void CBusOfflineFileTransfer::newFileMessage(const CFileInfo& record, CMessage& out)
{
    newOutgoingMessage(record, record.tag, out);
    auto* file = new CMsgFile();
    file->attachId = record.attachId;
    file->attachExt = fileSuffix(record.localPath);
    file->length = static_cast<double>(record.size);
    file->attachPath = record.localPath;
    file->text = record.name;
    out.setAttachment(file);
}

// postPrompt compares a row's text with this exact string, for example [文件 a.txt], so code that
// writes the row has to use the same format.
std::wstring CBusOfflineFileTransfer::sendingSummary(const std::wstring& fileName)
{
    return L"[文件 " + fileName + L"]";
}

void CBusOfflineFileTransfer::postPrompt(const CFileInfo& record, const std::wstring& text)
{
    CMessage message;
    newOutgoingMessage(record, 0, message);
    auto* prompt = new CMsgPrompt();
    prompt->text = text;
    message.setAttachment(prompt);
    postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, message.id, std::wstring(), &message);
    // The conversation's row said the file was on its way; it says how the
    // send ended instead, unless something newer has taken the row since.
    CDataCenter* data = dataCenter();
    CSession conversation;
    if (!data || !data->recentSessions().getSession(record.targetId, conversation)
        || conversation.desc != sendingSummary(record.name))
        return;
    conversation.desc = text;
    data->recentSessions().updateSession(conversation);
    postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, conversation.id, std::wstring(), &conversation);
}

void CBusOfflineFileTransfer::upload(const CFileInfo& record)
{
    QFile file(QString::fromStdWString(record.localPath));
    if (record.localPath.empty() || !file.open(QIODevice::ReadOnly)) {
        if (CTransferObserverManager* bus = transferBus())
            bus->postFinished(record.id, -1);
        postPrompt(record, quoted(record.name) + L"文件被占用，发送失败!");
        if (m_list)
            m_list->remove(record.id);
        return;
    }
    file.close();
    if (CTransferObserverManager* bus = transferBus())
        bus->postProgress(record.id, 0);
    {
        // Marks from an earlier run of this id must go before the task is queued. A stale m_failed
        // entry would make onFinished swallow this run's end; a stale m_awaitingReply entry would
        // make takeOverUploadEnd refuse.
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_failed.erase(record.id);
        m_awaitingReply.erase(record.id);
    }
    // The record id doubles as the resume key: the file server answers the
    // status query of an id it never saw with nothing held, and the upload
    // registers the file afresh.
    m_manager->addUpload(this, record.id, record.id, record.targetId, kUploadOffline, record.localPath);
}

// Sets no m_failed mark, unlike takeOverUploadEnd, so onFinished still reports the cancelled end
// if the record is listed then.
void CBusOfflineFileTransfer::cancelUpload(const CFileInfo& record)
{
    m_manager->cancelTask(record.id);
}

bool CBusOfflineFileTransfer::takeOverUploadEnd(const CFileInfo& record)
{
    {
        // Test and insert share one lock with the matching pair in onFinished, so whichever side
        // gets it first reports the record: an id in m_awaitingReply belongs to the reply,
        // otherwise the m_failed mark silences onFinished.
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_awaitingReply.count(record.id))
            return false;
        m_failed.insert(record.id);
    }
    // Called after the lock is released, because onFinished takes the same non-recursive mutex.
    m_manager->cancelTask(record.id);
    return true;
}

void CBusOfflineFileTransfer::onProgress(const std::wstring& id, int percent)
{
    if (CTransferObserverManager* bus = transferBus())
        bus->postProgress(id, percent);
}

// Keeps the text as the record's attachment id. It has to arrive before onFinished, which reads
// the record again and sends that id in the file message.
void CBusOfflineFileTransfer::onText(const std::wstring& id, const std::wstring& text)
{
    if (!m_list)
        return;
    CFileInfo record;
    if (!m_list->get(id, record))
        return;
    record.attachId = text;
    m_list->put(record);
}

// The supplied text counts only in the default case: status -2 with text "x" still gives the
// server data line, while a status without its own case gives "x".
std::wstring CBusOfflineFileTransfer::finishPrompt(const std::wstring& fileName, int status, const std::wstring& text)
{
    switch (status) {
    case kTransferCancelled:
        return L"您已经取消离线 " + quoted(fileName) + L"文件的发送!";
    case 2:
        return quoted(fileName) + L"离线文件发送失败，初始化传输失败!";
    case -1:
        return quoted(fileName) + L"离线文件发送失败，文件被占用!";
    case -2:
        return quoted(fileName) + L"离线文件发送失败，服务器返回数据不正确!";
    default:
        return text.empty() ? quoted(fileName) + L"离线文件发送失败，请检查本地网络是否正常!" : text;
    }
}

void CBusOfflineFileTransfer::onFinished(const std::wstring& id, int status, const std::wstring& text)
{
    CFileInfo record;
    const bool listed = m_list && m_list->get(id, record);
    bool reportedByLoss = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // Erasing consumes the mark, so it silences one end only. The awaiting mark is set under
        // the same lock, before the message is sent, so a connection loss from here on leaves the
        // record to the reply.
        reportedByLoss = m_failed.erase(id) > 0;
        if (listed && !reportedByLoss && record.waiting == 0 && isTransferSuccess(status))
            m_awaitingReply.insert(id);
    }
    // Not listed (cancelled, or ended by a connection loss that reported it),
    // or an online offer again: nothing more to do here.
    if (!listed || reportedByLoss || record.waiting != 0)
        return;
    if (CTransferObserverManager* bus = transferBus())
        bus->postFinished(id, status);
    // On success the record stays listed, since onResponse finds it there by id; after a failure
    // no reply will come, so it is removed once the prompt is posted.
    if (isTransferSuccess(status)) {
        sendFileMessage(record);
        return;
    }
    postPrompt(record, finishPrompt(record.name, status, text));
    m_list->remove(id);
}

void CBusOfflineFileTransfer::sendFileMessage(const CFileInfo& record)
{
    CMessage message;
    newFileMessage(record, message);
    QJsonObject attach = attachToJson(*message.attachment);
    attach.insert(QStringLiteral("attachId"), QString::fromStdWString(record.attachId));
    const QJsonObject data{
        {QStringLiteral("targetId"), QString::fromStdWString(record.targetId)},
        {QStringLiteral("msgType"), MsgFile},
        {QStringLiteral("callback"), QString::number(record.tag)},
        {QStringLiteral("type"), QString::fromStdWString(sessionTypeName(record.belong))},
        {QStringLiteral("message"), attach},
    };
    QJsonObject envelope = makeEnvelope(ActionCode::message);
    // The transfer id becomes the request id; onResponse looks the record up by the id the reply
    // brings back.
    envelope.insert(QStringLiteral("id"), QString::fromStdWString(record.id));
    envelope.insert(QStringLiteral("data"), data);
    CMessageQueue* queue = messageQueue();
    if (!queue) {
        // Without a connection the message cannot leave: report it, never drop it.
        writeErrorLog(L"离线文件消息无法发送", record.id);
        postPrompt(record, L"发送离线文件 " + quoted(record.name) + L" 失败，请检查本地网络是否正常!");
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_awaitingReply.erase(record.id);
        if (m_list)
            m_list->remove(record.id);
        return;
    }
    queue->push(envelope);
}

bool CBusOfflineFileTransfer::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) != ActionCode::message || !m_list)
        return true;
    const std::wstring id = reply.value(QStringLiteral("id")).toString().toStdWString();
    // The lookup with true takes the record off the list, so a second reply to the same id finds
    // nothing and is passed over.
    CFileInfo record;
    if (id.empty() || !m_list->get(id, record, true))
        return true;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_awaitingReply.erase(id);
    }
    CMessage message;
    newFileMessage(record, message);
    const std::wstring error = checkReply(reply);
    const std::wstring serverId = replyData(reply, QStringLiteral("id")).toString().toStdWString();
    // A reply without a server id counts as failed even if it carries no error, since the stored
    // message takes that id.
    if (!error.empty() || serverId.empty()) {
        postPrompt(record, L"发送离线文件 " + quoted(record.name) + L" 失败，请检查本地网络是否正常!");
        return true;
    }
    message.id = serverId;
    message.status = MessageAcked;
    message.isLocal = 0;
    const QJsonValue time = replyData(reply, QStringLiteral("time"));
    if (time.isDouble())
        message.time = static_cast<std::int64_t>(time.toDouble());
    CDataCenter* data = dataCenter();
    if (data)
        data->saveMessage(message);
    // Posted under the transfer id, not message.id, which by now is the server's, so listeners can
    // match the transfer they know.
    postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, id, std::wstring(), &message);
    CSession conversation;
    sessionFromMessage(message, &conversation);
    if (data) {
        // Held while the message service is catching up after login.
        if (time.isDouble())
            data->recentSessions().moveLastTime(message.time);
        // The conversation may not be listed yet (a first file to someone).
        data->recentSessions().addSession(conversation);
    }
    postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, message.sessionId(), std::wstring(),
        &conversation);
    return true;
}
