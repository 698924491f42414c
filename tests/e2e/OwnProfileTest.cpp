// Editing one's own profile twice, with two real clients (demo1 朱明 and
// demo2 高超) on the local server: after each save demo1's own record holds
// what the server accepted, in its store, on its personal settings page
// opened again and on its own card, and the next edit starts from it (a save
// of a new QQ alone keeps the new 签名); demo2's card of demo1 and demo2's
// store show the same. Pictures and listings go to e2e/profile/ in the build
// folder.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace {

const QString kDemo1 = QStringLiteral("u014");      // 朱明
const QString kLaunch = QStringLiteral("g-launch"); // a group of both

QString outputPath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("profile"), name);
}

class OwnProfileTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false); }
    static void TearDownTestSuite() { stopBoth(); }

    // Runs a line that writes a listing to a file until the listing holds
    // every wanted text; the last listing goes to shown.
    static bool waitForListing(
        E2eClient& client, const QString& line, const QString& file, const QStringList& wanted, QString* shown)
    {
        return QTest::qWaitFor(
            [&] {
                if (!client.run(line.arg(file)).isEmpty())
                    return false;
                *shown = readText(file);
                for (const QString& one : wanted) {
                    if (!shown->contains(one))
                        return false;
                }
                return true;
            },
            60000);
    }

    // Opens a window through the lines and pictures it (name.png), waits
    // until its listing (name.txt, written by the driver's command) holds
    // every wanted text, and closes it.
    static void expectShown(E2eClient& client, QStringList lines, const QString& window, const QString& listing,
        const QString& name, const QStringList& wanted)
    {
        lines << QStringLiteral("waitwin %1 %2").arg(window, outputPath(name + QStringLiteral(".png")));
        for (const QString& line : lines)
            ASSERT_EQ(client.run(line).toStdString(), "") << line.toStdString();
        QString shown;
        EXPECT_TRUE(waitForListing(client, listing + QLatin1Char(' ') + window + QStringLiteral(" %1"),
            outputPath(name + QStringLiteral(".txt")), wanted, &shown))
            << shown.toStdString();
        ASSERT_EQ(client.run(QStringLiteral("closewin ") + window).toStdString(), "");
    }

    // demo1's 签名 and QQ as the client's store holds them ("签名|QQ").
    static QString storedProfile(const E2eClient& client)
    {
        return client.column(QStringLiteral("select signature || '|' || qq from Users where id=?"), kDemo1)
            .join(QLatin1Char(','));
    }

    // demo1 edits its profile as a person does: its avatar opens the
    // personal settings, ✎, each field typed over, 保存.
    static void edit(const QString& step, const QList<QPair<QString, QString>>& fields)
    {
        QStringList lines{QStringLiteral("invoke main onMyHeadBtnClicked me"),
            QStringLiteral("waitwin CPersonalSettingsWin %1").arg(outputPath(step + QStringLiteral("_before.png"))),
            QStringLiteral("invoke CPersonalSettingsWin onBtnPen")};
        for (const auto& field : fields)
            lines << QStringLiteral("settext CPersonalSettingsWin %1 %2").arg(field.first, field.second);
        lines
            << QStringLiteral("waitwin CPersonalSettingsWin %1").arg(outputPath(step + QStringLiteral("_editing.png")))
            << QStringLiteral("click CPersonalSettingsWin 保存") << QStringLiteral("gonewin CPersonalSettingsWin");
        for (const QString& line : lines)
            ASSERT_EQ(demo1->run(line).toStdString(), "") << line.toStdString();
    }

    // What both clients store and show of demo1 once the save is through.
    static void expectEverywhere(const QString& step, const QString& signature, const QString& qq)
    {
        const QString wanted = signature + QLatin1Char('|') + qq;
        // demo1's store, once the server's answer is in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedProfile(*demo1) == wanted; }, velta_test::waitLimitMs(60000)))
            << storedProfile(*demo1).toStdString();

        // demo1's personal settings, opened again; demo1's own card, from
        // the member list of a group; demo2's card of demo1.
        ASSERT_NO_FATAL_FAILURE(expectShown(*demo1, {QStringLiteral("invoke main onMyHeadBtnClicked me")},
            QStringLiteral("CPersonalSettingsWin"), QStringLiteral("fieldstext"), step + QStringLiteral("_settings"),
            {QStringLiteral("field: 签名 | ") + signature, QStringLiteral("field: QQ | ") + qq}));
        const QStringList onCard{QStringLiteral("label: ") + signature, QStringLiteral("label: ") + qq};
        ASSERT_NO_FATAL_FAILURE(expectShown(*demo1,
            {QStringLiteral("open %1 1 split").arg(kLaunch), QStringLiteral("contextmenu member %1").arg(kDemo1),
                QStringLiteral("menu 查看资料")},
            QStringLiteral("CPersonalDataWinEx"), QStringLiteral("rowstext"), step + QStringLiteral("_own_card"),
            onCard));
        ASSERT_NO_FATAL_FAILURE(expectShown(*demo2,
            {QStringLiteral("open %1 0 split").arg(kDemo1), QStringLiteral("invoke chat onTitleClicked 0")},
            QStringLiteral("CPersonalDataWinEx"), QStringLiteral("rowstext"), step + QStringLiteral("_demo2_card"),
            onCard));
        // What demo2 stores of demo1 then.
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedProfile(*demo2) == wanted; }, velta_test::waitLimitMs(60000)))
            << storedProfile(*demo2).toStdString();
    }
};

TEST_F(OwnProfileTest, TwoSuccessiveEditsHoldOnBothClients)
{
    const QString signature = QStringLiteral("今天在改签名");
    ASSERT_NO_FATAL_FAILURE(edit(QStringLiteral("first"),
        {{QStringLiteral("签名"), signature}, {QStringLiteral("QQ"), QStringLiteral("12345")}}));
    expectEverywhere(QStringLiteral("first"), signature, QStringLiteral("12345"));

    // Only the QQ this time: the new 签名 stays, for everybody.
    ASSERT_NO_FATAL_FAILURE(edit(QStringLiteral("second"), {{QStringLiteral("QQ"), QStringLiteral("67890")}}));
    expectEverywhere(QStringLiteral("second"), signature, QStringLiteral("67890"));
}

} // namespace
