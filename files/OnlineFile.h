#pragma once

#include "files/P2P.h"
#include "files/P2PInterface.h"
#include "services/ServiceBase.h"

#include <QObject>

#include <memory>
#include <string>

// One accepted online (peer-to-peer) file transfer: its engine, the "ICE"
// exchange with the peer and the end of the transfer, reported to its owner.
// A CFileInfo points at it without owning it; the online negotiation service
// creates and releases it.
class COnlineFile : public QObject, public CServiceBase, public P2PInterface
{
    Q_OBJECT
public:
    COnlineFile(CBusinessObserverManager* bus, std::wstring fileId, std::wstring peerId, FileInterface* owner,
        const TurnSettings& turn);
    ~COnlineFile() override;

    const std::wstring& fileId() const { return m_fileId; }
    const std::wstring& peerId() const { return m_peerId; }
    const std::wstring& localPath() const { return m_localPath; }
    void setLocalPath(const std::wstring& path) { m_localPath = path; }
    bool isReceiving() const { return m_receiving; }
    void setReceiving(bool receiving) { m_receiving = receiving; }
    CP2P& engine() { return *m_engine; }

    // The "data" text of an "ICE" message: compact JSON {fileId, info, isfail}.
    std::wstring iceData(const std::wstring& info, bool failed) const;

    bool onRequest(const QJsonObject& push) override;

    void onTurnConnected(const std::wstring& text, int result) override;
    void onPeerConnected(const std::wstring& text, int result) override;
    void onProgress(const std::wstring& text, std::int64_t total, std::int64_t done) override;
    void onTransferDone(const std::wstring& text, int result) override;

private:
    void sendIce(const std::wstring& info, bool failed);
    void reportResult(int code, const std::wstring& text);
    // Puts the received temporary file in place of the local path in one
    // step; false (and the old file kept) when that fails.
    bool placeReceivedFile();

    std::wstring m_fileId;
    bool m_receiving = false;
    std::wstring m_localPath;
    std::wstring m_peerId;
    std::unique_ptr<CP2P> m_engine;
    FileInterface* m_owner;
};
