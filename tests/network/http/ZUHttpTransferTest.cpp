// File-server transfers against the peer: registration, resume from the
// server's offset, "already held", download retries and picture downloads.

#include "foundation/Log.h"
#include "network/http/FileDigest.h"
#include "network/http/FileServerEndpoint.h"
#include "network/http/HttpClient.h"
#include "network/http/HttpSettings.h"
#include "network/http/ZUHttpTransfer.h"
#include "tests/network/http/support/FilePeerSuite.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

namespace {

// Runs uploads and downloads directly on a transfer object, with no manager, and judges them by
// the returned code, the owner's reports, the files on disk and the requests the peer saw. An
// upload registers its file or asks for the status of a known id, then sends what the server
// lacks; a download collects data under a temporary name before the target appears, and pictures
// pass through a side file. The calls block, so results can be checked as soon as they return. The
// picture recoder is static state that the fixture clears after each test.
QByteArray transferPattern(int size)
{
    // Byte 1 is 13, and byte 97 is (1261 + 1) & 0xff = 238. Without the i / 97 term the data would
    // repeat every 256 bytes, and a piece stored at an offset wrong by a multiple of that would go
    // unnoticed.
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 13 + i / 97) & 0xff);
    return data;
}

// True only if the file opened and accepted all bytes. WriteOnly alone truncates in Qt, so an
// older, longer file leaves no tail behind.
bool writeTransferFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An unreadable file gives the same empty result as an empty one, so a comparison is meaningful
// only against data that is not empty.
QByteArray readTransferFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the reports in the order they arrive. The lock covers the writes; the tests read the lists
// without it, after the blocking call has returned. The end of a transfer is not recorded, because
// the tests get it as the return value.
class RecordingOwner : public IZUHttpTransfer
{
public:
    void onImageSize(const std::wstring& id, int width, int height) override
    {
        std::lock_guard<std::mutex> g(lock);
        sizes.push_back(QString::fromStdWString(id) + QStringLiteral(" %1x%2").arg(width).arg(height));
    }
    void onProgress(const std::wstring&, int percent) override
    {
        std::lock_guard<std::mutex> g(lock);
        percents.push_back(percent);
    }
    void onText(const std::wstring& id, const std::wstring& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        texts.push_back(QString::fromStdWString(id) + " " + QString::fromStdWString(text));
    }
    std::mutex lock;
    QStringList sizes;
    QStringList texts;
    std::vector<int> percents;
};

// The ASSERT leaves only this helper, not the calling test, but it does keep back() from being
// called on an empty vector. Equal neighbours are accepted, a step backwards is not.
void expectOrderedEndingAt100(const std::vector<int>& percents)
{
    ASSERT_FALSE(percents.empty());
    for (std::size_t i = 1; i < percents.size(); ++i)
        EXPECT_GE(percents[i], percents[i - 1]) << "report " << i;
    EXPECT_EQ(percents.back(), 100);
}

// Gives each test its own endpoint and temporary directory, since gtest builds a new fixture
// object per test. The ticket and device id contain a plus, a slash and a space, so a missing
// percent-encoding shows up in the requests.
class FileTransfer : public FilePeerSuite
{
protected:
    void SetUp() override
    {
        FilePeerSuite::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the next line would go on to use a peer that may not have started.
        if (HasFatalFailure())
            return;
        endpoint.setServer(L"127.0.0.1", peer->port());
        endpoint.setTicket(L"tk+/1");
        endpoint.setDeviceId(L"dev 1");
    }
    void TearDown() override
    {
        FilePeerSuite::TearDown();
        // The recoders set by the tests capture local variables by reference, so one left
        // installed would refer to variables that no longer exist.
        CZUHttpTransfer::setImageRecoder(nullptr);
    }
    std::wstring local(const QString& name) const { return dir.filePath(name).toStdWString(); }

    CFileServerEndpoint endpoint;
    QTemporaryDir dir;
};

