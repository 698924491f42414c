/*
 * Implements the engine as a stub: the bool operations return false, the candidate is empty, and
 * the stored owner is never called back.
 */
#include "files/P2P.h"

CP2P::CP2P(P2PInterface* owner)
    : m_owner(owner)
{
}

CP2P::~CP2P() = default;

bool CP2P::connectTurn(const TurnSettings&)
{
    return false;
}

std::wstring CP2P::localCandidate() const
{
    return std::wstring();
}

void CP2P::setPeerCandidate(const std::wstring&)
{
}

bool CP2P::sendFile(const std::wstring&)
{
    return false;
}

bool CP2P::receiveFile(const std::wstring&)
{
    return false;
}

void CP2P::cancel()
{
}
