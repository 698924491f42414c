#pragma once

#include "services/ServiceBase.h"

#include <string>

// Partner organisations of the user's organisations and their users.
class CBusPartner : public CServiceBase
{
public:
    CBusPartner() = default;
    explicit CBusPartner(CBusinessObserverManager* bus);
    ~CBusPartner() override;

    // Sends "socialCorp" {corpId: the user's organisations}.
    void socialCorp();
    // Sends "socialUser" {corpId: the user's organisations, id: the partner}.
    void socialUser(const std::wstring& corpId);

    bool onResponse(const QJsonObject& reply) override;
    void onSocialCorp(const QJsonObject& reply);
    void onSocialUser(const QJsonObject& reply);
};