TEST_F(FileTransfer, RegistrationDescribesTheFileInOrderAndEncoded)
{
    const QString name = QStringLiteral("报告 1.pdf");
    ASSERT_TRUE(writeTransferFile(dir.filePath(name), transferPattern(2048)));
    CZUHttpTransfer transfer(&endpoint);
    std::wstring fileId;
    // This flag and the error text start with values the call must overwrite, which shows that
    // both are written on success too.
    bool exists = true;
    std::wstring error = L"old";
    ASSERT_TRUE(transfer.uploadAdd(L"g1&x=1", local(name), UploadCloud, fileId, exists, error));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(fileId.empty());
    EXPECT_EQ(error, L"");

    const auto asked = peer->requestsTo("base/upload/add.do");
    ASSERT_EQ(asked.size(), 1);
    // The array holds the parameter names as they were sent, so unlike a look at the query object
    // this also fixes their order.
    EXPECT_EQ(asked[0]["queryOrder"].toArray(),
        QJsonArray({"ticket", "mac", "md5", "length", "fileName", "fileType", "type", "targetId"}));
    const QString raw = asked[0]["rawQuery"].toString();
    EXPECT_TRUE(raw.startsWith("ticket=tk%2B%2F1&mac=dev%201&md5=" + md5File(dir.filePath(name)) + "&length=2048"))
        << raw.toStdString();
    // The target g1&x=1 must arrive as g1%26x%3D1; left as it is, it would split into a second
    // parameter named x. The file type is the name's suffix.
    EXPECT_TRUE(raw.endsWith("&fileName=%E6%8A%A5%E5%91%8A%201.pdf&fileType=pdf&type=cloud&targetId=g1%26x%3D1"))
        << raw.toStdString();
}

TEST_F(FileTransfer, UploadContinuesFromWhatTheServerHolds)
{
    const QByteArray data = transferPattern(10000);
    ASSERT_TRUE(writeTransferFile(dir.filePath("a.bin"), data));
    // The peer already has the first 5000 of 10000 bytes under F9, the id given to the upload.
    ASSERT_TRUE(peer->putUpload("F9", data.left(5000)));
    peer->setConfig({{"breakpoint", QJsonObject{{"width", 0}, {"height", 0}}}});
    RecordingOwner owner;
    CZUHttpTransfer transfer(&endpoint);
    std::wstring error;
    EXPECT_EQ(transfer.upload(&owner, L"t1", L"F9", L"g1", local("a.bin"), UploadOffline, error), 200);

    // A known id skips the registration; the status request, which carries the file's MD5,
    // supplies the offset instead.
    EXPECT_TRUE(peer->requestsTo("base/upload/add.do").isEmpty());
    const auto status = peer->requestsTo("base/upload/status.do");
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0]["query"].toObject()["md5"].toString(), md5File(dir.filePath("a.bin")));
    const auto sent = peer->requestsTo("base/upload/breakpoint.do");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["form"].toObject(),
        QJsonObject({{"id", "F9"}, {"mac", "dev 1"}, {"start", "5000"}, {"ticket", "tk+/1"}}));
    // The rest after the start offset: 10000 - 5000 = 5000 bytes. The comparison with the whole
    // file below shows that they were joined at the right place.
    EXPECT_EQ(sent[0]["streamLength"].toInt(), 5000);
    EXPECT_TRUE(sent[0]["rawQuery"].toString().isEmpty()); // the send is not signed in the URL
    EXPECT_EQ(peer->uploaded("F9"), data);
    EXPECT_EQ(owner.sizes, QStringList({"t1 0x0"}));
    expectOrderedEndingAt100(owner.percents);
    EXPECT_GE(owner.percents.back(), 50);
}

