// Two real clients chat through the local server on one virtual display:
// demo1 sends a text, an emoticon and a picture to demo2, who shows and
// stores them and answers; a group text and picture reach both; demo2
// restarts and still shows the history; a file goes from demo1 to demo2's
// download folder; a picture and a text sent together keep their order on
// both sides; a recalled text still offers editing again after the next
// login; the message manager follows a failed text sent again; a text
// recalled while the server is stalled, the recall timing out before the
// server does it, ends recalled on both sides; a text cut at the editor's
// limit keeps no half of an emoji on either side. The
// windows are written to e2e/ in the build folder.
#include "tests/e2e/E2eFiles.h"
#include "tests/e2e/E2eTwoClients.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

#include <signal.h>

namespace {

// The local server stopped as a stalled server is (SIGSTOP), and let go
// again at the latest when the test ends, however it ends.
struct ServerStall
{
    pid_t pid = 0;
    bool stopped = false;
    bool stop() { return (stopped = ::kill(pid, SIGSTOP) == 0); }
    bool resume() { return !std::exchange(stopped, false) || ::kill(pid, SIGCONT) == 0; }
    ~ServerStall() { resume(); }
};

const QString kDemo1 = QStringLiteral("u014");
const QString kDemo2 = QStringLiteral("u015");
const QString kGroup = QStringLiteral("g-launch");  // both demo accounts are members
const QString kText = QStringLiteral("你好，这是来自演示账号一的消息");
const QString kFace = QStringLiteral("[微笑]");
const QString kGroupText = QStringLiteral("新版本今晚发布，请大家留意");
const QString kReply = QStringLiteral("收到，图片也看到了，谢谢！");
const QString kGroupReply = QStringLiteral("好的，我负责测试安装包");

QString shotPath(const QString& name)
{
    return e2eOutputPath(QString(), name);
}

// A small landscape drawn for sending: sky, sun and a strip of field.
bool drawPicture(const QString& path, const QColor& sky, const QColor& sun)
{
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(sky);
    QPainter painter(&image);
    painter.setBrush(sun);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(120, 110), 50, 50);
    painter.fillRect(0, 120, 240, 40, QColor(40, 110, 60));
    painter.end();
    return image.save(path);
}

class TwoClientsTest : public E2eTwoClients
{
protected:
    static void SetUpTestSuite() { startBoth(false); }
    static void TearDownTestSuite() { stopBoth(); }

    // Waits until the open conversation of the client shows every text, none
    // of the absent ones, and at least that many pictures.
    static bool waitForShown(E2eClient& client, const QString& name, const QStringList& texts, QString* shown,
        const QStringList& absent = {}, int pictures = 0)
    {
        const QRegularExpression picture(QStringLiteral("(?m)^image: /"));
        const QString file = shotPath(name);
        return QTest::qWaitFor(
            [&] {
                if (!client.run(QStringLiteral("chattext ") + file).isEmpty())
                    return false;
                QFile in(file);
                *shown = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
                for (const QString& text : texts) {
                    if (!shown->contains(text))
                        return false;
                }
                for (const QString& text : absent) {
                    if (shown->contains(text))
                        return false;
                }
                return shown->count(picture) >= pictures;
            },
            velta_test::waitLimitMs(30000));
    }

    // The kinds of the last `count` message rows the chat text lists (2 a
    // text, 6 a picture), in the order the window shows them.
    static QList<int> lastRowKinds(const QString& shown, int count)
    {
        QList<int> kinds;
        const QRegularExpression row(QStringLiteral("(?m)^row: (\\d+) "));
        for (auto it = row.globalMatch(shown); it.hasNext();)
            kinds << it.next().captured(1).toInt();
        return kinds.mid(std::max(0, kinds.size() - count));
    }
};


