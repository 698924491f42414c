// The HTTP client against the HTTPS peer: retries, resumed downloads and the
// statuses that must not corrupt them, uploads from an offset, credentials,
// certificate and redirect checks, cancel and stall limits.

#include "network/http/HttpClient.h"
#include "network/http/HttpSettings.h"
#include "tests/network/http/support/FilePeerSuite.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// Bytes that differ from one stretch to the next, so a piece written at the wrong offset shows.
// Multiples of 7 alone would repeat every 256 bytes; i / 251 shifts them: byte 0 is 0, byte 256 is
// 1 and byte 4096 is 16.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return data;
}

// A file that cannot be opened reads as empty, so tests that need a file to be absent ask
// QFile::exists instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held before. The file is closed on return, so the bytes are on disk for
// the client to find.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Notes each progress report and can cancel the transfer from inside the callback. Cancelling
// needs client to be set; without it the two flags have no effect.
class ProgressRecorder : public IHttpClient
{
public:
    void onProgress(qint64 total, qint64 done) override
    {
        // Held during cancel() too. The mutex is not recursive, so cancel() must not report
        // progress on the same thread.
        std::lock_guard<std::mutex> g(lock);
        reports.emplace_back(total, done);
        if (cancelWhenStarted && done > 0 && client)
            client->cancel();
        // A total of 0 means the size is not known yet; without that check a first report of 0 of
        // 0 would count as everything sent.
        if (cancelWhenSent && total > 0 && done == total && client)
            client->cancel();
    }
    std::mutex lock;
    std::vector<std::pair<qint64, qint64>> reports;
    bool cancelWhenStarted = false;
    bool cancelWhenSent = false;
    CHttpClient* client = nullptr;
};

class HttpClientTest : public FilePeerSuite
{
protected:
    void SetUp() override
    {
        FilePeerSuite::SetUp();
        // A failed ASSERT in the base SetUp leaves that function but not this one, so the failure
        // has to be asked for before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(tmp.isValid());
    }

    static std::wstring url(const QString& path) { return peer->url(path).toStdWString(); }
    std::wstring target(const QString& name) const { return tmp.filePath(name).toStdWString(); }
    // Must match the name the client gives its partial file: tests place a file here to stand for
    // an earlier, unfinished download.
    QString temp(const QString& name) const { return tmp.filePath(name) + QStringLiteral(".zutemp"); }

    QTemporaryDir tmp;
};

TEST_F(HttpClientTest, GetRetriesUntilAnAttemptSucceeds)
{
    // Four dropped requests and a fifth that is answered make five attempts, the most the client
    // makes: with five drops below, it gives up and no sixth request arrives.
    peer->setConfig({{"dropFirst", QJsonObject{{"text", 4}}}});
    CHttpClient client;
    // Old text in the caller's string must not survive, neither beside a new reply nor after a
    // failure.
    std::wstring reply = L"stale";
    EXPECT_EQ(client.get(url("text?body=fifth"), reply), 0);
    EXPECT_EQ(reply, L"fifth");
    EXPECT_EQ(peer->requestsTo("text").size(), 5);

    peer->setConfig({{"dropFirst", QJsonObject{{"text", 5}}}});
    peer->clearRequests();
    EXPECT_EQ(client.get(url("text?body=never"), reply), CURLE_GOT_NOTHING);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(peer->requestsTo("text").size(), 5);
}

// Three GETs one after another, each by a client of its own; the
// connections they came on and whether each resumed a TLS session, as the
// peer saw them.
struct Connections
{
    QList<int> ports;
    QList<bool> resumed;
};

