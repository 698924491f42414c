#include "network/http/HttpClient.h"

#include "foundation/Log.h"
#include "foundation/Redact.h"
#include "network/http/CurlLibrary.h"
#include "network/http/HttpSettings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kGetAttempts = 5;
constexpr long kMaxRedirects = 5;
constexpr long kPostTimeoutSeconds = 10;

static_assert(CHttpClient::kTooLarge == CURLE_FILESIZE_EXCEEDED, "kTooLarge is libcurl's code");
static_assert(CHttpClient::kHttpError == CURLE_HTTP_RETURNED_ERROR, "kHttpError is libcurl's code");

QString redactedUrl(const std::string& url)
{
    return redactSecrets(QString::fromUtf8(url.c_str()));
}

std::string toUtf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toUtf8().toStdString();
}

QByteArray localPath(const std::wstring& path)
{
    return QFile::encodeName(QString::fromStdWString(path));
}

// A write the disk could not hold: no room left, the user's quota spent, or
// a file larger than the file system takes.
bool isDiskFullError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Options every request shares: only http and https, a bounded number of
// redirects that never leave https, and full certificate verification.
void prepareHandle(const CurlLibrary& curl, CURL* handle, const std::string& url)
{
    curl.easySetopt(handle, CURLOPT_URL, url.c_str());
    curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool https = isHttpsUrl(QString::fromUtf8(url.c_str()));
    curl.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl.easySetopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl.easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(CHttpSettings::caFile());
    if (!caFile.isEmpty())
        curl.easySetopt(handle, CURLOPT_CAINFO, caFile.constData()); // libcurl copies it
}

long responseStatus(const CurlLibrary& curl, CURL* handle, CURLcode& rc)
{
    long status = 0;
    rc = curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

struct UploadSource
{
    std::FILE* file = nullptr;
    qint64 start = 0;
};

size_t readUploadBlock(char* buffer, size_t size, size_t count, void* arg)
{
    auto* source = static_cast<UploadSource*>(arg);
    const size_t n = std::fread(buffer, 1, size * count, source->file);
    if (n == 0 && std::ferror(source->file))
        return CURL_READFUNC_ABORT;
    return n;
}

int seekUpload(void* arg, curl_off_t offset, int origin)
{
    auto* source = static_cast<UploadSource*>(arg);
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    return fseeko(source->file, static_cast<off_t>(source->start + offset), SEEK_SET) == 0
        ? CURL_SEEKFUNC_OK
        : CURL_SEEKFUNC_FAIL;
}

} // namespace

QString decodeHttpReply(const std::string& buffer)
{
    const std::size_t end = buffer.find('\0');
    const std::size_t size = end == std::string::npos ? buffer.size() : end;
    return QString::fromUtf8(buffer.data(), static_cast<int>(size));
}

QString CHttpClient::urlForLog(const std::string& url) const
{
    return m_loggedUrl.isEmpty() ? redactedUrl(url) : redactSecrets(m_loggedUrl);
}

void CHttpClient::setLoggedUrl(const std::wstring& text)
{
    m_loggedUrl = QString::fromStdWString(text);
}

// libcurl callbacks; a friend so they can reach the client's private state.
struct HttpClientCallbacks
{
    static size_t write(char* data, size_t size, size_t count, void* arg)
    {
        auto* client = static_cast<CHttpClient*>(arg);
        const size_t n = size * count;
        if (!client || !data)
            return n + 1; // anything but n makes libcurl end with a write error
        // Every byte counts against the limit, kept or dropped: a body that
        // never ends must not hold memory, the disk or the worker.
        client->m_bodyBytes += static_cast<qint64>(n);
        if (client->m_bodyBytes > client->m_bodyLimit) {
            client->m_overLimit = true;
            return 0;
        }
        if (!client->m_file) {
            try {
                client->m_buffer.append(data, n);
            } catch (...) {
                return 0;
            }
            return n;
        }
        if (client->m_bodyMode == CHttpClient::BodyMode::Discard)
            return n; // error bodies never reach the file that a later resume continues
        errno = 0; // what the failed write sets, not a socket's leftover
        if (std::fwrite(data, 1, n, client->m_file) != n) {
            client->m_writeError = errno != 0 ? errno : EIO;
            return 0;
        }
        return n;
    }

