#include "network/controller/AttachmentTransfers.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "model/CloudFile.h"
#include "model/Message.h"
#include "model/store/DataCenter.h"
#include "foundation/FileUtil.h"
#include "foundation/SafeFileName.h"
#include "foundation/StringUtil.h"
#include "foundation/UserConfig.h"
#include "model/MsgAttach.h"
#include "network/http/HttpClient.h"
#include "network/http/TransferManager.h"
#include "network/http/TransferObserverManager.h"
#include "network/http/ZUHttpTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// A download that did not finish leaves nothing at its target but the empty
// file that claimed the name (its data wait in the temporary file): removed,
// so the folder keeps no empty copies and a retry may take the name again.
void dropClaimedTarget(const std::wstring& target)
{
    const QFileInfo info(QString::fromStdWString(target));
    if (!target.empty() && info.isFile() && !info.isSymLink() && info.size() == 0)
        QFile::remove(info.filePath());
}

// The size a file message announced, in whole bytes; 0 when it told none
// that can be one (the download then has only the client's own limit).
qint64 announcedSize(const CMsgAttachBase& attachment)
{
    const double length = attachment.length;
    if (!(length >= 1) || length > 9.0e15 || std::floor(length) != length)
        return 0;
    return static_cast<qint64>(length);
}

QString temporaryOf(const QString& target)
{
    return target + QLatin1String(CHttpClient::kTempSuffix);
}

} // namespace

IAttachmentTransfers::~IAttachmentTransfers() = default;

std::wstring CDataCenterEndpoint::resourceUrl(const std::wstring& path, bool withTicket) const
{
    CDataCenter* data = dataCenter();
    return data ? data->resourceUrl(path, withTicket) : std::wstring();
}

std::wstring CDataCenterEndpoint::ticket() const
{
    CDataCenter* data = dataCenter();
    return data ? data->ticket() : std::wstring();
}

std::wstring CDataCenterEndpoint::deviceId() const
{
    CDataCenter* data = dataCenter();
    return data ? data->localEnvironment().deviceInfo().deviceId : std::wstring();
}

CBusAttach::CBusAttach(IZUHttpTransfer* owner)
    : m_owner(owner)
    , m_manager(std::make_unique<CZUHttpTransferMamager>(&m_endpoint))
{
}

CBusAttach::~CBusAttach()
{
    shutdown();
}

void CBusAttach::upload(const std::wstring& transferId, const std::wstring& serverFileId,
    const std::wstring& targetId, int uploadType, const std::wstring& localPath)
{
    m_manager->addUpload(this, transferId, serverFileId, targetId, uploadType, localPath);
}

void CBusAttach::downloadAttachment(const CMessage& message, const std::wstring& targetPath, int mode)
{
    if (!message.attachment)
        return;
    switch (message.attachment->kind) {
    case MsgImage:
    case MsgVideo: {
        std::wstring url;
        std::wstring localPath;
        const std::wstring transferId = downloadUrl(message, mode == 1, url, localPath);
        if (transferId.empty() || localPath.empty())
            return;
        if (fileExistsW(localPath)) {
            onFinished(message.id, 200, std::wstring());
            return;
        }
        // The full picture is the sender's file, byte for byte (what the
        // viewer shows and "save as" writes); only the thumbnail is re-saved.
        downloadImage(transferId, url, localPath, mode != 1);
        return;
    }
    case MsgPosition: {
        const std::wstring url = mapPictureUrl(message);
        const std::wstring localPath = message.attachLocalPath(true);
        if (url.empty() || localPath.empty())
            return;
        if (fileExistsW(localPath)) {
            onFinished(message.id, 200, std::wstring());
            return;
        }
        downloadImage(message.id, url, localPath);
        return;
    }
    case MsgFile: {
        // While a download of this message runs, a second one is refused
        // and the first keeps its target.
        if (m_manager->taskState(message.id) == TransferRunning)
            return;
        std::wstring resumable;
        {
            std::lock_guard<std::mutex> lock(m_partialLock);
            const auto partial = m_partialTargets.find(message.id);
            if (partial != m_partialTargets.end())
                resumable = partial->second;
        }
        std::wstring target = targetPath;
        if (target.empty()) {
            CDataCenter* data = dataCenter();
            const std::wstring folder =
                data ? data->localEnvironment().userConfig().settings().fileSavePath : std::wstring();
            // The folder may not exist yet (a fresh account's download folder).
            if (!folder.empty())
                QDir().mkpath(QString::fromStdWString(folder));
            target = receivedFilePath(folder, message.attachment->text, resumable);
        } else if (target != resumable) {
            // The chosen place holds the unfinished download of another
            // file: its bytes must not become the beginning of this one.
            const QString stale = temporaryOf(QString::fromStdWString(target));
            if (QFileInfo(stale).isFile() && !QFile::remove(stale)) {
                writeErrorLog(L"received file's place holds another download", message.id);
                onFinished(message.id, kTransferSaveFailed, std::wstring());
                return;
            }
        }
        if (target.empty()) {
            // No folder to put it in (none set, it cannot be made, or it
            // cannot be written): the file row says the file could not be
            // saved there, so the user picks another folder rather than
            // asking the sender for a file that is fine.
            writeErrorLog(L"received file has no place", message.id);
            onFinished(message.id, kTransferSaveFailed, std::wstring());
            return;
        }
        CAttachInfo task;
        task.id = message.id;
        task.targetPath = target;
        task.message = message;
        // Listed before the download starts, so that its end finds it; the
        // entry of an earlier, failed try gives way, so a success records
        // where this download wrote.
        m_attachTasks.add(task, false);
        if (!startDownload(message.id, message.attachment->attachId, target, announcedSize(*message.attachment))) {
            m_attachTasks.remove(message.id);
            dropClaimedTarget(target);
        }
        return;
    }
    default:
        return;
    }
}

