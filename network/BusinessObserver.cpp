#include "network/BusinessObserver.h"

#include "network/BusinessObserverManager.h"

CBusinessObserver::CBusinessObserver()
    : CBusinessObserver(CBusinessObserverManager::current())
{
}

CBusinessObserver::CBusinessObserver(CBusinessObserverManager* bus)
    : m_bus(bus)
{
    if (m_bus)
        m_bus->addObserver(this);
}

CBusinessObserver::~CBusinessObserver()
{
    leaveBus();
}

void CBusinessObserver::leaveBus()
{
    if (m_bus) {
        m_bus->removeObserver(this);
        m_bus = nullptr;
    }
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