    // A download decides what to do with the body once the headers of the final
    // response are complete: 206 continues the temporary file, 200 replaces it
    // (a server that ignored the range sent the whole file), anything else is
    // dropped.
    static size_t header(char* data, size_t size, size_t count, void* arg)
    {
        auto* client = static_cast<CHttpClient*>(arg);
        const size_t n = size * count;
        const std::string line(data, n);
        if (line.compare(0, 5, "HTTP/") == 0) {
            const std::size_t blank = line.find(' ');
            client->m_lastStatus = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
            return n;
        }
        if (line != "\r\n" && line != "\n")
            return n;
        if (!client->m_file)
            return n;
        const int status = client->m_lastStatus;
        if (status == 206) {
            client->m_bodyMode = CHttpClient::BodyMode::Append;
        } else if (status == 200) {
            if (client->m_progressOffset > 0) {
                std::fflush(client->m_file);
                if (ftruncate(fileno(client->m_file), 0) != 0)
                    return 0;
                client->m_progressOffset = 0;
            }
            client->m_bodyMode = CHttpClient::BodyMode::Append;
        } else {
            client->m_bodyMode = CHttpClient::BodyMode::Discard;
        }
        // The body of this response starts: the file may grow to the
        // download limit; an error body (or a redirect's) is read no
        // further than a reply kept in memory, whatever size the file has.
        client->m_bodyBytes = 0;
        client->m_bodyLimit = client->m_bodyMode == CHttpClient::BodyMode::Append
            ? std::max<qint64>(0, client->m_downloadLimit - client->m_progressOffset)
            : CHttpClient::kReplyLimit;
        return n;
    }

    static int cancelOnly(void* arg, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CHttpClient*>(arg)->isCancelled() ? 1 : 0;
    }

    // File transfers: progress reports (and cancel), redirects, and an end
    // after stallSeconds without a byte, so that a peer that stops sending
    // or reading does not hold the worker for ever.
    static void followWithProgress(const CurlLibrary& curl, CURL* handle, CHttpClient* client, int stallSeconds)
    {
        curl.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpClientCallbacks::progress);
        curl.easySetopt(handle, CURLOPT_XFERINFODATA, client);
        curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl.easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.easySetopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallSeconds));
    }

    static int progress(void* arg, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto* client = static_cast<CHttpClient*>(arg);
        if (client->isCancelled())
            return 1;
        if (!client->m_callback)
            return 0;
        const qint64 total = client->m_countDownload ? dlTotal : ulTotal;
        const qint64 done = client->m_countDownload ? dlNow : ulNow;
        // Until the size is known there is nothing to add the offset to: a
        // resumed transfer would otherwise report 100 % before its first byte.
        if (total <= 0)
            client->m_callback->onProgress(0, done + client->m_progressOffset);
        else
            client->m_callback->onProgress(total + client->m_progressOffset, done + client->m_progressOffset);
        return 0;
    }
};