std::wstring CBusAttach::downloadUrl(const CMessage& message, bool thumbnail, std::wstring& url,
    std::wstring& localPath)
{
    if (!message.attachment)
        return std::wstring();
    url = m_endpoint.resourceUrl(L"base/download.do", true) + L"&id=" + percentEncode(message.attachment->attachId)
          + (thumbnail ? L"&s=1" : L"&s=0");
    localPath = message.attachLocalPath(thumbnail);
    return thumbnail ? L"thumbnail_" + message.id : message.id;
}

std::wstring CBusAttach::mapPictureUrl(const CMessage& message)
{
    const auto* position = message.attachment ? dynamic_cast<const CMsgPosition*>(message.attachment) : nullptr;
    if (!position)
        return std::wstring();
    CDataCenter* data = dataCenter();
    QString base = data ? QString::fromStdWString(data->localEnvironment().globalConfig().staticMapUrl()) : QString();
    if (base.isEmpty()) {
        writeLog(L"unavailable", L"map picture of message " + message.id + L": no map service is configured");
        return std::wstring();
    }
    // The coordinates come from another user: only plain numbers go into
    // the address.
    bool okLo = false;
    bool okLa = false;
    const QString lo = QString::fromStdWString(position->lo).trimmed();
    const QString la = QString::fromStdWString(position->la).trimmed();
    const double longitude = lo.toDouble(&okLo);
    const double latitude = la.toDouble(&okLa);
    if (!okLo || !okLa || !std::isfinite(longitude) || !std::isfinite(latitude) || lo.size() > 32 || la.size() > 32) {
        writeErrorLog(L"地图", L"map picture of message " + message.id + L": the position is no pair of numbers");
        return std::wstring();
    }
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString centre = lo + QLatin1Char(',') + la;
    return (base + QStringLiteral("staticimage?width=256&height=128&center=") + centre
               + QStringLiteral("&zoom=16&markers=") + centre + QStringLiteral("&markerStyles=l,M"))
        .toStdWString();
}

std::wstring CBusAttach::receivedFilePath(const std::wstring& folder, const std::wstring& title,
    const std::wstring& resumable)
{
    if (folder.empty())
        return std::wstring();
    const QDir dir(QString::fromStdWString(folder));
    const QString name = safeFileName(QString::fromStdWString(title));
    const QString ownPartial = QString::fromStdWString(resumable);
    QString candidate = dir.filePath(name);
    for (int n = 1;; ++n) {
        const bool othersPartial = candidate != ownPartial && QFileInfo::exists(temporaryOf(candidate));
        const int claimed = othersPartial ? 0 : createNewFile(candidate);
        if (claimed > 0)
            return candidate.toStdWString();
        if (claimed < 0 || n > 9999)
            return std::wstring();
        candidate = dir.filePath(QStringLiteral("(%1)").arg(n) + name);
    }
}

void CBusAttach::onImageSize(const std::wstring& id, int width, int height)
{
    if (m_owner)
        m_owner->onImageSize(id, width, height);
}

