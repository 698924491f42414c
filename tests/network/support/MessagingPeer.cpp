/*
 * Runs the messaging peer as a child process and talks to it in lines: JSON commands go to its
 * stdin, and one answer line per command comes back on its stdout. start() must succeed first,
 * since it consumes the port line that precedes the answers. The shorthands build a command object
 * and pass it to command(), which relies on readLine() to cut the output into lines. What the peer
 * received is read from a record file in the temporary folder, without asking the process.
 */
#include "tests/network/support/MessagingPeer.h"

#include "tests/support/WaitLimit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

MessagingPeer::MessagingPeer(const QString& scriptPath)
    : m_script(scriptPath)
{
}

MessagingPeer::~MessagingPeer()
{
    // Runs before the members are destroyed, so the process has ended when its temporary folder is
    // removed.
    stop();
}

QString MessagingPeer::scriptPath()
{
    return QStringLiteral(VELTA_SOURCE_DIR "/tests/peer/msgpeer.py");
}

QString MessagingPeer::pythonPath()
{
    // Debian's interpreter: the python3 first on PATH may not see
    // python3-pycryptodome.
    return QStringLiteral("/usr/bin/python3");
}

QString MessagingPeer::recordPath() const
{
    return m_dir.filePath(QStringLiteral("record.jsonl"));
}

bool MessagingPeer::start(int timeoutMs)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args{scriptPath(), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--record"),
                     recordPath()};
    if (!m_script.isEmpty())
        args << QStringLiteral("--script") << m_script;
    // The peer's error output goes straight to the test's own, which leaves stdout to the protocol
    // lines that readLine() parses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(pythonPath(), args);
    if (!m_process.waitForStarted(velta_test::waitLimitMs(timeoutMs))) {
        m_error = QStringLiteral("cannot start the peer: ") + m_process.errorString();
        return false;
    }
    QByteArray line;
    if (!readLine(line, timeoutMs) || !line.startsWith("PORT ")) {
        m_error = QStringLiteral("the peer gave no port: ") + QString::fromUtf8(line);
        return false;
    }
    // For "PORT 40213" the text after the five leading characters is the number; text that is no
    // number gives 0, and so a failed start.
    m_port = static_cast<quint16>(line.mid(5).trimmed().toUInt());
    return m_port != 0;
}

void MessagingPeer::stop()
{
    // Makes a second call, or one without a started process, harmless.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("{\"cmd\":\"quit\"}\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(velta_test::waitLimitMs(5000))) {
        m_process.kill();
        m_process.waitForFinished(velta_test::waitLimitMs(5000));
    }
}

// Output arrives in arbitrary pieces, so bytes after the first newline stay in m_pending for the
// next call. With "a\nb" pending, this call returns "a" and the next one continues from "b".
bool MessagingPeer::readLine(QByteArray& line, int timeoutMs)
{
    QDeadlineTimer deadline(velta_test::waitLimitMs(timeoutMs));
    for (;;) {
        const int newline = m_pending.indexOf('\n');
        if (newline >= 0) {
            line = m_pending.left(newline);
            m_pending.remove(0, newline + 1);
            return true;
        }
        // An ended process may still have unread output; only when that is used up can no further
        // line come.
        if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
            return false;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        // waitForReadyRead() reports new data only, so bytes that had already arrived are checked
        // for separately.
        if (m_process.waitForReadyRead(static_cast<int>(left)) || m_process.bytesAvailable() > 0)
            m_pending += m_process.readAllStandardOutput();
        else if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
    }
}

bool MessagingPeer::command(const QJsonObject& cmd, QJsonObject* answer, int timeoutMs)
{
    if (m_process.state() != QProcess::Running)
        return false;
    // The compact form has no line breaks, which keeps one command on one line.
    m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(velta_test::waitLimitMs(timeoutMs));
    QByteArray line;
    if (!readLine(line, timeoutMs)) {
        m_error = QStringLiteral("no answer to ") + cmd.value(QLatin1String("cmd")).toString();
        return false;
    }
    const QJsonObject result = QJsonDocument::fromJson(line).object();
    // Filled in before the "ok" check, so the caller also gets a refusal's details; without an
    // answer in time it stays untouched.
    if (answer)
        *answer = result;
    if (!result.value(QLatin1String("ok")).toBool()) {
        m_error = QString::fromUtf8(line);
        return false;
    }
    return true;
}

