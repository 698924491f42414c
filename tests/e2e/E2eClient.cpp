/*
 * Runs the client and the local server as child processes, so that end-to-end tests can drive both
 * from outside. A client is steered through a script file: run() appends a line, then polls the
 * ".out" file beside it for the answer with that line's number, so a start has to come first to
 * create the script and reset the count. The server takes JSON lines on its standard input and
 * answers on its standard output, once start() has seen its READY line and learnt its ports. What
 * a client stored is read straight from its SQLite database, and what it printed gathers in
 * m_output across its runs.
 */
#include "tests/e2e/E2eClient.h"

#include "tests/e2e/E2eFiles.h"

#include "tests/support/ProcessScan.h"
#include "tests/support/WaitLimit.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <sys/types.h>

// Only prepares the home; no process runs yet. The settings have to be on disk before a start, as
// the client is given no server address on its command line.
E2eClient::E2eClient(const QString& name, int httpsPort, const QString& caFile) : m_name(name)
{
    QDir().mkpath(dataRoot());
    // The settings a user edits to reach a server: host, port and its CA.
    QFile config(dataRoot() + QStringLiteral("/config.txt"));
    if (config.open(QIODevice::WriteOnly))
        config.write(QJsonDocument(QJsonObject{{"host", "127.0.0.1"}, {"port", httpsPort}, {"caFile", caFile}}).toJson());
}

E2eClient::~E2eClient()
{
    // The process has to be gone before the logs are copied, so that they no longer change. m_home
    // still exists here, since members are destroyed after this body.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(velta_test::waitLimitMs(5000));
    }
    keepLogsOfFailure();
}

