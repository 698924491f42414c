// The message service's sending side: preparing, storing and sending
// outgoing messages, attachment uploads and the acknowledgements.
#include "services/BusMessage.h"
#include "model/JsonRead.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeUtil.h"

#include "foundation/FileUtil.h"
#include "foundation/IdUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/Log.h"
#include "foundation/SafePath.h"
#include "model/App.h"
#include "model/AttachmentJson.h"
#include "model/CloudFile.h"
#include "model/DataList.h"
#include "model/Group.h"
#include "model/MessageContinuity.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "services/MessageTransfers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>

namespace {

const wchar_t* const kShakeRefused = L"您发送的抖动暂被禁止，请不要频繁发送抖动！";
const wchar_t* const kSourceMissing = L"发送失败，源文件不存在！";
const wchar_t* const kBurnNotForwarded = L"阅后即焚消息不能转发！";
const wchar_t* const kSendFailed = L"发送信息失败，";

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The image copies and thumbnails live in the account's folder, which other
// threads and windows read: each is written aside and renamed into place, and
// no link planted below the data root is followed (its folder is made on the
// way). A failure is logged with its reason.
bool writeIntoAccount(const std::wstring& target, const QByteArray& bytes)
{
    const QString path = q(target);
    QString error;
    if (SafePath::makeDir(QFileInfo(path).absolutePath(), &error) && SafePath::replaceFile(path, bytes, &error))
        return true;
    writeErrorLog(L"图片保存失败 " + error.toStdWString(), target);
    return false;
}

// Copies the file over the target (the same path is success).
bool replaceFile(const std::wstring& source, const std::wstring& target)
{
    if (source.empty() || target.empty())
        return false;
    if (QFileInfo(q(source)).absoluteFilePath() == QFileInfo(q(target)).absoluteFilePath())
        return true;
    QFile file(q(source));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return writeIntoAccount(target, file.readAll());
}

// The thumbnail of an image: scaled to fit the bound with quality 60; a GIF
// is copied unchanged so that it keeps moving. A picture that cannot be read,
// or is larger than the program reads (the copy would be shown as it is,
// whatever it holds), gives no thumbnail.
bool makeThumbnail(const std::wstring& source, const std::wstring& target)
{
    if (q(fileSuffix(source)).toUpper() == QLatin1String("GIF"))
        return pictureFileFit(q(source)) == PictureFit::Fits && replaceFile(source, target);
    QImage image;
    if (!loadImageFileW(&image, source))
        return false;
    if (image.width() > CBusMessage::kThumbWidth || image.height() > CBusMessage::kThumbHeight)
        image = image.scaled(CBusMessage::kThumbWidth, CBusMessage::kThumbHeight, Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
    QString format = q(fileSuffix(target)).toLower();
    if (format == QLatin1String("jpeg") || format.isEmpty())
        format = QStringLiteral("jpg");
    QByteArray bytes = encodeImageData(image, format.toLatin1(), 60);
    if (bytes.isEmpty())
        bytes = encodeImageData(image, "jpeg", 60);
    return !bytes.isEmpty() && writeIntoAccount(target, bytes);
}

} // namespace

void freeMessageList(std::list<CMessage*>& list)
{
    for (CMessage* message : list)
        deleteData(message);
    list.clear();
}

CBusMessage::CBusMessage(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusMessage::~CBusMessage()
{
    leaveBus();
    stopPulls();
    m_pullRetry.shutdown();
    // Pushed messages of a batch the dispatcher did not end (it stopped),
    // and the recent list it did not write yet.
    flushReceived();
    releaseRecentSaves();
}

// ---- preparing and submitting -------------------------------------------------

void CBusMessage::storeAndAnnounce(const CMessage& message)
{
    if (CDataCenter* data = dataCenter())
        data->saveMessage(message);
    CSession conversation;
    makeSession(message, conversation);
    publishSession(conversation);
}

void CBusMessage::submitMessage(CMessage& message, bool isResend)
{
    if (!isResend) {
        storeAndAnnounce(message);
        m_pending.add(message, true);
    }
    const int kind = message.attachment ? message.attachment->kind : MsgNone;
    switch (kind) {
    case MsgText:
    case MsgShake:
    case MsgRecall:
        m_order.add(message.sessionId(), message.id, false);
        break;
    case MsgImage: {
        const std::wstring local = message.attachLocalPath(false);
        if (local != message.attachment->attachPath && !replaceFile(message.attachment->attachPath, local))
            writeErrorLog(L"图片复制失败", local);
        if (!makeThumbnail(local, message.attachLocalPath(true)))
            writeErrorLog(L"缩略图生成失败", message.attachLocalPath(true));
        // Added before the upload starts: an upload that ends at once finds it.
        m_order.add(message.sessionId(), message.id, true);
        queueUpload(message);
        break;
    }
    case MsgFile:
        // A file is sent on its own, never inside a composition, and its
        // upload may take minutes: it takes its place in the conversation
        // once uploaded, and holds back nothing written meanwhile.
        queueUpload(message);
        break;
    default:
        break;
    }
}

void CBusMessage::queueUpload(const CMessage& message)
{
    if (!m_transfers || !message.attachment) {
        // Without transfers the upload can never end: say so at once.
        onFinished(message.id, 0, kUnavailableText);
        return;
    }
    m_transfers->upload(message.id, message.attachment->attachId, message.sessionId(), 0,
        message.attachLocalPath(false));
}

bool CBusMessage::sendPending(const std::wstring& id)
{
    CMessage copy;
    return m_pending.find(id, copy) && sendMessageRequest(copy);
}

bool CBusMessage::sendMessageRequest(const CMessage& message)
{
    CMessageQueue* queue = messageQueue();
    if (!queue || !message.attachment)
        return false;
    QJsonObject envelope = makeEnvelope(ActionCode::message);
    envelope.insert(QStringLiteral("id"), q(message.id));
    envelope.insert(QStringLiteral("data"),
        QJsonObject{{QStringLiteral("targetId"), q(message.sessionId())},
            {QStringLiteral("msgType"), message.attachment->kind},
            {QStringLiteral("type"), q(sessionTypeName(message.belong))},
            {QStringLiteral("callback"), QString::number(message.callback)},
            {QStringLiteral("message"), attachToJson(*message.attachment)}});
    queue->push(envelope);
    return true;
}

// ---- the send operations ------------------------------------------------------

void CBusMessage::sendText(const std::wstring& targetId, int conversationKind, const std::wstring& text,
    int callback, CMessage* message)
{
    if (!message)
        return;
    prepareMessage(targetId, conversationKind, callback, *message);
    auto* attach = new CMsgText();
    attach->text = text;
    message->setAttachment(attach);
    submitMessage(*message, false);
}

void CBusMessage::sendImage(const std::wstring& targetId, int conversationKind, const std::wstring& imagePath,
    int callback, CMessage* message)
{
    if (!message)
        return;
    prepareMessage(targetId, conversationKind, callback, *message);
    auto* attach = new CMsgImg();
    attach->attachId = newUuidW();
    attach->attachExt = fileSuffix(imagePath);
    attach->length = static_cast<double>(fileSize(imagePath));
    attach->attachPath = imagePath;
    message->setAttachment(attach);
    submitMessage(*message, false);
}

void CBusMessage::sendFile(const std::wstring& targetId, int conversationKind, const std::wstring& filePath,
    int callback, CMessage* message)
{
    if (!message)
        return;
    prepareMessage(targetId, conversationKind, callback, *message);
    auto* attach = new CMsgFile();
    attach->attachId = newUuidW();
    attach->attachExt = fileSuffix(filePath);
    attach->length = static_cast<double>(fileSize(filePath));
    attach->attachPath = filePath;
    attach->text = fileNameOfPath(filePath, true);
    message->setAttachment(attach);
    submitMessage(*message, false);
}

std::wstring CBusMessage::sendShake(const std::wstring& targetId, int conversationKind, CMessage* message)
{
    if (!m_shakeLimiter.allow())
        return kShakeRefused;
    CMessage local;
    CMessage& target = message ? *message : local;
    prepareMessage(targetId, conversationKind, 0, target);
    target.setAttachment(new CMsgShake());
    submitMessage(target, false);
    return std::wstring();
}

void CBusMessage::resendMessage(const CMessage& message)
{
    CMessage copy(message);
    // The pending entry keeps what the uploads learnt (the server's file id).
    m_pending.find(copy.id, copy);
    if (!m_pending.contains(copy.id))
        m_pending.add(copy, true);
    submitMessage(copy, true);
}

std::wstring CBusMessage::conversationName(const std::wstring& conversationId, int conversationKind)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return std::wstring();
    if (conversationKind == SessionGroup) {
        CGroup group;
        return data->getGroup(conversationId, group) ? group.name : std::wstring();
    }
    CUser user;
    return data->getUser(conversationId, user) ? user.name : std::wstring();
}

std::wstring CBusMessage::forwardMessage(CMessage* message, const std::wstring& targetId, int conversationKind)
{
    if (!message)
        return kSourceMissing;
    // A burn-after-reading message is read once by its receiver: no copy of
    // it goes anywhere else.
    if (message->callback == 1)
        return kBurnNotForwarded;
    CDataCenter* data = dataCenter();
    const std::wstring targetName = conversationName(targetId, conversationKind);
    const CUser self = data ? data->currentUserCopy() : CUser();
    CMessage copy(*message);
    const std::int64_t sourceTime = message->time;
    copy.id = newRequestId();
    copy.targetId = targetId;
    copy.targetName = targetName;
    copy.sourceId = self.id;
    copy.sourceName = self.name;
    copy.belong = conversationKind;
    copy.des = 0;
    copy.time = nowMs();
    // A forwarded copy is a new message of this client's own: it is sending
    // and local until the server acknowledges it, whatever the source was.
    copy.status = MessageSending;
    copy.isLocal = 1;

    if (copy.time - sourceTime >= kForwardReuploadMs) {
        // The file server no longer keeps it: upload it again from the local copy.
        const std::wstring local = message->attachLocalPath(false);
        if (!local.empty() && !fileExistsW(local))
            return kSourceMissing;
        if (copy.attachment && !local.empty())
            copy.attachment->attachPath = local;
        message->copy(copy);
        submitMessage(*message, false);
        return std::wstring();
    }
    message->copy(copy);
    storeAndAnnounce(*message);
    m_pending.add(*message, true);
    m_order.add(message->sessionId(), message->id, false);
    return std::wstring();
}

void CBusMessage::sendFileInfoMessage(const std::wstring& targetId, int conversationKind, const CCloudFile& sharedFile)
{
    CMessage message;
    prepareMessage(targetId, conversationKind, 0, message);
    auto* attach = new CMsgFile();
    attach->attachId = sharedFile.id;
    attach->attachExt = fileSuffix(sharedFile.name);
    attach->length = static_cast<double>(sharedFile.length);
    attach->attachPath = sharedFile.path;
    attach->text = sharedFile.name;
    attach->isGroupFile = 1;
    message.setAttachment(attach);
    storeAndAnnounce(message);
    m_pending.add(message, true);
    postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, message.id, std::wstring(), &message);
    m_order.add(message.sessionId(), message.id, false);
}

