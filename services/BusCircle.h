#pragma once

#include "services/ServiceBase.h"

// The work circle's counters of new content, news and messages.
class CBusCircle : public CServiceBase
{
public:
    CBusCircle() = default;
    explicit CBusCircle(CBusinessObserverManager* bus);
    ~CBusCircle() override;

    // Sends "circle" without data.
    void requestCircle();

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;

    void onCircleReply(const QJsonObject& reply);
    void onCircleNewsPush(const QJsonObject& push);
    void onCircleMyNewsPush(const QJsonObject& push);
    void onCircleMessagePush(const QJsonObject& push);

private:
    // Posts module 43 with a copy of the data centre's counters.
    static void postCounters();
};
