// A company of 20,000 people: the local server serves its sample
// organisation grown to that size (--people), and the real program logs in
// as demo1. The whole tree, one reply line of more than ten megabytes, is
// stored in the account's ZU.db and shown in the address book, on the one
// login: the server counts no second one. Pictures go to e2e/ in the build
// folder.
#include "tests/e2e/E2eClient.h"
#include "tests/e2e/E2eFiles.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

const QString kDemo1 = QStringLiteral("u014");
// VELTA_E2E_LARGE_ORG_PEOPLE runs the test with a company of that many
// people instead (200000: the largest real organisation).
const int kPeople = [] {
    const int asked = qEnvironmentVariableIntValue("VELTA_E2E_LARGE_ORG_PEOPLE");
    return asked > 40 ? asked : 20000;
}();

// The lines of the account's error logs that hold the text.
QStringList errorLines(const E2eClient& client, const QString& text)
{
    QStringList found;
    QDirIterator it(client.dataRoot(), {QStringLiteral("error.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        for (const QString& line : readText(it.next()).split(QLatin1Char('\n'))) {
            if (line.contains(text))
                found << line;
        }
    }
    return found;
}

} // namespace

TEST(LargeOrganisationTest, TwentyThousandPeopleAreStoredAndShownOnOneLogin)
{
    E2eServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--people"), QString::number(kPeople), QStringLiteral("--control-stdin")}))
        << "the local server did not start";
    E2eClient client(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(client.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    // Every person in the stored tree, under the generated departments too.
    const auto stored = [&] {
        const QStringList count = client.column(QStringLiteral("select count(distinct userId) from DepartmentUser"));
        return count.isEmpty() ? 0 : count.first().toInt();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() >= kPeople; },
        velta_test::waitLimitMs(180000 * std::max(1, kPeople / 20000))))
        << stored() << " people stored\n"
        << errorLines(client, QStringLiteral("接收")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored(), kPeople);
    EXPECT_EQ(client.column(QStringLiteral("select count(*) from DepartmentUser where departmentId=?"),
                  QStringLiteral("g-dept-service")),
        QStringList{QStringLiteral("900")})
        << client.column(QStringLiteral("select departmentId || ' ' || count(*) from DepartmentUser group by departmentId"))
               .join(QLatin1Char(','))
               .left(2000)
               .toStdString()
        << "\n"
        << QJsonDocument(server.control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}})).toJson().toStdString();
    EXPECT_EQ(client.column(QStringLiteral("select userCount from Departments where id=?"), QStringLiteral("c-velta")),
        QStringList{QString::number(kPeople)});

    // The address book shows the organisation's departments, and a
    // generated one opens to its sub-departments.
    for (const QString& line : {QStringLiteral("page 1"), QStringLiteral("entry CorpAddBook")})
        ASSERT_EQ(client.run(line), QString()) << line.toStdString();
    const QString listing = e2eOutputPath(QString(), QStringLiteral("large_org_book.txt"));
    QString shown;
    const auto shows = [&](const QStringList& names) {
        return QTest::qWaitFor(
            [&] {
                if (!client.run(QStringLiteral("booktext ") + listing).isEmpty())
                    return false;
                shown = readText(listing);
                for (const QString& name : names) {
                    if (!shown.contains(name))
                        return false;
                }
                return true;
            },
            velta_test::waitLimitMs(60000));
    };
    EXPECT_TRUE(shows({QStringLiteral("研发中心"), QStringLiteral("华东事业部"), QStringLiteral("运营支持部")}))
        << shown.toStdString();
    ASSERT_EQ(client.run(QStringLiteral("clicktree g-div-09")), QString());
    EXPECT_TRUE(shows({QStringLiteral("客服中心")})) << shown.toStdString();
    EXPECT_EQ(client.run(QStringLiteral("shot ") + e2eOutputPath(QString(), QStringLiteral("large_org_book.png"))),
        QString());

    // One login, no reconnect: the tree's line was read, not refused.
    const QJsonObject counted = server.control(QJsonObject{{"cmd", "logins"}, {"user", kDemo1}});
    EXPECT_EQ(counted.value("logins").toInt(), 1) << QJsonDocument(counted).toJson().toStdString();
    EXPECT_TRUE(errorLines(client, QStringLiteral("一行超过")).isEmpty());
    EXPECT_TRUE(client.stop());
}

// A surname thousands share, searched in a company of 2,000 on the local
// server: the server gives the most a search asks for, and the results
// count them as the first so many with a note that there may be more; a
// name few share is counted plainly.
TEST(LargeOrganisationTest, ACommonSurnameIsCountedAsTheFirstSoMany)
{
    E2eServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--people"), QStringLiteral("2000"), QStringLiteral("--control-stdin")}))
        << "the local server did not start";
    E2eClient client(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(client.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    const QString listing = e2eOutputPath(QString(), QStringLiteral("large_org_search.txt"));
    QString shown;
    const auto lists = [&](const std::function<bool(const QString&)>& holds) {
        return QTest::qWaitFor(
            [&] {
                if (!client.run(QStringLiteral("searchtext ") + listing).isEmpty())
                    return false;
                shown = readText(listing);
                return holds(shown);
            },
            velta_test::waitLimitMs(30000));
    };
    const auto people = [](const QString& text) {
        return text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^row: \\S+ \\| "))).size();
    };

    ASSERT_EQ(client.run(QStringLiteral("search 王")), QString());
    EXPECT_TRUE(lists([](const QString& text) { return text.contains(QStringLiteral("联系人(前20位)")); }))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("row:  | 仅显示前20位，请输入全名"))) << shown.toStdString();
    EXPECT_EQ(people(shown), 20) << shown.toStdString();
    EXPECT_EQ(client.run(QStringLiteral("shot ") + e2eOutputPath(QString(), QStringLiteral("large_org_search.png"))),
        QString());

    ASSERT_EQ(client.run(QStringLiteral("search 高超")), QString());
    EXPECT_TRUE(lists([](const QString& text) { return text.contains(QStringLiteral("row: u015 | 高超")); }))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("仅显示"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("联系人(%1)").arg(people(shown)))) << shown.toStdString();
    EXPECT_TRUE(client.stop());
}