// Tells connections apart by the client's port: equal ports mean that one connection was used
// again. A null session leaves each client on its own. The peer's request list must be cleared
// first, or older requests would be counted too.
Connections threeGets(const FilePeer& peer, CHttpSession* session, const std::wstring& address)
{
    for (int i = 0; i < 3; ++i) {
        CHttpClient client;
        client.setSession(session);
        std::wstring reply;
        EXPECT_EQ(client.get(address, reply), 0);
        EXPECT_EQ(reply, L"x");
    }
    Connections seen;
    for (const QJsonObject& request : peer.requestsTo("text")) {
        seen.ports << request.value("clientPort").toInt();
        seen.resumed << request.value("tlsResumed").toBool();
    }
    return seen;
}

TEST_F(HttpClientTest, GetsThroughASessionKeepTheirConnectionOrResumeTheirTlsSession)
{
    const std::wstring address = url("text?body=x");
    // Without a session each GET has a connection and a full handshake of its own.
    for (const bool keepAlive : {false, true}) {
        peer->setConfig({{"keepAlive", keepAlive}});
        peer->clearRequests();
        const Connections alone = threeGets(*peer, nullptr, address);
        ASSERT_EQ(alone.ports.size(), 3);
        // Three different ports, even when the server would keep the connection open: without a
        // session nothing outlives its client.
        EXPECT_EQ(QSet<int>(alone.ports.begin(), alone.ports.end()).size(), 3);
        EXPECT_EQ(alone.resumed, QList<bool>({false, false, false}));
    }
    // Through a session: one connection while the server keeps it open...
    {
        CHttpSession session;
        peer->setConfig({{"keepAlive", true}});
        peer->clearRequests();
        const Connections kept = threeGets(*peer, &session, address);
        ASSERT_EQ(kept.ports.size(), 3);
        // One port for three clients, so the connection belongs to the session and not to the
        // client that opened it.
        EXPECT_EQ(QSet<int>(kept.ports.begin(), kept.ports.end()).size(), 1);
    }
    // ... and, when the server closes each one, new connections that resume
    // the first one's TLS session.
    CHttpSession session;
    peer->setConfig({});
    peer->clearRequests();
    const Connections closed = threeGets(*peer, &session, address);
    ASSERT_EQ(closed.ports.size(), 3);
    EXPECT_EQ(QSet<int>(closed.ports.begin(), closed.ports.end()).size(), 3);
    EXPECT_EQ(closed.resumed, QList<bool>({false, true, true}));
}

TEST_F(HttpClientTest, GetReplyEndsAtItsFirstZeroByte)
{
    CHttpClient client;
    std::wstring reply;
    // The peer sends five bytes, a, b, zero, c and d; what follows the zero is dropped and the
    // call still succeeds.
    ASSERT_EQ(client.get(url("text?body=ab%00cd"), reply), 0);
    EXPECT_EQ(reply, L"ab");
}

TEST_F(HttpClientTest, DownloadCutHalfWayResumesWithRange)
{
    const QByteArray data = pattern(8192);
    ASSERT_TRUE(peer->putFile("d1", data));
    // A file from before under the target's name must stay whole until the new one is complete;
    // the failed attempt below leaves it alone.
    ASSERT_TRUE(writeFile(tmp.filePath("b.png"), "old target"));
    peer->setConfig({{"downloads", QJsonObject{{"d1", QJsonObject{{"cutAfter", 4096}}}}}});

    CHttpClient client;
    qint64 offset = -1;
    EXPECT_EQ(client.download(url("base/download.do?id=d1"), target("b.png"), offset), CURLE_PARTIAL_FILE);
    // The offset is where this attempt began, not where it stopped: nothing was held before, so it
    // is 0 although 4096 bytes arrived.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(readFile(temp("b.png")), data.left(4096));
    EXPECT_EQ(readFile(tmp.filePath("b.png")), QByteArray("old target"));

    peer->setConfig({});
    peer->clearRequests();
    ProgressRecorder progress;
    client.setCallback(&progress);
    EXPECT_EQ(client.download(url("base/download.do?id=d1"), target("b.png"), offset), 206);
    // Taken from the size of the temporary file, since the call before left the variable at 0. The
    // 4096 bytes held and the 4096 that follow make up the 8192.
    EXPECT_EQ(offset, 4096);
    EXPECT_EQ(readFile(tmp.filePath("b.png")), data);
    EXPECT_FALSE(QFile::exists(temp("b.png")));
    const auto requests = peer->requestsTo("base/download.do");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["headers"].toObject()["range"].toString(), "bytes=4096-");

    // Counts include the bytes held before, and only ever grow.
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), std::make_pair(qint64(8192), qint64(8192)));
    qint64 lastDone = 0;
    for (const auto& report : progress.reports) {
        EXPECT_GE(report.second, lastDone);
        lastDone = report.second;
        // Reports made before the size is known carry a total of 0; any other total must be that
        // of the whole file and not of the 4096 bytes still to come.
        if (report.first > 0) {
            EXPECT_EQ(report.first, 8192);
        }
    }
}