TEST_F(FileTransfer, UploadRegistersAFileTheServerDoesNotHold)
{
    const QByteArray data = transferPattern(3000);
    ASSERT_TRUE(writeTransferFile(dir.filePath("b.png"), data));
    peer->setConfig({{"register", QJsonObject{{"fileId", "NEW1"}}},
        {"breakpoint", QJsonObject{{"width", 64}, {"height", 48}}}});
    RecordingOwner owner;
    CZUHttpTransfer transfer(&endpoint);
    std::wstring error;
    EXPECT_EQ(transfer.upload(&owner, L"t2", L"", L"u1", local("b.png"), UploadOffline, error), 200);
    // A newly registered file has no earlier part to ask about, so the status request is left out.
    EXPECT_TRUE(peer->requestsTo("base/upload/status.do").isEmpty());
    EXPECT_EQ(peer->uploaded("NEW1"), data);
    EXPECT_EQ(owner.texts, QStringList({"t2 NEW1"}));
    // Two reports: 0x0 while the size is not known, then the width and height from the reply to
    // the data.
    EXPECT_EQ(owner.sizes, QStringList({"t2 0x0", "t2 64x48"}));
}

TEST_F(FileTransfer, FileAlreadyHeldIsNotSentAgain)
{
    ASSERT_TRUE(writeTransferFile(dir.filePath("c.jpg"), transferPattern(100)));
    // With exists set, the registration reply alone completes the upload: the id and the picture
    // size come from it and no data is sent.
    peer->setConfig({{"register", QJsonObject{{"fileId", "OLD7"}, {"exists", true}, {"width", 30}, {"height", 40}}}});
    RecordingOwner owner;
    CZUHttpTransfer transfer(&endpoint);
    std::wstring error;
    EXPECT_EQ(transfer.upload(&owner, L"t3", L"", L"u1", local("c.jpg"), UploadOffline, error), 200);
    EXPECT_TRUE(peer->requestsTo("base/upload/breakpoint.do").isEmpty());
    EXPECT_EQ(owner.sizes, QStringList({"t3 30x40"}));
    EXPECT_EQ(owner.texts, QStringList({"t3 OLD7"}));
}

TEST_F(FileTransfer, UploadFailuresAndTheirTexts)
{
    ASSERT_TRUE(writeTransferFile(dir.filePath("d.bin"), transferPattern(10)));
    CZUHttpTransfer transfer(&endpoint);
    std::wstring error;

    // Each failing stage has its own code, while the text is the msg the server sent at that
    // stage. The owner is null here, which upload accepts.
    peer->setConfig({{"register", QJsonObject{{"code", "0402"}, {"msg", "空间不足"}}}});
    EXPECT_EQ(transfer.upload(nullptr, L"t4", L"", L"u1", local("d.bin"), UploadGroup, error),
        CZUHttpTransfer::kRegisterFailed);
    EXPECT_EQ(error, L"空间不足");

    peer->setConfig({{"breakpoint", QJsonObject{{"code", "0001"}, {"msg", "写入失败"}}}});
    EXPECT_EQ(transfer.upload(nullptr, L"t4", L"", L"u1", local("d.bin"), UploadGroup, error),
        CZUHttpTransfer::kBadReply);
    EXPECT_EQ(error, L"写入失败");

    // Cleared so that the check below covers this call alone: an absent local file is noticed
    // before the peer is asked anything.
    peer->clearRequests();
    EXPECT_EQ(transfer.upload(nullptr, L"t4", L"", L"u1", local("absent.bin"), UploadGroup, error),
        CZUHttpTransfer::kLocalFileError);
    EXPECT_TRUE(peer->requests().isEmpty());
}

TEST_F(FileTransfer, DownloadAsksForTheChosenSize)
{
    ASSERT_TRUE(peer->putFile("S1", "abc"));
    // Pairs of the size argument and the s parameter it must produce: 1 sends "0", 2 sends "1",
    // and 0 as well as the unlisted 7 send no s at all.
    const std::vector<std::pair<int, QString>> cases = {{0, ""}, {1, "0"}, {2, "1"}, {7, ""}};
    for (const auto& c : cases) {
        peer->clearRequests();
        CZUHttpTransfer transfer(&endpoint);
        EXPECT_EQ(transfer.download(nullptr, L"x", L"S1", local("s.bin"), c.first), 200);
        const auto asked = peer->requestsTo("base/download.do");
        ASSERT_EQ(asked.size(), 1);
        const QJsonObject query = asked[0]["query"].toObject();
        EXPECT_EQ(query["id"].toString(), "S1");
        EXPECT_EQ(query["ticket"].toString(), "tk+/1");
        // Needed beside the value check, because toString gives an empty string both for a missing
        // s and for an empty one.
        EXPECT_EQ(query.contains("s"), !c.second.isEmpty());
        EXPECT_EQ(query["s"].toString(), c.second);
    }
}

