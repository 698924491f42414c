#pragma once

#include "services/ServiceBase.h"

#include <QStringList>

// The account's quick-reply phrases, kept in step with the server.
class CBusBlend : public CServiceBase
{
public:
    CBusBlend() = default;
    explicit CBusBlend(CBusinessObserverManager* bus);
    ~CBusBlend() override;

    // Sends "quickReply" {md5: the local digest}.
    void requestQuickReplies();
    // Sends "setQuickReply" {values: the phrases joined with "|"}.
    void setQuickReply(const QStringList& phrases);

    bool onResponse(const QJsonObject& reply) override;

private:
    // After a login: the phrases, unless the local digest is current.
    void onLoginReply(const QJsonObject& reply);
};
