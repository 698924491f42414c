/*
 * Copies presence records and converts a status to and from its word. The conversion loses detail:
 * "Online" becomes 0, while "away" or an empty text becomes 1 and is written back as "offline".
 */
#include "model/State.h"

#include <QString>

CState::CState()
{
    kind = KindState;
}

CState::CState(const CState& other) : CDataBase()
{
    kind = KindState;
    copy(other);
}

CState& CState::operator=(const CState& other)
{
    copy(other);
    return *this;
}

CState::~CState() = default;

void CState::copy(const CBasicData& other)
{
    const CState* o = copySource<CState>(other);
    // Checked before the base copy, so a null source changes nothing.
    if (!o)
        return;
    CDataBase::copy(other);
    paths = o->paths;
    status = o->status;
    time = o->time;
}

std::int32_t stateFromText(const std::wstring& text)
{
    return QString::fromStdWString(text).toUpper() == QLatin1String("ONLINE") ? PresenceOnline
                                                                               : PresenceOffline;
}

std::wstring stateName(std::int32_t status)
{
    return status == PresenceOnline ? L"online" : L"offline";
}