bool isHttpsUrl(const QString& url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isHttpsUrl(const std::wstring& url)
{
    return isHttpsUrl(QString::fromStdWString(url));
}

CHttpSession::CHttpSession()
{
    const CurlLibrary* curl = curlLibrary();
    CURLSH* share = curl ? curl->shareInit() : nullptr;
    if (!share)
        return;
    for (const curl_lock_data data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
        curl->shareSetopt(share, CURLSHOPT_SHARE, data);
    m_share = share;
}

CHttpSession::~CHttpSession()
{
    // Closes the connections it kept.
    if (m_share)
        curlLibrary()->shareCleanup(static_cast<CURLSH*>(m_share));
}

CHttpClient::CHttpClient() = default;

CHttpClient::~CHttpClient()
{
    if (m_file)
        std::fclose(m_file);
}

void CHttpClient::cancel()
{
    m_cancelled = true;
}

void CHttpClient::setCallback(IHttpClient* callback)
{
    m_callback = callback;
}

void CHttpClient::setCancelToken(const std::atomic<bool>* token)
{
    m_cancelToken = token;
}

bool CHttpClient::isCancelled() const
{
    return m_cancelled.load() || (m_cancelToken && m_cancelToken->load());
}

void CHttpClient::resetBuffer()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

void CHttpClient::startBody(const CurlLibrary& curl, void* handle, qint64 limit)
{
    m_bodyLimit = limit;
    m_bodyBytes = 0;
    m_overLimit = false;
    // A reply that announces a longer body is refused before its first byte.
    curl.easySetopt(static_cast<CURL*>(handle), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
}

int CHttpClient::finishBody(int rc, const std::string& url)
{
    if (!m_overLimit && rc != CURLE_FILESIZE_EXCEEDED)
        return rc;
    writeErrorLogQ(QStringLiteral("回复过大"),
        QStringLiteral("%1 --- more than %2 bytes, refused").arg(urlForLog(url), QString::number(m_bodyLimit)));
    return kTooLarge;
}

int CHttpClient::get(const std::wstring& url, std::wstring& reply)
{
    const std::string utf8Url = toUtf8(url);
    int rc = CURLE_OK;
    m_cancelled = false;
    for (int attempt = 0; attempt < kGetAttempts; ++attempt) {
        reply.clear();
        // A cancelled request is not tried again.
        if (isCancelled())
            return CURLE_ABORTED_BY_CALLBACK;
        rc = getOnce(utf8Url, reply);
        // The same server sends the same reply again.
        if (rc == CURLE_OK || rc == kTooLarge)
            break;
    }
    return rc;
}

int CHttpClient::getAnswer(const std::wstring& url, std::wstring& reply)
{
    const int rc = get(url, reply);
    if (rc != CURLE_OK || (m_httpStatus >= 200 && m_httpStatus < 300))
        return rc;
    writeErrorLogQ(QStringLiteral("请求失败"),
        QStringLiteral("%1 --- HTTP %2").arg(urlForLog(toUtf8(url)), QString::number(m_httpStatus)));
    reply.clear();
    return kHttpError;
}

int CHttpClient::getOnce(const std::string& url, std::wstring& reply)
{
    m_countDownload = true;
    m_progressOffset = 0;
    m_httpStatus = 0;
    const CurlLibrary* library = curlLibrary();
    CURL* handle = library ? library->easyInit() : nullptr;
    if (!handle)
        return kNoHandle;
    const CurlLibrary& curl = *library;
    resetBuffer();
    prepareHandle(curl, handle, url);
    startBody(curl, handle, m_replyLimit);
    if (m_session && m_session->m_share)
        curl.easySetopt(handle, CURLOPT_SHARE, m_session->m_share);
    else
        curl.easySetopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl.easySetopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_timeoutSeconds));
    curl.easySetopt(handle, CURLOPT_TIMEOUT, static_cast<long>(m_timeoutSeconds));
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &HttpClientCallbacks::write);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, this);
    // For cancel only: a request stalled in its connection or handshake ends
    // within about a second of cancel() or of the owner's cancel token.
    curl.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpClientCallbacks::cancelOnly);
    curl.easySetopt(handle, CURLOPT_XFERINFODATA, this);
    CURLcode rc = curl.easyPerform(handle);
    if (rc == CURLE_OK) {
        m_httpStatus = static_cast<int>(responseStatus(curl, handle, rc));
        reply = decodeHttpReply(m_buffer).toStdWString();
    }
    curl.easyCleanup(handle);
    resetBuffer();
    return finishBody(rc, url);
}

int CHttpClient::download(const std::wstring& url, const std::wstring& targetPath, qint64& resumeOffset)
{
    const std::string utf8Url = toUtf8(url);
    writeLogQ(QStringLiteral("正在下载文件"), urlForLog(utf8Url));
    m_cancelled = false;
    m_countDownload = true;
    const std::string tempPath = localPath(targetPath).toStdString() + kTempSuffix;
    // A 416 means the temporary file is no prefix of what the server holds
    // (complete already, or the file changed): start once more from byte 0.
    for (int attempt = 0;; ++attempt) {
        bool restartFromZero = false;
        const int result = downloadOnce(utf8Url, targetPath, tempPath, resumeOffset, restartFromZero);
        if (!restartFromZero || attempt > 0)
            return result;
        writeLogQ(QStringLiteral("下载断点无效，重新下载"), urlForLog(utf8Url));
        std::remove(tempPath.c_str());
    }
}

