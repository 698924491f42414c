// Real-time limits: a peer that stops answering makes a transfer give up
// instead of holding its worker for ever.

#include "network/http/HttpClient.h"
#include "network/http/HttpSettings.h"
#include "tests/network/http/support/FilePeer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <curl/curl.h>

namespace {

// Runs one upload and one download against a peer told to hold both back, and expects each to end
// with libcurl's timeout code. The stall limits are static settings shared by the process, so they
// are reset before use and again at the end.
TEST(HttpStall, StalledTransfersGiveUnderTheLowSpeedLimit)
{
    FilePeer peer;
    ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
    QTemporaryDir dir;
    CHttpSettings::reset();
    CHttpSettings::setCaFile(peer.caFile());
    CHttpSettings::setUploadStallSeconds(1);
    CHttpSettings::setDownloadStallSeconds(1);
    ASSERT_TRUE(peer.putFile("held", "data"));
    // The peer holds each answer for 20000 ms while the limits are 1 s, so the limit is reached
    // long before a reply could end the transfer normally.
    peer.setConfig({{"breakpoint", QJsonObject{{"stallMs", 20000}}},
        {"downloads", QJsonObject{{"held", QJsonObject{{"holdMs", 20000}}}}}});

    QFile file(dir.filePath("up.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'u'));
    file.close();

    CHttpClient client;
    std::wstring reply;
    EXPECT_EQ(client.upload(peer.url("base/upload/breakpoint.do").toStdWString(), {{"id", "S1"}},
                  dir.filePath("up.bin").toStdWString(), 0, reply),
        CURLE_OPERATION_TIMEDOUT);
    qint64 offset = 0;
    EXPECT_EQ(client.download(peer.url("base/download.do?id=held").toStdWString(),
                  dir.filePath("held.bin").toStdWString(), offset),
        CURLE_OPERATION_TIMEDOUT);
    CHttpSettings::reset();
}

} // namespace