TEST_F(TwoClientsTest, TextEmoticonAndPictureArriveShownAndStored)
{
    // The logged-in main windows with the sample organisation.
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath("demo1_main.png")), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath("demo2_main.png")), QString());

    QTemporaryDir pictures;
    const QString pictureFile = pictures.filePath(QStringLiteral("sunrise.png"));
    ASSERT_TRUE(drawPicture(pictureFile, QColor(70, 130, 200), QColor(250, 200, 60)));

    for (const QString& line : {QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0"), QStringLiteral("text ") + kText,
             QStringLiteral("send"), QStringLiteral("face ") + kFace, QStringLiteral("send"),
             QStringLiteral("image ") + pictureFile})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();

    // Stored by the receiver.
    E2eClient::Row text, face;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(kText, &text); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(kFace, &face); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    EXPECT_EQ(text.table, face.table) << "one conversation";
    // The picture: a row of its own in that conversation, naming the file the
    // sender uploaded (a JPEG copy), and the picture downloaded to the disk.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const E2eClient::Row& row : demo2->rows()) {
                if (row.table == text.table && row.message.contains(QLatin1String("\"attachExt\":\"jpg\"")))
                    return true;
            }
            return false;
        },
        velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();

    // The sender's three rows are acknowledged (no longer sending).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            int acked = 0;
            for (const E2eClient::Row& row : demo1->rows()) {
                const bool ours = row.message.contains(kText) || row.message.contains(kFace)
                    || row.message.contains(QLatin1String("\"attachExt\":\"jpg\""));
                acked += ours && row.status >= 2 ? 1 : 0;
            }
            return acked == 3;
        },
        velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();

    // Shown in the receiver's chat window: the text, the emoticon as its
    // picture, and the downloaded picture.
    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")), QString());
    QString shown;
    EXPECT_TRUE(waitForShown(*demo2, "demo2_chat.txt", {kText, QStringLiteral("[img:"), QStringLiteral("image: /")},
        &shown))
        << shown.toStdString();
    const QRegularExpression shownImage(QStringLiteral("(?m)^image: (.+)$"));
    const QString downloaded = shownImage.match(shown).captured(1);
    EXPECT_TRUE(QFileInfo(downloaded).isFile() && QImage(downloaded).width() > 0) << downloaded.toStdString();
    EXPECT_TRUE(downloaded.startsWith(demo2->dataRoot())) << downloaded.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_chat.png")), QString());

    // The sender's own window: the text, the emoticon and the picture (its
    // row in view), none of them still sending once acknowledged.
    QString own;
    EXPECT_TRUE(waitForShown(*demo1, "demo1_chat.txt",
        {kText, QStringLiteral("[img:"), QStringLiteral("image: /"), QStringLiteral("row: 6 done shown")}, &own,
        {QStringLiteral(" sending "), QStringLiteral(" failed ")}))
        << own.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_chat.png")), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shot ") + shotPath("demo2_main_chat.png")), QString());
}

// The receiver answers with a text and a picture in the window it has open,
// and the first sender's open window shows them: the exchange goes both ways.
TEST_F(TwoClientsTest, ReplyComesBackToTheFirstSender)
{
    QTemporaryDir pictures;
    const QString pictureFile = pictures.filePath(QStringLiteral("noon.png"));
    ASSERT_TRUE(drawPicture(pictureFile, QColor(150, 200, 240), QColor(255, 240, 120)));
    for (const QString& line : {QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0"),
             QStringLiteral("text ") + kReply, QStringLiteral("send"), QStringLiteral("image ") + pictureFile})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    E2eClient::Row first, reply;
    ASSERT_TRUE(demo1->findRow(kText, &first)) << demo1->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(kReply, &reply); }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    EXPECT_EQ(reply.table, first.table) << "the same conversation on the first sender's side";

    // demo1 still has the conversation open from the first exchange: the
    // answer and its picture arrive in that window, beside demo1's own picture.
    QString shown;
    EXPECT_TRUE(waitForShown(*demo1, "demo1_reply.txt", {kText, kReply}, &shown, {}, 2)) << shown.toStdString();
    QString own;
    EXPECT_TRUE(waitForShown(*demo2, "demo2_reply.txt", {kReply}, &own, {QStringLiteral(" sending "),
        QStringLiteral(" failed ")}, 2)) << own.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_chat_reply.png")), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_chat_reply.png")), QString());

    // The same conversation as a window of its own, then back in the main window.
    ASSERT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0 split")), QString());
    EXPECT_TRUE(waitForShown(*demo1, "demo1_split.txt", {kText, kReply}, &shown, {}, 2)) << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_chat_split.png")), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0")), QString());
}