TEST_F(HttpClientTest, ErrorStatusesNeverReachTheTemporaryFile)
{
    struct Case
    {
        const char* name;
        QJsonObject rule;
        int status;
    };
    const std::vector<Case> cases = {
        {"404", QJsonObject{{"status", 404}}, 404},
        {"500", QJsonObject{{"status", 500}}, 500},
    };
    ASSERT_TRUE(peer->putFile("d2", pattern(1000)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setConfig({{"downloads", QJsonObject{{"d2", c.rule}}}});
        // Four bytes of an earlier attempt. An error page added to them would end up inside the
        // file at the next resume, so they must come through unchanged, and the status is handed
        // back as the result.
        ASSERT_TRUE(writeFile(temp("e.bin"), "abcd"));
        CHttpClient client;
        qint64 offset = 0;
        EXPECT_EQ(client.download(url("base/download.do?id=d2"), target("e.bin"), offset), c.status);
        EXPECT_EQ(readFile(temp("e.bin")), QByteArray("abcd"));
        EXPECT_FALSE(QFile::exists(tmp.filePath("e.bin")));
    }
}

TEST_F(HttpClientTest, RangeAnsweredWithWholeFileReplacesThePartialOne)
{
    const QByteArray data = pattern(5000);
    ASSERT_TRUE(peer->putFile("d3", data));
    peer->setConfig({{"downloads", QJsonObject{{"d3", QJsonObject{{"ignoreRange", true}}}}}});
    // The server answers the range request with 200 and the whole file. Adding that to the 100
    // bytes held would give 5100, so the partial file has to be emptied first and the offset goes
    // back to 0.
    ASSERT_TRUE(writeFile(temp("f.bin"), QByteArray(100, 'x')));
    CHttpClient client;
    qint64 offset = -1;
    EXPECT_EQ(client.download(url("base/download.do?id=d3"), target("f.bin"), offset), 200);
    EXPECT_EQ(readFile(tmp.filePath("f.bin")), data);
    EXPECT_EQ(offset, 0);
}

TEST_F(HttpClientTest, UnsatisfiableRangeStartsAfresh)
{
    const QByteArray data = pattern(3000);
    ASSERT_TRUE(peer->putFile("d4", data));
    // More bytes are held than the file has, so a range from 4000 cannot be met by 3000 bytes. The
    // client drops them and asks again without a range, all within one call, hence two requests.
    ASSERT_TRUE(writeFile(temp("g.bin"), QByteArray(4000, 'y')));
    CHttpClient client;
    qint64 offset = -1;
    EXPECT_EQ(client.download(url("base/download.do?id=d4"), target("g.bin"), offset), 200);
    EXPECT_EQ(readFile(tmp.filePath("g.bin")), data);
    const auto requests = peer->requestsTo("base/download.do");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0]["headers"].toObject()["range"].toString(), "bytes=4000-");
    EXPECT_FALSE(requests[1]["headers"].toObject().contains("range"));
}