// Two people of one name in a company of 2,000 on the local server (金轩建,
// an analyst in 华北销售1组 and a senior engineer in 西南销售1组): the
// search lists both under the same name, and each row's tooltip names the
// person's department and position as the server sent them and the client
// stored them.
TEST(LargeOrganisationTest, PeopleOfOneNameAreToldApartInTheSearch)
{
    E2eServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--people"), QStringLiteral("2000"), QStringLiteral("--control-stdin")}))
        << "the local server did not start";
    E2eClient client(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(client.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");

    ASSERT_EQ(client.run(QStringLiteral("search 金轩建")), QString());
    const QString listing = e2eOutputPath(QString(), QStringLiteral("large_org_same_name.txt"));
    QString rows;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!client.run(QStringLiteral("searchtext ") + listing).isEmpty())
                return false;
            rows = readText(listing);
            return rows.contains(QStringLiteral("联系人(2)"));
        },
        velta_test::waitLimitMs(30000)))
        << rows.toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("row: g000218 | 金轩建\n"))) << rows.toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("row: g000989 | 金轩建\n"))) << rows.toStdString();

    // The positions come from the stored records, saved just after the
    // results showed.
    const QString tipsFile = e2eOutputPath(QString(), QStringLiteral("large_org_same_name_tips.txt"));
    QString tips;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!client.run(QStringLiteral("searchtips ") + tipsFile).isEmpty())
                return false;
            tips = readText(tipsFile);
            return tips.count(QStringLiteral("职位：")) == 2;
        },
        velta_test::waitLimitMs(30000)))
        << tips.toStdString();
    const QRegularExpression first(
        QStringLiteral("tip: g000218 \\| 金轩建 / 部门：维尔塔科技\\\\[^ ]*\\\\华北销售1组 / 职位：分析师\n"));
    const QRegularExpression second(
        QStringLiteral("tip: g000989 \\| 金轩建 / 部门：维尔塔科技\\\\[^ ]*\\\\西南销售1组 / 职位：高级工程师\n"));
    EXPECT_TRUE(first.match(tips).hasMatch()) << tips.toStdString();
    EXPECT_TRUE(second.match(tips).hasMatch()) << tips.toStdString();
    // What the client stored of them says the same.
    EXPECT_TRUE(client.column(QStringLiteral("select positions from Users where id=?"), QStringLiteral("g000218"))
                    .join(QString())
                    .contains(QStringLiteral("华北销售1组")));
    EXPECT_TRUE(client.stop());
}

// Hundreds of friends on the local server (a company of 2,000, demo1 the
// friend of 600 of them): the real program stores every one and its
// address book lists every one under its letter, each once.
TEST(LargeOrganisationTest, HundredsOfFriendsAreStoredAndListed)
{
    constexpr int kFriends = 600;
    E2eServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--people"), QStringLiteral("2000"), QStringLiteral("--control-stdin")}))
        << "the local server did not start";
    const QJsonObject made = server.control(QJsonObject{{"cmd", "befriend"}, {"user", kDemo1}, {"count", kFriends}});
    QStringList names;
    for (const QJsonValue& name : made.value("friends").toArray())
        names << name.toString();
    ASSERT_EQ(names.size(), kFriends) << QJsonDocument(made).toJson().toStdString();

    E2eClient client(QStringLiteral("demo1"), server.httpsPort(), server.caFile());
    ASSERT_EQ(client.startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    const auto stored = [&client] {
        const QStringList count = client.column(QStringLiteral("select count(*) from UserRelation where relation=1"));
        return count.isEmpty() ? 0 : count.first().toInt();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == kFriends; }, velta_test::waitLimitMs(60000)))
        << stored() << " friends stored";

    ASSERT_EQ(client.run(QStringLiteral("page 1")), QString());
    const QString listing = e2eOutputPath(QString(), QStringLiteral("large_org_friends.txt"));
    QStringList rows;
    const auto listsAll = [&] {
        if (!client.run(QStringLiteral("booktext ") + listing).isEmpty())
            return false;
        rows.clear();
        for (const QString& line : readText(listing).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("list: ")))
                rows << line.mid(6);
        }
        return std::all_of(names.begin(), names.end(), [&rows](const QString& name) { return rows.contains(name); });
    };
    EXPECT_TRUE(QTest::qWaitFor(listsAll, velta_test::waitLimitMs(60000))) << rows.size() << " rows listed";
    // Each friend once (people may share a name: as often as they do), and
    // the letters once each, A to Z, "#" last.
    for (const QString& name : names)
        EXPECT_EQ(rows.count(name), names.count(name)) << name.toStdString();
    const QStringList letters = rows.filter(QRegularExpression(QStringLiteral("^([A-Z]|#)$")));
    ASSERT_FALSE(letters.isEmpty());
    QStringList ordered = letters;
    std::sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        return a == QLatin1String("#") ? false : b == QLatin1String("#") ? true : a < b;
    });
    ordered.removeDuplicates();
    EXPECT_EQ(letters, ordered);
    EXPECT_EQ(client.run(QStringLiteral("shot ") + e2eOutputPath(QString(), QStringLiteral("large_org_friends.png"))),
        QString());
    EXPECT_TRUE(client.stop());
}