// A text and a picture in a group chat: both members store them, and the
// other member's group window shows the text and the downloaded picture; its
// answer, a text and a picture too, shows in the sender's open group window.
TEST_F(TwoClientsTest, GroupTextAndPictureReachBoth)
{
    QTemporaryDir pictures;
    const QString pictureFile = pictures.filePath(QStringLiteral("dusk.png"));
    ASSERT_TRUE(drawPicture(pictureFile, QColor(120, 70, 150), QColor(240, 120, 60)));
    for (const QString& line : {QStringLiteral("open ") + kGroup + QStringLiteral(" 1"),
             QStringLiteral("text ") + kGroupText, QStringLiteral("send"), QStringLiteral("image ") + pictureFile})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    E2eClient::Row sent, received;
    EXPECT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(kGroupText, &sent); }, velta_test::waitLimitMs(30000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(kGroupText, &received); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    EXPECT_EQ(sent.table, received.table) << "the group's conversation on both sides";
    const auto hasPicture = [&](E2eClient& client) {
        for (const E2eClient::Row& row : client.rows()) {
            if (row.table == received.table && row.message.contains(QLatin1String("\"attachExt\":\"jpg\"")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasPicture(*demo1); }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasPicture(*demo2); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();

    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kGroup + QStringLiteral(" 1")), QString());
    QString shown;
    EXPECT_TRUE(waitForShown(*demo2, "demo2_group.txt", {kGroupText, QStringLiteral("image: /")}, &shown))
        << shown.toStdString();
    const QRegularExpression shownImage(QStringLiteral("(?m)^image: (.+)$"));
    const QString downloaded = shownImage.match(shown).captured(1);
    const QImage picture(downloaded);
    EXPECT_TRUE(downloaded.startsWith(demo2->dataRoot()) && picture.width() > 0) << downloaded.toStdString();
    if (!picture.isNull()) {
        // The dusk sky, not some other picture of the conversation.
        const QColor corner = picture.pixelColor(2, 2);
        EXPECT_NEAR(corner.red(), 120, 24);
        EXPECT_NEAR(corner.blue(), 150, 24);
    }
    // demo2 answers in the group with a text and a picture; demo1's open
    // group window shows both beside its own picture.
    const QString answerFile = pictures.filePath(QStringLiteral("night.png"));
    ASSERT_TRUE(drawPicture(answerFile, QColor(30, 40, 90), QColor(230, 230, 200)));
    for (const QString& line : {QStringLiteral("text ") + kGroupReply, QStringLiteral("send"),
             QStringLiteral("image ") + answerFile})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_group.png")), QString());
    QString own;
    EXPECT_TRUE(waitForShown(*demo1, "demo1_group.txt", {kGroupText, kGroupReply, QStringLiteral("image: /")}, &own,
        {QStringLiteral(" sending "), QStringLiteral(" failed ")}, 2)) << own.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_group.png")), QString());

    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kGroup + QStringLiteral(" 1 split")), QString());
    EXPECT_TRUE(waitForShown(*demo2, "demo2_group_split.txt", {kGroupText, QStringLiteral("image: /")}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_group_split.png")), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("open ") + kGroup + QStringLiteral(" 1")), QString());
}

TEST_F(TwoClientsTest, ReceiverRestartsAndStillShowsTheHistory)
{
    ASSERT_TRUE(demo2->stop());
    // Nothing the client started (a session bus, a keyring) outlives it.
    EXPECT_EQ(demo2->helpers(), QStringList());
    ASSERT_EQ(demo2->startToMainWindow(QStringLiteral("demo2"), QStringLiteral("demo2pass")).toStdString(), "");
    // The start's password is gone from the arguments others can read.
    EXPECT_TRUE(demo2->commandLine().contains(QByteArray("singleAuth\0demo2\0", 17)));
    EXPECT_FALSE(demo2->commandLine().contains("demo2pass"));
    EXPECT_TRUE(demo2->findRow(kText));
    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")), QString());
    QString shown;
    EXPECT_TRUE(waitForShown(*demo2, "demo2_restarted.txt", {kText, QStringLiteral("[img:")}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_chat_restarted.png")), QString());
}

// The address book of the main window with the server's organisation tree
// (looked at in the pictures).
TEST_F(TwoClientsTest, AddressBookShowsTheOrganisation)
{
    ASSERT_EQ(demo1->run(QStringLiteral("page 1")), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath("demo1_addressbook.png")), QString());
    ASSERT_EQ(demo1->run(QStringLiteral("entry CorpAddBook")), QString());
    // The tree lists the organisation and its departments.
    const QString listing = shotPath("demo1_addressbook.txt");
    QString tree;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!demo1->run(QStringLiteral("booktext ") + listing).isEmpty())
                return false;
            QFile in(listing);
            tree = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
            return tree.contains(QStringLiteral("tree: 维尔塔科技")) && tree.contains(QStringLiteral("tree: 财务部"));
        },
        velta_test::waitLimitMs(30000)))
        << tree.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath("demo1_addressbook_tree.png")), QString());
    EXPECT_EQ(demo1->run(QStringLiteral("page 0")), QString());
}

