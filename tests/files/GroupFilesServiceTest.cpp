// The group shared files service through the whole core against the
// messaging peer and the HTTPS file peer: the list with its previews, list
// failures, and deleting a file on the file server.

#include "tests/files/support/FilesFixture.h"

#include "files/BusCloudFile.h"
#include "foundation/ImageRead.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/SafeFileName.h"
#include "foundation/UserConfig.h"
#include "model/CloudFile.h"
#include "model/DataList.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "network/controller/AttachmentTransfers.h"
#include "network/controller/Sower.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>
#include "tests/support/WaitLimit.h"

namespace {

QByteArray pngBytes(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QJsonObject fileJson(const QString& id, const QString& name, const QString& type)
{
    return QJsonObject{{"id", id}, {"name", name}, {"md5", ""}, {"fileType", type}, {"ownerId", "u2"},
        {"ownerName", "Bob"}, {"description", ""}, {"length", 1234}, {"createTime", 1700000000000.0}};
}

class GroupFilesServiceTest : public FilesFixture
{
protected:
    std::vector<std::wstring> listedIds(const UiEvent& e)
    {
        std::vector<std::wstring> ids;
        if (const auto* list = dynamic_cast<const CDataList*>(e.payload.get())) {
            for (const CDataBase* item : list->items)
                ids.push_back(item->id);
        }
        return ids;
    }
};

TEST_F(GroupFilesServiceTest, ListPostsKnownPreviewsFirstAndFetchesOnlyMissingImagePreviews)
{
    ASSERT_TRUE(loginAndSettle());
    // G1's preview is on disk already; G2's comes from the server; G3 is no picture.
    const QString have = QString::fromStdWString(CBusCloudFile::thumbnailPath(L"G1", L"png"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(have).path()));
    {
        QFile f(have);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::red));
    }
    ASSERT_TRUE(filePeer.putFile("G2", pngBytes(Qt::blue)));
    CCloudFile downloaded;
    downloaded.id = L"G3";
    downloaded.name = L"plan.docx";
    downloaded.path = L"/home/alice/Downloads/plan.docx";
    ASSERT_TRUE(data().saveFile(downloaded));
    ASSERT_TRUE(msgPeer.reply("listGroupFile",
        ok(QJsonObject{{"list", QJsonArray{fileJson("G1", "a.png", "png"), fileJson("G2", "b.PNG", "PNG"),
                                    fileJson("G3", "plan.docx", "docx")}}})));
    filePeer.clearRequests();

    sower.getGroupFiles(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded));
    ASSERT_TRUE(waitSent("listGroupFile", 1));
    EXPECT_EQ(sent("listGroupFile")[0].value("data").toObject(),
        (QJsonObject{{"groupId", "g1"}, {"start", 0}, {"limit", 1000}}));
    const UiEvent loaded = ui->of(UiNotifyModule::GroupFilesLoaded)[0];
    EXPECT_EQ(loaded.text, L"g1");
    EXPECT_EQ(listedIds(loaded), (std::vector<std::wstring>{L"G1", L"G2", L"G3"}));
    const auto* list = dynamic_cast<const CDataList*>(loaded.payload.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<const CCloudFile*>(list->items.back())->path, downloaded.path);
    EXPECT_EQ(static_cast<const CCloudFile*>(list->items.front())->ownerName, L"Bob");
    // The preview on disk is announced while the list is built, before the list.
    const std::vector<int> order = modulesIn({UiNotifyModule::GroupFileTransferred, UiNotifyModule::GroupFilesLoaded});
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], UiNotifyModule::GroupFileTransferred);
    EXPECT_EQ(ui->of(UiNotifyModule::GroupFileTransferred)[0].text, L"G1");

    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) {
        return e.module == UiNotifyModule::GroupFileTransferred && e.text == L"G2";
    }, 20000));
    const QList<QJsonObject> downloads = filePeer.requestsTo("base/download.do");
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads[0].value("query").toObject().value("id").toString(), "G2");
    EXPECT_EQ(downloads[0].value("query").toObject().value("s").toString(), "1");
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(CBusCloudFile::thumbnailPath(L"G2", L"PNG"))));
}

