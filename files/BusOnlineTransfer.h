#pragma once

#include "files/P2P.h"
#include "foundation/DemandTimer.h"
#include "files/P2PInterface.h"
#include "services/ServiceBase.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <string>

class CBusFile;
class CBusOfflineFileTransfer;
class CFileInfo;
class CFileTransferList;
class COnlineFile;

// The online (peer-to-peer) file negotiation of the "file", "ICEURI" and
// "ICE" messages. The peer-to-peer path is switched off in this build:
// every offer is declined with "notP2P" and the peer sends the file
// offline. What stays active: the relay settings after each login, the
// answers to the peer's "change", "notP2P" and "cancel", an online record
// turning offline, and ending every listed transfer when the connection is
// lost. Ended online transfers are released by a 100 ms timer on the thread
// that built the service (the GUI thread), never inside their callbacks.
class CBusOnlineTransfer : public QObject, public CServiceBase, public FileInterface
{
public:
    explicit CBusOnlineTransfer(CBusinessObserverManager* bus);
    ~CBusOnlineTransfer() override;

    void setParts(CFileTransferList* list, CBusFile* owner, CBusOfflineFileTransfer* offline);

    // Whether offers from peers are listed (on) or declined (off, always in
    // this build, which has no engine).
    void setPeerToPeer(bool on) { m_peerToPeer = on; }
    bool peerToPeer() const { return m_peerToPeer; }

    // Accepts an online offer: creates its transfer and sends "receive".
    void receive(const CFileInfo& record);
    // Tells the peer that an online offer becomes an offline file.
    void sendChange(const CFileInfo& record);
    void requestTurnServer();
    TurnSettings turnSettings() const;

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;
    bool onState(int kind, const QJsonObject& object) override;

    void onTransferResult(const std::wstring& id, int code, const std::wstring& text) override;
    void onTransferProgress(const std::wstring& id, std::int64_t total, std::int64_t done) override;

    // Frees the online transfer of a record already taken off the list, on
    // the service's own thread.
    static void dropTransfer(const CFileInfo& record);
    // Ends every listed transfer after a lost connection.
    void onNetworkLost();
    // One release round, as the timer runs it (tests call it directly).
    void releaseQueued();
    // The failure prompt of a transfer, with the reason.
    static std::wstring failureText(const CFileInfo& record, const std::wstring& reason);

private:
    void onTurnServer(const QJsonObject& reply);
    void onFileReply(const QJsonObject& reply);
    // A "file" push from a peer, by its action word.
    void onPeerFile(const QJsonObject& data);
    void onPeerOffer(CFileInfo& record);
    void onPeerAccepted(const CFileInfo& pushed);
    void onPeerCancelled(const CFileInfo& pushed);
    void onPeerChanged(const CFileInfo& pushed);
    void onPeerNotP2P(const CFileInfo& pushed);
    void declineOffer(const CFileInfo& record);
    // The online transfer of an accepted offer, reporting to this service
    // with the relay settings at hand; the caller hands it to the record.
    COnlineFile* createOnlineFile(const CFileInfo& record);
    void sendFileAction(const std::wstring& fileId, const std::wstring& targetId, const wchar_t* action);
    void reportFailure(const CFileInfo& record, const std::wstring& reason);
    void queueRelease(const std::wstring& id);
    void releaseTransfer(const std::wstring& id);
    // The listed record with that id when the push comes from its peer.
    bool listedFromPeer(const CFileInfo& pushed, CFileInfo& out);

    CFileTransferList* m_list = nullptr;
    CBusFile* m_owner = nullptr;
    CBusOfflineFileTransfer* m_offline = nullptr;
    mutable std::mutex m_turnLock;
    TurnSettings m_turn;
    bool m_releasing = false;
    std::mutex m_queueLock;
    QList<QString> m_releaseQueue;
    std::atomic<bool> m_peerToPeer{false};
    // Every 100 ms while released transfers wait, on the service's thread.
    DemandTimer* m_releaseTimer = nullptr;
};