TEST_F(HttpClientTest, UploadSendsFieldsInOrderThenTheFileFromTheOffset)
{
    ASSERT_TRUE(writeFile(tmp.filePath("ten.txt"), "0123456789"));
    // A std::map keeps its keys sorted, so the fields go out as id, mac, start, ticket and not as
    // written here. The file part comes last, after the fields that describe it.
    const std::map<std::string, std::string> fields = {
        {"ticket", "T 1"}, {"id", "U1"}, {"start", "4"}, {"mac", "M"}};
    CHttpClient client;
    ProgressRecorder progress;
    client.setCallback(&progress);
    std::wstring reply;
    EXPECT_EQ(client.upload(url("base/upload/breakpoint.do"), fields, target("ten.txt"), 4, reply), 200);
    EXPECT_NE(reply.find(L"\"0000\""), std::wstring::npos);

    const auto requests = peer->requestsTo("base/upload/breakpoint.do");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject sent = requests[0];
    EXPECT_EQ(sent["formOrder"].toArray(), QJsonArray({"id", "mac", "start", "ticket", "stream"}));
    EXPECT_EQ(sent["form"].toObject()["ticket"].toString(), "T 1");
    // Of the ten bytes those from offset 4 on are sent, which leaves six: 456789.
    EXPECT_EQ(sent["streamLength"].toInt(), 6);
    EXPECT_EQ(sent["streamFileName"].toString(), "ten.txt");
    EXPECT_EQ(sent["streamType"].toString(), "application/octet-stream");
    // With an Expect header the client would hold back the body until the server agrees to take
    // it.
    EXPECT_FALSE(sent["headers"].toObject().contains("expect"));
    EXPECT_EQ(peer->uploaded("U1").mid(4), QByteArray("456789"));

    ASSERT_FALSE(progress.reports.empty());
    // Progress counts the four bytes the server already has, so a resumed upload does not start
    // again from zero.
    for (const auto& report : progress.reports)
        EXPECT_GE(report.second, 4);
    EXPECT_EQ(progress.reports.back().first, progress.reports.back().second);
}

TEST_F(HttpClientTest, UploadOfAMissingFileSendsNothing)
{
    CHttpClient client;
    std::wstring reply;
    // The file is opened before the server is contacted; the result is the client's own code, and
    // the peer sees no request.
    EXPECT_EQ(client.upload(url("base/upload/breakpoint.do"), {}, target("absent.bin"), 0, reply),
        CHttpClient::kOpenFailed);
    EXPECT_TRUE(peer->requests().isEmpty());
}

TEST_F(HttpClientTest, PostSendsBasicCredentialsOnlyWhenGiven)
{
    CHttpClient client;
    QString reply;
    ASSERT_EQ(client.post(peer->url("echo"), {"X-Probe: 1"}, "user:pa ss", "body text", reply), 0);
    auto echoed = QJsonDocument::fromJson(reply.toUtf8()).object();
    EXPECT_EQ(echoed["headers"].toObject()["authorization"].toString(), "Basic " + QByteArray("user:pa ss").toBase64());
    EXPECT_EQ(echoed["headers"].toObject()["x-probe"].toString(), "1");
    EXPECT_EQ(echoed["body"].toString(), "body text");

    // The same client posts again without credentials: those of the call before must not stick to
    // it.
    ASSERT_EQ(client.post(peer->url("echo"), {}, QString(), "x", reply), 0);
    echoed = QJsonDocument::fromJson(reply.toUtf8()).object();
    EXPECT_FALSE(echoed["headers"].toObject().contains("authorization"));
}

TEST_F(HttpClientTest, CredentialsGoOverPlainHttpOnlyWhenAllowed)
{
    FilePeer plain(true);
    ASSERT_TRUE(plain.start()) << plain.errorText().toStdString();
    CHttpClient client;
    QString reply;
    // Refused before anything is sent; the peer's empty request list shows that the password never
    // left the client.
    EXPECT_EQ(client.post(plain.url("echo"), {}, "user:secret", "x", reply), CURLE_LOGIN_DENIED);
    EXPECT_TRUE(plain.requests().isEmpty());

    // Takes effect for a client that already exists, so the setting is looked up at the time of
    // the request.
    CHttpSettings::setAllowCredentialsOverHttp(true);
    EXPECT_EQ(client.post(plain.url("echo"), {}, "user:secret", "x", reply), 0);
    EXPECT_EQ(plain.requests().size(), 1);
}

