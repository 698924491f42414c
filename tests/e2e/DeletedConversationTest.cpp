// A conversation deleted from the list while it still holds unread texts:
// the server is told they were read, as opening the conversation tells it,
// so the user's other computer clears its count at once and a later login
// brings no badge back. The real `velta` logged in as demo1 twice (two
// computers, each with its own home), demo2 a wire client of the local
// server (tests/e2e/burstsender.py). Pictures and listings go to
// e2e/deleted/.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");

QString outputPath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("deleted"), name);
}

// The conversation list's row of demo2 ("row: <id> | <name> | <text> |
// <unread>"); empty when the list has none.
QString demo2Row(const QString& listing)
{
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("row: ") + kDemo2 + QStringLiteral(" |")))
            return line;
    }
    return QString();
}

// Waits until the client's conversation list and badge pass the check;
// *seen gets the listing and the badge as they were last.
template <typename Check> bool waitForList(E2eClient& client, const QString& name, Check check, QString* seen)
{
    return QTest::qWaitFor(
        [&] {
            const QString listing = commandText(client, QStringLiteral("listtext"), outputPath(name + ".txt"));
            const QString badge = commandText(client, QStringLiteral("badgetext"), outputPath(name + "_badge.txt"));
            *seen = listing + badge;
            return check(demo2Row(listing), badge);
        },
        velta_test::waitLimitMs(60000));
}

} // namespace

TEST(DeletedConversationTest, AnUnreadConversationDeletedIsReadOnTheOtherComputerAndAtTheNextLogin)
{
    E2eServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--control-stdin")})) << "the local server did not start";
    E2eClient office(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    E2eClient home(QStringLiteral("demo1-home"), server.httpsPort(), server.caFile());
    ASSERT_EQ(office.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    ASSERT_EQ(home.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    const QString tag = QStringLiteral("unread%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString printed;
    ASSERT_TRUE(sendTextsToDemo1(server, tag, 3, 120000, &printed)) << printed.toStdString();
    const QString last = tag + QStringLiteral("-0002");

    // Both computers list the conversation with its three unread texts.
    QString seen;
    for (E2eClient* client : {&office, &home}) {
        const bool listed = waitForList(
            *client, client == &office ? "office_unread" : "home_unread",
            [&](const QString& row, const QString& badge) {
                return row.contains(last) && row.endsWith(QStringLiteral(" | 3"))
                    && badge.startsWith(QStringLiteral("badge: 3 | shown"));
            },
            &seen);
        EXPECT_TRUE(listed) << seen.toStdString();
    }
    EXPECT_EQ(home.run(QStringLiteral("shot ") + outputPath("home_unread.png")), QString());

    // The office deletes it unread.
    ASSERT_EQ(office.run(QStringLiteral("contextmenu session ") + kDemo2), QString());
    ASSERT_EQ(office.run(QStringLiteral("menu 删除聊天")), QString());
    EXPECT_TRUE(waitForList(
        office, "office_deleted",
        [](const QString& row, const QString& badge) {
            return row.isEmpty() && badge.contains(QStringLiteral("| hidden"));
        },
        &seen))
        << seen.toStdString();
    EXPECT_EQ(office.run(QStringLiteral("shot ") + outputPath("office_deleted.png")), QString());

    // At home the conversation stays, read: no count, no badge.
    EXPECT_TRUE(waitForList(
        home, "home_read",
        [&](const QString& row, const QString& badge) {
            return row.contains(last) && row.endsWith(QStringLiteral(" | 0"))
                && badge.contains(QStringLiteral("| hidden"));
        },
        &seen))
        << seen.toStdString();
    EXPECT_EQ(home.run(QStringLiteral("shot ") + outputPath("home_read.png")), QString());

    // The office starts again. Its pull after the login brings the old
    // texts back unread nowhere: when demo2 writes again, the conversation
    // returns counting the new text alone.
    ASSERT_TRUE(office.stop());
    ASSERT_EQ(office.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QJsonObject logins = server.control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}});
            return logins.value("connections").toInt() == 2 && logins.value("ready").toInt() == 2;
        },
        velta_test::waitLimitMs(60000)));
    const QString again = tag + QStringLiteral("again");
    ASSERT_TRUE(sendTextsToDemo1(server, again, 1, 120000, &printed)) << printed.toStdString();
    EXPECT_TRUE(waitForList(
        office, "office_again",
        [&](const QString& row, const QString& badge) {
            return row.contains(again + QStringLiteral("-0000")) && row.endsWith(QStringLiteral(" | 1"))
                && badge.startsWith(QStringLiteral("badge: 1 | shown"));
        },
        &seen))
        << seen.toStdString();
    EXPECT_EQ(office.run(QStringLiteral("shot ") + outputPath("office_again.png")), QString());

    EXPECT_TRUE(office.stop());
    EXPECT_TRUE(home.stop());
}
