/*
 * Lists the shared files of a group, fetches small previews for its pictures and deletes files on
 * the server. The list goes over the message queue: onResponse finds the group through the
 * remembered request, posts previews already on disk and starts downloads for the rest, and
 * onFinished posts those as they arrive. m_pending links the two by file id. Deletes go another
 * way, as a GET on a task thread.
 */
#include "files/BusCloudFile.h"

#include "foundation/FileUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/Log.h"
#include "foundation/SafeFileName.h"
#include "foundation/StringUtil.h"
#include "model/CloudFile.h"
#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/Photo.h"
#include "model/store/DataCenter.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "network/http/HttpClient.h"
#include "network/http/TransferManager.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

// Members are built in declaration order, so m_accountEndpoint is complete before m_manager
// receives it. An endpoint passed in is not owned and has to outlive this object.
CBusCloudFile::CBusCloudFile(CBusinessObserverManager* bus, const IFileServerEndpoint* endpoint)
    : CServiceBase(bus)
    , m_endpoint(endpoint ? endpoint : &m_accountEndpoint)
    , m_manager(std::make_unique<CZUHttpTransferMamager>(m_endpoint))
{
}

CBusCloudFile::~CBusCloudFile()
{
    // m_get is declared last and would be destroyed first, while a running delete may still call
    // it; so the threads and transfers end before the members go.
    leaveBus();
    shutdown();
}

void CBusCloudFile::shutdown()
{
    m_tasks.stop();
    m_manager->shutdown();
}

void CBusCloudFile::listGroupFiles(const std::wstring& groupId)
{
    // The groupId sent here is what onResponse reads back from the remembered request.
    sendRequest(ActionCode::listGroupFile,
        QJsonObject{{QStringLiteral("groupId"), QString::fromStdWString(groupId)}, {QStringLiteral("start"), 0},
            {QStringLiteral("limit"), 1000}});
}

bool CBusCloudFile::hasPreview(const std::wstring& fileType)
{
    // Upper case makes "jpg" and "Jpg" equal. The type is compared without a dot: ".png" gets no
    // preview.
    const QString type = QString::fromStdWString(fileType).toUpper();
    return type == QLatin1String("JPG") || type == QLatin1String("JPEG") || type == QLatin1String("BMP")
        || type == QLatin1String("PNG");
}

std::wstring CBusCloudFile::thumbnailPath(const std::wstring& id, const std::wstring& fileType)
{
    CDataCenter* data = dataCenter();
    const std::wstring dir = data ? data->thumbnailDir() : std::wstring();
    if (dir.empty() || id.empty())
        return std::wstring();
    // Id and type both come from the server's list, so each goes through safeFileId before it
    // becomes part of a file name.
    const QString name = safeFileId(QString::fromStdWString(id)) + QLatin1Char('.')
        + safeFileId(QString::fromStdWString(fileType));
    return QDir(QString::fromStdWString(dir)).filePath(name).toStdWString();
}

std::wstring CBusCloudFile::previewUrl(const std::wstring& id) const
{
    const std::wstring base = m_endpoint->resourceUrl(L"base/download.do", true);
    // The base may already carry the ticket as a query, hence querySeparator; percentEncode keeps
    // an "&" in the id from starting another parameter.
    return base + querySeparator(base) + L"id=" + percentEncode(id) + L"&s=1";
}

void CBusCloudFile::postPreview(const std::wstring& id, const std::wstring& path, const std::wstring& text)
{
    // Read within the picture limit: the file came from the server.
    const QImage image = readImageFile(QString::fromStdWString(path));
    if (image.isNull())
        return;
    CPhoto photo;
    photo.id = id;
    photo.path = path;
    photo.image = QVariant::fromValue(image);
    postUi(UiNotifyModule::GroupFileTransferred, UiNotifyResult::Succeeded, id, text, &photo);
}