// A list of shared files that no request of the client asked for (its
// envelope id is none the client sent) is dropped: no window hears of it,
// and none of its previews is fetched. The next list asked for is shown.
TEST_F(GroupFilesServiceTest, AListNoRequestAskedForIsDropped)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(filePeer.putFile("X1", pngBytes(Qt::green)));
    filePeer.clearRequests();
    for (const QJsonObject& body :
        {ok(QJsonObject{{"list", QJsonArray{fileJson("X1", "x.png", "png")}}}), refused("0401", "群不存在")}) {
        QJsonObject envelope = body;
        envelope.insert("type", "listGroupFile");
        envelope.insert("action", "response");
        envelope.insert("id", "never-asked");
        ASSERT_TRUE(msgPeer.push(envelope));
    }
    ASSERT_TRUE(handledSoFar());
    EXPECT_TRUE(ui->of(UiNotifyModule::GroupFilesLoaded).empty());

    ASSERT_TRUE(msgPeer.reply("listGroupFile", ok(QJsonObject{{"list", QJsonArray{fileJson("G5", "g.txt", "txt")}}})));
    sower.getGroupFiles(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded));
    const std::vector<UiEvent> loaded = ui->of(UiNotifyModule::GroupFilesLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].text, L"g1");
    EXPECT_EQ(listedIds(loaded[0]), std::vector<std::wstring>{L"G5"});
    EXPECT_TRUE(filePeer.requestsTo("base/download.do").isEmpty());
}

// A preview on disk that says it has more pixels than the program decodes
// (a few megabytes of PNG declaring 72 Mi pixels) is not decoded: the list
// shows its file without it, and the other previews as usual.
TEST_F(GroupFilesServiceTest, APreviewLargerThanThePictureLimitIsNotDecoded)
{
    ASSERT_TRUE(loginAndSettle());
    QImage mono(QSize(9000, 8000), QImage::Format_Mono);
    ASSERT_GT(qint64(mono.width()) * mono.height(), kMaxPicturePixels);
    mono.fill(0);
    const QString bomb = QString::fromStdWString(CBusCloudFile::thumbnailPath(L"B1", L"png"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(bomb).path()));
    ASSERT_TRUE(mono.save(bomb, "PNG"));
    const QString fine = QString::fromStdWString(CBusCloudFile::thumbnailPath(L"B2", L"png"));
    {
        QFile f(fine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::red));
    }
    ASSERT_TRUE(msgPeer.reply("listGroupFile",
        ok(QJsonObject{{"list", QJsonArray{fileJson("B1", "bomb.png", "png"), fileJson("B2", "fine.png", "png")}}})));
    sower.getGroupFiles(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded));
    EXPECT_EQ(listedIds(ui->of(UiNotifyModule::GroupFilesLoaded)[0]), (std::vector<std::wstring>{L"B1", L"B2"}));
    // Previews on disk are told while the list is built, before the list.
    std::vector<std::wstring> previews;
    for (const UiEvent& e : ui->of(UiNotifyModule::GroupFileTransferred))
        previews.push_back(e.text);
    EXPECT_EQ(previews, std::vector<std::wstring>{L"B2"});
}

TEST_F(GroupFilesServiceTest, ListFailureAndEmptyList)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(msgPeer.reply("listGroupFile", refused("0401", "群不存在"), 1));
    sower.getGroupFiles(L"g9");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Failed));
    const UiEvent failed = ui->of(UiNotifyModule::GroupFilesLoaded)[0];
    EXPECT_EQ(failed.text, L"g9");
    EXPECT_EQ(failed.text2, L"获取群文件列表失败，群不存在");

    ASSERT_TRUE(msgPeer.reply("listGroupFile", ok(QJsonObject{{"list", QJsonArray()}})));
    sower.getGroupFiles(L"g2");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded));
    const UiEvent empty = ui->of(UiNotifyModule::GroupFilesLoaded).back();
    EXPECT_EQ(empty.text, L"g2");
    EXPECT_TRUE(listedIds(empty).empty());
}

