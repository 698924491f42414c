#pragma once

#include "files/FileTransferList.h"
#include "services/ServiceBase.h"

#include <list>
#include <memory>
#include <string>

class CBusOfflineFileTransfer;
class CBusOnlineTransfer;
class CFileInfo;
class CMessageQueue;
class IFileServerEndpoint;

// File transfers between users: files sent in a chat (offline uploads
// handed over in a file message) and the answers to online offers. Keeps
// the list of transfers in progress, shared with the two services inside
// it; handles no received object itself.
class CBusFile : public CServiceBase
{
public:
    // endpoint: where uploads go (null: the signed-in account's file server).
    explicit CBusFile(CBusinessObserverManager* bus, const IFileServerEndpoint* endpoint = nullptr);
    ~CBusFile() override;
    CBusFile(const CBusFile&) = delete;
    CBusFile& operator=(const CBusFile&) = delete;

    // Lists a new offline transfer and starts its upload; fills out for the
    // chat window's transfer row. Always answers the empty text: failures
    // come as prompt lines in the conversation.
    std::wstring sendOfflineFile(const std::wstring& targetId, int belong, const std::wstring& localPath,
        int callback, CFileInfo* out);
    // Accepts an offered file into the path.
    void receiveFile(const std::wstring& fileId, const std::wstring& savePath);
    // Cancels one transfer: its upload stops, the prompt line is stored and
    // the record leaves the list. The peer is not told.
    void cancelTransfer(const std::wstring& fileId);
    // Cancels every listed transfer, each once, in list order.
    void cancelAll();
    // Turns an online offer of the local user into an offline upload; an
    // offline record stays as it is.
    void switchToOffline(const std::wstring& fileId);
    bool hasTransfers() const;
    // Appends copies of the transfers with that conversation (the caller
    // frees them); true when there are any.
    bool hasTransfersWith(const std::wstring& conversationId, std::list<CFileInfo*>& out) const;

    // Writes a prompt line about the transfer into its conversation: stored,
    // the conversation brought to the front, MessageAdded and SessionAdded.
    void postTransferTip(const CFileInfo& record, const std::wstring& text);

    // The send queue of the services inside (null: the process-wide one).
    void setServiceQueue(CMessageQueue* queue);
    // Stops the upload workers; no callback runs afterwards.
    void shutdown();

    CFileTransferList& transfers() { return m_list; }
    CBusOfflineFileTransfer& offline() { return *m_offline; }
    CBusOnlineTransfer& online() { return *m_online; }

private:
    mutable CFileTransferList m_list;
    std::unique_ptr<CBusOnlineTransfer> m_online;
    std::unique_ptr<CBusOfflineFileTransfer> m_offline;
};
