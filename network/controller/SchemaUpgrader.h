#pragma once

#include "model/store/SchemaUpgradeResult.h"

#include <string>

// The object the local schema upgrade runs on: it brings the open account
// database to this client's columns. It holds nothing and sees no received
// object.
class CSchemaUpgrader
{
public:
    // Runs the steps newer than the stored version on the data centre's
    // open database.
    SchemaUpgradeResult upgradeLocalSchema(const std::wstring& storedVersion, const std::wstring& clientVersion);
};
