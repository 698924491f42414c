/*
 * Lets a test start work through files() or list() and then ask what came of it. Transfer reports
 * are collected in arrival order by a recorder that finished() filters by id, while prompts()
 * reads the messages among the UI events the base fixture gathers. Both views look back over
 * everything since set-up, so a test interested in one step has to remember where it began.
 */
#pragma once

// The file services on the whole core, logged in against the messaging peer
// and the HTTPS file peer, with a recorder of transfer reports.

#include "tests/services/support/ServiceFixture.h"

#include "files/BusFile.h"
#include "files/BusOfflineFileTransfer.h"
#include "files/BusOnlineTransfer.h"
#include "files/FileTransferList.h"
#include "model/FileInfo.h"
#include "network/http/TransferObserver.h"

#include <QFile>

#include <mutex>

// One report in a common form, so that all kinds share a single ordered list.
struct TransferEvent
{
    int kind = 0; // 1 progress, 2 finished, 3 text
    std::wstring id;
    // The percentage for progress, the status for a finish, and 0 for a text, whose wording is not
    // kept.
    int number = 0;
};

// Records every transfer report the bus delivers (GUI thread).
class TransferRecorder : public CTransferObserver
{
public:
    void onProgress(const std::wstring& id, int percent) override { events.push_back({1, id, percent}); }
    void onFinished(const std::wstring& id, int status) override { events.push_back({2, id, status}); }
    void onText(const std::wstring& id, const std::wstring&) override { events.push_back({3, id, 0}); }

    // Returns every finish status for the id, oldest first. A transfer reported finished twice
    // gives two entries, and one never finished gives an empty vector, so tests can detect
    // duplicates.
    std::vector<int> finished(const std::wstring& id) const
    {
        std::vector<int> out;
        for (const TransferEvent& e : events) {
            if (e.kind == 2 && e.id == id)
                out.push_back(e.number);
        }
        return out;
    }

    std::vector<TransferEvent> events;
};

class FilesFixture : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // The recorder exists only between the base fixture's set-up and tear-down; TearDown()
        // drops it first for the same reason.
        transfers = std::make_unique<TransferRecorder>();
    }
    void TearDown() override
    {
        transfers.reset();
        ServiceFixture::TearDown();
    }

    CBusFile& files() { return *sower.facade()->file; }
    CFileTransferList& list() { return files().transfers(); }

    QString makeFile(const QString& name, const QByteArray& content)
    {
        const QString path = root.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // A record as a listed transfer would hold it.
    static CFileInfo record(const std::wstring& id, const std::wstring& name, bool incoming, bool online,
        const std::wstring& peer = L"u2", int belong = SessionUser)
    {
        // An incoming record goes from peer to u1, or to g1 when belong is SessionGroup; an
        // outgoing one goes from u1 to peer whatever belong says. The local path is only text: no
        // file is created.
        CFileInfo info;
        info.id = id;
        info.name = name;
        info.des = incoming ? 1 : 0;
        info.waiting = online ? 1 : 0;
        info.belong = belong;
        if (incoming) {
            info.sourceId = peer;
            info.targetId = belong == SessionGroup ? L"g1" : L"u1";
        } else {
            info.sourceId = L"u1";
            info.targetId = peer;
        }
        info.localPath = L"/tmp/" + name;
        return info;
    }

    // The prompt texts of MessageAdded notifications from index from on.
    std::vector<std::wstring> prompts(size_t from = 0) const
    {
        std::vector<std::wstring> out;
        for (size_t i = from; i < ui->events.size(); ++i) {
            const UiEvent& e = ui->events[i];
            if (e.module != UiNotifyModule::MessageAdded || !e.payload)
                continue;
            // The cast is unchecked and relies on MessageAdded carrying a CMessage; the module
            // test above must stay ahead of it.
            const auto* message = static_cast<const CMessage*>(e.payload.get());
            if (message->attachment && message->attachment->kind == MsgPrompt)
                out.push_back(message->attachment->text);
        }
        return out;
    }

    std::unique_ptr<TransferRecorder> transfers;
};
