#pragma once
// Base of every window that shows transfers. It is registered with the
// transfer notification bus for exactly its own lifetime and receives every
// record on the GUI thread; it compares the transfer id with the transfers it
// shows and ignores the others.

#include <string>

class CTransferObserver
{
public:
    CTransferObserver();
    virtual ~CTransferObserver();
    CTransferObserver(const CTransferObserver&) = delete;
    CTransferObserver& operator=(const CTransferObserver&) = delete;

    virtual void onProgress(const std::wstring& id, int percent)
    {
        (void)id;
        (void)percent;
    }
    virtual void onFinished(const std::wstring& id, int status)
    {
        (void)id;
        (void)status;
    }
    virtual void onText(const std::wstring& id, const std::wstring& text)
    {
        (void)id;
        (void)text;
    }
    // The end of a transfer as delivered: its status, and for a failure
    // what the server or the transfer said of it (empty when nothing was
    // said). A window that tells the user why overrides this; the default
    // hands the status alone to onFinished.
    virtual void onEnded(const std::wstring& id, int status, const std::wstring& reason)
    {
        (void)reason;
        onFinished(id, status);
    }
};
