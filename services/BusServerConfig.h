#pragma once

#include "services/ServiceBase.h"

// The server-side client configuration: the module table the server keeps
// per organisation. Asked for as soon as the connection is up.
class CBusServerConfig : public CServiceBase
{
public:
    CBusServerConfig() = default;
    explicit CBusServerConfig(CBusinessObserverManager* bus);
    ~CBusServerConfig() override;

    // Sends "clientConfig" {"terminal": "pc", "md5": the installed table's md5}.
    void requestClientConfig();

    bool onResponse(const QJsonObject& reply) override;
    // A new configuration (md5 other than the installed one) is written to
    // sc.db, installed and announced with module 42.
    void onClientConfigReply(const QJsonObject& reply);
};