void E2eClient::keepLogsOfFailure()
{
    // A client outlives one test (a suite's clients) or not; either way its
    // home goes with it, so what it logged is kept when what it served failed.
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    // This is null when no test is running, for instance when a suite's tear-down destroys a
    // shared client. The result of the whole suite then decides, and the folder is named "Suite"
    // instead of "Suite.Test".
    const ::testing::TestInfo* test = unit->current_test_info();
    const ::testing::TestSuite* suite = unit->current_test_suite();
    const bool failed = test ? test->result()->Failed() : suite && suite->Failed();
    if (!failed)
        return;
    const QString run = test ? QStringLiteral("%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))
                             : QString::fromUtf8(suite->name());
    const QString kept = e2eOutputPath(QStringLiteral("failed"), run) + QLatin1Char('/') + m_name;
    // QFile::copy does not overwrite, so copies left by an earlier run would otherwise stay in
    // place of the new ones.
    QDir(kept).removeRecursively();
    const QDir root(m_home.path());
    for (QDirIterator it(m_home.path(), {QStringLiteral("*.log"), QStringLiteral("script-*")}, QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        // The path below the home is kept, so logs with the same name in different folders do not
        // collide: "data/a.log" becomes "<kept>/data/a.log".
        const QString target = kept + QLatin1Char('/') + root.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
    writeFile(kept + QStringLiteral("/output.txt"), output().toUtf8());
    std::printf("%s's logs: %s\n", m_name.toUtf8().constData(), kept.toUtf8().constData());
}

// Built in layers, where a later one wins: the home's variables, then the marker, then what
// setEnvironment() was given.
QProcessEnvironment E2eClient::environment() const
{
    QProcessEnvironment env = personHomeEnvironment(m_home.path());
    // The marker finds what it started.
    env.insert(QStringLiteral("VELTA_TEST_MARKER"), m_marker);
    for (auto it = m_environment.constBegin(); it != m_environment.constEnd(); ++it) {
        // A null value removes an inherited variable, while an empty but non-null string sets it
        // to empty.
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    return env;
}

// Takes effect at the next start, as a running process keeps the environment it was started with.
// A second value for the same name replaces the first.
void E2eClient::setEnvironment(const QString& name, const QString& value)
{
    m_environment.insert(name, value);
}

bool E2eClient::start(const QString& loginId, const QString& password)
{
    return startWith({QStringLiteral("singleAuth"), loginId, password});
}

// True means that the process has started, not that it is ready for use; waitForMainWindow() waits
// for that.
bool E2eClient::startWith(const QStringList& arguments)
{
    // A new script for each run of the program.
    m_script = m_home.filePath(QStringLiteral("script-%1.txt").arg(QDateTime::currentMSecsSinceEpoch()));
    QFile script(m_script);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.close();
    // Answers are matched by line number, and the new script is empty, so counting starts over
    // with it.
    m_lines = 0;
    QProcessEnvironment env = environment();
    // Has to follow environment(), which drops an inherited script variable. Processes from
    // startAgain() do not get this script, so they do not compete for its lines.
    env.insert(QStringLiteral("VELTA_TEST_SCRIPT"), m_script);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(VELTA_EXECUTABLE), arguments);
    return m_process.waitForStarted(velta_test::waitLimitMs(10000));
}

// Returns an empty string on success, otherwise the problem followed by all that the client has
// printed, ready for a test's failure message.
QString E2eClient::waitForMainWindow()
{
    // A first login on a loaded machine: certificates, the organisation and
    // the web engine take their time.
    const QString problem = run(QStringLiteral("waitmain"), 90000);
    return problem.isEmpty() ? QString() : problem + QStringLiteral("\n") + output();
}

QString E2eClient::startToMainWindow(const QString& loginId, const QString& password)
{
    if (!start(loginId, password))
        return QStringLiteral("%1 did not start\n").arg(m_name) + output();
    return waitForMainWindow();
}

// Passes the client's own environment, overrides included, so the tool works on the same home as
// the client.
QString E2eClient::configure(const E2eServer& server, const QString& loginId)
{
    return configureClientHome(environment(), homeDir(), server, loginId);
}

// Besides building the environment, this creates the four folders it points to, so it touches the
// disk at each call. Existing folders are left as they are.
QProcessEnvironment personHomeEnvironment(const QString& home)
{
    const QDir folder(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("run")));
    // These would tie the client to the session of whoever runs the tests: its message bus, its
    // choice of Qt platform and a script meant for another process. A test that needs one sets it
    // with setEnvironment(), which is applied later.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("VELTA_TEST_SCRIPT"));
    for (const char* sub : {"data", "config", "cache", "run"})
        QDir().mkpath(folder.filePath(QLatin1String(sub)));
    // The XDG base directory rules demand that the runtime folder is accessible to its owner
    // alone.
    QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

// Blocks without a time limit. An empty result means success; otherwise it holds a message, with
// the tool's merged output if the tool ran to an end.
QString configureClientHome(const QProcessEnvironment& env, const QString& home, const E2eServer& server,
    const QString& login)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(VELTA_SOURCE_DIR "/tools/localserver/localserver.py"), QStringLiteral("configure-client"),
            QStringLiteral("--client-data"), QDir(home).filePath(QStringLiteral("data/velta")),
            QStringLiteral("--login"), login, QStringLiteral("--data"), server.dataDir(), QStringLiteral("--home"),
            home});
    // Its first run makes certificates and signed packages and adds the CA
    // to the client's NSS database: on a loaded machine that takes minutes.
    if (!tool.waitForFinished(-1))
        return QStringLiteral("configure-client did not end");
    const QString printed = QString::fromUtf8(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 ? QString()
                                                                             : QStringLiteral("configure-client: ") + printed;
}

// Runs the program once more on the same home, beside m_process if that is running, and leaves
// m_process alone. Returns the exit code, or -1 when the process did not start, ran past its limit
// or crashed. The printed text is filled in for failures too; pass null to do without it.
int E2eClient::startAgain(const QStringList& arguments, QString* printed, int timeoutMs)
{
    QProcess later;
    later.setProcessEnvironment(environment());
    later.setProcessChannelMode(QProcess::MergedChannels);
    later.start(QStringLiteral(VELTA_EXECUTABLE), arguments);
    const bool ended = later.waitForStarted(velta_test::waitLimitMs(10000))
        && later.waitForFinished(velta_test::waitLimitMs(timeoutMs));
    if (!ended) {
        later.kill();
        later.waitForFinished(velta_test::waitLimitMs(5000));
    }
    if (printed)
        *printed = QString::fromUtf8(later.readAll());
    return ended && later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
}

QByteArray E2eClient::commandLine() const
{
    return processCommandLine(m_process.processId());
}

// Child processes inherit the environment, so the marker set in environment() identifies them even
// after their parent has changed.
QStringList E2eClient::helpers() const
{
    return processesCarrying("VELTA_TEST_MARKER=" + m_marker.toUtf8(), m_process.processId());
}

// Escalates in three steps: the quit command, then terminate(), then kill(). False means that the
// client ended badly after its quit or had to be killed; a client that was not running counts as
// stopped.
bool E2eClient::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // The answer is ignored, because the client may end before it writes one. Whether the process
    // ends is what counts.
    run(QStringLiteral("quit"), 10000);
    if (m_process.waitForFinished(velta_test::waitLimitMs(20000))) {
        // A quit ends with status 0; anything else (a sanitizer's report in
        // the sanitizer build, a crash on the way out) is told with the
        // end of what the client printed.
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0)
            return true;
        const QString printed = output();
        std::printf("%s ended with %s %d after its quit; the end of its output:\n%s\n", m_name.toUtf8().constData(),
            m_process.exitStatus() == QProcess::NormalExit ? "status" : "signal", m_process.exitCode(),
            printed.right(6000).toUtf8().constData());
        return false;
    }
    m_process.terminate();
    if (m_process.waitForFinished(velta_test::waitLimitMs(10000)))
        return true;
    m_process.kill();
    m_process.waitForFinished(velta_test::waitLimitMs(5000));
    return false;
}

