#pragma once
// The one HTTP client of the program: a thin synchronous layer over libcurl's
// easy interface. Every operation blocks the calling thread; cancel() is the
// only call meant to come from another thread.

#include "network/http/IZUHttpTransfer.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

struct CurlLibrary;

// Receiver of transfer progress (download or upload counts, offset included).
class IHttpClient
{
public:
    virtual ~IHttpClient() = default;
    virtual void onProgress(qint64 total, qint64 done) = 0;
};

// The text of a reply body kept in memory: UTF-8 up to its first zero byte.
QString decodeHttpReply(const std::string& buffer);

// True when the URL starts with https:// in any case.
bool isHttpsUrl(const std::wstring& url);
bool isHttpsUrl(const QString& url);

// What the GETs of one thread that asks the same servers again and again
// (the applications' unread polls) keep between requests: the open
// connection, which a later GET to the same server goes on using, the TLS
// session, which a new connection resumes instead of a full handshake, and
// the name look-ups. Without one every GET opens a connection of its own and
// closes it after. For the thread that made it only; it outlives every
// client that uses it.
class CHttpSession
{
public:
    CHttpSession();
    ~CHttpSession();
    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;

private:
    friend class CHttpClient;
    void* m_share = nullptr; // the libcurl share handle; null when none could be made
};

class CHttpClient
{
public:
    // Result of download() when the temporary file cannot be opened, written
    // or moved.
    static constexpr int kFileError = kTransferSaveFailed;
    // Result of download() when the disk could not hold the file.
    static constexpr int kDiskFull = kTransferDiskFull;
    // Result of upload() when the local file does not open.
    static constexpr int kOpenFailed = -1;
    // Result of every operation when no transfer handle can be made.
    static constexpr int kNoHandle = 2;
    // Suffix of the temporary file a download writes and later resumes.
    static constexpr const char* kTempSuffix = ".zutemp";
    // Result of every operation whose reply is longer than its limit.
    static constexpr int kTooLarge = 63; // CURLE_FILESIZE_EXCEEDED
    // Result of getAnswer() for a reply under an HTTP status other than 2xx.
    static constexpr int kHttpError = 22; // CURLE_HTTP_RETURNED_ERROR
    // The longest reply kept in memory (GET, POST, an upload's answer) and
    // the longest error body a download reads before giving up.
    static constexpr qint64 kReplyLimit = 8LL * 1024 * 1024;
    // The largest file a download writes unless told otherwise.
    static constexpr qint64 kDownloadLimit = 2LL * 1024 * 1024 * 1024;

    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // GET into memory, up to 5 immediate attempts; libcurl code of the last one.
    // A cancel ends it within about a second and is not retried, nor is a
    // reply longer than the reply limit (kTooLarge, logged).
    int get(const std::wstring& url, std::wstring& reply);
    // The HTTP status of the last GET (0 when none came).
    int httpStatus() const { return m_httpStatus; }
    // get() of a service's answer: a reply under a status other than 2xx
    // (a server that failed) is none, kHttpError with the reply empty.
    int getAnswer(const std::wstring& url, std::wstring& reply);

    // Download through "<target>.zutemp", resuming from its size. Returns 21 on a
    // local file error, a libcurl code when the transfer failed, else the HTTP
    // status (200/206: the target file is in place). A file that would grow
    // past the download limit ends the transfer with kTooLarge (logged) and
    // its temporary file is removed: the body stops where the reply said it
    // ends, or at the limit when it said nothing. A temporary file that could
    // not take every byte (kDiskFull when the disk is full, else kFileError;
    // logged) is removed too: it would keep the space the user has to free.
    int download(const std::wstring& url, const std::wstring& targetPath, qint64& resumeOffset);

    // Multipart upload: the fields in ascending name order, then the part
    // "stream" with the file from startOffset to its end. -1 when the file does
    // not open, a libcurl code when the transfer failed, else the HTTP status.
    int upload(const std::wstring& url, const std::map<std::string, std::string>& fields,
        const std::wstring& localPath, qint64 startOffset, std::wstring& reply);

    // POST of a body with optional header lines and "user:password" basic
    // credentials; libcurl code, 0 when the reply is valid.
    int post(const QString& url, const QStringList& headerLines, const QString& credentials,
        const QString& body, QString& reply);

    void cancel();
    void setCallback(IHttpClient* callback);

    // A second cancel flag that the client never clears (the owner's own), so a
    // cancel arriving between two requests of one transfer is not lost.
    void setCancelToken(const std::atomic<bool>* token);

    // Time limit of a whole GET, body included (20 s).
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    // Time limit of a whole download, body included (0, the default: none,
    // only the stall limit).
    void setDownloadTimeoutSeconds(int seconds) { m_downloadTimeoutSeconds = seconds; }

    // The longest reply kept in memory (<= 0: kReplyLimit).
    void setReplyLimit(qint64 bytes) { m_replyLimit = bytes > 0 ? bytes : kReplyLimit; }
    // The largest file a download writes, resumed part included (<= 0:
    // kDownloadLimit).
    void setDownloadLimit(qint64 bytes) { m_downloadLimit = bytes > 0 ? bytes : kDownloadLimit; }

    // GETs and downloads through the session (null: each on a connection of
    // its own).
    void setSession(CHttpSession* session) { m_session = session; }

    // The text that log lines name in place of the address (for addresses
    // that carry secrets the general redaction cannot know); empty: the
    // address, redacted.
    void setLoggedUrl(const std::wstring& text);

private:
    friend struct HttpClientCallbacks;

    enum class BodyMode { Memory, Append, Truncate, Discard };

    bool isCancelled() const;
    QString urlForLog(const std::string& url) const;
    void resetBuffer();
    // Before a transfer: nothing received, no limit passed; the limit also
    // refuses a reply whose announced length passes it.
    void startBody(const CurlLibrary& curl, void* handle, qint64 limit);
    // After one: kTooLarge (logged) when the body passed its limit, else rc.
    int finishBody(int rc, const std::string& url);
    int getOnce(const std::string& url, std::wstring& reply);
    int downloadOnce(const std::string& url, const std::wstring& targetPath,
        const std::string& tempPath, qint64& resumeOffset, bool& restartFromZero);

    IHttpClient* m_callback = nullptr;
    std::string m_buffer;
    int m_timeoutSeconds = 20;
    int m_downloadTimeoutSeconds = 0;
    qint64 m_replyLimit = kReplyLimit;
    qint64 m_downloadLimit = kDownloadLimit;
    // The body of the running transfer: its limit, the bytes it brought
    // (kept or not), and whether it passed the limit.
    qint64 m_bodyLimit = kReplyLimit;
    qint64 m_bodyBytes = 0;
    bool m_overLimit = false;
    int m_httpStatus = 0;
    bool m_countDownload = true;
    qint64 m_progressOffset = 0;
    std::FILE* m_file = nullptr;
    // The errno of the download's first failed write to m_file (0: none).
    int m_writeError = 0;
    std::atomic<bool> m_cancelled{false};
    QString m_loggedUrl;
    const std::atomic<bool>* m_cancelToken = nullptr;
    CHttpSession* m_session = nullptr;

    // Download state decided from the status line of the final response.
    BodyMode m_bodyMode = BodyMode::Memory;
    int m_lastStatus = 0;
};