// demo1 sends a file through the file server; demo2 gets the file message,
// shows it, and its receive button downloads the same bytes into the
// download folder of its home.
TEST_F(TwoClientsTest, FileGoesFromOneToTheOther)
{
    QTemporaryDir files;
    const QString name = QStringLiteral("季度报告.txt");
    QByteArray content;
    for (int i = 0; i < 2000; ++i)
        content += "第" + QByteArray::number(i) + "行 quarterly figures\n";
    ASSERT_TRUE(writeFile(files.filePath(name), content));
    for (const QString& line : {QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0"),
             QStringLiteral("file ") + files.filePath(name)})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();

    // The sender's file message is acknowledged; the receiver stores it.
    const auto fileRow = [&name](E2eClient& client, E2eClient::Row* found) { return client.findRow(name, found, 6); };
    E2eClient::Row sent, received;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fileRow(*demo1, &sent) && sent.status >= 2; }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileRow(*demo2, &received); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_file_sent.png")), QString());

    // Shown in the receiver's conversation with its receive button.
    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")), QString());
    QString shown;
    ASSERT_TRUE(waitForShown(*demo2, "demo2_file.txt", {QStringLiteral("file: "), name}, &shown)) << shown.toStdString();
    const QRegularExpression fileLine(QStringLiteral("(?m)^file: (\\S+) \\| ") + QRegularExpression::escape(name));
    const QString messageId = fileLine.match(shown).captured(1);
    ASSERT_FALSE(messageId.isEmpty()) << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_file_offered.png")), QString());

    // Received into ~/Downloads (made on the way) under the file's own name.
    ASSERT_EQ(demo2->run(QStringLiteral("receive ") + messageId), QString());
    const QString expected = QDir(demo2->homeDir()).filePath(QStringLiteral("Downloads/") + name);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile in(expected);
            return in.open(QIODevice::ReadOnly) && in.readAll() == content;
        },
        velta_test::waitLimitMs(30000)))
        << expected.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fileRow(*demo2, &received) && received.attachPath == expected; }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    EXPECT_FALSE(QFileInfo(expected).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_TRUE(waitForShown(*demo2, "demo2_file_received.txt", {QStringLiteral("| ") + expected}, &shown))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_file_received.png")), QString());
}