// The limit is used as given, unlike the other waits here, which pass theirs through
// waitLimitMs().
bool E2eClient::waitForEnd(int limitMs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(limitMs);
}

// True only if the client handles the signal and exits with status 0. A client that dies of the
// signal itself counts as crashed and gives false.
bool E2eClient::endWithSignal(int signalNumber)
{
    // A process that is not running has id 0, and ::kill with 0 would signal the test program's
    // own process group.
    if (m_process.state() == QProcess::NotRunning)
        return false;
    ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
    if (!m_process.waitForFinished(velta_test::waitLimitMs(60000))) {
        m_process.kill();
        m_process.waitForFinished(velta_test::waitLimitMs(5000));
        return false;
    }
    // Called for its effect: it moves what is left in the pipe into m_output.
    output();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void E2eClient::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(velta_test::waitLimitMs(10000));
    output();
}

// Returns an empty string for success, otherwise the error text. For the third line of a script
// the number is 3: "ok 3" succeeds, and "error 3 no window" returns "no window", as the prefix is
// 8 characters long. The line must not contain a line break, which would make two script lines of
// one count.
QString E2eClient::run(const QString& line, int timeoutMs)
{
    QFile script(m_script);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("cannot write the script");
    script.write(line.toUtf8() + '\n');
    script.close();
    // Counted only after the file could be opened, so a failed attempt does not shift the numbers
    // of later lines.
    const int number = ++m_lines;
    const QString ok = QStringLiteral("ok %1").arg(number);
    // The closing space keeps "error 1 " from matching "error 12 ...". The ok line is compared as
    // a whole for the same reason.
    const QString failed = QStringLiteral("error %1 ").arg(number);
    QString answer;
    // qWaitFor handles events between its polls, so the process state stays current while waiting.
    const bool answered = QTest::qWaitFor(
        [&] {
            QFile out(m_script + QStringLiteral(".out"));
            if (!out.open(QIODevice::ReadOnly))
                return false;
            for (const QString& text : QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'))) {
                if (text == ok || text.startsWith(failed)) {
                    answer = text;
                    return true;
                }
            }
            // No answer can come from a process that has ended, so waiting stops early. The answer
            // stays empty, which is reported below like a timeout.
            return m_process.state() == QProcess::NotRunning;
        },
        velta_test::waitLimitMs(timeoutMs));
    if (answered && answer == ok)
        return QString();
    if (answer.isEmpty())
        return QStringLiteral("no answer to \"%1\" from %2").arg(line, m_name);
    return answer.mid(failed.size());
}

