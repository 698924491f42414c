/*
 * Runs one blocking transfer at a time over m_client and reports to the current owner. An upload
 * asks the server how much it holds, registers the file if that is nothing, then sends the rest;
 * downloads go to the client with a size limit set around the call. Each transfer stores its owner
 * and id first, because the client's progress comes back through onProgress and is passed on under
 * that id. The int results mix the class's own codes, curl codes and the client's results, so
 * callers test them with isTransferSuccess. Cancelling sets a flag that is checked between steps
 * and also stops the client.
 */
#include "network/http/ZUHttpTransfer.h"

#include "foundation/FileUtil.h"
#include "foundation/ImageRead.h"
#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "foundation/StringUtil.h"
#include "network/http/FileDigest.h"
#include "network/http/FileServerEndpoint.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kDownloadAttempts = 5;
// Upper bound of one sleep in pauseBeforeRetry, and so roughly the longest a cancel goes unnoticed
// there.
constexpr int kPauseSliceMs = 50;

std::mutex& recoderLock()
{
    // A function-local static is built on first use, so a recoder can be set during static
    // initialisation of another file.
    static std::mutex m;
    return m;
}

ImageRecoder& recoderSlot()
{
    static ImageRecoder recoder;
    return recoder;
}

ImageRecoder currentRecoder()
{
    // Returns a copy, so the recoder runs outside the lock and a later setImageRecoder does not
    // disturb a conversion under way.
    std::lock_guard<std::mutex> g(recoderLock());
    return recoderSlot();
}

bool replyOk(const QJsonObject& reply)
{
    // The code must be a JSON string: toString gives an empty string for a number, so a numeric
    // code counts as a failure.
    return reply.value(QStringLiteral("code")).toString() == QLatin1String("0000")
        && reply.value(QStringLiteral("data")).isObject();
}

// The error text follows the reply's "msg"; only an explicit null leaves it.
void takeMessage(const QJsonObject& reply, std::wstring& error)
{
    // A missing "msg" is undefined rather than null, so it passes the test below and empties the
    // error text.
    const QJsonValue msg = reply.value(QStringLiteral("msg"));
    if (msg.isNull())
        return;
    error = msg.toString().toStdWString();
}

QString logged(const std::wstring& text)
{
    return redactSecrets(q(text));
}

// A server's reply: its size and a short beginning, never the whole text.
QString loggedReply(const std::wstring& text)
{
    return QString::fromStdString(peerReplyForLog(q(text).toStdString()));
}

} // namespace

std::wstring uploadTypeName(int type)
{
    switch (type) {
    case UploadOffline:
        return L"offline";
    case UploadGroup:
        return L"group";
    case UploadCloud:
        return L"cloud";
    case UploadHead:
        return L"head";
    case UploadLog:
        return L"log";
    default:
        return {};
    }
}

CZUHttpTransfer::CZUHttpTransfer(const IFileServerEndpoint* endpoint)
    : m_endpoint(endpoint)
{
    m_client.setCallback(this);
    // The client keeps a pointer to the flag. m_cancelled is declared before m_client, so it is
    // destroyed after it; keep that order.
    m_client.setCancelToken(&m_cancelled);
}

CZUHttpTransfer::~CZUHttpTransfer()
{
    cancel();
}

void CZUHttpTransfer::setImageRecoder(ImageRecoder recoder)
{
    std::lock_guard<std::mutex> g(recoderLock());
    recoderSlot() = std::move(recoder);
}

void CZUHttpTransfer::cancel()
{
    // The flag goes first, so a transfer whose client call ends through the cancel already sees it
    // and starts no further step.
    m_cancelled = true;
    m_client.cancel();
}

void CZUHttpTransfer::setOwner(IZUHttpTransfer* owner, const std::wstring& id)
{
    // Neither field is locked, so this belongs to the thread that runs the transfer; only cancel
    // is meant for other threads.
    m_owner = owner;
    m_id = id;
}

