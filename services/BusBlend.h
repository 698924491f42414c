#pragma once

#include "services/ServiceBase.h"

#include <QStringList>

class CQuickReply;

// The account's quick-reply phrases, kept in step with the server.
class CBusBlend : public CServiceBase
{
public:
    // Phrases travel joined by this separator; one inside a phrase becomes
    // the full-width bar so that the phrase comes back whole.
    static const QChar kSeparator;
    static const QChar kSeparatorStandIn;

    CBusBlend() = default;
    explicit CBusBlend(CBusinessObserverManager* bus);
    ~CBusBlend() override;

    // Sends "quickReply" {md5: the local digest}.
    void requestQuickReplies();
    // Saves the phrases locally, then sends "setQuickReply" {values: the
    // phrases joined with "|"}.
    void setQuickReply(const QStringList& phrases);

    bool onResponse(const QJsonObject& reply) override;

private:
    // After a login: the phrases, unless the local digest is current.
    void onLoginReply(const QJsonObject& reply);
    void onQuickReplyReply(const QJsonObject& reply);
    void onSetQuickReplyReply(const QJsonObject& reply);
};
