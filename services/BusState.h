#pragma once

#include "services/ServiceBase.h"

// Presence: the online list of the user's organisations and its pushes.
class CBusState : public CServiceBase
{
public:
    CBusState() = default;
    explicit CBusState(CBusinessObserverManager* bus);
    ~CBusState() override;

    // Sends "listOnline" {corpId: the user's organisations joined with ","}.
    void listOnline();
    // Sends "unsubscribe" with empty data and empties the presence store.
    void unsubscribe();

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;

    void onListOnline(const QJsonObject& reply);
    void onStatus(const QJsonObject& push);
};