// demo1 opens the group's shared files from its chat window and drops a
// file on them: the upload ends with the row ready to view, and the file is
// announced in the group's conversation, which demo2 stores. demo2 lists
// the group's files on its chat window's file tab and downloads the file.
TEST_F(TwoClientsTest, GroupSharedFileUploadIsAnnouncedToTheGroup)
{
    QTemporaryDir files;
    const QString name = QStringLiteral("发布计划.txt");
    ASSERT_TRUE(writeFile(files.filePath(name), QByteArray("release plan\n").repeated(200)));
    for (const QString& line : {QStringLiteral("open ") + kGroup + QStringLiteral(" 1"), QStringLiteral("groupshare"),
             QStringLiteral("shareupload ") + files.filePath(name)})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();

    const QString listing = shotPath("demo1_group_share.txt");
    QString rows;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!demo1->run(QStringLiteral("sharetext ") + listing).isEmpty())
                return false;
            QFile in(listing);
            rows = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
            return rows.contains(QStringLiteral("| ") + name + QStringLiteral(" | 2"));
        },
        velta_test::waitLimitMs(30000)))
        << rows.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shareshot ") + shotPath("demo1_group_share.png")), QString());

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return demo2->findRow(name, nullptr, 6); },
        velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();

    // demo2 finds it on the group chat window's file tab and downloads it
    // into its download folder; the Files table remembers where.
    for (const QString& line : {QStringLiteral("open ") + kGroup + QStringLiteral(" 1"), QStringLiteral("tab 1")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    const QString listing2 = shotPath("demo2_group_files.txt");
    const auto shareRowIn = [&](int state) {
        return QTest::qWaitFor(
            [&] {
                if (!demo2->run(QStringLiteral("sharetext ") + listing2).isEmpty())
                    return false;
                QFile in(listing2);
                rows = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
                return rows.contains(QStringLiteral("| ") + name + QStringLiteral(" | ") + QString::number(state));
            },
            velta_test::waitLimitMs(30000));
    };
    ASSERT_TRUE(shareRowIn(1)) << rows.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_group_files.png")), QString());
    ASSERT_EQ(demo2->run(QStringLiteral("sharedownload ") + name), QString());
    EXPECT_TRUE(shareRowIn(2)) << rows.toStdString();
    const QString expected = QDir(demo2->homeDir()).filePath(QStringLiteral("Downloads/") + name);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return demo2->sharedFilePath(name) == expected; }, velta_test::waitLimitMs(30000)))
        << demo2->sharedFilePath(name).toStdString();
    QFile copy(expected);
    EXPECT_TRUE(copy.open(QIODevice::ReadOnly) && copy.readAll() == QByteArray("release plan\n").repeated(200));
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_group_files_downloaded.png")), QString());
    EXPECT_EQ(demo2->run(QStringLiteral("tab 0")), QString());
}

// A picture and a text typed after it, sent together, keep that order
// wherever the conversation is shown: in the receiver's open window and
// store, and in the sender's, also after it logs in again and reads the
// conversation as the server stamped it. (The picture goes up first: a text
// that did not wait for it would reach the server, and everyone, first.)
TEST_F(TwoClientsTest, PictureThenTextOfOneCompositionKeepTheirOrder)
{
    QTemporaryDir pictures;
    const QString pictureFile = pictures.filePath(QStringLiteral("harbour.png"));
    ASSERT_TRUE(drawPicture(pictureFile, QColor(20, 160, 170), QColor(250, 250, 250)));
    const QString caption = QStringLiteral("上图是今早的港口，请看");
    E2eClient::Row sentBefore, receivedBefore;
    ASSERT_TRUE(demo1->findRow(kText, &sentBefore)) << demo1->dumpRows().toStdString();
    ASSERT_TRUE(demo2->findRow(kText, &receivedBefore)) << demo2->dumpRows().toStdString();
    const auto picturesIn = [](E2eClient& client, const QString& table) {
        return client.column(QStringLiteral("select count(*) from %1 where type=3").arg(table)).value(0).toInt();
    };
    const int sentPictures = picturesIn(*demo1, sentBefore.table);
    const int receivedPictures = picturesIn(*demo2, receivedBefore.table);

    // The receiver has the conversation open while both arrive.
    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")), QString());
    for (const QString& line : {QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0"),
             QStringLiteral("insertimage ") + pictureFile, QStringLiteral("text ") + caption, QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();

    // Stored on both sides, acknowledged on the sender's: the text is the
    // conversation's newest message and the picture the one before it.
    const auto newestTwo = [&](E2eClient& client, const QString& table) {
        return client.column(
            QStringLiteral("select time || ' ' || type || ' ' || status from %1 order by time desc, rowid desc limit 2")
                .arg(table));
    };
    // Status 2 and above: acknowledged (the sender's) or received.
    const auto settled = [&](E2eClient& client, const QString& table, int picturesBefore) {
        E2eClient::Row text;
        if (!client.findRow(caption, &text) || picturesIn(client, table) != picturesBefore + 1)
            return false;
        const QStringList newest = newestTwo(client, table);
        return newest.size() == 2 && newest[0].section(QLatin1Char(' '), 2).toInt() >= 2
            && newest[1].section(QLatin1Char(' '), 2).toInt() >= 2;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*demo1, sentBefore.table, sentPictures); },
        velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*demo2, receivedBefore.table, receivedPictures); },
        velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    for (E2eClient* client : {demo1.get(), demo2.get()}) {
        const QString table = client == demo1.get() ? sentBefore.table : receivedBefore.table;
        const QStringList kinds = client->column(
            QStringLiteral("select type from %1 order by time desc, rowid desc limit 2").arg(table));
        EXPECT_EQ(kinds.join(QLatin1Char(' ')).toStdString(), "2 3")
            << (client == demo1.get() ? "sender: " : "receiver: ") << newestTwo(*client, table).join(" | ").toStdString();
    }

    // Shown in that order in both open windows, neither still sending.
    QString shown;
    EXPECT_TRUE(waitForShown(*demo2, "demo2_order.txt", {caption}, &shown, {}, 3)) << shown.toStdString();
    EXPECT_EQ(lastRowKinds(shown, 2), (QList<int>{6, 2})) << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_order.png")), QString());
    EXPECT_TRUE(waitForShown(*demo1, "demo1_order.txt", {caption}, &shown,
        {QStringLiteral(" sending "), QStringLiteral(" failed ")}, 2))
        << shown.toStdString();
    EXPECT_EQ(lastRowKinds(shown, 2), (QList<int>{6, 2})) << shown.toStdString();

    // The sender logs in again: the conversation reads as the server has it.
    ASSERT_TRUE(demo1->stop());
    ASSERT_EQ(demo1->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    ASSERT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0")), QString());
    EXPECT_TRUE(waitForShown(*demo1, "demo1_order_again.txt", {caption}, &shown, {}, 2)) << shown.toStdString();
    EXPECT_EQ(lastRowKinds(shown, 2), (QList<int>{6, 2})) << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_order_again.png")), QString());
}

