#include "services/BusUser.h"

#include "model/User.h"

CBusUser::CBusUser(CBusinessObserverManager* bus)
    : CServiceBase(bus)
{
}

CBusUser::~CBusUser()
{
    leaveBus();
}

void CBusUser::getUser(const std::wstring& userId, const std::wstring& md5)
{
    sendRequest(ActionCode::getUser,
        QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)},
            {QStringLiteral("md5"), QString::fromStdWString(md5)}});
}

void CBusUser::modUser(const CUser& user)
{
    sendRequest(ActionCode::modUser,
        QJsonObject{{QStringLiteral("name"), QString::fromStdWString(user.name)},
            {QStringLiteral("mobile"), QString::fromStdWString(user.mobile)},
            {QStringLiteral("email"), QString::fromStdWString(user.email)},
            {QStringLiteral("telephone"), QString::fromStdWString(user.telephone)},
            {QStringLiteral("signature"), QString::fromStdWString(user.signature)},
            {QStringLiteral("sex"), user.sex},
            {QStringLiteral("qq"), QString::fromStdWString(user.qq)},
            {QStringLiteral("weiXin"), QString::fromStdWString(user.weiXin)}});
}

void CBusUser::searchUser(const std::wstring& key)
{
    (void)key;
    logUnavailable("CBusUser::searchUser");
}

void CBusUser::setUser(const std::wstring& userId, bool top)
{
    sendRequest(ActionCode::setUser,
        QJsonObject{{QStringLiteral("userId"), QString::fromStdWString(userId)}, {QStringLiteral("top"), top}});
}
