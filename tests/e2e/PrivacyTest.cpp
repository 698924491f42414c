// What the clients leave on disk of what people wrote: demo1 sends demo2 a
// text, a group text, a burn-after-reading text, a file and a picture, each
// marked; demo2 downloads the file and reads the burn text until it burns. Then every file either
// client wrote (its home: data, logs, temporary and cache folders) is
// searched for the marks: the texts, names and bytes people sent are only in
// the message stores and the files themselves, never in a log or a
// temporary file, and the burnt text is nowhere at all.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");
const QString kGroup = QStringLiteral("g-launch"); // both demo accounts are members

QString picturePath(const QString& name)
{
    return e2eOutputPath(QStringLiteral("privacy"), name);
}

// A mark no other text holds: ASCII, so that it is found however a file
// encodes the text around it.
QString newMark(const char* kind)
{
    return QLatin1String(kind) + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// One mark and where it may be found.
struct Mark
{
    QString text;
    // Whether the message stores (and the received files) keep it: what was
    // burnt is kept nowhere.
    bool stored = true;
};

// Files that keep what people sent and received, by design: the account's
// message database and its write-ahead log, the recent-conversation list,
// and the files of file and picture messages.
bool isMessageStore(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(QLatin1String("ZU.db")) || name == QLatin1String("sessions.db")
        || path.contains(QLatin1String("/Downloads/")) || path.contains(QLatin1String("/Users/"));
}

// Every mark found in a file under the home (content or name) that may not
// be there, one line each.
QStringList misplacedMarks(const QString& home, const QList<Mark>& marks)
{
    QStringList found;
    QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The test's own script to the client's driver holds the marks.
        if (QFileInfo(path).fileName().startsWith(QLatin1String("script-")))
            continue;
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const bool log = path.contains(QLatin1String("/log/")) || path.endsWith(QLatin1String(".log"))
            || path.endsWith(QLatin1String("ZU_Debug_Log.txt"));
        for (const Mark& mark : marks) {
            const bool inside = bytes.contains(mark.text.toUtf8()) || path.contains(mark.text);
            if (inside && (!mark.stored || log || !isMessageStore(path)))
                found << mark.text + QStringLiteral(" in ") + path.mid(home.size());
        }
    }
    return found;
}

class PrivacyTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false); }
    static void TearDownTestSuite() { stopBoth(); }

    static void send(E2eClient& client, const QString& conversation, int kind, const QStringList& lines)
    {
        ASSERT_EQ(client.run(QStringLiteral("open %1 %2").arg(conversation).arg(kind)).toStdString(), "");
        for (const QString& line : lines)
            ASSERT_EQ(client.run(line).toStdString(), "") << line.toStdString();
    }
};

} // namespace

TEST_F(PrivacyTest, WhatPeopleSentIsInNoLogOrTemporaryFileAndABurntTextIsNowhere)
{
    const Mark plain{newMark("PLAIN"), true};
    const Mark group{newMark("GROUP"), true};
    const Mark burnt{newMark("BURNT"), false};
    const Mark fileName{newMark("FILENAME"), true};
    const Mark fileBody{newMark("FILEBODY"), true};
    const Mark pictureName{newMark("PICTURE"), true};

    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString file = outside.filePath(QStringLiteral("报告-%1.txt").arg(fileName.text));
    ASSERT_TRUE(writeFile(file, QStringLiteral("第一行 %1\n").arg(fileBody.text).toUtf8().repeated(200)));
    const QString picture = outside.filePath(QStringLiteral("照片-%1.png").arg(pictureName.text));
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(90, 150, 210));
    ASSERT_TRUE(image.save(picture));

    send(*demo1, kDemo2, 0, {QStringLiteral("text 只给你看 %1").arg(plain.text), QStringLiteral("send")});
    send(*demo1, kGroup, 1, {QStringLiteral("text 群里说 %1").arg(group.text), QStringLiteral("send")});
    send(*demo1, kDemo2, 0, {QStringLiteral("file ") + file, QStringLiteral("image ") + picture});
    send(*demo1, kDemo2, 0,
        {QStringLiteral("click chat btnBurn"), QStringLiteral("text 看完就烧 %1").arg(burnt.text), QStringLiteral("send"),
            QStringLiteral("click chat btnBurn")});

    for (const QString& text : {plain.text, group.text, fileName.text, burnt.text})
        ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text); }, velta_test::waitLimitMs(30000)))
            << text.toStdString() << demo2->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const E2eClient::Row& row : demo2->rows()) {
                if (row.type == 3)
                    return true;
            }
            return false;
        },
        velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();

    // demo2 receives the file into its download folder.
    ASSERT_EQ(demo2->run(QStringLiteral("open %1 0").arg(kDemo1)).toStdString(), "");
    QString seen;
    ASSERT_TRUE(waitForCommandText(*demo2, QStringLiteral("chattext"), picturePath("file.txt"),
                    {QStringLiteral("file: "), fileName.text}, &seen))
        << seen.toStdString();
    const QString fileLine = seen.mid(seen.indexOf(QStringLiteral("file: "))).section(QLatin1Char('\n'), 0, 0);
    ASSERT_EQ(demo2->run(QStringLiteral("receive ") + fileLine.section(QLatin1Char(' '), 1, 1)).toStdString(), "");
    const QString received = QDir(demo2->homeDir()).filePath(QStringLiteral("Downloads/") + QFileInfo(file).fileName());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(received).size() == QFileInfo(file).size(); }, velta_test::waitLimitMs(30000)))
        << received.toStdString();

    // demo2 reads the burn text; once its countdown ends it is gone from
    // both windows and both stores.
    E2eClient::Row stored;
    ASSERT_TRUE(demo2->findRow(burnt.text, &stored));
    ASSERT_TRUE(waitForCommandText(*demo2, QStringLiteral("chattext"), picturePath("before.txt"), {stored.id}, &seen))
        << seen.toStdString();
    ASSERT_EQ(demo2->run(QStringLiteral("invoke chat onItemClicked ") + stored.id).toStdString(), "");
    ASSERT_EQ(demo2->run(QStringLiteral("waitwin CShowBurnMsgWin ") + picturePath("viewer.png")).toStdString(), "");
    ASSERT_EQ(demo2->run(QStringLiteral("gonewin CShowBurnMsgWin")).toStdString(), "");
    EXPECT_TRUE(waitForCommandText(
        *demo2, QStringLiteral("chattext"), picturePath("after.txt"), {}, &seen, {stored.id, burnt.text}))
        << seen.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !demo2->findRow(burnt.text); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !demo1->findRow(burnt.text); }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();

    // Both clients end, so that every log line is in its file.
    ASSERT_TRUE(demo1->stop());
    ASSERT_TRUE(demo2->stop());
    const QList<Mark> marks{plain, group, burnt, fileName, fileBody, pictureName};
    const QStringList found = misplacedMarks(demo1->homeDir(), marks) + misplacedMarks(demo2->homeDir(), marks);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    // The marks are found where they belong: the search itself works.
    const auto storedSomewhere = [](const QString& home, const Mark& mark) {
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile in(it.next());
            if (isMessageStore(in.fileName()) && in.open(QIODevice::ReadOnly)
                && in.readAll().contains(mark.text.toUtf8()))
                return true;
        }
        return false;
    };
    for (const Mark& mark : {plain, group, fileName})
        EXPECT_TRUE(storedSomewhere(demo2->homeDir(), mark)) << mark.text.toStdString();
}