// demo1 recalls a text: its notice offers "重新编辑". demo1 ends, demo2
// answers meanwhile, and demo1's next login pulls the conversation, the
// notice again among it (the server keeps no recalled text): the notice
// still holds the text and, the chat opened, still offers "重新编辑";
// demo2's notice never does.
TEST_F(TwoClientsTest, ARecalledTextStillOffersEditingAfterTheNextLogin)
{
    const QString text = QStringLiteral("会议改到明天上午十点");
    const QString answer = QStringLiteral("撤回了什么？");
    E2eClient::Row sentRow;
    ASSERT_NO_FATAL_FAILURE(sendTextFromDemo1(text, &sentRow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text); }, velta_test::waitLimitMs(30000)));
    ASSERT_EQ(demo1->run(QStringLiteral("contextmenu message ") + sentRow.id), QString());
    // The menu opens once the driver's line is answered.
    QString said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (said = demo1->run(QStringLiteral("menu 撤回"))).isEmpty(); }, velta_test::waitLimitMs(10000)))
        << said.toStdString();
    const QString offered = QStringLiteral("已撤回一条消息 | 重新编辑");
    QString shown;
    ASSERT_TRUE(waitForShown(*demo1, "demo1_reedit_live.txt", {offered}, &shown, {text})) << shown.toStdString();
    ASSERT_TRUE(waitForShown(*demo2, "demo2_reedit_live.txt", {QStringLiteral("已撤回一条消息")}, &shown, {text}))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(offered)) << "only the sender edits it again";
    // The notice in demo1's store, with the text.
    const auto noticeText = [&] {
        return demo1->column(QStringLiteral("select message from %1 where type=10").arg(sentRow.table)).join('|');
    };
    ASSERT_TRUE(noticeText().contains(text)) << noticeText().toStdString();

    ASSERT_TRUE(demo1->stop());
    for (const QString& line : {QStringLiteral("text ") + answer, QStringLiteral("send")})
        ASSERT_EQ(demo2->run(line), QString()) << line.toStdString();
    E2eClient::Row answered;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return demo2->findRow(answer, &answered) && answered.status >= 2; }, velta_test::waitLimitMs(30000)));
    ASSERT_EQ(demo1->startToMainWindow(QStringLiteral("demo1"), QStringLiteral("demo1pass")).toStdString(), "");
    // The pull after login stored the answer, and the notice again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo1->findRow(answer); }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    EXPECT_TRUE(noticeText().contains(text)) << noticeText().toStdString();
    ASSERT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0")), QString());
    EXPECT_TRUE(waitForShown(*demo1, "demo1_reedit_after_login.txt", {offered, answer}, &shown, {text}))
        << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shotchat ") + shotPath("demo1_reedit_after_login.png")), QString());
}