int CHttpClient::downloadOnce(const std::string& url, const std::wstring& targetPath,
    const std::string& tempPath, qint64& resumeOffset, bool& restartFromZero)
{
    const QString tempName = QFile::decodeName(QByteArray::fromStdString(tempPath));
    const QFileInfo tempInfo(tempName);
    const qint64 offset = tempInfo.exists() ? tempInfo.size() : 0;
    resumeOffset = offset;
    m_progressOffset = offset;

    const CurlLibrary* library = curlLibrary();
    CURL* handle = library ? library->easyInit() : nullptr;
    if (!handle)
        return kNoHandle;
    const CurlLibrary& curl = *library;
    m_file = std::fopen(tempPath.c_str(), "ab");
    if (!m_file) {
        writeErrorLogQ(QStringLiteral("下载时打开临时文件失败"), urlForLog(url) + QStringLiteral(" --- ") + tempName);
        curl.easyCleanup(handle);
        return kFileError;
    }
    m_bodyMode = BodyMode::Discard;
    m_lastStatus = 0;
    const std::string range = std::to_string(offset) + "-";

    prepareHandle(curl, handle, url);
    if (m_session && m_session->m_share)
        curl.easySetopt(handle, CURLOPT_SHARE, m_session->m_share);
    // Until the status is known (see the header callback), what an error
    // body may bring; the announced length may reach the whole limit (a
    // server that ignores the range sends the whole file). libcurl holds
    // every reply's announced length to it, an error page's too: a file
    // limit smaller than an error page would take the server's error for
    // a file too large, so the length refused before the first byte is
    // never below the error page's limit; a file is still cut at its own,
    // counted as it arrives.
    startBody(curl, handle, std::max(m_downloadLimit, kReplyLimit));
    m_bodyLimit = kReplyLimit;
    if (m_downloadTimeoutSeconds > 0)
        curl.easySetopt(handle, CURLOPT_TIMEOUT, static_cast<long>(m_downloadTimeoutSeconds));
    HttpClientCallbacks::followWithProgress(curl, handle, this, CHttpSettings::downloadStallSeconds());
    // A plain Range header rather than libcurl's resume, which fails outright
    // when a server answers the range with the whole file.
    if (offset > 0)
        curl.easySetopt(handle, CURLOPT_RANGE, range.c_str());
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &HttpClientCallbacks::write);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, this);
    curl.easySetopt(handle, CURLOPT_HEADERFUNCTION, &HttpClientCallbacks::header);
    curl.easySetopt(handle, CURLOPT_HEADERDATA, this);

    m_writeError = 0;
    CURLcode rc = curl.easyPerform(handle);
    // The last buffered bytes reach the disk here: a full disk may refuse
    // only them.
    errno = 0;
    if (std::fclose(m_file) != 0 && m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
    m_file = nullptr;
    long status = 0;
    if (rc == CURLE_OK)
        status = responseStatus(curl, handle, rc);
    curl.easyCleanup(handle);
    if (m_progressOffset == 0)
        resumeOffset = 0; // a 200 answer replaced what was there

    if (m_writeError != 0) {
        const int error = m_writeError;
        writeErrorLogQ(QStringLiteral("下载时写入临时文件失败"),
            urlForLog(url) + QStringLiteral(" --- ") + tempName + QStringLiteral(" --- ")
                + QString::fromLocal8Bit(std::strerror(error)));
        std::remove(tempPath.c_str());
        resumeOffset = 0;
        return isDiskFullError(error) ? kDiskFull : kFileError;
    }
    const int result = finishBody(rc, url);
    if (result == kTooLarge) {
        // A file past its limit (or announced past it) is worth nothing; an
        // error body that went on and on was never written to it.
        if (rc == CURLE_FILESIZE_EXCEEDED || m_bodyMode != BodyMode::Discard) {
            std::remove(tempPath.c_str());
            resumeOffset = 0;
        }
        return result;
    }
    if (rc != CURLE_OK)
        return rc;
    if (status == 200 || status == 206) {
        const QByteArray target = localPath(targetPath);
        if (std::rename(tempPath.c_str(), target.constData()) != 0) {
            writeErrorLogQ(QStringLiteral("下载时修改临时文件名失败"), urlForLog(url) + QStringLiteral(" --- ") + tempName);
            return kFileError;
        }
        return static_cast<int>(status);
    }
    if (status == 416 && offset > 0) {
        restartFromZero = true;
        return static_cast<int>(status);
    }
    writeErrorLogQ(QStringLiteral("下载文件失败"),
        urlForLog(url) + QStringLiteral(" --- ") + QString::fromStdWString(targetPath));
    return static_cast<int>(status);
}

