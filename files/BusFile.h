#pragma once

#include "services/ServiceBase.h"

#include <QString>

#include <list>
#include <mutex>
#include <string>

class CFileInfo;

// File transfers between users: offline uploads handed over in a chat
// message and online offers. Keeps the list of transfers in progress.
class CBusFile : public CServiceBase
{
public:
    CBusFile() = default;
    explicit CBusFile(CBusinessObserverManager* bus);
    ~CBusFile() override;

    // Lists a new offline transfer and starts its upload; fills out for the
    // chat window's transfer row. Always answers the empty text.
    std::wstring sendOfflineFile(const std::wstring& targetId, int belong, const std::wstring& localPath,
        int callback, CFileInfo* out);
    // Accepts an offered file into the path.
    void receiveFile(const std::wstring& fileId, const std::wstring& savePath);
    void cancelTransfer(const std::wstring& fileId);
    // Cancels every listed transfer not yet being cancelled.
    void cancelAll();
    void switchToOffline(const std::wstring& fileId);
    bool hasTransfers() const;
    // Appends copies of the transfers with that conversation (the caller
    // frees them); true when there are any.
    bool hasTransfersWith(const std::wstring& conversationId, std::list<CFileInfo*>& out) const;

private:
    mutable std::mutex m_mutex;
    std::list<CFileInfo*> m_transfers;
};