// Reads the first ZU.db found below the data root and returns an empty list if there is none or it
// cannot be opened. With withoutLog, immutable=1 makes SQLite skip locking and the write-ahead
// log, so only rows already in the main file are seen.
std::vector<E2eClient::Row> E2eClient::rows(bool withoutLog) const
{
    std::vector<Row> found;
    QDirIterator it(dataRoot(), {QStringLiteral("ZU.db")}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return found;
    const QByteArray file = QFile::encodeName(it.next());
    const QByteArray path = withoutLog ? "file:" + file + "?immutable=1" : file;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed.
        // Closing null does nothing.
        sqlite3_close(db);
        return found;
    }
    // The client may be writing to the same database, so a lock is waited out for up to five
    // seconds.
    sqlite3_busy_timeout(db, 5000);
    QStringList tables;
    sqlite3_stmt* list = nullptr;
    // An underscore is a wildcard in LIKE, hence the escape: "Chat_7" matches, "Chats7" does not.
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' and name like 'Chat\\_%' escape '\\'",
            -1, &list, nullptr) == SQLITE_OK) {
        while (sqlite3_step(list) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    // Rows are ordered by time within one table, not across tables. A table that lacks one of the
    // columns fails to prepare and adds nothing.
    for (const QString& table : tables) {
        // The name comes from sqlite_master and is one word of [A-Za-z0-9_].
        const QByteArray sql = "select type, status, message, attachPath, mesSvrId from \"" + table.toUtf8() + "\" order by time";
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                Row row;
                row.table = table;
                row.type = sqlite3_column_int(select, 0);
                row.status = sqlite3_column_int(select, 1);
                row.message = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)));
                row.attachPath = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 3)));
                // Read as text, so a large numeric id keeps all its digits. A NULL column becomes
                // a null string.
                row.id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 4)));
                found.push_back(row);
            }
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return found;
}

// Reads the database anew at each call, so it can be polled. A negative type matches all types,
// and *found is left untouched when nothing matches.
bool E2eClient::findRow(const QString& text, Row* found, int type) const
{
    for (const Row& row : rows()) {
        if ((type < 0 || row.type == type) && row.message.contains(text)) {
            if (found)
                *found = row;
            return true;
        }
    }
    return false;
}

QString E2eClient::sharedFilePath(const QString& fileName) const
{
    return column(QStringLiteral("select path from Files where fileName=?"), fileName).value(0);
}

