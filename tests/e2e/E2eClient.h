#pragma once

#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <vector>

class E2eServer;

// One real client process with its own home (data, config and runtime
// folders), settings pointing at the local server, and the script its
// test-only driver follows.
class E2eClient
{
public:
    E2eClient(const QString& name, int httpsPort, const QString& caFile);
    ~E2eClient();

    // Starts the program logging in as loginId; true once it runs.
    bool start(const QString& loginId, const QString& password);
    // Starts the program with these arguments (none: at its login window, as
    // the desktop starts it); true once it runs.
    bool startWith(const QStringList& arguments);
    // Waits until the main window is there after the login; empty when it
    // is, else why not and what the program printed.
    QString waitForMainWindow();
    // start() and waitForMainWindow(): empty once the main window is there.
    QString startToMainWindow(const QString& loginId, const QString& password);
    // Points the client at every feature of the local server for its login
    // (the server's "configure-client": cloud disk, update pins, the CA for
    // the web pages); the tool's output, empty when it worked.
    QString configure(const E2eServer& server, const QString& loginId);
    // A later start of the program with these arguments and the same folders,
    // as a person or the desktop starts it while the client runs; its exit
    // code (-1 when it did not end within the time) and what it printed.
    int startAgain(const QStringList& arguments, QString* printed, int timeoutMs = 20000);
    // Ends the program (the tray menu's quit, then signals); true when the
    // quit ended it with status 0.
    bool stop();
    // Waits until the program has ended by itself, at most limitMs (not
    // stretched for slow builds: the caller's bound is the point); true when
    // it has.
    bool waitForEnd(int limitMs);
    // Ends the program at once with SIGKILL, as a crash or a power cut would.
    void kill();
    // Sends the program a signal (SIGTERM at a session's log-out, SIGHUP when
    // its terminal goes) and waits for its end; true when it ended by itself
    // with exit code 0.
    bool endWithSignal(int signalNumber);
    // Changes the environment of later starts: a variable set to a value, or
    // with a null value left out (an unset XDG_RUNTIME_DIR, a PATH with
    // stand-in programs in front).
    void setEnvironment(const QString& name, const QString& value);
    // The running program's process id (0 when none runs).
    qint64 pid() const { return m_process.processId(); }
    // Appends one script line and waits for its answer; the error text or
    // empty for "ok". A line with no answer in time gives "no answer". The
    // default bound is longer than the driver's own wait for what a line
    // needs, so the driver's error (what is missing) is what comes back.
    QString run(const QString& line, int timeoutMs = 90000);

    // Rows (conversation table, type, status, message, attachPath, id) of the account's
    // ZU.db, read through a read-only connection.
    struct Row
    {
        QString table;
        int type = 0;
        int status = 0;
        QString message;
        QString attachPath;
        QString id; // the message id (mesSvrId)
    };
    // withoutLog: the database file alone, as it is on disk, its write-ahead
    // log left unread.
    std::vector<Row> rows(bool withoutLog = false) const;
    // The first row whose message contains the text; false when none.
    // The first stored row whose content holds the text, of that message
    // type when one is given (-1: any).
    bool findRow(const QString& text, Row* found = nullptr, int type = -1) const;
    QString dumpRows() const;
    // Where the account's Files table says the shared file of that name was
    // downloaded to; empty when it has no row.
    QString sharedFilePath(const QString& fileName) const;
    // The first column of a query on the account's ZU.db (read-only), with
    // value bound to its one "?" if it has one; empty when there is no
    // database or the query fails.
    QStringList column(const QString& sql, const QString& value = QString()) const;

    // The program's arguments as other processes read them.
    QByteArray commandLine() const;
    // The processes the program started that are still there (besides
    // itself), as "pid name".
    QStringList helpers() const;

    QString output();
    QString dataRoot() const { return m_home.filePath(QStringLiteral("data/velta")); }
    // The program's home folder (HOME).
    QString homeDir() const { return m_home.path(); }

private:
    QProcessEnvironment environment() const;
    // Copies the logs, scripts and output of a client whose test or suite
    // failed to e2e/failed/<test>/<name> in the build folder.
    void keepLogsOfFailure();

    QString m_name;
    QMap<QString, QString> m_environment; // set by setEnvironment
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_output;
    QString m_script;
    const QString m_marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    int m_lines = 0;
};

// The local server (tools/localserver) on free loopback ports with its own
// state folder, for as long as the object lives.
class E2eServer
{
public:
    E2eServer() = default;
    ~E2eServer();
    // Starts it (with the extra arguments, such as "--control-stdin"); true
    // once it said which ports it listens on.
    bool start(const QStringList& extraArguments = {});
    // One command of the server's test control (tools/localserver/
    // testcontrol.py; the server started with "--control-stdin") and its
    // answer; {"ok": false, "error": ...} when none came in time.
    QJsonObject control(const QJsonObject& command, int timeoutMs = 120000);
    int httpsPort() const { return m_httpsPort; }
    int socketPort() const { return m_socketPort; }
    // The server's process id (0 when none runs), to stop and continue it
    // as a stalled server.
    qint64 pid() const { return m_process.processId(); }
    QString dataDir() const { return m_dir.path(); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("tls/ca.pem")); }
    // Before start: whether the server offers its newer versions. Off by
    // default here: a client without the pins of the server's signer (see
    // configure-client) refuses the package with a modal message.
    void setUpdateOffers(bool on) { m_updateOffers = on; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output; // what it printed after its ports
    bool m_updateOffers = false;
    int m_httpsPort = 0;
    int m_socketPort = 0;
};

// The environment of a program run as a person whose home is that folder:
// HOME and the XDG data, config, cache and runtime folders inside it (made
// here, the runtime folder private), without the session bus (no Secret
// Service: the client remembers the name only and launches no bus), and
// without the test script or the platform the test itself runs on.
QProcessEnvironment personHomeEnvironment(const QString& home);
// Writes the client's settings in that home for the login, as tools/setup.sh
// has the local server write them ("configure-client"); empty when that
// worked, else what the tool said. Waits until the tool ends (one that hangs
// meets the caller's own time limit).
QString configureClientHome(const QProcessEnvironment& env, const QString& home, const E2eServer& server,
    const QString& login);

// The file's text (UTF-8); empty when it cannot be read.
QString readText(const QString& path);
// What the client's command (chattext, listtext ...) writes to the file,
// once the command worked; else "error: " and why.
QString commandText(E2eClient& client, const QString& command, const QString& file);
// Waits until what the command writes holds every text and none of the
// absent ones; *seen gets what it wrote last.
bool waitForCommandText(E2eClient& client, const QString& command, const QString& file, const QStringList& texts,
    QString* seen, const QStringList& absent = {});
// Writes the bytes as the whole file, its folder made first; true when all went.
bool writeFile(const QString& path, const QByteArray& bytes);
// demo2 (a wire client of the local server, tests/e2e/burstsender.py) sends
// demo1 the texts <tag>-0000 ... as fast as the server confirms them; true
// once every one was confirmed within waitMs. *printed gets what it said.
bool sendTextsToDemo1(const E2eServer& server, const QString& tag, int count, int waitMs, QString* printed);
