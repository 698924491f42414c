#pragma once

#include "services/ServiceBase.h"

#include <QtGlobal>

#include <mutex>
#include <string>

// Remote assistance: asking a peer to share a screen, and answering a peer
// that asks.
class CBusRemoteControl : public CServiceBase
{
public:
    CBusRemoteControl() = default;
    explicit CBusRemoteControl(CBusinessObserverManager* bus);
    ~CBusRemoteControl() override;

    // True when the user is the peer of the running assistance.
    bool isActivePeer(const std::wstring& userId) const;
    void acceptRemoteControl(const std::wstring& peerId, quintptr window);
    void refuseRemoteControl(const std::wstring& peerId);
    void cancelRemoteControl(const std::wstring& peerId);
    void requestRemoteControl(const std::wstring& peerId, quintptr window);

private:
    mutable std::mutex m_mutex;
    std::wstring m_activePeer;
};