void CBusMessage::sendBurnReceipt(const CMessage& message)
{
    const std::wstring conversationId = message.sessionId();
    if (message.des) {
        QJsonObject envelope = makeEnvelope(ActionCode::message);
        envelope.insert(QStringLiteral("id"), q(message.id));
        envelope.insert(QStringLiteral("data"),
            QJsonObject{{QStringLiteral("targetId"), q(conversationId)}, {QStringLiteral("msgType"), MsgBurn},
                {QStringLiteral("type"), q(sessionTypeName(message.belong))},
                {QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), q(message.id)}}}});
        if (CMessageQueue* queue = messageQueue())
            queue->push(envelope);
    }
    deleteWithFiles(conversationId, message);
    announceBurnt(conversationId, message);
}

void CBusMessage::announceBurnt(const std::wstring& conversationId, const CMessage& message)
{
    CSession conversation;
    CMessage last;
    CDataCenter* data = dataCenter();
    if (data && data->getLastMessage(conversationId, message.belong, last)) {
        makeSession(last, conversation);
    } else {
        makeSession(message, conversation);
        conversation.desc.clear();
    }
    // The recent list follows, so that the row does not read the burnt
    // message again when it is chosen or at the next start.
    if (data)
        data->recentSessions().updateSession(conversation);
    postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, conversationId, message.id, &conversation);
}