TEST_F(GroupFilesServiceTest, DeleteAnswersGiveTheirResults)
{
    ASSERT_TRUE(loginAndSettle());
    const struct
    {
        QString id;
        QJsonObject rule; // empty: the peer's default "0000"
        int result;
        std::wstring text;
    } cases[] = {
        {"D1", QJsonObject(), UiNotifyResult::Succeeded, L""},
        {"D2", QJsonObject{{"body", R"({"code":"0102","msg":"x"})"}}, UiNotifyResult::Failed, L"x"},
        {"D3", QJsonObject{{"body", "<html>oops"}}, UiNotifyResult::Failed, L"未知错误！"},
        {"D4", QJsonObject{{"status", 500}, {"body", ""}}, UiNotifyResult::Failed, L"未知错误！"},
    };
    QJsonObject rules;
    for (const auto& c : cases) {
        if (!c.rule.isEmpty())
            rules.insert(c.id, c.rule);
    }
    ASSERT_TRUE(setAskReplies(QJsonObject(), QJsonObject{{"remove", rules}}));
    for (const auto& c : cases) {
        sower.delFile(c.id.toStdWString());
        ASSERT_TRUE(ui->waitFor([&](const UiEvent& e) {
            return e.module == UiNotifyModule::GroupFileRemoved && e.text == c.id.toStdWString();
        }, 20000)) << c.id.toStdString();
        for (const UiEvent& e : ui->of(UiNotifyModule::GroupFileRemoved)) {
            if (e.text != c.id.toStdWString())
                continue;
            EXPECT_EQ(e.result, c.result) << c.id.toStdString();
            EXPECT_EQ(e.text2, c.text) << c.id.toStdString();
        }
    }
    // An id with query and path characters travels encoded.
    sower.delFile(L"a&b=c/../d");
    ASSERT_TRUE(ui->waitFor([](const UiEvent& e) {
        return e.module == UiNotifyModule::GroupFileRemoved && e.text == L"a&b=c/../d";
    }, 20000));
    const QList<QJsonObject> removes = filePeer.requestsTo("base/remove.do");
    ASSERT_FALSE(removes.isEmpty());
    EXPECT_EQ(removes.back().value("query").toObject().value("id").toString(), "a&b=c/../d");
    EXPECT_TRUE(removes.back().value("rawQuery").toString().contains("id=a%26b%3Dc%2F..%2Fd"));
}

// A shared file downloaded through the controller reports to the windows
// and is recorded in the Files table, so the next list knows the local
// copy; a failed download records nothing. A group upload reports too.
TEST_F(GroupFilesServiceTest, DownloadsAreRecordedAndUploadsReported)
{
    ASSERT_TRUE(loginAndSettle());
    ASSERT_TRUE(filePeer.putFile("S1", QByteArray("shared bytes")));
    const struct
    {
        std::wstring id;
        bool onServer;
    } cases[] = {{L"S1", true}, {L"S404", false}};
    for (const auto& c : cases) {
        CCloudFile file;
        file.id = c.id;
        file.name = L"notes.txt";
        file.path = QDir(root.path()).filePath(QString::fromStdWString(c.id) + ".txt").toStdWString();
        // The window claims the name with an empty file before it starts.
        ASSERT_EQ(createNewFile(QString::fromStdWString(file.path)), 1);
        sower.downloadCloudFile(file);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers->finished(c.id).empty(); }, velta_test::waitLimitMs(30000)));
        const int status = transfers->finished(c.id).front();
        CCloudFile stored;
        if (c.onServer) {
            EXPECT_TRUE(status == 200 || status == 206) << status;
            ASSERT_TRUE(data().getFile(c.id, stored));
            EXPECT_EQ(stored.path, file.path);
            QFile copy(QString::fromStdWString(file.path));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), QByteArray("shared bytes"));
        } else {
            EXPECT_FALSE(status == 200 || status == 206) << status;
            EXPECT_FALSE(data().getFile(c.id, stored));
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(file.path))) << "the empty claim stays behind";
        }
    }
    ASSERT_TRUE(msgPeer.reply("listGroupFile", ok(QJsonObject{{"list", QJsonArray{fileJson("S1", "notes.txt", "txt")}}})));
    sower.getGroupFiles(L"g1");
    ASSERT_TRUE(ui->waitFor(UiNotifyModule::GroupFilesLoaded, UiNotifyResult::Succeeded));
    const auto* list = dynamic_cast<const CDataList*>(ui->of(UiNotifyModule::GroupFilesLoaded)[0].payload.get());
    ASSERT_TRUE(list && list->items.size() == 1u);
    EXPECT_EQ(static_cast<const CCloudFile*>(list->items.front())->path,
        QDir(root.path()).filePath("S1.txt").toStdWString());

    const QString upload = makeFile("plan.txt", "group plan");
    const std::wstring transferId = sower.uploadFile(std::wstring(), upload.toStdWString(), UploadKind::GroupShare, L"g1");
    ASSERT_FALSE(transferId.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers->finished(transferId).empty(); }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(transfers->finished(transferId), std::vector<int>{200});
}