bool CZUHttpTransfer::uploadAdd(const std::wstring& targetId, const std::wstring& localPath, int type,
    std::wstring& serverFileId, bool& exists, std::wstring& error)
{
    exists = false;
    if (!m_endpoint)
        return false;
    const QFileInfo info(q(localPath));
    // Parameters are appended with "&", so the address from resourceUrl must already have a query.
    // File name, suffix and target id are free text and need percent-encoding; the digest, length
    // and type word do not.
    const std::wstring url = m_endpoint->resourceUrl(L"base/upload/add.do", true)
        + L"&md5=" + md5FileW(localPath)
        + L"&length=" + std::to_wstring(info.size())
        + L"&fileName=" + percentEncode(info.fileName().toStdWString())
        + L"&fileType=" + percentEncode(info.suffix().toStdWString())
        + L"&type=" + uploadTypeName(type)
        + L"&targetId=" + percentEncode(targetId);
    std::wstring replyText;
    // The result of get is not looked at: whether the registration worked is decided by replyOk
    // alone.
    m_client.get(url, replyText);
    writeLogQ(logged(url) + QStringLiteral("\r\n返回"), loggedReply(replyText));

    const QJsonObject reply = parseJsonObject(replyText);
    takeMessage(reply, error);
    if (!replyOk(reply))
        return false;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    serverFileId = data.value(QStringLiteral("id")).toString().toStdWString();
    exists = data.value(QStringLiteral("exists")).toBool();
    if (m_owner) {
        m_owner->onImageSize(m_id, data.value(QStringLiteral("width")).toInt(),
            data.value(QStringLiteral("height")).toInt());
        // The owner learns the server's id before the content is sent. Handing that id to a later
        // upload is what lets it ask for the resume position.
        m_owner->onText(m_id, serverFileId);
    }
    return true;
}

bool CZUHttpTransfer::uploadStatus(const std::wstring& serverFileId, const std::wstring& digest, qint64& held)
{
    held = 0;
    if (!m_endpoint)
        return false;
    const std::wstring url = m_endpoint->resourceUrl(L"base/upload/status.do", true) + L"&id="
        + percentEncode(serverFileId) + L"&md5=" + percentEncode(digest);
    std::wstring replyText;
    if (m_client.get(url, replyText) != CURLE_OK)
        return false;
    const QJsonObject reply = parseJsonObject(replyText);
    if (!replyOk(reply))
        return false;
    // Read as a double because toInt returns its default for values outside int: 5000000000 would
    // become 0. A double is exact for whole numbers up to 2^53.
    held = static_cast<qint64>(
        reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("progress")).toDouble());
    return true;
}

int CZUHttpTransfer::upload(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
    const std::wstring& targetId, const std::wstring& localPath, int type, std::wstring& error)
{
    setOwner(owner, id);
    if (!m_endpoint)
        return kRegisterFailed;
    // A file that cannot be read is not registered with the server either.
    if (!QFile(q(localPath)).open(QIODevice::ReadOnly)) {
        writeErrorLogQ(QStringLiteral("上传时打开文件失败"), q(localPath));
        return kLocalFileError;
    }
    std::wstring fileId = serverFileId;
    qint64 offset = 0;
    if (!fileId.empty()) {
        qint64 held = 0;
        // A failed status query leaves the offset at 0, which leads to a new registration instead
        // of an error.
        if (uploadStatus(fileId, md5FileW(localPath), held))
            offset = held;
    }
    if (m_cancelled)
        return CURLE_ABORTED_BY_CALLBACK;
    // Zero means no id was given, the query failed or the server holds nothing. uploadAdd then
    // replaces fileId. With 4096 bytes held, registration is skipped and the old id stays in use.
    if (offset == 0) {
        bool exists = false;
        if (!uploadAdd(targetId, localPath, type, fileId, exists, error))
            return kRegisterFailed;
        // The server already has this content, so success is reported without sending it.
        if (exists)
            return 200;
    }
    if (m_cancelled)
        return CURLE_ABORTED_BY_CALLBACK;

    const std::wstring url = m_endpoint->resourceUrl(L"base/upload/breakpoint.do", false);
    const std::map<std::string, std::string> fields = {
        {"id", q(fileId).toStdString()},
        {"mac", q(m_endpoint->deviceId()).toStdString()},
        {"start", std::to_string(offset)},
        {"ticket", q(m_endpoint->ticket()).toStdString()},
    };
    std::wstring replyText;
    const int result = m_client.upload(url, fields, localPath, offset, replyText);
    writeLogQ(QStringLiteral("url"), logged(url));
    writeLogQ(QStringLiteral("id"), q(fileId));
    writeLogQ(QStringLiteral("strCode"), loggedReply(replyText));
    if (!isTransferSuccess(result))
        return result;

    const QJsonObject reply = parseJsonObject(replyText);
    takeMessage(reply, error);
    if (!replyOk(reply))
        return kBadReply;
    // After a resume this is the only report of the image size, since uploadAdd did not run.
    if (m_owner) {
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        m_owner->onImageSize(m_id, data.value(QStringLiteral("width")).toInt(),
            data.value(QStringLiteral("height")).toInt());
    }
    return result;
}

