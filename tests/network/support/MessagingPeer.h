#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Test-side handle of the messaging-server peer (tests/peer/msgpeer.py): starts
// it with Debian's python3, reads its port, sends control commands over its
// stdin and reads what it recorded. The control commands and the record format
// are documented at the top of the script.
class MessagingPeer
{
public:
    // scriptPath: an optional JSON script (key, default reply, rules).
    explicit MessagingPeer(const QString& scriptPath = QString());
    ~MessagingPeer();
    MessagingPeer(const MessagingPeer&) = delete;
    MessagingPeer& operator=(const MessagingPeer&) = delete;

    // Starts the process and waits for its port. False (with errorText()) when
    // it does not come up.
    bool start(int timeoutMs = 15000);
    void stop();

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString recordPath() const;
    QString errorText() const { return m_error; }

    // Sends one control command and waits for its answer; an answer with
    // "ok" false, or none in time, gives false. The answer goes to *answer.
    bool command(const QJsonObject& cmd, QJsonObject* answer = nullptr, int timeoutMs = 15000);

    // Shorthands for the common commands.
    bool setKey(const QString& key);
    bool reply(const QString& type, const QJsonObject& reply, int times = -1);
    bool replyThen(const QString& type, const QJsonValue& reply, const QString& then, int times = -1);
    bool defaultReply(const QJsonValue& reply);
    bool push(const QJsonObject& envelope, bool plain = false);
    bool sendRaw(const QByteArray& bytes);
    bool sendEnciphered(const QString& text);
    bool keepAlive();
    bool drop();
    bool stallReading(bool stall);
    bool waitForLines(int count, int timeoutMs = 15000);
    bool waitForConnections(int count, int timeoutMs = 15000);
    // Waits until count connections have ended, every line the client wrote
    // on them recorded.
    bool waitForEnded(int count, int timeoutMs = 15000);
    // The connections accepted so far, every one the client made before the
    // call among them (-1 when the peer does not answer).
    int connections();

    // Every line recorded so far (see the script for the fields).
    QList<QJsonObject> records(int since = 0);
    // The "json" of every recorded line that has one, in order.
    QList<QJsonObject> receivedObjects(int since = 0);

    // The default session key the peer hands out.
    static QString defaultKey() { return QStringLiteral("Kp4!xR9z"); }
    static QString scriptPath();
    static QString pythonPath();

private:
    bool readLine(QByteArray& line, int timeoutMs);

    QString m_script;
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    quint16 m_port = 0;
    QString m_error;
};