// A received file whose folder cannot be made ends as a download this
// computer could not save, so its row says the folder is at fault rather
// than the file; nothing is written anywhere else.
TEST_F(GroupFilesServiceTest, AReceivedFileWithNowhereToGoEndsAsFailed)
{
    ASSERT_TRUE(loginAndSettle());
    const QString blocker = makeFile("not-a-folder", "x");
    data().localEnvironment().userConfig().update(
        [&](CUserSettings& settings) { settings.fileSavePath = (blocker + "/in").toStdWString(); });
    CMessage message;
    message.id = L"M-FILE-1";
    message.sourceId = L"u2";
    message.targetId = L"u1";
    message.des = 1;
    auto* file = new CMsgFile();
    file->attachId = L"S1";
    file->text = L"notes.txt";
    message.setAttachment(file);
    sower.downloadAttachment(message, std::wstring(), AttachmentPart::Full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers->finished(L"M-FILE-1").empty(); }, velta_test::waitLimitMs(30000)));
    EXPECT_EQ(transfers->finished(L"M-FILE-1").front(), kTransferSaveFailed);
}

// A download that broke off keeps its temporary file to resume from. Only
// the same file resumes from it: another file of the same name (a second
// "report.bin" from the same colleague) gets a name of its own and is
// written whole, byte for byte.
TEST_F(GroupFilesServiceTest, OnlyTheSameReceivedFileResumesABrokenDownload)
{
    ASSERT_TRUE(loginAndSettle());
    const QByteArray first(64 * 1024, 'a');
    const QByteArray second(64 * 1024, 'b');
    ASSERT_TRUE(filePeer.putFile("S-FIRST", first));
    ASSERT_TRUE(filePeer.putFile("S-SECOND", second));
    const QString folder = root.filePath("received");
    data().localEnvironment().userConfig().update(
        [&](CUserSettings& settings) { settings.fileSavePath = folder.toStdWString(); });
    const auto fileMessage = [](const std::wstring& id, const std::wstring& attachId) {
        CMessage message;
        message.id = id;
        message.sourceId = L"u2";
        message.targetId = L"u1";
        message.des = 1;
        auto* file = new CMsgFile();
        file->attachId = attachId;
        file->text = L"report.bin";
        message.setAttachment(file);
        return message;
    };
    const auto receive = [&](const CMessage& message, size_t tries) {
        sower.downloadAttachment(message, std::wstring(), AttachmentPart::Full);
        EXPECT_TRUE(QTest::qWaitFor([&] { return transfers->finished(message.id).size() >= tries; },
            velta_test::waitLimitMs(60000)));
        const std::vector<int> statuses = transfers->finished(message.id);
        return statuses.size() >= tries ? statuses[tries - 1] : 0;
    };
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };

    // The first file's download is cut short every time: part of it waits.
    ASSERT_TRUE(setAskReplies(QJsonObject(),
        QJsonObject{{"downloads", QJsonObject{{"S-FIRST", QJsonObject{{"cutAfter", 1000}}}}}}));
    const CMessage firstMessage = fileMessage(L"M-FIRST", L"S-FIRST");
    const int broken = receive(firstMessage, 1);
    EXPECT_FALSE(broken == 200 || broken == 206) << broken;
    const QString partial = QDir(folder).filePath("report.bin.zutemp");
    ASSERT_TRUE(QFileInfo(partial).size() > 0);
    ASSERT_TRUE(setAskReplies(QJsonObject()));

    const int other = receive(fileMessage(L"M-SECOND", L"S-SECOND"), 1);
    EXPECT_TRUE(other == 200 || other == 206) << other;
    EXPECT_EQ(bytesOf(QDir(folder).filePath("(1)report.bin")), second);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("report.bin")));

    const int resumed = receive(firstMessage, 2);
    EXPECT_TRUE(resumed == 200 || resumed == 206) << resumed;
    EXPECT_EQ(bytesOf(QDir(folder).filePath("report.bin")), first);
    EXPECT_FALSE(QFileInfo::exists(partial));

    // "Save as" onto a place where another download broke off.
    const QString chosen = QDir(folder).filePath("chosen.bin");
    makeFile("received/chosen.bin.zutemp", QByteArray(1000, 'a'));
    const CMessage saved = fileMessage(L"M-SAVED", L"S-SECOND");
    sower.downloadAttachment(saved, chosen.toStdWString(), AttachmentPart::Full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transfers->finished(L"M-SAVED").empty(); },
        velta_test::waitLimitMs(60000)));
    EXPECT_EQ(bytesOf(chosen), second);
}

