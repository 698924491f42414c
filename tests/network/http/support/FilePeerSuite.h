// A test suite that shares one HTTPS file peer between its tests: the peer
// starts once per suite, and every test begins with a fresh configuration,
// an empty request record and the peer's CA as the only trusted one.
#pragma once

#include "network/http/HttpSettings.h"
#include "tests/network/http/support/FilePeer.h"

#include <gtest/gtest.h>

class FilePeerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = new FilePeer;
        peerStarted = peer->start();
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(peerStarted) << peer->errorText().toStdString();
        CHttpSettings::reset();
        CHttpSettings::setCaFile(peer->caFile());
        peer->setConfig({});
        peer->clearRequests();
    }
    void TearDown() override { CHttpSettings::reset(); }

    static inline FilePeer* peer = nullptr;
    static inline bool peerStarted = false;
};
