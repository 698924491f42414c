#pragma once

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

class CLocalChannelConnection;
class CLocalChannelServer;

// The application object that finds out at construction whether another
// instance of the same executable on the same data folder is running and, in
// the first instance, listens for messages of later starts. Instances on
// different data folders (a second account of the same person, each with its
// own settings and history) have channels of their own and never meet.
//
// The channel is a local socket private to the user: a file in the user's
// private runtime folder (privateRuntimeDir: $XDG_RUNTIME_DIR, or "run" in
// the data folder), created with user-only access, and a connection from
// another user is refused. A socket file that nobody answers on is stale and
// replaced; a live one is never removed. Finding out and starting to listen
// happen under a lock on the data folder, so two starts at the same moment
// cannot both become the first.
//
// A later start's message ends with a NUL byte; the running instance answers
// "ok" once it has it, before it acts on it. A start that has no answer in
// time (the running instance is stopped or hung: the system accepts the
// connection and takes the bytes for it all the same) was not handed over.
class CSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // Every wait of the channel, in milliseconds.
    static constexpr int kWaitMs = 3000;
    // How long a later start waits for the running instance's answer: a
    // client on a busy machine answers late, a stopped one never.
    static constexpr int kAnswerWaitMs = 10000;
    // A message longer than this is cut off; a start's arguments are short.
    static constexpr int kMaxMessageBytes = 64 * 1024;
    // The listen result when the channel is up.
    static constexpr const char* kListenSuccess = "QLocalServer start success";

    CSingleApplication(int& argc, char** argv);
    ~CSingleApplication() override;

    enum class HandOver
    {
        NoInstance,  // none runs: this start is the first
        Delivered,   // the running instance answered that it has the text
        NotAnswered, // it holds the channel but did not answer in time
        TookOver,    // it went away meanwhile: this start is the first now
    };

    bool isRunning() const { return m_isRunning; }
    // Sends the text to the running instance and waits for its answer.
    HandOver sendMessage(const QString& text);
    // Stops listening (before a relaunch, so the new process does not hand
    // its start to this quitting one).
    void closeServer();

    // The socket file of the channel of the executable on that data folder
    // for this user; empty when no folder private to the user can be had (no
    // channel then).
    static QString serverPathFor(const QString& executableName, const QString& dataRoot);
    // Its file name: "<executable>-<12 hex digits of the data folder's digest>.sock".
    static QString channelFileName(const QString& executableName, const QString& dataRoot);
    QString serverName() const { return m_serverName; }
    // The result of setting up the channel, as delivered by listenErrString.
    QString listenResult() const { return m_listenResult; }

signals:
    void messageAvailable(const QString& message);
    void listenErrString(const QString& text);

protected slots:
    void onNewConnection(CLocalChannelConnection* socket);
    void onReadyRead();

protected:
    // Emits listenErrString once; the derived object calls it after it has
    // connected the signal.
    void deliverListenResult();

private:
    bool probeRunningInstance();
    // The running instance closed the channel without an answer: when
    // nobody answers any more, this start listens in its place.
    HandOver takeOverIfGone();
    // The text of a later start is complete: it is answered, then delivered.
    void answerAndDeliver(CLocalChannelConnection* socket, const QByteArray& text);
    // Says that another instance runs and that this start goes to it.
    void markRunning();
    void startServer();
    static bool isSameUser(CLocalChannelConnection* socket);

    bool m_isRunning = false;
    bool m_listenResultDelivered = false;
    QString m_serverName;
    QString m_dataRoot;
    QString m_listenResult;
    CLocalChannelServer* m_localServer = nullptr;
};
