// The transfer manager against the HTTPS peer: one manager, one file-server
// endpoint and a recording owner per test.
#pragma once

#include "network/http/FileServerEndpoint.h"
#include "network/http/HttpSettings.h"
#include "network/http/TransferManager.h"
#include "tests/network/http/support/FilePeer.h"
#include "tests/network/http/support/RecordingTransferOwner.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <string>

using Owner = RecordingTransferOwner;

class TransferManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start()) << peer.errorText().toStdString();
        CHttpSettings::reset();
        CHttpSettings::setCaFile(peer.caFile());
        // Must follow peer.start(), which is what makes the port known.
        endpoint.setServer(L"127.0.0.1", peer.port());
        endpoint.setTicket(L"tk");
        endpoint.setDeviceId(L"dev");
        manager.setRetryPauseMs(10);
    }
    void TearDown() override
    {
        // The manager is stopped while the endpoint, the owner and the peer still exist and before
        // the CA setting is reset.
        manager.shutdown();
        CHttpSettings::reset();
    }
    std::wstring local(const QString& name) const { return dir.filePath(name).toStdWString(); }
    int downloadsOf(const QString& fileId) const
    {
        int n = 0;
        // Each recorded request counts, so a download that was tried three times gives 3.
        for (const QJsonObject& request : peer.requestsTo("base/download.do"))
            n += request["query"].toObject()["id"].toString() == fileId ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order: the manager holds a pointer to the endpoint, so it
    // is declared after it and goes first.
    FilePeer peer;
    CFileServerEndpoint endpoint;
    QTemporaryDir dir;
    Owner owner;
    CZUHttpTransferMamager manager{&endpoint};
};