void CBusAttach::onProgress(const std::wstring& id, int percent)
{
    if (m_owner)
        m_owner->onProgress(id, percent);
    if (CTransferObserverManager* bus = CTransferObserverManager::instance())
        bus->postProgress(id, percent);
}

void CBusAttach::onText(const std::wstring& id, const std::wstring& text)
{
    if (m_owner)
        m_owner->onText(id, text);
    if (CTransferObserverManager* bus = CTransferObserverManager::instance())
        bus->postText(id, text);
}

void CBusAttach::onFinished(const std::wstring& id, int status, const std::wstring& text)
{
    const bool success = status == 200 || status == 206;
    CAttachInfo task;
    CCloudFile file;
    if (m_attachTasks.find(id, task, true)) {
        {
            std::lock_guard<std::mutex> lock(m_partialLock);
            if (!success && QFileInfo::exists(temporaryOf(QString::fromStdWString(task.targetPath))))
                m_partialTargets[id] = task.targetPath;
            else
                m_partialTargets.erase(id);
        }
        if (!success)
            dropClaimedTarget(task.targetPath);
        else if (CDataCenter* data = dataCenter())
            data->updateAttachPath(task.message.sessionId(), task.message.id, task.targetPath);
    } else if (m_cloudFiles.find(id, file, true)) {
        if (!success) {
            dropClaimedTarget(file.path);
        } else {
            CDataCenter* data = dataCenter();
            if (!data || !data->saveFile(file))
                writeErrorLogQ(QStringLiteral("attachments"),
                    QStringLiteral("shared file %1 downloaded but not recorded").arg(QString::fromStdWString(id)));
        }
    }
    if (m_owner)
        m_owner->onFinished(id, status, text);
    if (CTransferObserverManager* bus = CTransferObserverManager::instance())
        bus->postFinished(id, status, success ? std::wstring() : text);
}

void CBusAttach::downloadCloudFile(const CCloudFile& file)
{
    // A second download of a file still running is refused; the first keeps
    // its entry and target.
    if (file.id.empty() || file.path.empty() || m_manager->taskState(file.id) == TransferRunning)
        return;
    // Listed before the download starts, so that its end finds it and the
    // Files table learns where the copy is.
    m_cloudFiles.add(file, false);
    if (!startDownload(file.id, file.id, file.path, file.length > 0 ? file.length : 0))
        m_cloudFiles.remove(file.id);
}

bool CBusAttach::downloadImage(
    const std::wstring& transferId, const std::wstring& url, const std::wstring& localPath, bool keepAsSent)
{
    return m_manager->addImageDownload(this, transferId, url, localPath, keepAsSent);
}

bool CBusAttach::startDownload(const std::wstring& transferId, const std::wstring& serverFileId,
    const std::wstring& localPath, qint64 announcedSize)
{
    return m_manager->addDownload(this, transferId, serverFileId, localPath, announcedSize);
}

int CBusAttach::transferState(const std::wstring& transferId)
{
    return m_manager->taskState(transferId);
}

void CBusAttach::cancelTransfer(const std::wstring& transferId)
{
    m_manager->cancelTask(transferId);
}

void CBusAttach::shutdown()
{
    // Waits for the transfers to stop; none of them reports its end.
    m_manager->shutdown();
    // The downloads the quit stopped, and those kept for a resume: nothing
    // after the quit resumes them (which one may is known in this run
    // only), so neither the empty file that claimed a name nor the
    // temporary file stays in the folder, where they would take the name
    // from the next download of the same file.
    std::vector<std::wstring> stopped;
    m_attachTasks.withLock([&](std::list<CAttachInfo>& tasks) {
        for (const CAttachInfo& task : tasks)
            stopped.push_back(task.targetPath);
        tasks.clear();
    });
    m_cloudFiles.withLock([&](std::list<CCloudFile>& files) {
        for (const CCloudFile& file : files)
            stopped.push_back(file.path);
        files.clear();
    });
    {
        std::lock_guard<std::mutex> lock(m_partialLock);
        for (const auto& partial : m_partialTargets)
            stopped.push_back(partial.second);
        m_partialTargets.clear();
    }
    for (const std::wstring& target : stopped) {
        if (target.empty())
            continue;
        const QFileInfo temporary(temporaryOf(QString::fromStdWString(target)));
        if (temporary.isFile() && !temporary.isSymLink())
            QFile::remove(temporary.filePath());
        dropClaimedTarget(target);
    }
}