bool CBusCloudFile::onResponse(const QJsonObject& reply)
{
    if (actionFromName(reply.value(QStringLiteral("type")).toString()) != ActionCode::listGroupFile)
        return true;
    std::wstring groupId;
    if (CMessageQueue* queue = messageQueue()) {
        const QJsonObject request = queue->findRequest(reply.value(QStringLiteral("id")).toString().toStdWString());
        groupId = request.value(QStringLiteral("data"))
                      .toObject()
                      .value(QStringLiteral("groupId"))
                      .toString()
                      .toStdWString();
    }
    // A list no request of this client asked for belongs to no group of
    // the user's: nothing of it is shown, and none of its previews fetched.
    if (groupId.empty()) {
        writeErrorLogQ(QStringLiteral("群文件列表"), QStringLiteral("a list no request asked for; dropped"));
        return true;
    }
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Failed, groupId, L"获取群文件列表失败，" + error);
        return true;
    }
    CDataCenter* data = dataCenter();
    CDataList files;
    const QJsonArray list = replyData(reply, QStringLiteral("list")).toArray();
    for (const QJsonValue& element : list) {
        CCloudFile file;
        cloudFileFromJson(element.toObject(), &file);
        CCloudFile stored;
        if (data && !file.id.empty() && data->getFile(file.id, stored))
            file.path = stored.path;
        if (hasPreview(file.fileType)) {
            const std::wstring preview = thumbnailPath(file.id, file.fileType);
            if (!preview.empty() && fileExistsW(preview)) {
                // A preview on disk is posted at once, thus before the GroupFilesLoaded that
                // brings the file's row.
                postPreview(file.id, preview, std::wstring());
            } else if (!preview.empty() && m_pending.add(file)) {
                // The file is in m_pending before the download starts, so that one that ends at
                // once is still found by onFinished. If none starts, the entry is taken out again,
                // as no end would come to do it.
                if (!m_manager->addImageDownload(this, file.id, previewUrl(file.id), preview)) {
                    CCloudFile dropped;
                    m_pending.take(file.id, dropped);
                }
            }
        }
        files.add(&file);
    }
    postUi(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded, groupId, std::wstring(), &files);
    return true;
}

void CBusCloudFile::onFinished(const std::wstring& id, int status, const std::wstring& text)
{
    CCloudFile file;
    // take stands first so that the entry goes whatever the status; tested the other way round, a
    // failed download would stay pending. An id that is not pending is ignored.
    if (!m_pending.take(id, file) || !isTransferSuccess(status))
        return;
    postPreview(id, thumbnailPath(file.id, file.fileType), text);
}

void CBusCloudFile::removeFile(const std::wstring& fileId)
{
    // The thread gets its own copy of the id, as the caller's text may be gone by then; removeTask
    // frees it.
    m_tasks.run(&CBusCloudFile::removeTask, this, new std::wstring(fileId));
}

void CBusCloudFile::removeTask(void* self, void* fileId)
{
    std::unique_ptr<std::wstring> id(static_cast<std::wstring*>(fileId));
    static_cast<CBusCloudFile*>(self)->runRemove(*id);
}

void CBusCloudFile::runRemove(const std::wstring& fileId)
{
    const std::wstring base = m_endpoint->resourceUrl(L"base/remove.do", true);
    const std::wstring url = base + querySeparator(base) + L"id=" + percentEncode(fileId);
    std::wstring text;
    int code = 0;
    if (m_get) {
        code = m_get(url, text);
    } else {
        CHttpClient client;
        code = client.get(url, text);
    }
    QJsonObject answer;
    if (code == 0) {
        const QJsonDocument document = QJsonDocument::fromJson(QString::fromStdWString(text).toUtf8());
        if (document.isObject())
            answer = document.object();
    }
    // An unusable answer (or none) reads as an empty object: "未知错误！".
    const std::wstring error = replyError(answer);
    if (error.empty())
        postUi(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Succeeded, fileId, std::wstring());
    else
        postUi(UiNotifyModule::GroupFileRemoved, UiNotifyResult::Failed, fileId, error);
}