// demo1 sends a text while the server is stalled: it fails, and the message
// manager opened from the chat shows its failed mark. The server runs again
// and demo1 sends the text again from the chat's failed mark (or the
// server's late answer comes first), the manager still open: its row drops
// the mark once the server took the text.
TEST_F(TwoClientsTest, TheMessageManagerFollowsAFailedTextSentAgain)
{
    const QString text = QStringLiteral("服务器卡住时发的消息");
    ASSERT_EQ(demo1->run(QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0")), QString());
    ServerStall stall{static_cast<pid_t>(server->pid())};
    ASSERT_GT(stall.pid, 0);
    ASSERT_TRUE(stall.stop());
    for (const QString& line : {QStringLiteral("text ") + text, QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
    E2eClient::Row failed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return demo1->findRow(text, &failed) && failed.status == 0; }, velta_test::waitLimitMs(60000)))
        << demo1->dumpRows().toStdString();

    ASSERT_EQ(demo1->run(QStringLiteral("click CZUMainWin btnShowHistory")), QString());
    const QString rowsFile = shotPath("demo1_manager_rows.txt");
    const QString failedLine = QStringLiteral("message: ") + failed.id + QStringLiteral(" | ");
    const auto managerRow = [&] {
        for (const QString& line : commandText(*demo1, QStringLiteral("historytext"), rowsFile).split('\n')) {
            if (line.startsWith(failedLine) || (line.startsWith(QStringLiteral("message: ")) && line.contains(text)))
                return line;
        }
        return QString();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return managerRow().contains(QStringLiteral("发送失败")); }, velta_test::waitLimitMs(30000)))
        << readText(rowsFile).toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("historyshot ") + shotPath("demo1_manager_failed.png")), QString());

    // The server runs again. It answers the first request late, unless
    // the text is sent again from the chat's failed mark first: either way
    // the answer reaches the manager's row.
    ASSERT_TRUE(stall.resume());
    E2eClient::Row now;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (demo1->findRow(text, &now) && now.status >= 2)
                || demo1->run(QStringLiteral("sendagain ") + failed.id).isEmpty();
        },
        velta_test::waitLimitMs(30000)));
    E2eClient::Row sent;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return demo1->findRow(text, &sent) && sent.status >= 2; }, velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text); }, velta_test::waitLimitMs(30000)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString row = managerRow();
            return row.contains(text) && !row.contains(QStringLiteral("发送失败"));
        },
        velta_test::waitLimitMs(30000)))
        << readText(rowsFile).toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("historyshot ") + shotPath("demo1_manager_sent_again.png")), QString());
}