TEST_F(HttpClientTest, CertificateOfAnUnknownCaIsRefused)
{
    const QString foreign = FilePeer::makeForeignCa(tmp.filePath("foreign"));
    ASSERT_FALSE(foreign.isEmpty());
    // The peer's certificate was not issued by this CA, so the handshake has to fail. No request
    // reaches the peer, and neither a reply nor a target file is left.
    CHttpSettings::setCaFile(foreign);
    CHttpClient client;
    client.setTimeoutSeconds(5);
    std::wstring reply;
    EXPECT_EQ(client.get(url("text?body=x"), reply), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(reply.empty());
    ASSERT_TRUE(peer->putFile("d5", "secret bytes"));
    qint64 offset = 0;
    EXPECT_EQ(client.download(url("base/download.do?id=d5"), target("h.bin"), offset), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_FALSE(QFile::exists(tmp.filePath("h.bin")));
    EXPECT_TRUE(peer->requests().isEmpty());
}

TEST_F(HttpClientTest, RedirectFromHttpsToHttpIsRefused)
{
    FilePeer plain(true);
    ASSERT_TRUE(plain.start()) << plain.errorText().toStdString();
    ASSERT_TRUE(plain.putFile("d6", "abc"));
    // The address has a query of its own, so it is encoded to pass as one parameter of the
    // redirect.
    const QString to = QString::fromLatin1(QUrl::toPercentEncoding(plain.url("base/download.do?id=d6")));
    CHttpClient client;
    qint64 offset = 0;
    EXPECT_EQ(client.download(url("redirect?to=" + to), target("r.bin"), offset), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.filePath("r.bin")));

    // Within https a redirect is followed.
    ASSERT_TRUE(peer->putFile("d6", "abc"));
    const QString same = QString::fromLatin1(QUrl::toPercentEncoding(peer->url("base/download.do?id=d6")));
    // The client that was just refused is used again; a failed redirect must not spoil its next
    // download.
    EXPECT_EQ(client.download(url("redirect?to=" + same), target("r.bin"), offset), 200);
    EXPECT_EQ(readFile(tmp.filePath("r.bin")), QByteArray("abc"));
}

TEST_F(HttpClientTest, RedirectsAreBoundedInNumberAndProtocol)
{
    ASSERT_TRUE(peer->putFile("d8", "hop"));
    // hops redirects in a row before the file itself.
    const auto chain = [](FilePeer& server, int hops) {
        QString to = server.url("base/download.do?id=d8");
        for (int i = 0; i < hops; ++i)
            to = server.url("redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(to)));
        return to.toStdWString();
    };
    CHttpClient client;
    qint64 offset = 0;
    EXPECT_EQ(client.download(chain(*peer, 5), target("five.bin"), offset), 200);
    EXPECT_EQ(readFile(tmp.filePath("five.bin")), QByteArray("hop"));
    peer->clearRequests();
    // Five redirects are followed and the sixth is refused, so the file behind it is never asked
    // for and no target appears.
    EXPECT_EQ(client.download(chain(*peer, 6), target("six.bin"), offset), CURLE_TOO_MANY_REDIRECTS);
    EXPECT_TRUE(peer->requestsTo("base/download.do").isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.filePath("six.bin")));

    // Even from plain http, a redirect leads nowhere but to http or https.
    FilePeer plain(true);
    ASSERT_TRUE(plain.start()) << plain.errorText().toStdString();
    ASSERT_TRUE(writeFile(tmp.filePath("local.txt"), "local file"));
    for (const QString& to : {QUrl::fromLocalFile(tmp.filePath("local.txt")).toString(),
             QStringLiteral("ftp://127.0.0.1:%1/x").arg(plain.port())}) {
        SCOPED_TRACE(to.toStdString());
        const std::wstring from =
            plain.url("redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(to))).toStdWString();
        EXPECT_EQ(client.download(from, target("proto.bin"), offset), CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_FALSE(QFile::exists(tmp.filePath("proto.bin")));
    }
}

TEST_F(HttpClientTest, CancelDuringADownloadKeepsTheTemporaryFile)
{
    ASSERT_TRUE(peer->putFile("d7", pattern(64 * 1024)));
    // 64 KiB in chunks of 1024 bytes is 64 chunks; with 20 ms for each the download lasts over a
    // second, long enough for the cancel to arrive in the middle.
    peer->setConfig({{"downloads", QJsonObject{{"d7", QJsonObject{{"chunk", 1024}, {"delayMs", 20}}}}}});
    CHttpClient client;
    ProgressRecorder progress;
    progress.client = &client;
    progress.cancelWhenStarted = true;
    client.setCallback(&progress);
    qint64 offset = 0;
    EXPECT_EQ(client.download(url("base/download.do?id=d7"), target("c.bin"), offset), CURLE_ABORTED_BY_CALLBACK);
    // What arrived before the cancel is kept so that a later download can resume from it, unlike a
    // full disk, where the part is dropped.
    EXPECT_TRUE(QFile::exists(temp("c.bin")));
    EXPECT_GT(readFile(temp("c.bin")).size(), 0);
    EXPECT_FALSE(QFile::exists(tmp.filePath("c.bin")));
}

// A disk that takes part of the file and then no more (/dev/full stands for
// a full one) ends the download with its own result: the partial temporary
// file goes and nothing appears under the target's name.
TEST_F(HttpClientTest, ADiskThatCannotHoldTheFileEndsItAsDiskFullAndDropsThePart)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    ASSERT_TRUE(peer->putFile("d8", pattern(256 * 1024)));
    // The link stands where the client keeps its partial file, so its writes go to /dev/full,
    // which fails each of them for lack of space.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), temp("full.bin")));
    CHttpClient client;
    qint64 offset = -1;
    EXPECT_EQ(client.download(url("base/download.do?id=d8"), target("full.bin"), offset), CHttpClient::kDiskFull);
    EXPECT_EQ(offset, 0);
    // exists() follows a link to what it points to, so the link itself is asked for as well;
    // neither may be left.
    EXPECT_FALSE(QFileInfo(temp("full.bin")).exists() || QFileInfo(temp("full.bin")).isSymLink());
    EXPECT_FALSE(QFile::exists(tmp.filePath("full.bin")));
}

TEST_F(HttpClientTest, StalledUploadCanBeCancelled)
{
    ASSERT_TRUE(writeFile(tmp.filePath("s.bin"), pattern(2000)));
    // The reply is held back for three seconds. With all bytes out nothing moves any more, so the
    // cancel has to work while the client merely waits.
    peer->setConfig({{"breakpoint", QJsonObject{{"stallMs", 3000}}}});
    CHttpClient client;
    ProgressRecorder progress;
    progress.client = &client;
    progress.cancelWhenSent = true; // every byte is out; the peer does not answer
    client.setCallback(&progress);
    std::wstring reply;
    EXPECT_EQ(client.upload(url("base/upload/breakpoint.do"), {{"id", "S2"}}, target("s.bin"), 0, reply),
        CURLE_ABORTED_BY_CALLBACK);
}

TEST(HttpsUrl, IsRecognisedInAnyCase)
{
    EXPECT_TRUE(isHttpsUrl(std::wstring(L"HtTpS://a/b")));
    EXPECT_TRUE(isHttpsUrl(QStringLiteral("https://a")));
    EXPECT_FALSE(isHttpsUrl(std::wstring(L"http://a")));
    // A leading space is not trimmed, so such an address does not count as https.
    EXPECT_FALSE(isHttpsUrl(std::wstring(L" https://a")));
}

} // namespace
