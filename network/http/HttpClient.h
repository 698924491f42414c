#pragma once
// The one HTTP client of the program: a thin synchronous layer over libcurl's
// easy interface. Every operation blocks the calling thread; cancel() is the
// only call meant to come from another thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

// Receiver of transfer progress (download or upload counts, offset included).
class IHttpClient
{
public:
    virtual ~IHttpClient() = default;
    virtual void onProgress(qint64 total, qint64 done) = 0;
};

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
    // Result of download() when the temporary file cannot be opened or moved.
    static constexpr int kFileError = 21;
    // Result of upload() when the local file does not open.
    static constexpr int kOpenFailed = -1;
    // Result of every operation when no transfer handle can be made.
    static constexpr int kNoHandle = 2;
    // Suffix of the temporary file a download writes and later resumes.
    static constexpr const char* kTempSuffix = ".zutemp";

    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // GET into memory, up to 5 immediate attempts; libcurl code of the last one.
    // A cancel ends it within about a second and is not retried.
    int get(const std::wstring& url, std::wstring& reply);

    // Download through "<target>.zutemp", resuming from its size. Returns 21 on a
    // local file error, a libcurl code when the transfer failed, else the HTTP
    // status (200/206: the target file is in place).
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

    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

    // GETs through the session (null: each on a connection of its own).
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
    int getOnce(const std::string& url, std::wstring& reply);
    int downloadOnce(const std::string& url, const std::wstring& targetPath,
        const std::string& tempPath, qint64& resumeOffset, bool& restartFromZero);

    IHttpClient* m_callback = nullptr;
    std::string m_buffer;
    int m_timeoutSeconds = 20;
    bool m_countDownload = true;
    qint64 m_progressOffset = 0;
    std::FILE* m_file = nullptr;
    std::atomic<bool> m_cancelled{false};
    QString m_loggedUrl;
    const std::atomic<bool>* m_cancelToken = nullptr;
    CHttpSession* m_session = nullptr;

    // Download state decided from the status line of the final response.
    BodyMode m_bodyMode = BodyMode::Memory;
    int m_lastStatus = 0;
};