// Returns the first column of each result row as text. The value is bound to the statement's first
// parameter, and a statement without parameters ignores it, since binding would fail there.
QStringList E2eClient::column(const QString& sql, const QString& value) const
{
    QStringList found;
    QDirIterator it(dataRoot(), {QStringLiteral("ZU.db")}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return found;
    const QByteArray path = it.next().toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* select = nullptr;
        const QByteArray statement = sql.toUtf8();
        const QByteArray bound = value.toUtf8();
        if (sqlite3_prepare_v2(db, statement.constData(), -1, &select, nullptr) == SQLITE_OK
            && (sqlite3_bind_parameter_count(select) == 0
                || sqlite3_bind_text(select, 1, bound.constData(), bound.size(), SQLITE_TRANSIENT) == SQLITE_OK)) {
            while (sqlite3_step(select) == SQLITE_ROW)
                found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return found;
}

QString E2eClient::dumpRows() const
{
    QString text;
    // Message and attachment go into one arg() call, which replaces both in a single pass. A "%5"
    // inside a message is therefore printed as it is.
    for (const Row& row : rows())
        text += QStringLiteral("%1 type %2 status %3: %4 [%5]\n").arg(row.table).arg(row.type).arg(row.status).arg(row.message, row.attachPath);
    return text;
}

// Reading empties the process's buffer, so the text is collected here and the whole of it is
// returned each time.
QString E2eClient::output()
{
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

E2eServer::~E2eServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(velta_test::waitLimitMs(10000)))
        m_process.kill();
    m_process.waitForFinished(velta_test::waitLimitMs(5000));
}

namespace {

// The key material a server makes at its first start (its TLS CA and
// certificate, the update signer and its signed packages): read from this
// program's first server and written into each later server's new data
// folder, since making it takes long on a loaded machine. Kept in memory, so
// nothing of it outlives the servers' own folders, even after an abort.
const QStringList kKeyMaterial{QStringLiteral("tls"), QStringLiteral("update")};

struct MaterialFile
{
    QString path; // under the data folder
    QByteArray bytes;
    QFileDevice::Permissions permissions;
};

// One store for the whole test program. Being empty also means that no server's material has been
// kept yet.
std::vector<MaterialFile>& keyMaterial()
{
    static std::vector<MaterialFile> files;
    return files;
}

bool hasKeyMaterial(const QString& folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/tls/ca.pem"))
        && QFileInfo::exists(folder + QStringLiteral("/update/pins.json"));
}

void keepKeyMaterial(const QString& folder)
{
    // Collected in a local list first: if one file cannot be read, the shared store stays empty
    // instead of holding half a set, and a later server can fill it.
    std::vector<MaterialFile> files;
    const QDir root(folder);
    for (const QString& part : kKeyMaterial) {
        QDirIterator it(root.filePath(part), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                return;
            files.push_back({root.relativeFilePath(file.fileName()), file.readAll(), file.permissions()});
        }
    }
    keyMaterial() = std::move(files);
}

// Has to run before the server process starts, so that the server finds the files in place.
void writeKeyMaterial(const QString& folder)
{
    const QDir root(folder);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const MaterialFile& kept : keyMaterial()) {
        const QString path = root.filePath(kept.path);
        const QString parent = QFileInfo(path).absolutePath();
        if (QDir().mkpath(parent))
            QFile::setPermissions(parent, ownerOnly);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(kept.bytes) == kept.bytes.size())
            file.setPermissions(kept.permissions);
    }
}

} // namespace

bool E2eServer::start(const QStringList& extraArguments)
{
    // A data folder that already has its tls folder, as on a restart, keeps its own material.
    const bool fresh = !QFileInfo::exists(m_dir.filePath(QStringLiteral("tls")));
    if (fresh && !keyMaterial().empty())
        writeKeyMaterial(m_dir.path());
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    // The help server on a free port; no update offers unless asked for
    // (later arguments win, so extraArguments may also switch them on).
    m_process.setArguments(QStringList{QStringLiteral(VELTA_SOURCE_DIR "/tools/localserver/localserver.py"),
        QStringLiteral("run"), QStringLiteral("--data"), m_dir.path(), QStringLiteral("--port"), QStringLiteral("0"),
        QStringLiteral("--socket-port"), QStringLiteral("0"), QStringLiteral("--help-port"), QStringLiteral("0"),
        QStringLiteral("--update-offers"), m_updateOffers ? QStringLiteral("on") : QStringLiteral("off")}
        + extraArguments);
    // Errors go straight to the test program's own error stream, which leaves standard output to
    // the READY line and the control answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(velta_test::waitLimitMs(10000)))
        return false;
    // With (?m) the caret matches at each line start. "READY https=40123 socket=40124" gives the
    // ports 40123 and 40124, which have to be read from here because port 0 was requested.
    const QRegularExpression ready(QStringLiteral("(?m)^READY https=(\\d+) socket=(\\d+)"));
    QString output;
    // Until it says it is ready or ends: its first start makes its CA,
    // certificates and signed packages, which on a loaded machine takes
    // long. A server that hangs meets the test's own time limit.
    while (m_httpsPort == 0 && m_process.waitForReadyRead(-1)) {
        output += QString::fromUtf8(m_process.readAll());
        const QRegularExpressionMatch match = ready.match(output);
        if (match.hasMatch()) {
            m_httpsPort = match.captured(1).toInt();
            m_socketPort = match.captured(2).toInt();
        }
    }
    // Done after the READY line, so a server that failed to start leaves nothing for later ones.
    if (m_httpsPort != 0 && keyMaterial().empty() && hasKeyMaterial(m_dir.path()))
        keepKeyMaterial(m_dir.path());
    return m_httpsPort != 0;
}

