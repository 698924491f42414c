/*
 * Ties an observer to its bus from construction until leaveBus, and supplies handlers that do
 * nothing, so a service overrides just those it needs.
 */
#include "network/BusinessObserver.h"

#include "network/BusinessObserverManager.h"

CBusinessObserver::CBusinessObserver()
    : CBusinessObserver(CBusinessObserverManager::current())
{
}

CBusinessObserver::CBusinessObserver(CBusinessObserverManager* bus)
    : m_bus(bus)
{
    if (bus)
        bus->addObserver(this);
}

CBusinessObserver::~CBusinessObserver()
{
    leaveBus();
}

void CBusinessObserver::leaveBus()
{
    // The exchange hands the bus to one caller only, so a repeated leaveBus removes nothing.
    if (CBusinessObserverManager* bus = m_bus.exchange(nullptr))
        bus->removeObserver(this);
}

bool CBusinessObserver::onResponse(const QJsonObject&)
{
    return true;
}

bool CBusinessObserver::onRequest(const QJsonObject&)
{
    return true;
}

bool CBusinessObserver::onState(int, const QJsonObject&)
{
    return true;
}

void CBusinessObserver::onLater()
{
}
