#include "files/BusFile.h"

#include "model/FileInfo.h"

CBusFile::CBusFile(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusFile::~CBusFile()
{
    leaveBus();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CFileInfo* info : m_transfers)
        deleteData(info);
    m_transfers.clear();
}

std::wstring CBusFile::sendOfflineFile(const std::wstring&, int, const std::wstring&, int, CFileInfo*)
{
    logUnavailable("CBusFile::sendOfflineFile");
    return std::wstring();
}

void CBusFile::receiveFile(const std::wstring&, const std::wstring&)
{
    logUnavailable("CBusFile::receiveFile");
}

void CBusFile::cancelTransfer(const std::wstring&)
{
    logUnavailable("CBusFile::cancelTransfer");
}

void CBusFile::cancelAll()
{
    // Nothing is listed while this build starts no transfer.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_transfers.empty())
        logUnavailable("CBusFile::cancelAll");
}

void CBusFile::switchToOffline(const std::wstring&)
{
    logUnavailable("CBusFile::switchToOffline");
}

bool CBusFile::hasTransfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_transfers.empty();
}

bool CBusFile::hasTransfersWith(const std::wstring& conversationId, std::list<CFileInfo*>& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool found = false;
    for (const CFileInfo* info : m_transfers) {
        if (info->sessionId() != conversationId)
            continue;
        out.push_back(static_cast<CFileInfo*>(cloneData(info)));
        found = true;
    }
    return found;
}