int CZUHttpTransfer::download(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
    const std::wstring& localPath, int sizeChoice, qint64 expectedSize)
{
    setOwner(owner, id);
    if (!m_endpoint)
        return CHttpClient::kNoHandle;
    std::wstring url = m_endpoint->resourceUrl(L"base/download.do", true) + L"&id=" + percentEncode(serverFileId);
    if (sizeChoice == 1)
        url += L"&s=0";
    else if (sizeChoice == 2)
        url += L"&s=1";
    qint64 resumeOffset = 0;
    // The whole file is the size it was announced with, a part resumed
    // included; a thumbnail is another file, of its own size.
    m_client.setDownloadLimit(sizeChoice == 2 ? 0 : expectedSize);
    const int result = m_client.download(url, localPath, resumeOffset);
    // The limit stays set in the client, so it is cleared here to keep it from applying to the
    // next transfer.
    m_client.setDownloadLimit(0);
    return result;
}

void CZUHttpTransfer::pauseBeforeRetry()
{
    // Sleeps in slices so that a cancel ends the pause early. A pause of 120 ms is slept as 50, 50
    // and 20.
    for (int waited = 0; waited < m_retryPauseMs && !m_cancelled; waited += kPauseSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kPauseSliceMs, m_retryPauseMs - waited)));
}

int CZUHttpTransfer::downloadRetry(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& serverFileId,
    const std::wstring& localPath, int sizeChoice, qint64 expectedSize)
{
    // Every failed attempt is followed by the pause, the last one too, so a
    // file server that keeps failing is not asked again at once by the next
    // transfer of the queue.
    int result = 0;
    for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
        if (m_cancelled)
            return attempt == 0 ? CURLE_ABORTED_BY_CALLBACK : result;
        result = download(owner, id, serverFileId, localPath, sizeChoice, expectedSize);
        // The same server sends the same file again, and the same disk
        // takes it no better.
        if (isTransferSuccess(result) || m_cancelled || result == CHttpClient::kTooLarge
            || result == CHttpClient::kDiskFull || result == CHttpClient::kFileError)
            break;
        pauseBeforeRetry();
    }
    return result;
}

int CZUHttpTransfer::downloadImage(IZUHttpTransfer* owner, const std::wstring& id, const std::wstring& url,
    const std::wstring& localPath, bool keepAsSent)
{
    setOwner(owner, id);
    const QString target = q(localPath);
    const bool image = isImageFileW(localPath);
    // A picture is first loaded beside its target, "a.png" as "a.png.png", keeping the suffix. The
    // existing target stays untouched until the download has succeeded; other files are written
    // straight to the target.
    const QString sidePath = image ? target + QLatin1Char('.') + QFileInfo(target).suffix() : target;
    qint64 resumeOffset = 0;
    m_client.setDownloadLimit(kImageLimit);
    const int result = m_client.download(url, sidePath.toStdWString(), resumeOffset);
    m_client.setDownloadLimit(0);
    if (!image || !isTransferSuccess(result))
        return result;

    if (keepAsSent) {
        QImage decoded;
        // Decoding is only a test; the decoded image is dropped and the received bytes are what
        // gets stored.
        if (!loadImageFile(&decoded, sidePath)) {
            QFile::remove(sidePath);
            return kLocalFileError;
        }
        // QFile::rename does not overwrite, so the old target has to go first.
        QFile::remove(target);
        return QFile::rename(sidePath, target) ? result : kLocalFileError;
    }
    const ImageRecoder recoder = currentRecoder();
    if (recoder) {
        const bool ok = recoder(sidePath, target);
        // The side file is removed whether or not the recoder succeeded, as the result is in the
        // target.
        QFile::remove(sidePath);
        return ok ? result : kLocalFileError;
    }
    QFile::remove(target);
    return QFile::rename(sidePath, target) ? result : kLocalFileError;
}

void CZUHttpTransfer::onProgress(qint64 total, qint64 done)
{
    if (!m_owner)
        return;
    // The fraction is cut, not rounded: 1 of 3 bytes gives 33. An unknown total gives 0 and avoids
    // a division by zero.
    const int percent = total > 0 ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0) : 0;
    m_owner->onProgress(m_id, percent);
}