// A received file and a shared one are never longer than the size their
// message or list announced: a server that sends more is refused at that
// size, asked once, and leaves neither the file nor a part to resume; the
// row learns it failed. The announced size itself is taken whole.
TEST_F(GroupFilesServiceTest, AFileLongerThanItsAnnouncedSizeIsRefused)
{
    ASSERT_TRUE(loginAndSettle());
    const QByteArray bytes(64 * 1024, 'z');
    ASSERT_TRUE(filePeer.putFile("S-BIG", bytes));
    const QString folder = root.filePath("received");
    data().localEnvironment().userConfig().update(
        [&](CUserSettings& settings) { settings.fileSavePath = folder.toStdWString(); });
    const struct
    {
        std::wstring id;
        bool shared;
        qint64 announced;
    } cases[] = {{L"M-SMALLER", false, 1000}, {L"C-SMALLER", true, 1000}, {L"M-EXACT", false, bytes.size()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdWString(c.id).toStdString());
        filePeer.clearRequests();
        const QString target = QDir(folder).filePath(QString::fromStdWString(c.id) + ".bin");
        if (c.shared) {
            CCloudFile file;
            file.id = c.id;
            file.name = L"big.bin";
            file.length = c.announced;
            file.path = target.toStdWString();
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(createNewFile(target), 1);
            // The list names the shared file by its server id.
            ASSERT_TRUE(filePeer.putFile(QString::fromStdWString(c.id), bytes));
            sower.downloadCloudFile(file);
        } else {
            CMessage message;
            message.id = c.id;
            message.sourceId = L"u2";
            message.targetId = L"u1";
            message.des = 1;
            auto* file = new CMsgFile();
            file->attachId = L"S-BIG";
            file->text = QString::fromStdWString(c.id + L".bin").toStdWString();
            file->length = static_cast<double>(c.announced);
            message.setAttachment(file);
            sower.downloadAttachment(message, std::wstring(), AttachmentPart::Full);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !transfers->finished(c.id).empty(); }, velta_test::waitLimitMs(60000)));
        const int status = transfers->finished(c.id).front();
        EXPECT_EQ(filePeer.requestsTo("base/download.do").size(), 1);
        EXPECT_FALSE(QFileInfo::exists(target + ".zutemp"));
        if (c.announced == bytes.size()) {
            EXPECT_TRUE(status == 200 || status == 206) << status;
            QFile copy(target);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), bytes);
        } else {
            EXPECT_FALSE(status == 200 || status == 206) << status;
            EXPECT_FALSE(QFileInfo::exists(target));
            CCloudFile stored;
            EXPECT_FALSE(data().getFile(c.id, stored));
        }
    }
}

// Names for received files are claimed when chosen, so two downloads of
// files with the same name started together never write one target.
TEST(ReceivedFileNames, EachChoiceTakesANameOfItsOwn)
{
    QTemporaryDir dir;
    const std::wstring folder = dir.path().toStdWString();
    const std::wstring first = CBusAttach::receivedFilePath(folder, L"../季度报告.txt");
    const std::wstring second = CBusAttach::receivedFilePath(folder, L"季度报告.txt");
    EXPECT_EQ(QString::fromStdWString(first), dir.filePath("季度报告.txt"));
    EXPECT_EQ(QString::fromStdWString(second), dir.filePath("(1)季度报告.txt"));
    EXPECT_TRUE(CBusAttach::receivedFilePath(folder + L"/missing", L"a.txt").empty());
}

TEST(GroupFilesPaths, PreviewNamesStayInsideTheThumbnailFolder)
{
    EXPECT_TRUE(CBusCloudFile::hasPreview(L"jpeg"));
    EXPECT_TRUE(CBusCloudFile::hasPreview(L"BMP"));
    EXPECT_FALSE(CBusCloudFile::hasPreview(L"docx"));
    EXPECT_FALSE(CBusCloudFile::hasPreview(L"png/../x"));
}

TEST_F(GroupFilesServiceTest, HostileIdsMakeNoPathOutsideTheThumbnailFolder)
{
    ASSERT_TRUE(loginAndSettle());
    const QString dir = QString::fromStdWString(data().thumbnailDir());
    for (const auto& id : {L"../../etc/passwd", L"a/b", L"..", L"x\\y"}) {
        const QString path = QString::fromStdWString(CBusCloudFile::thumbnailPath(id, L"png"));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir + "/x").absolutePath()) << path.toStdString();
    }
}

} // namespace
