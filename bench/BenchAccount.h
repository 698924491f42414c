#pragma once

// The account the benchmarks generate their data in: a data centre over a
// fresh folder (no secret store, nothing written outside the folder) with its
// database open and "me" as the current user.

#include "foundation/LocalEnvironment.h"
#include "foundation/SecretStore.h"
#include "model/Entities.h"
#include "model/store/DataCenter.h"

#include <QString>

#include <memory>

namespace bench {

class NoSecretStore : public ISecretStore
{
public:
    Result writeSecret(const QString&, const QString&) override { return Result::Unavailable; }
    Result readSecret(const QString&, QString&) override { return Result::Unavailable; }
    Result deleteSecret(const QString&) override { return Result::Unavailable; }
};

inline std::unique_ptr<CDataCenter> openAccount(const QString& root)
{
    CLocalEnvironmentOptions options;
    options.rootDir = root;
    options.secretStore = std::make_shared<NoSecretStore>();
    options.autoStartDir = root + QStringLiteral("/autostart");
    auto center = std::make_unique<CDataCenter>(std::make_unique<CLocalEnvironment>(options));
    center->installModelContext();
    center->openDatabase((root + QStringLiteral("/Users/me/db/ZU.db")).toStdWString());
    CUser me;
    me.id = L"me";
    me.name = L"Me";
    center->setCurrentUser(me);
    return center;
}

} // namespace bench
