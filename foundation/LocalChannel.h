#pragma once
// Local (Unix domain) stream sockets at a path, on the system's own calls
// and Qt Core's socket notifiers: the single-instance channel and the
// browser channel need no more, and Qt Network would be loaded at every
// start for them alone (with its Kerberos libraries).

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A connection made blocking, each step within its time limit: a later
// start handing its text to the running instance, or a probe of whether
// anyone listens.
class CLocalChannelClient
{
public:
    enum class Connect
    {
        Connected,
        NobodyListens, // no socket file, or nobody accepts on it any more
        TimedOut,      // the listener's queue stayed full
        Failed,
    };

    CLocalChannelClient() = default;
    ~CLocalChannelClient();
    CLocalChannelClient(const CLocalChannelClient&) = delete;
    CLocalChannelClient& operator=(const CLocalChannelClient&) = delete;

    Connect connectTo(const QString& path, int timeoutMs);
    // All the bytes written within the time; false when the peer went
    // (isConnected() false then) or the time ran out.
    bool writeAll(const QByteArray& bytes, int timeoutMs);
    // What arrives within the time (empty when nothing did), at most
    // kReadLimit bytes a call, so that a peer that never stops writing
    // cannot hold the caller past its time; *closed tells that the peer
    // closed its end.
    static constexpr int kReadLimit = 64 * 1024;
    QByteArray read(int timeoutMs, bool* closed);
    bool isConnected() const { return m_fd >= 0; }
    void close();
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// One accepted connection. Its bytes are read as they come (readyRead);
// disconnected is emitted once, when the peer closed its end, after abort()
// or after disconnectFromPeer(). The receiver deletes it (deleteLater).
class CLocalChannelConnection : public QObject
{
    Q_OBJECT

public:
    CLocalChannelConnection(int fd, QObject* parent);
    ~CLocalChannelConnection() override;

    int descriptor() const { return m_fd; }
    bool isConnected() const { return m_fd >= 0; }
    qint64 bytesAvailable() const { return m_buffer.size(); }
    QByteArray readAll();
    // A short answer: what the socket's buffer takes at once.
    bool write(const QByteArray& bytes);
    // Ends the connection after what was written.
    void disconnectFromPeer();
    // Ends it at once.
    void abort();

signals:
    void readyRead();
    void disconnected();

private:
    friend class CLocalChannelServer;
    // Reads what has come (at most a turn's share), then tells.
    void onReadable();
    void closeDescriptor();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_buffer;
};

// A socket listening at a path, in a folder only the user can enter, its
// file readable and writable by the user alone.
class CLocalChannelServer : public QObject
{
    Q_OBJECT

public:
    enum class Listen
    {
        Listening,
        AddressInUse, // a socket file is there: someone's, or left over
        Failed,
    };

    explicit CLocalChannelServer(QObject* parent = nullptr);
    ~CLocalChannelServer() override;

    Listen listen(const QString& path, int backlog);
    // Stops listening and removes its socket file.
    void close();
    bool isListening() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // Removes a socket file (one nobody listens on).
    static bool removeSocketFile(const QString& path);

signals:
    // A new connection, a child of the server until the receiver takes it.
    void newConnection(CLocalChannelConnection* connection);

private:
    void onAcceptable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_path;
    QString m_error;
};
