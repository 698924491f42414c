// A burst as a person has it: the real `velta` logged in as demo1 with its
// main window shown and the conversation with demo2 open in a chat window of
// its own, while a second account (the burst peer, tests/e2e/burstsender.py,
// as demo2) sends numbered texts as fast as the server takes them. Every
// text is stored once, and the windows show them all, in the order sent:
// the chat window a run of the newest without a gap, older ones through see
// more back to the first; the conversation list's row the last text; the
// badge what is unread. Pictures and listings go to e2e/burst/.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include <map>

namespace {

const QString kDemo2 = QStringLiteral("u015");

QString outputPath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("burst"), name);
}

// The numbers of the run's texts whose rows the chat window's listing has,
// in its order ("row: <kind> <state> <shown|hidden> <message id>"), read
// through the stored texts of those ids.
std::vector<int> numbersIn(const QString& listing, const std::map<QString, int>& numberOfId)
{
    std::vector<int> numbers;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("row: ")))
            continue;
        const auto found = numberOfId.find(line.section(QLatin1Char(' '), -1));
        if (found != numberOfId.end())
            numbers.push_back(found->second);
    }
    return numbers;
}

// Whether the numbers run from..to (inclusive) with nothing left out, none twice.
bool runsFromTo(const std::vector<int>& numbers, int from, int to)
{
    if (numbers.size() != static_cast<size_t>(to - from + 1))
        return false;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] != from + static_cast<int>(i))
            return false;
    }
    return true;
}

QString listingOf(E2eClient& client, const QString& command, const QString& name)
{
    const QString path = outputPath(name);
    const QString problem = client.run(command + QLatin1Char(' ') + path);
    return problem.isEmpty() ? readText(path) : QStringLiteral("(%1: %2)").arg(command, problem);
}

} // namespace

TEST(BurstShownTest, EveryTextOfABurstIsShownInOrder)
{
    E2eServer server;
    ASSERT_TRUE(server.start()) << "the local server did not start";
    E2eClient receiver(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(receiver.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")), QString());
    ASSERT_EQ(receiver.run(QStringLiteral("open %1 0 split").arg(kDemo2)), QString());

    // More than the chat window keeps while it is read at its end.
    const int count = 500;
    const QString tag = QStringLiteral("shown%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString printed;
    ASSERT_TRUE(sendTextsToDemo1(server, tag, count, 300000, &printed)) << printed.toStdString();

    // Stored once each.
    std::map<int, int> stored;
    std::map<QString, int> numberOfId;
    const QRegularExpression text(QRegularExpression::escape(tag) + QStringLiteral("-(\\d{4})"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored.clear();
            for (const E2eClient::Row& row : receiver.rows()) {
                if (const QRegularExpressionMatch match = text.match(row.message); match.hasMatch()) {
                    ++stored[match.captured(1).toInt()];
                    numberOfId[row.id] = match.captured(1).toInt();
                }
            }
            return static_cast<int>(stored.size()) >= count;
        },
        velta_test::waitLimitMs(180000)))
        << "stored " << stored.size() << " of " << count;
    for (const auto& [number, times] : stored)
        EXPECT_EQ(times, 1) << "text " << number;

    // The chat window: the newest texts in order, the last one at the end.
    const QString last = QStringLiteral("%1-%2").arg(tag).arg(count - 1, 4, 10, QLatin1Char('0'));
    QString chat;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            chat = listingOf(receiver, QStringLiteral("chattext"), QStringLiteral("chat.txt"));
            return chat.contains(last);
        },
        velta_test::waitLimitMs(120000)))
        << chat.toStdString();
    std::vector<int> shown = numbersIn(chat, numberOfId);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(runsFromTo(shown, shown.front(), count - 1))
        << "the chat window shows " << shown.size() << " texts from " << shown.front();
    EXPECT_GE(shown.size(), 100u);
    EXPECT_EQ(receiver.run(QStringLiteral("shotchat ") + outputPath(QStringLiteral("chat.png"))), QString());

    // The conversation list: demo2's row holds the last text.
    const QString list = listingOf(receiver, QStringLiteral("listtext"), QStringLiteral("list.txt"));
    QString row;
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("row: ") + kDemo2 + QStringLiteral(" |")))
            row = line;
    }
    EXPECT_TRUE(row.contains(last)) << list.toStdString();
    // The badge counts what the list's rows count unread (past 99, "99+").
    int unread = 0;
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("row: ")))
            unread += line.section(QStringLiteral(" | "), -1).toInt();
    }
    const QString badge = listingOf(receiver, QStringLiteral("badgetext"), QStringLiteral("badge.txt"));
    if (unread > 0)
        EXPECT_TRUE(badge.startsWith(QStringLiteral("badge: %1 | shown")
                                         .arg(unread > 99 ? QStringLiteral("99+") : QString::number(unread))))
            << badge.toStdString() << " for " << unread;
    else
        EXPECT_TRUE(badge.contains(QStringLiteral("| hidden"))) << badge.toStdString();
    EXPECT_EQ(receiver.run(QStringLiteral("shot ") + outputPath(QStringLiteral("main.png"))), QString());

    // Older texts come back through see more, in order, back to the first.
    for (int page = 0; page < count && !shown.empty() && shown.front() > 0; ++page) {
        const int top = shown.front();
        ASSERT_EQ(receiver.run(QStringLiteral("invoke chat onSeeMore")), QString());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                chat = listingOf(receiver, QStringLiteral("chattext"), QStringLiteral("chat_all.txt"));
                shown = numbersIn(chat, numberOfId);
                return !shown.empty() && shown.front() < top;
            },
            velta_test::waitLimitMs(60000)))
            << "see more brought nothing above text " << top;
    }
    EXPECT_TRUE(runsFromTo(shown, 0, count - 1)) << chat.toStdString();
    EXPECT_TRUE(receiver.stop());
}