bool MessagingPeer::setKey(const QString& key)
{
    return command({{"cmd", "key"}, {"key", key}});
}

bool MessagingPeer::reply(const QString& type, const QJsonObject& reply, int times)
{
    QJsonObject cmd{{"cmd", "rule"}, {"type", type}, {"reply", reply}};
    // A negative count leaves the key out of the rule altogether.
    if (times >= 0)
        cmd.insert(QStringLiteral("times"), times);
    return command(cmd);
}

bool MessagingPeer::replyThen(const QString& type, const QJsonValue& reply, const QString& then, int times)
{
    QJsonObject cmd{{"cmd", "rule"}, {"type", type}, {"reply", reply}, {"then", then}};
    if (times >= 0)
        cmd.insert(QStringLiteral("times"), times);
    return command(cmd);
}

bool MessagingPeer::defaultReply(const QJsonValue& reply)
{
    return command({{"cmd", "default"}, {"reply", reply}});
}

bool MessagingPeer::push(const QJsonObject& envelope, bool plain)
{
    return command({{"cmd", "push"}, {"envelope", envelope}, {"plain", plain}});
}

bool MessagingPeer::sendRaw(const QByteArray& bytes)
{
    // JSON strings cannot carry arbitrary bytes, hence base64.
    return command({{"cmd", "raw"}, {"base64", QString::fromLatin1(bytes.toBase64())}});
}

bool MessagingPeer::sendEnciphered(const QString& text)
{
    return command({{"cmd", "enciphered"}, {"text", text}});
}

bool MessagingPeer::keepAlive()
{
    return command({{"cmd", "keepalive"}});
}

bool MessagingPeer::drop()
{
    return command({{"cmd", "drop"}});
}

bool MessagingPeer::stallReading(bool stall)
{
    // The command states whether to read, the opposite of the parameter: stalling sends "read"
    // false.
    return command({{"cmd", "stall"}, {"read", !stall}});
}

bool MessagingPeer::waitForLines(int count, int timeoutMs)
{
    // The local wait is 5 seconds longer than the peer's, so the peer's own time-out answer
    // arrives before this side gives up: 15000 becomes 20000. That sum is passed unscaled because
    // command() applies the wait limit itself.
    return command({{"cmd", "wait"}, {"lines", count}, {"timeoutMs", velta_test::waitLimitMs(timeoutMs)}}, nullptr,
                   timeoutMs + 5000);
}

bool MessagingPeer::waitForConnections(int count, int timeoutMs)
{
    return command({{"cmd", "waitConnections"}, {"count", count}, {"timeoutMs", velta_test::waitLimitMs(timeoutMs)}}, nullptr,
                   timeoutMs + 5000);
}

bool MessagingPeer::waitForEnded(int count, int timeoutMs)
{
    return command({{"cmd", "waitEnded"}, {"count", count}, {"timeoutMs", velta_test::waitLimitMs(timeoutMs)}}, nullptr,
                   timeoutMs + 5000);
}

int MessagingPeer::connections()
{
    QJsonObject answer;
    return command({{"cmd", "acceptedSoFar"}, {"timeoutMs", velta_test::waitLimitMs(15000)}}, &answer, 20000)
        ? answer.value(QLatin1String("connections")).toInt()
        : -1;
}

QList<QJsonObject> MessagingPeer::records(int since)
{
    QList<QJsonObject> result;
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    int seq = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // Blank lines are not counted, so since = 2 skips the first two real lines. A line that
        // does not parse still adds an empty object, which keeps positions in step with the
        // record.
        if (seq++ >= since)
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QList<QJsonObject> MessagingPeer::receivedObjects(int since)
{
    QList<QJsonObject> result;
    // The offset counts recorded lines, not the objects returned, since lines without a JSON
    // object are left out afterwards.
    for (const QJsonObject& entry : records(since)) {
        const QJsonValue json = entry.value(QLatin1String("json"));
        if (json.isObject())
            result.append(json.toObject());
    }
    return result;
}
