#include "files/BusFile.h"

#include "files/BusOfflineFileTransfer.h"
#include "files/BusOnlineTransfer.h"
#include "foundation/FileUtil.h"
#include "foundation/TimeUtil.h"
#include "model/FileInfo.h"
#include "model/FileMessage.h"
#include "model/Message.h"
#include "model/Session.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"

CBusFile::CBusFile(CBusinessObserverManager* bus, const IFileServerEndpoint* endpoint)
    : CServiceBase(bus)
    , m_online(std::make_unique<CBusOnlineTransfer>(bus))
    , m_offline(std::make_unique<CBusOfflineFileTransfer>(bus, endpoint))
{
    m_online->setParts(&m_list, this, m_offline.get());
    m_offline->setTransferList(&m_list);
}

CBusFile::~CBusFile()
{
    leaveBus();
    m_offline->shutdown();
    m_offline.reset();
    for (const CFileInfo& record : m_list.snapshot())
        delete record.onlineFileAs<QObject>();
    m_online.reset();
    m_list.clear();
}

void CBusFile::setServiceQueue(CMessageQueue* queue)
{
    setMessageQueue(queue);
    m_online->setMessageQueue(queue);
    m_offline->setMessageQueue(queue);
}

void CBusFile::shutdown()
{
    m_offline->shutdown();
}

std::wstring CBusFile::sendOfflineFile(const std::wstring& targetId, int belong, const std::wstring& localPath,
    int callback, CFileInfo* out)
{
    CFileInfo record;
    record.id = newRequestId();
    record.name = fileNameOfPath(localPath, true);
    record.targetId = targetId;
    record.localPath = localPath;
    record.belong = belong;
    const qint64 size = fileSize(localPath);
    record.size = size > 0 ? size : 0;
    record.time = currentMSecs();
    record.tag = callback;
    record.des = 0;
    record.waiting = 0;
    m_list.put(record);
    if (out)
        out->copy(record);
    // The row tells of the file before the upload starts: an upload that
    // ends at once (a file that does not open) then finds it and says so.
    if (CDataCenter* data = dataCenter()) {
        CSession conversation;
        if (data->recentSessions().getSession(targetId, conversation)) {
            conversation.desc = CBusOfflineFileTransfer::sendingSummary(record.name);
            data->recentSessions().addSession(conversation);
            postUi(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, conversation.id, std::wstring(),
                &conversation);
        }
    }
    m_offline->upload(record);
    return std::wstring();
}

void CBusFile::receiveFile(const std::wstring& fileId, const std::wstring& savePath)
{
    CFileInfo record;
    if (!m_list.get(fileId, record))
        return;
    record.localPath = savePath;
    m_list.put(record);
    m_online->receive(record);
}

void CBusFile::cancelTransfer(const std::wstring& fileId)
{
    CFileInfo record;
    if (!m_list.get(fileId, record))
        return;
    if (record.waiting == 0 && record.des == 0) {
        // A file message already on its way is not called back: its reply
        // stores it, and a cancel prompt would tell the opposite.
        if (!m_offline->takeOverUploadEnd(record))
            return;
    } else {
        m_offline->cancelUpload(record);
    }
    const std::wstring text =
        L"您已取消 \"" + record.name + L"\" 文件的" + (record.des ? std::wstring(L"接收!") : std::wstring(L"发送!"));
    // Off the list before the prompt goes out, so that the upload's end
    // finds nothing and reports nothing more.
    CFileInfo taken;
    if (!m_list.get(fileId, taken, true))
        return;
    CBusOnlineTransfer::dropTransfer(taken);
    postTransferTip(record, text);
}

void CBusFile::cancelAll()
{
    CFileInfo record;
    while (m_list.markFirstUnmarked(record))
        cancelTransfer(record.id);
}

void CBusFile::switchToOffline(const std::wstring& fileId)
{
    CFileInfo record;
    // An offline record has nothing to switch: turning it back online would
    // leave its upload's end ignored and the record listed for ever.
    if (!m_list.get(fileId, record) || record.waiting == 0)
        return;
    record.waiting = 0;
    m_list.put(record);
    m_online->sendChange(record);
    m_offline->upload(record);
}

bool CBusFile::hasTransfers() const
{
    return !m_list.empty();
}

bool CBusFile::hasTransfersWith(const std::wstring& conversationId, std::list<CFileInfo*>& out) const
{
    for (const CFileInfo& record :
        m_list.select([&](const CFileInfo& info) { return info.sessionId() == conversationId; }))
        out.push_back(new CFileInfo(record));
    return !out.empty();
}

void CBusFile::postTransferTip(const CFileInfo& record, const std::wstring& text)
{
    CMessage message;
    replaceFileAttachWithPrompt(record, QString::fromStdWString(text), message);
    CSession conversation;
    sessionFromMessage(message, &conversation);
    if (CDataCenter* data = dataCenter()) {
        data->recentSessions().addSession(conversation);
        data->saveMessage(message);
    }
    postUi(UiNotifyModule::MessageAdded, UiNotifyResult::Succeeded, message.id, std::wstring(), &message);
    postUi(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, conversation.id, std::wstring(), &conversation);
}