TEST_F(FileTransfer, DownloadRetryGivesUpAfterFiveAttempts)
{
    CZUHttpTransfer transfer(&endpoint);
    // Shortens the pause between attempts, so that five of them finish quickly.
    transfer.setRetryPauseMs(10);
    // The result is the peer's HTTP status for the missing file, not a separate code for having
    // given up.
    EXPECT_EQ(transfer.downloadRetry(nullptr, L"x", L"missing", local("m.bin"), 0), 404);
    EXPECT_EQ(peer->requestsTo("base/download.do").size(), 5);

    ASSERT_TRUE(peer->putFile("ok", transferPattern(50000)));
    peer->clearRequests();
    RecordingOwner owner;
    EXPECT_EQ(transfer.downloadRetry(&owner, L"x", L"ok", local("ok.bin"), 0), 200);
    EXPECT_EQ(peer->requestsTo("base/download.do").size(), 1);
    EXPECT_EQ(readTransferFile(dir.filePath("ok.bin")), transferPattern(50000));
    expectOrderedEndingAt100(owner.percents);

    // A disk that cannot hold the file (/dev/full) takes it no better the
    // next time: one attempt.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        peer->clearRequests();
        // Downloaded data is written under the .zutemp name first, so linking that name to the
        // device makes the writes of this download fail for lack of space.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.filePath("full.bin.zutemp")));
        EXPECT_EQ(transfer.downloadRetry(nullptr, L"x", L"ok", local("full.bin"), 0), CHttpClient::kDiskFull);
        EXPECT_EQ(peer->requestsTo("base/download.do").size(), 1);
    }
}