bool CBusMessage::deleteMessage(const std::wstring& conversationId, const std::wstring& messageId)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return false;
    CSession entry;
    CMessage last;
    const bool listed = data->recentSessions().getSession(conversationId, entry);
    const bool wasLast = listed && data->getLastMessage(conversationId, entry.belong, last) && last.id == messageId;
    // Deleted here, it stays gone: a later pull does not bring it back.
    if (!data->removeMessageForGood(conversationId, messageId))
        return false;
    if (wasLast)
        announceBurnt(conversationId, last); // the row reads the message before it
    return true;
}

void CBusMessage::deleteWithFiles(const std::wstring& conversationId, const CMessage& message, AfterCommit* after)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    CMessage stored;
    const CMessage& source = data->getMessage(conversationId, message.id, message.belong, stored) ? stored : message;
    // A burnt message stays gone here, whatever the server still holds.
    data->removeMessageForGood(conversationId, message.id);
    if (!source.attachment)
        return;
    // The files of a burnt message go with it; a file message's path is the
    // user's own file and stays.
    if (source.attachment->kind == MsgFile)
        return;
    for (bool thumbnail : {false, true}) {
        const std::wstring path = source.attachLocalPath(thumbnail);
        if (path.empty())
            continue;
        const auto remove = [path] {
            if (fileExistsW(path))
                removeFile(path);
        };
        if (after)
            after->push_back(remove);
        else
            remove();
    }
}

