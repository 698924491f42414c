#include "extras/BusRemoteControl.h"

#include "network/UiNotify.h"
#include "services/ServiceBase.h"

CBusRemoteControl::CBusRemoteControl(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusRemoteControl::~CBusRemoteControl()
{
    leaveBus();
}

bool CBusRemoteControl::isActivePeer(const std::wstring& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !userId.empty() && userId == m_activePeer;
}

void CBusRemoteControl::acceptRemoteControl(const std::wstring& peerId, quintptr)
{
    logUnavailable("CBusRemoteControl::acceptRemoteControl");
    // The chat window closes its assistance tab and shows why.
    postUi(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, peerId, kUnavailableText);
}

void CBusRemoteControl::refuseRemoteControl(const std::wstring&)
{
    logUnavailable("CBusRemoteControl::refuseRemoteControl");
}

void CBusRemoteControl::cancelRemoteControl(const std::wstring&)
{
    logUnavailable("CBusRemoteControl::cancelRemoteControl");
}

void CBusRemoteControl::requestRemoteControl(const std::wstring& peerId, quintptr)
{
    logUnavailable("CBusRemoteControl::requestRemoteControl");
    postUi(UiNotifyModule::RemoteEnded, UiNotifyResult::Failed, peerId, kUnavailableText);
}