// A stored file is never longer than the size it was announced with: a
// server that sends more (a larger file, a body that never ends) is refused
// at that size, at once and for good, and leaves nothing to resume. A size
// not known keeps the client's own limit; a resumed part counts.
TEST_F(FileTransfer, DownloadStopsAtTheSizeTheFileWasAnnouncedWith)
{
    const QByteArray file = transferPattern(300000);
    ASSERT_TRUE(peer->putFile("F", file));
    struct Case
    {
        const char* name;
        QJsonObject rules;
        qint64 announced;
        // Bytes put under the temporary name before the call, which turns the download into a
        // resumed one.
        QByteArray partial;
        int result;
        int requests = 1;
    };
    // The third case holds 1000 bytes and the file is 300000 long, past the announced 200000, so
    // it is refused although it resumes. The fifth announces exactly 300000 and ends with 206, the
    // status of a partial reply. An announced size of 0 means not known.
    const std::vector<Case> cases = {
        {"announced smaller than the file", {}, 100000, {}, CHttpClient::kTooLarge},
        {"a body that never ends", QJsonObject{{"fault", "endless"}, {"bytes", 1 << 30}, {"seconds", 60}}, 100000, {},
            CHttpClient::kTooLarge},
        {"resumed past the announced size", {}, 200000, file.left(1000), CHttpClient::kTooLarge},
        {"the announced size", {}, file.size(), {}, 200},
        {"resumed within it", {}, file.size(), file.left(1000), 206},
        {"size not known", {}, 0, {}, 200},
        // An error page longer than the file is the server's error, and
        // asked again, not a file too large.
        {"a server error", QJsonObject{{"status", 500}}, 5, {}, 500, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setConfig({{"downloads", QJsonObject{{"F", c.rules}}}});
        peer->clearRequests();
        const QString target = dir.filePath("f.bin");
        // The target is the same for all cases; without the removal, a file stored by an earlier
        // one would spoil the check that a refused download leaves none.
        QFile::remove(target);
        if (!c.partial.isEmpty()) {
            ASSERT_TRUE(writeTransferFile(target + CHttpClient::kTempSuffix, c.partial));
        }
        CZUHttpTransfer transfer(&endpoint);
        transfer.setRetryPauseMs(10);
        EXPECT_EQ(transfer.downloadRetry(nullptr, L"x", L"F", target.toStdWString(), 0, c.announced), c.result);
        EXPECT_EQ(peer->requestsTo("base/download.do").size(), c.requests);
        // After a success the data has moved to its final name, and after kTooLarge it was
        // discarded. What a server error leaves under the temporary name is not checked.
        if (c.result == CHttpClient::kTooLarge || isTransferSuccess(c.result)) {
            EXPECT_FALSE(QFile::exists(target + CHttpClient::kTempSuffix));
        }
        if (isTransferSuccess(c.result)) {
            EXPECT_EQ(readTransferFile(target), file);
        } else {
            EXPECT_FALSE(QFile::exists(target));
        }
    }
}

// The cancel comes before the first attempt and is not cleared by starting the download, so the
// peer sees no request.
TEST_F(FileTransfer, CancelledTransferMakesNoFurtherAttempt)
{
    CZUHttpTransfer transfer(&endpoint);
    transfer.cancel();
    EXPECT_NE(transfer.downloadRetry(nullptr, L"x", L"missing", local("m.bin"), 0), 200);
    EXPECT_TRUE(peer->requestsTo("base/download.do").isEmpty());
}

TEST_F(FileTransfer, PicturesGoThroughTheRecoderViaASideFile)
{
    ASSERT_TRUE(peer->putFile("img", "PNGDATA"));
    const std::wstring url = peer->url("base/download.do?id=img").toStdWString();
    QStringList sources;
    // Stands in for the real recoder: it records which file it was given, writes recognisable
    // bytes to the target, and returns false for anything but PNGDATA, as for a picture that does
    // not decode.
    CZUHttpTransfer::setImageRecoder([&sources](const QString& source, const QString& target) {
        sources << QFileInfo(source).fileName();
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = in.readAll();
        return data == "PNGDATA" && writeTransferFile(target, "RECODED");
    });
    // An older file at the target must be replaced, not kept or treated as an obstacle.
    ASSERT_TRUE(writeTransferFile(dir.filePath("p.png"), "stale"));
    CZUHttpTransfer transfer(&endpoint);
    EXPECT_EQ(transfer.downloadImage(nullptr, L"i", url, local("p.png")), 200);
    // The side file is the target's name with its suffix added once more, p.png.png, so it still
    // ends like a picture. It is gone once the target has been written.
    EXPECT_EQ(sources, QStringList({"p.png.png"}));
    EXPECT_EQ(readTransferFile(dir.filePath("p.png")), QByteArray("RECODED"));
    EXPECT_FALSE(QFile::exists(dir.filePath("p.png.png")));

    // A file that does not decode is reported, not stored.
    ASSERT_TRUE(peer->putFile("img", "garbage"));
    EXPECT_EQ(transfer.downloadImage(nullptr, L"i", url, local("q.png")), CZUHttpTransfer::kLocalFileError);
    EXPECT_FALSE(QFile::exists(dir.filePath("q.png")));

    // Anything but a picture goes straight to its path.
    EXPECT_EQ(transfer.downloadImage(nullptr, L"i", url, local("r.dat")), 200);
    EXPECT_EQ(readTransferFile(dir.filePath("r.dat")), QByteArray("garbage"));
    // One call for p.png and one for q.png; r.dat added none.
    EXPECT_EQ(sources.size(), 2);
}

// A picture kept as sent is stored with the server's very bytes, whatever the
// recoder would make of it (a received full-size picture is the sender's
// file, not a lower-quality copy); one that does not decode is not stored.
TEST_F(FileTransfer, APictureKeptAsSentSkipsTheRecoderButMustDecode)
{
    // A real encoded image is needed here, because a picture kept as sent must decode even though
    // the recoder is not called.
    QImage image(40, 26, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG", 100));
    ASSERT_TRUE(peer->putFile("full", jpeg));
    const std::wstring url = peer->url("base/download.do?id=full&s=0").toStdWString();
    int recoded = 0;
    CZUHttpTransfer::setImageRecoder([&recoded](const QString&, const QString& target) {
        ++recoded;
        return writeTransferFile(target, "RECODED");
    });
    CZUHttpTransfer transfer(&endpoint);
    struct Case
    {
        const char* file;
        bool keepAsSent;
        QByteArray stored;
    };
    // Both cases load the same bytes from the same address, so the differing results come from
    // keepAsSent alone.
    for (const Case& c : {Case{"thumb.jpg", false, "RECODED"}, Case{"full.jpg", true, jpeg}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(writeTransferFile(dir.filePath(c.file), "stale"));
        EXPECT_EQ(transfer.downloadImage(nullptr, L"i", url, local(c.file), c.keepAsSent), 200);
        EXPECT_EQ(readTransferFile(dir.filePath(c.file)), c.stored);
        EXPECT_FALSE(QFile::exists(dir.filePath(QString(c.file) + ".jpg")));
    }
    // Only thumb.jpg reached the recoder.
    EXPECT_EQ(recoded, 1);

    ASSERT_TRUE(peer->putFile("full", "garbage"));
    // The recoder set above would accept any data, so this failure comes from the decoding check
    // on a picture kept as sent. Neither the target nor the side file may remain.
    EXPECT_EQ(transfer.downloadImage(nullptr, L"i", url, local("bad.jpg"), true), CZUHttpTransfer::kLocalFileError);
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.jpg")));
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.jpg.jpg")));
}

TEST_F(FileTransfer, LogsCarryNoTicket)
{
    QTemporaryDir logs;
    processLevelLog().setLogDir(logs.path().toStdWString());
    ASSERT_TRUE(writeTransferFile(dir.filePath("l.bin"), transferPattern(100)));
    ASSERT_TRUE(peer->putFile("L1", "x"));
    CZUHttpTransfer transfer(&endpoint);
    std::wstring error;
    EXPECT_EQ(transfer.upload(nullptr, L"t", L"", L"u", local("l.bin"), UploadLog, error), 200);
    EXPECT_EQ(transfer.download(nullptr, L"t", L"L1", local("l.dat"), 0), 200);
    processLevelLog().setLogDir(std::wstring());
    // The log files are read only after the flush, so that lines still waiting to be written are
    // included in the search.
    flushLogs();

    QString logged;
    QDirIterator it(logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        logged += QString::fromUtf8(readTransferFile(it.next()));
    // These two positive checks come first because an empty log would pass the ticket checks below
    // without showing anything.
    EXPECT_TRUE(logged.contains(QStringLiteral("正在下载文件"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("base/upload/add.do"))) << logged.toStdString();
    // The ticket is searched for in both forms, percent-encoded as it stands in a URL and plain as
    // it was given to the endpoint.
    EXPECT_FALSE(logged.contains(QStringLiteral("tk%2B%2F1"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("tk+/1"))) << logged.toStdString();
}

TEST(UploadTypeNames, Words)
{
    EXPECT_EQ(uploadTypeName(UploadOffline), L"offline");
    EXPECT_EQ(uploadTypeName(UploadGroup), L"group");
    EXPECT_EQ(uploadTypeName(UploadCloud), L"cloud");
    EXPECT_EQ(uploadTypeName(UploadHead), L"head");
    EXPECT_EQ(uploadTypeName(UploadLog), L"log");
    // Values with no matching type, above or below the range, give an empty word.
    EXPECT_EQ(uploadTypeName(5), L"");
    EXPECT_EQ(uploadTypeName(-1), L"");
}

} // namespace