// ---- transfer callbacks (transfer workers) ----------------------------------------

void CBusMessage::onImageSize(const std::wstring& taskId, int width, int height)
{
    CMessage copy;
    if (!m_pending.find(taskId, copy) || !copy.attachment)
        return;
    auto* image = dynamic_cast<CMsgImg*>(copy.attachment);
    if (!image)
        return;
    image->thumbw = width;
    image->thumbh = height;
    m_pending.updateById(taskId, copy);
    if (CDataCenter* data = dataCenter())
        data->saveMessage(copy);
}

void CBusMessage::onText(const std::wstring& taskId, const std::wstring& text)
{
    CMessage copy;
    if (!m_pending.find(taskId, copy) || !copy.attachment || text.empty())
        return;
    const std::wstring oldLocal = copy.attachLocalPath(false);
    const std::wstring oldThumb = copy.attachLocalPath(true);
    copy.attachment->attachId = text;
    if (copy.attachment->kind == MsgImage) {
        replaceFile(oldLocal, copy.attachLocalPath(false));
        replaceFile(oldThumb, copy.attachLocalPath(true));
    }
    m_pending.updateById(taskId, copy);
}

void CBusMessage::onFinished(const std::wstring& taskId, int status, const std::wstring& text)
{
    CMessage copy;
    if (!m_pending.find(taskId, copy))
        return;
    CDataCenter* data = dataCenter();
    if (status == 200 || status == 206) {
        if (data)
            data->saveMessage(copy);
        // Sent once what was written before it in the conversation has been.
        m_order.uploaded(copy.sessionId(), taskId);
        return;
    }
    copy.status = MessageFailed;
    m_pending.updateById(taskId, copy);
    if (data)
        data->saveMessage(copy);
    postUi(UiNotifyModule::MessageAcked, UiNotifyResult::Failed, copy.id, text, &copy);
    // A picture that cannot go holds back nothing written after it.
    m_order.answered(copy.sessionId(), taskId);
}

// ---- acknowledgement (dispatcher thread) ----------------------------------------

