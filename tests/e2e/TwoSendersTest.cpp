// Two people write to each other at once: demo1's text is on its way (held
// by the local server before it is stamped) while demo2's is stamped and
// reaches demo1. Both chat windows then show the server's order, as both
// stores keep it, and so does demo1's window after a restart.

#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");
const QString kFirst = QStringLiteral("我先写的，但服务器后收到");
const QString kSecond = QStringLiteral("我后写的，服务器先收到");

class TwoSendersTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false, {QStringLiteral("--control-stdin")}); }
    static void TearDownTestSuite() { stopBoth(); }

    static bool hold(bool on)
    {
        return server->control(QJsonObject{{"cmd", "holdMessages"}, {"user", kDemo1}, {"hold", on}})
            .value(QStringLiteral("ok"))
            .toBool();
    }
    // The message ids of the open chat window's rows, top to bottom.
    static QStringList shownIds(E2eClient& client, const QString& name)
    {
        const QString file = e2eOutputPath(QString(), name);
        if (!client.run(QStringLiteral("chattext ") + file).isEmpty())
            return {QStringLiteral("(no chat text)")};
        QFile in(file);
        const QString shown = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
        QStringList ids;
        const QRegularExpression row(QStringLiteral("(?m)^row: \\d+ \\w+ \\w+ (.*)$"));
        for (auto it = row.globalMatch(shown); it.hasNext();)
            ids << it.next().captured(1);
        return ids;
    }
    // The conversation's message ids as the client's store orders them.
    static QStringList storedIds(const E2eClient& client, const QString& table)
    {
        return client.column(QStringLiteral("select mesSvrId from \"%1\" where type!=10 order by time, rowid").arg(table));
    }
};

TEST_F(TwoSendersTest, BothWindowsShowTheServersOrderAlsoAfterARestart)
{
    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")), QString());
    ASSERT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0")), QString());
    ASSERT_TRUE(hold(true));
    struct Release {
        ~Release() { hold(false); }
    } release;
    for (const QString& line : {QStringLiteral("text ") + kFirst, QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    for (const QString& line : {QStringLiteral("text ") + kSecond, QStringLiteral("send")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    E2eClient::Row second;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(kSecond, &second); }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    // Only now is demo1's text stamped, after demo2's.
    ASSERT_TRUE(hold(false));
    E2eClient::Row first;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(kFirst, &first) && first.status >= 2; },
        velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    E2eClient::Row firstThere;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(kFirst, &firstThere); }, velta_test::waitLimitMs(30000)));

    const QStringList order{second.id, first.id};
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        E2eClient::Row row;
        ASSERT_TRUE(client->findRow(kFirst, &row));
        QStringList stored = storedIds(*client, row.table);
        EXPECT_EQ(stored.mid(stored.size() - 2), order);
        // The window shows the newest of the store, in its order, as soon as
        // its notifications have come.
        QStringList shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = shownIds(*client, QStringLiteral("two_senders.txt"));
                stored = storedIds(*client, row.table);
                return shown.size() >= 2 && shown == stored.mid(stored.size() - shown.size());
            },
            velta_test::waitLimitMs(30000)))
            << shown.join(QLatin1Char(' ')).toStdString() << " / " << stored.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + e2eOutputPath(QString(), QStringLiteral("demo1_two_senders.png"))),
        QString());

    ASSERT_TRUE(demo1->stop());
    ASSERT_EQ(demo1->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0")), QString());
    QStringList shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = shownIds(*demo1, QStringLiteral("two_senders_restarted.txt"));
            return shown.size() >= 2 && shown.mid(shown.size() - 2) == order;
        },
        velta_test::waitLimitMs(30000)))
        << shown.join(QLatin1Char(' ')).toStdString();
}

} // namespace
