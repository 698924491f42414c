// The HTTP client and the server list against a server that misbehaves: a
// body that never ends, a gzip bomb, a reply that hangs or is cut short, an
// HTTP error. Every reply stays within its limit in size and time, memory
// stays bounded, and a failed server is no reason to give up the login.

#include "network/http/HttpClient.h"
#include "network/http/HttpSettings.h"
#include "network/http/ServerList.h"
#include "tests/network/http/support/FilePeerSuite.h"
#include "tests/support/ProcessMemory.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

QJsonObject fault(const char* name, qint64 bytes = 0, int seconds = 0)
{
    QJsonObject spec{{"fault", name}};
    if (bytes > 0)
        spec.insert("bytes", static_cast<double>(bytes));
    if (seconds > 0)
        spec.insert("seconds", seconds);
    return spec;
}

constexpr qint64 kMiB = 1024 * 1024;

class HostileReply : public FilePeerSuite
{ };

// Each GET of a reply kept in memory: what it answers, how many requests it
// makes, and that the process grows by little however much the server sends.
TEST_F(HostileReply, GetRepliesStayWithinTheirLimits)
{
    struct Case
    {
        const char* name;
        QJsonObject page;
        int code;
        int requests;
        int status;
    };
    const std::vector<Case> cases = {
        // 64 MiB sent: the whole of it was kept, as text three times over.
        {"endless body", fault("endless", 64 * kMiB), CHttpClient::kTooLarge, 1, 0},
        {"announced too long", QJsonObject{{"body", QString(9 * kMiB, QLatin1Char('x'))}}, CHttpClient::kTooLarge, 1,
            0},
        // Not unpacked: a few hundred KiB of bytes that are no reply.
        {"gzip bomb", fault("gzipBomb", 256 * kMiB), CURLE_OK, 1, 200},
        {"cut short", fault("truncated"), CURLE_PARTIAL_FILE, 5, 0},
        {"HTTP 500", fault("status"), CURLE_OK, 1, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setConfig({{"pages", QJsonObject{{"reply", c.page}}}});
        peer->clearRequests();
        const long before = velta_test::residentKiB();
        CHttpClient client;
        std::wstring reply;
        EXPECT_EQ(client.get(peer->url("reply").toStdWString(), reply), c.code);
        EXPECT_EQ(client.httpStatus(), c.status);
        EXPECT_EQ(peer->requestsTo("reply").size(), c.requests);
        EXPECT_LT(reply.size(), static_cast<size_t>(CHttpClient::kReplyLimit));
        const long grown = velta_test::residentKiB() - before;
        std::printf("%s: resident size grew by %ld KiB\n", c.name, grown);
        EXPECT_LT(grown, 64 * 1024);
    }
}

TEST_F(HostileReply, AHangingReplyEndsAtTheTimeLimitOfTheWholeRequest)
{
    peer->setConfig({{"pages", QJsonObject{{"reply", fault("hang", 0, 60)}}}});
    CHttpClient client;
    client.setTimeoutSeconds(1);
    std::wstring reply;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.get(peer->url("reply").toStdWString(), reply), CURLE_OPERATION_TIMEDOUT);
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(HostileReply, DownloadsStopAtTheirLimitAndLeaveNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(peer->putFile("big", QByteArray(3 * kMiB, 'b')));
    ASSERT_TRUE(peer->putFile("small", QByteArray(kMiB / 2, 's')));
    struct Case
    {
        const char* name;
        QString file;
        QJsonObject rules;
        int result;
    };
    const std::vector<Case> cases = {
        {"endless body", "endless", fault("endless", 256 * kMiB), CHttpClient::kTooLarge},
        {"announced larger than the limit", "big", QJsonObject{}, CHttpClient::kTooLarge},
        {"within the limit", "small", QJsonObject{}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setConfig({{"downloads", QJsonObject{{c.file, c.rules}}}});
        const QString target = dir.filePath(c.file);
        CHttpClient client;
        client.setDownloadLimit(2 * kMiB);
        qint64 offset = 0;
        EXPECT_EQ(
            client.download(peer->url("base/download.do?id=" + c.file).toStdWString(), target.toStdWString(), offset),
            c.result);
        EXPECT_EQ(QFile::exists(target), c.result == 200);
        EXPECT_FALSE(QFile::exists(target + CHttpClient::kTempSuffix));
    }
}

TEST_F(HostileReply, AnErrorBodyThatNeverEndsIsNotReadToTheEnd)
{
    QTemporaryDir dir;
    // The limit of a file covers a body under 200 or 206; one under any
    // other status is dropped, and cut at the reply limit.
    peer->setConfig({{"downloads", QJsonObject{{"gone", QJsonObject{{"fault", "endless"}, {"status", 404}}}}}});
    CHttpClient client;
    qint64 offset = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.download(
                  peer->url("base/download.do?id=gone").toStdWString(), dir.filePath("gone").toStdWString(), offset),
        CHttpClient::kTooLarge);
    EXPECT_LT(timer.elapsed(), 60000);
}

TEST_F(HostileReply, PostAndUploadRepliesStayWithinTheirLimits)
{
    // The peer's "echo" answers with what it got: a body larger than the
    // reply limit comes back larger.
    CHttpClient client;
    client.setReplyLimit(1024);
    QString reply;
    EXPECT_EQ(
        client.post(peer->url("echo"), {}, QString(), QString(4096, QLatin1Char('e')), reply), CHttpClient::kTooLarge);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(client.post(peer->url("echo"), {}, QString(), QStringLiteral("short"), reply), CURLE_OK);
    EXPECT_TRUE(reply.contains(QStringLiteral("short")));
}

// A server list that failed in any of these ways may be repaired: the login
// tries again rather than giving up for good.
TEST_F(HostileReply, AFailedServerListIsNeverFatal)
{
    const std::vector<std::pair<const char*, QJsonObject>> cases = {
        {"HTTP 500", fault("status")},
        {"HTTP 500 with a refusal", QJsonObject{{"fault", "status"}, {"body", R"({"code":"0401","msg":"x"})"}}},
        {"gzip bomb", fault("gzipBomb")},
        {"endless body", fault("endless", 64 * kMiB)},
        {"cut short", fault("truncated")},
        {"not JSON", QJsonObject{{"body", "<html>busy</html>"}}},
        {"code of the wrong type", QJsonObject{{"body", R"({"code":0,"msg":"x"})"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        peer->setConfig({{"ask", c.second}});
        CServerInfo message;
        CServerInfo resource;
        bool fatal = true;
        const std::wstring error =
            requestServerList(peer->host().toStdWString(), peer->port(), message, resource, fatal);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fatal);
    }
}

} // namespace