void CBusMessage::onMessageAck(const QJsonObject& reply)
{
    const std::wstring localId = reply.value(QStringLiteral("id")).toString().toStdWString();
    CMessage copy;
    if (localId.empty() || !m_pending.find(localId, copy))
        return;
    // Whatever the answer, what was written after the message may go now:
    // the server has stamped it, or never will.
    const std::wstring conversation = copy.sessionId();
    const auto release = qScopeGuard([&] { m_order.answered(conversation, localId); });
    CDataCenter* data = dataCenter();
    const std::wstring error = checkReply(reply);
    if (error.empty()) {
        const std::wstring serverId = replyData(reply, QStringLiteral("id")).toString().toStdWString();
        const QJsonValue timeValue = replyData(reply, QStringLiteral("time"));
        if (!serverId.empty() && timeValue.isDouble()) {
            m_pending.remove(localId);
            // A time no message can have leaves the one it was sent with,
            // and the last time where it is.
            const std::int64_t sent = sentTime(reply.value(QStringLiteral("data")).toObject(), currentMSecs());
            const std::int64_t time = sent >= 0 ? sent : copy.time;
            copy.id = serverId;
            copy.time = time;
            copy.status = MessageAcked;
            copy.isLocal = 0;
            const std::wstring conversationId = copy.sessionId();
            // The first message after a hole carries its mark.
            const bool marksHole = m_catchUpState.holeUnmarked(conversationId);
            bool written = true;
            if (data) {
                // The row takes the server's id, and its mark and the gap
                // it may reveal are recorded, in one batch: a pull looking
                // for where to start never sees the row renamed but not yet
                // marked.
                const bool batched = data->beginTransaction();
                copy.isContinuity = m_catchUpState.arrival(data, conversationId, copy.belong, time, true);
                if (marksHole)
                    copy.isContinuity = ContinuityAfterHole;
                const bool renamed = data->updateMessageId(conversationId, localId, serverId, time, MessageAcked);
                written = renamed
                          && (copy.isContinuity == ContinuityFollows
                              || data->updateContinuity(conversationId, serverId, copy.isContinuity));
                if (batched && !(written && data->commitTransaction())) {
                    if (written)
                        written = false; // the commit failed: nothing of the batch was kept
                    else
                        data->rollbackTransaction();
                }
                written = written || data->keepsNoHistory();
                data->noteMessageWrite(written);
                // The row keeps the local id: the server's copy, when it
                // comes back, takes it over.
                if (!written)
                    m_catchUpState.noteUnrenamed(conversationId, localId, serverId);
            } else {
                copy.isContinuity = m_catchUpState.arrival(nullptr, conversationId, copy.belong, time, true);
                if (marksHole)
                    copy.isContinuity = ContinuityAfterHole;
            }
            postUi(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, localId, std::wstring(), &copy);
            if (!written) {
                m_catchUpState.noteHole(conversationId, copy.belong);
                return;
            }
            if (marksHole)
                m_catchUpState.noteHoleMarked(conversationId, time);
            if (sent >= 0)
                m_catchUpState.noteArrivalTime(time);
            return;
        }
        // A success without the server's id or time cannot confirm anything.
        writeErrorLog(L"消息回执缺少id或time", localId);
    }
    const std::wstring text = std::wstring(kSendFailed) + (error.empty() ? L"未知错误！" : error);
    copy.status = MessageFailed;
    m_pending.updateById(localId, copy);
    if (data)
        data->updateMessageId(copy.sessionId(), localId, localId, copy.time, MessageFailed);
    postUi(UiNotifyModule::MessageAcked, UiNotifyResult::Failed, localId, text, &copy);
}

// ---- conversations ----------------------------------------------------------------

void CBusMessage::makeSession(const CMessage& message, CSession& out)
{
    CSession conversation;
    messageDigest(message, conversation);
    CSession entry;
    CDataCenter* data = dataCenter();
    if (data && data->recentSessions().getSession(conversation.id, entry)) {
        if (conversation.name.empty())
            conversation.name = entry.name;
        conversation.unread = entry.unread;
        conversation.disturb = entry.disturb;
        conversation.top = entry.top;
    }
    out.copy(conversation);
}

void CBusMessage::publishSession(const CSession& conversation)
{
    if (CDataCenter* data = dataCenter())
        data->recentSessions().addSession(conversation);
    announceSession(conversation);
}

void CBusMessage::announceSession(const CSession& conversation)
{
    CDataCenter* data = dataCenter();
    postUi(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, conversation.id, std::wstring(), &conversation);
    if (conversation.belong != SessionAppRemind || !data)
        return;
    CApp app;
    if (!data->appCache().getData(conversation.id, &app))
        return;
    app.unreadCount = conversation.unread;
    data->appCache().add(&app);
    postUi(UiNotifyModule::AppChanged, UiNotifyResult::Succeeded, app.id, std::wstring(), &app);
    postUi(UiNotifyModule::AppUnread, UiNotifyResult::Succeeded, std::to_wstring(data->appUnreadCount()),
        std::wstring());
}
