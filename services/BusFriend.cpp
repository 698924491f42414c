#include "services/BusFriend.h"

CBusFriend::CBusFriend(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusFriend::~CBusFriend()
{
    leaveBus();
}

void CBusFriend::listFriend(const std::wstring& md5)
{
    sendRequest(ActionCode::listFriend, QJsonObject{{QStringLiteral("md5"), QString::fromStdWString(md5)}});
}

void CBusFriend::addFriend(const std::wstring& userId, const std::wstring& userName, const std::wstring& greeting)
{
    (void)userName;
    sendRequest(ActionCode::addFriend,
        QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)},
            {QStringLiteral("message"), QString::fromStdWString(greeting)}});
}

void CBusFriend::acceptFriend(const std::wstring& mesSvrId)
{
    sendRequest(ActionCode::acceptFriend, QJsonObject{{QStringLiteral("id"), QString::fromStdWString(mesSvrId)}});
}

void CBusFriend::removeFriend(const std::wstring& userId)
{
    sendRequest(ActionCode::removeFriend, QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)}});
}