int CHttpClient::upload(const std::wstring& url, const std::map<std::string, std::string>& fields,
    const std::wstring& localFile, qint64 startOffset, std::wstring& reply)
{
    m_cancelled = false;
    m_countDownload = false;
    reply.clear();
    const std::string utf8Url = toUtf8(url);

    UploadSource source;
    source.file = std::fopen(localPath(localFile).constData(), "rb");
    if (!source.file)
        return kOpenFailed;
    fseeko(source.file, 0, SEEK_END);
    const qint64 size = ftello(source.file);
    if (startOffset < 0 || startOffset > size) {
        writeErrorLogQ(QStringLiteral("上传起点超出文件大小"),
            QString::fromStdWString(localFile) + QStringLiteral(" --- ") + QString::number(startOffset));
        std::fclose(source.file);
        return kOpenFailed;
    }
    source.start = startOffset;
    fseeko(source.file, static_cast<off_t>(startOffset), SEEK_SET);
    m_progressOffset = startOffset;

    const CurlLibrary* library = curlLibrary();
    CURL* handle = library ? library->easyInit() : nullptr;
    if (!handle) {
        std::fclose(source.file);
        return kNoHandle;
    }
    const CurlLibrary& curl = *library;
    resetBuffer();
    curl_mime* form = curl.mimeInit(handle);
    for (const auto& field : fields) {
        curl_mimepart* part = curl.mimeAddpart(form);
        curl.mimeName(part, field.first.c_str());
        curl.mimeData(part, field.second.c_str(), CURL_ZERO_TERMINATED);
    }
    const QByteArray fileName = QFileInfo(QString::fromStdWString(localFile)).fileName().toUtf8();
    curl_mimepart* filePart = curl.mimeAddpart(form);
    curl.mimeName(filePart, "stream");
    curl.mimeFilename(filePart, fileName.constData());
    curl.mimeType(filePart, "application/octet-stream");
    curl.mimeDataCb(filePart, static_cast<curl_off_t>(size - startOffset), &readUploadBlock, &seekUpload,
        nullptr, &source);
    curl_slist* headers = curl.slistAppend(nullptr, "Expect:");

    prepareHandle(curl, handle, utf8Url);
    startBody(curl, handle, m_replyLimit);
    curl.easySetopt(handle, CURLOPT_HTTPHEADER, headers);
    curl.easySetopt(handle, CURLOPT_MIMEPOST, form);
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &HttpClientCallbacks::write);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, this);
    HttpClientCallbacks::followWithProgress(curl, handle, this, CHttpSettings::uploadStallSeconds());

    CURLcode rc = curl.easyPerform(handle);
    long status = 0;
    if (rc == CURLE_OK)
        status = responseStatus(curl, handle, rc);
    curl.easyCleanup(handle);
    curl.mimeFree(form);
    curl.slistFreeAll(headers);
    reply = m_overLimit ? std::wstring() : decodeHttpReply(m_buffer).toStdWString();
    resetBuffer();
    std::fclose(source.file);
    return rc != CURLE_OK ? finishBody(rc, utf8Url) : static_cast<int>(status);
}

int CHttpClient::post(const QString& url, const QStringList& headerLines, const QString& credentials,
    const QString& body, QString& reply)
{
    reply.clear();
    m_cancelled = false;
    m_countDownload = true;
    m_progressOffset = 0;
    const std::string utf8Url = url.toUtf8().toStdString();
    if (!credentials.isEmpty() && !isHttpsUrl(url) && !CHttpSettings::allowCredentialsOverHttp()) {
        writeErrorLogQ(QStringLiteral("拒绝以明文HTTP发送凭据"), urlForLog(utf8Url));
        return CURLE_LOGIN_DENIED;
    }
    const CurlLibrary* library = curlLibrary();
    CURL* handle = library ? library->easyInit() : nullptr;
    if (!handle)
        return kNoHandle;
    const CurlLibrary& curl = *library;
    resetBuffer();
    curl_slist* headers = nullptr;
    for (const QString& line : headerLines)
        headers = curl.slistAppend(headers, line.toUtf8().constData());
    const QByteArray user = credentials.toUtf8();
    const QByteArray data = body.toUtf8();

    prepareHandle(curl, handle, utf8Url);
    startBody(curl, handle, m_replyLimit);
    curl.easySetopt(handle, CURLOPT_POST, 1L);
    if (headers)
        curl.easySetopt(handle, CURLOPT_HTTPHEADER, headers);
    if (!user.isEmpty()) {
        curl.easySetopt(handle, CURLOPT_USERPWD, user.constData());
        curl.easySetopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    curl.easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl.easySetopt(handle, CURLOPT_POSTFIELDS, data.constData());
    curl.easySetopt(handle, CURLOPT_HEADER, 0L);
    curl.easySetopt(handle, CURLOPT_CONNECTTIMEOUT, kPostTimeoutSeconds);
    curl.easySetopt(handle, CURLOPT_TIMEOUT, kPostTimeoutSeconds);
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &HttpClientCallbacks::write);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, this);

    const CURLcode rc = curl.easyPerform(handle);
    if (rc == CURLE_OK)
        reply = decodeHttpReply(m_buffer);
    curl.easyCleanup(handle);
    curl.slistFreeAll(headers);
    resetBuffer();
    return finishBody(rc, utf8Url);
}
