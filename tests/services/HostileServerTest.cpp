// A server that misbehaves: ids that try to leave the account's folders,
// control characters, huge bodies, values of the wrong type, a recall of an
// unknown message; and a connection lost in the middle of a burst of pushes
// that the server delivers again.

#include "tests/services/support/ServiceFixture.h"

#include "foundation/LocalEnvironment.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <set>
#include "tests/support/WaitLimit.h"

namespace {

class HostileServerTest : public ServiceFixture
{
protected:
    // Every file under the folder, relative to it.
    static std::set<QString> filesUnder(const QString& folder)
    {
        std::set<QString> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(QDir(folder).relativeFilePath(it.next()));
        return files;
    }
};

TEST_F(HostileServerTest, BadPushesHarmNothingAndGoodOnesAreStored)
{
    ASSERT_TRUE(loginAndSettle());
    const QString outside = QFileInfo(root.path()).dir().path();
    const std::set<QString> outsideBefore = [&] {
        std::set<QString> names;
        for (const QString& name : QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            names.insert(name);
        return names;
    }();
    const QString bigText(5 * 1024 * 1024, QLatin1Char('A'));
    const QString escapeName = "velta-escape-" + QString::number(QCoreApplication::applicationPid());
    const QString nul = QString(QChar(0));
    const QList<QJsonObject> hostile = {
        textFrom("../../escape", "../../../../../../tmp/" + escapeName, "dots", 10),
        textFrom("/etc/passwd", "/abs", "slash", 11),
        textFrom(QString("n") + nul + "ul", QString("s") + nul + "rc", "nul", 12),
        textFrom("ctl\x01\x1b[31m", "u\r\nX", "ctl", 13),
        QJsonObject{{"id", "img-1"}, {"time", 14.0}, {"sourceId", "u2"}, {"type", "user"}, {"targetId", "u1"},
            {"msgType", 3}, {"message", QJsonObject{{"attachId", "../../../../evil"}, {"attachExt", "sh/../../x"},
                            {"thumbw", "wide"}, {"thumbh", QJsonArray{1}}, {"length", "big"}}}},
        QJsonObject{{"id", "file-1"}, {"time", 15.0}, {"sourceId", "u2"}, {"type", "user"}, {"targetId", "u1"},
            {"msgType", 6}, {"message", QJsonObject{{"attachId", "/etc/shadow"}, {"attachExt", "..\\..\\x"},
                            {"title", "../../../../.bashrc"}, {"length", 1.0}}}},
        textFrom("big-1", "u2", bigText, 16),
        QJsonObject{{"id", 12345}, {"time", "soon"}, {"sourceId", 7}, {"type", 3}, {"targetId", true},
            {"msgType", "2"}, {"message", "not an object"}},
        QJsonObject{{"id", "recall-x"}, {"time", 17.0}, {"sourceId", "u2"}, {"type", "user"}, {"targetId", "u1"},
            {"msgType", 10}, {"message", QJsonObject{{"id", "never-existed"}}}},
        QJsonObject{{"id", "unknown-kind"}, {"time", 18.0}, {"sourceId", "u2"}, {"type", "nonsense"},
            {"targetId", "u1"}, {"msgType", 99}, {"message", QJsonObject()}},
    };
    for (const QJsonObject& data : hostile)
        ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "h"}, {"data", data}}));
    // Pushes with no data, data of the wrong type, a read of nothing.
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "h2"}}));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "message"}, {"action", "request"}, {"id", "h3"}, {"data", 5}}));
    ASSERT_TRUE(msgPeer.push(QJsonObject{{"type", "read"}, {"action", "request"}, {"id", "h4"}, {"data", "x"}}));
    // Well-formed messages around them all arrive.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pushMessage(textFrom("good-" + QString::number(i), "u3", "ok", 100 + i)));
    // The 5 MiB body is read, logged and parsed before the good ones: allow
    // for a loaded machine, the assertion is that they arrive, not how fast.
    ASSERT_TRUE(waitStored(L"u3", 20, 120000));
    EXPECT_EQ(stored(L"u3").size(), 20u);

    // What the hostile ones stored stays inside the account, under safe names.
    EXPECT_EQ(stored(L"u2").size() >= 3, true);
    const QString account = QString::fromStdWString(data().localEnvironment().paths().accountDir);
    for (const QString& file : filesUnder(root.path())) {
        EXPECT_FALSE(file.contains("..")) << file.toStdString();
        EXPECT_FALSE(file.contains("evil") && !QDir(root.path()).absoluteFilePath(file).startsWith(account))
            << file.toStdString();
    }
    std::set<QString> outsideAfter;
    for (const QString& name : QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        outsideAfter.insert(name);
    // Other tests may make folders beside ours at the same time: look for
    // the names the hostile ids aim at.
    for (const QString& name : outsideAfter) {
        if (outsideBefore.count(name))
            continue;
        for (const char* aimed : {"escape", "evil", "shadow", "bashrc", "passwd"})
            EXPECT_FALSE(name.contains(aimed)) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists("/tmp/" + escapeName));
    // Still connected and working.
    ASSERT_TRUE(pushMessage(textFrom("after", "u3", "still here", 500)));
    ASSERT_TRUE(waitStored(L"u3", 21));
}

TEST_F(HostileServerTest, ReconnectDuringABurstLosesNoneAndStoresNoneTwice)
{
    sower.facade()->login->setReconnectIntervalMs(100);
    ASSERT_TRUE(loginAndSettle());
    const int count = 1000;
    QJsonObject envelope{{"type", "message"}, {"action", "request"},
        {"data", textFrom("x", "u20", "burst", 1700000000000)}};
    ASSERT_TRUE(msgPeer.command(QJsonObject{{"cmd", "burst"}, {"count", count}, {"envelope", envelope},
        {"prefix", "B"}, {"outbox", true}}));
    // Cut the connection while the client is still working through it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"u20").size() >= 50; }, velta_test::waitLimitMs(20000)));
    ASSERT_TRUE(msgPeer.drop());
    ASSERT_TRUE(msgPeer.waitForConnections(2, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(L"u20").size() >= static_cast<size_t>(count); }, velta_test::waitLimitMs(60000)))
        << stored(L"u20").size();
    QJsonObject outbox;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        msgPeer.command(QJsonObject{{"cmd", "outbox"}}, &outbox);
        return outbox.value("pending").toInt() == 0;
    }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(outbox.value("acked").toInt(), count);
    const std::vector<CMessage> rows = stored(L"u20");
    std::set<std::wstring> ids;
    for (const CMessage& row : rows)
        ids.insert(row.id);
    EXPECT_EQ(rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    CSession entry;
    ASSERT_TRUE(data().recentSessions().getSession(L"u20", entry));
    EXPECT_EQ(entry.unread, count);
}

} // namespace
