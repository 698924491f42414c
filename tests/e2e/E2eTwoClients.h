#pragma once

#include "tests/e2e/E2eClient.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

// A suite of tests on two real clients, demo1 and demo2, logged in to one
// local server for the whole suite.
class E2eTwoClients : public ::testing::Test
{
protected:
    // Starts the server and both clients; with allFeatures the clients are
    // first pointed at every feature the server serves (its
    // "configure-client": cloud disk, update pins, the CA of its web pages).
    // The server gets the extra arguments (such as "--control-stdin").
    static void startBoth(bool allFeatures, const QStringList& serverArguments = {})
    {
        server = std::make_unique<E2eServer>();
        server->setUpdateOffers(allFeatures);
        if (!server->start(serverArguments))
            return;
        demo1 = std::make_unique<E2eClient>(QStringLiteral("demo1"), server->httpsPort(), server->caFile());
        demo2 = std::make_unique<E2eClient>(QStringLiteral("demo2"), server->httpsPort(), server->caFile());
        if (allFeatures)
            configured = demo1->configure(*server, QStringLiteral("demo1"))
                + demo2->configure(*server, QStringLiteral("demo2"));
        demo1->start(QStringLiteral("demo1"), QStringLiteral("demo1pass"));
        demo2->start(QStringLiteral("demo2"), QStringLiteral("demo2pass"));
    }

    static void stopBoth()
    {
        if (demo1) {
            EXPECT_TRUE(demo1->stop());
        }
        if (demo2) {
            EXPECT_TRUE(demo2->stop());
        }
        demo1.reset();
        demo2.reset();
        server.reset();
    }

    // Both main windows exist.
    void SetUp() override
    {
        ASSERT_TRUE(demo1 && demo2) << "the local server did not start";
        ASSERT_EQ(configured.toStdString(), "");
        ASSERT_EQ(demo1->waitForMainWindow().toStdString(), "");
        ASSERT_EQ(demo2->waitForMainWindow().toStdString(), "");
    }

    // demo1 sends a text from its chat with demo2 and it is acknowledged
    // (sent: demo1's row of it). demo2's chat with demo1 opens first: on a
    // display without a window manager the window shown last takes the
    // keyboard, and a menu of demo1's closes when its client loses it.
    static void sendTextFromDemo1(const QString& text, E2eClient::Row* sent)
    {
        ASSERT_EQ(demo2->run(QStringLiteral("open u014 0")), QString());
        for (const QString& line : {QStringLiteral("open u015 0"), QStringLiteral("text ") + text, QStringLiteral("send")})
            ASSERT_EQ(demo1->run(line), QString()) << line.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return demo1->findRow(text, sent) && sent->status >= 2; }, velta_test::waitLimitMs(30000)))
            << demo1->dumpRows().toStdString();
    }

    inline static std::unique_ptr<E2eServer> server;
    inline static std::unique_ptr<E2eClient> demo1;
    inline static std::unique_ptr<E2eClient> demo2;
    inline static QString configured;
};