// Answers carry no number, so they are paired with commands by order alone: send one command at a
// time.
QJsonObject E2eServer::control(const QJsonObject& command, int timeoutMs)
{
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Text before the answer is dropped along with it. For "log\nCONTROL {"ok":true}\nx", at
        // is 4 and end is 23, so 11 characters from 12 are taken and "x" remains.
        const int at = m_output.indexOf(QStringLiteral("CONTROL "));
        const int end = at < 0 ? -1 : m_output.indexOf(QLatin1Char('\n'), at);
        if (end >= 0) {
            const QString line = m_output.mid(at + 8, end - at - 8);
            m_output.remove(0, end + 1);
            return QJsonDocument::fromJson(line.toUtf8()).object();
        }
        // Checked after the buffer has been searched, so an answer that has already arrived is
        // returned even past the limit.
        if (timer.elapsed() > velta_test::waitLimitMs(timeoutMs) || m_process.state() == QProcess::NotRunning)
            return QJsonObject{{"ok", false}, {"error", "no answer"}};
        // Waits in slices of one second, so that the limit and the end of the process are noticed.
        if (m_process.waitForReadyRead(1000))
            m_output += QString::fromUtf8(m_process.readAll());
    }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString commandText(E2eClient& client, const QString& command, const QString& file)
{
    // Without this, text from an earlier command could pass for the new answer.
    QFile::remove(file);
    const QString error = client.run(command + QLatin1Char(' ') + file);
    return error.isEmpty() ? readText(file) : QStringLiteral("error: ") + error;
}

// Sends the command anew at each poll until its text holds all of texts and none of absent. *seen
// must not be null and keeps the last text, which helps to explain a failure.
bool waitForCommandText(E2eClient& client, const QString& command, const QString& file, const QStringList& texts,
    QString* seen, const QStringList& absent)
{
    return QTest::qWaitFor(
        [&] {
            *seen = commandText(client, command, file);
            for (const QString& text : texts) {
                if (!seen->contains(text))
                    return false;
            }
            for (const QString& text : absent) {
                if (seen->contains(text))
                    return false;
            }
            return true;
        },
        velta_test::waitLimitMs(30000));
}

// Creates missing folders and replaces an existing file. True only if all bytes were accepted.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The server has to be started already, as its socket port is passed on. Blocks until the sender
// ends or is killed at the limit; *printed must not be null and is filled in either case.
bool sendTextsToDemo1(const E2eServer& server, const QString& tag, int count, int waitMs, QString* printed)
{
    QProcess sender;
    sender.setProcessChannelMode(QProcess::MergedChannels);
    sender.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(VELTA_SOURCE_DIR "/tests/e2e/burstsender.py"), QString::number(server.socketPort()),
            QStringLiteral("demo2"), QStringLiteral("demo2pass"), QStringLiteral("u014"), tag,
            QString::number(count), QStringLiteral("0")});
    const bool ended = sender.waitForFinished(velta_test::waitLimitMs(waitMs));
    if (!ended) {
        sender.kill();
        sender.waitForFinished(velta_test::waitLimitMs(5000));
    }
    *printed = QString::fromUtf8(sender.readAll());
    return ended && sender.exitStatus() == QProcess::NormalExit && sender.exitCode() == 0;
}