// demo1 recalls a text while the server is stalled (stopped): the request
// times out and demo1 is told so; the server then runs again and recalls
// it all the same. Both sides end showing and storing it recalled, demo1
// without a new login.
TEST_F(TwoClientsTest, ARecallTheStalledServerDidLateShowsOnBothSides)
{
    const QString text = QStringLiteral("这句发错了，马上撤回");
    E2eClient::Row sentRow, receivedRow;
    ASSERT_NO_FATAL_FAILURE(sendTextFromDemo1(text, &sentRow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(text, &receivedRow); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    QString shown;
    ASSERT_TRUE(waitForShown(*demo1, "demo1_recall_before.txt", {text}, &shown, {QStringLiteral(" sending ")}))
        << shown.toStdString();

    // The text as a message (a recall notice keeps it too, for editing again).
    const auto storedAsText = [&](const E2eClient& client) {
        for (const E2eClient::Row& row : client.rows()) {
            if (row.type == 2 && row.message.contains(text))
                return true;
        }
        return false;
    };

    // The server stops (as a stalled server does) until the recall has timed out.
    // A failure on the way still lets it go on.
    ServerStall stall{static_cast<pid_t>(server->pid())};
    ASSERT_GT(stall.pid, 0);
    ASSERT_TRUE(stall.stop());
    ASSERT_EQ(demo1->run(QStringLiteral("contextmenu message ") + sentRow.id), QString());
    ASSERT_EQ(demo1->run(QStringLiteral("menu 撤回")), QString());
    const QString boxes = shotPath("demo1_recall_boxes.txt");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return commandText(*demo1, QStringLiteral("boxtext"), boxes).contains(QStringLiteral("请求超时")); },
        velta_test::waitLimitMs(60000)))
        << readText(boxes).toStdString();
    EXPECT_TRUE(readText(boxes).contains(QStringLiteral("撤回消息失败"))) << readText(boxes).toStdString();
    EXPECT_TRUE(storedAsText(*demo1)) << "kept while the server has not done it";
    EXPECT_EQ(demo1->run(QStringLiteral("boxshot ") + shotPath("demo1_recall_timed_out.png") + QStringLiteral(" 请求超时")),
        QString());
    ASSERT_EQ(demo1->run(QStringLiteral("boxok 请求超时")), QString());
    ASSERT_TRUE(stall.resume());

    // The server recalls it once it runs again, and its late answer
    // reaches demo1: the text goes from both stores, each keeping a
    // recall notice in its place, and from both windows.
    const auto recalledIn = [&](E2eClient& client, const QString& table, QString* noticeId) {
        if (storedAsText(client))
            return false;
        const QStringList notices =
            client.column(QStringLiteral("select mesSvrId from %1 where type=10").arg(table));
        if (notices.isEmpty())
            return false;
        *noticeId = notices.last();
        return true;
    };
    QString sentNotice, receivedNotice;
    ASSERT_TRUE(QTest::qWaitFor([&] { return recalledIn(*demo1, sentRow.table, &sentNotice); },
        velta_test::waitLimitMs(30000)))
        << demo1->dumpRows().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recalledIn(*demo2, receivedRow.table, &receivedNotice); },
        velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    EXPECT_EQ(sentNotice, receivedNotice) << "the same notice on both sides";
    const QString gone = QLatin1Char(' ') + sentRow.id + QLatin1Char('\n');
    EXPECT_TRUE(waitForShown(*demo1, "demo1_recall_after.txt", {QLatin1Char(' ') + sentNotice}, &shown, {text, gone}))
        << shown.toStdString();
    EXPECT_EQ(demo1->run(QStringLiteral("shot ") + shotPath("demo1_recalled.png")), QString());
    EXPECT_TRUE(waitForShown(*demo2, "demo2_recall_after.txt", {QLatin1Char(' ') + receivedNotice}, &shown, {text}))
        << shown.toStdString();
    EXPECT_EQ(demo2->run(QStringLiteral("shotchat ") + shotPath("demo2_recalled.png")), QString());
}

// A text typed up to the editor's limit of 2000 characters with an emoji
// (two UTF-16 units) across the limit: the emoji is cut whole, so neither
// side stores or shows half of it, which went out as "\uFFFD".
TEST_F(TwoClientsTest, TextCutAtTheLimitArrivesWithoutAHalfCharacter)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // 😀
    const QString kept = QStringLiteral("满格") + QString(1997, QLatin1Char('a'));
    const QChar replacement(0xFFFD);
    for (const QString& line : {QStringLiteral("open ") + kDemo2 + QStringLiteral(" 0"),
             QStringLiteral("text ") + kept + emoji + QLatin1Char('b'), QStringLiteral("send")})
        ASSERT_EQ(demo1->run(line), QString()) << line.left(40).toStdString();

    E2eClient::Row sent, received;
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo2->findRow(kept, &received); }, velta_test::waitLimitMs(30000)))
        << demo2->dumpRows().toStdString();
    ASSERT_TRUE(demo1->findRow(kept, &sent));
    for (const E2eClient::Row* row : {&sent, &received}) {
        EXPECT_FALSE(row->message.contains(replacement)) << row->message.right(20).toStdString();
        EXPECT_FALSE(row->message.contains(emoji)) << "more than the limit was sent";
    }

    ASSERT_EQ(demo2->run(QStringLiteral("open ") + kDemo1 + QStringLiteral(" 0")), QString());
    QString shown;
    EXPECT_TRUE(waitForShown(*demo2, "limit_chat.txt", {kept}, &shown, {QString(replacement)}))
        << shown.right(200).toStdString();
}

} // namespace
