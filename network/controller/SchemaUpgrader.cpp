/*
 * Forwards the schema upgrade to the current data centre and returns its result.
 */
#include "network/controller/SchemaUpgrader.h"

#include "model/store/DataCenter.h"

SchemaUpgradeResult CSchemaUpgrader::upgradeLocalSchema(const std::wstring& storedVersion,
    const std::wstring& clientVersion)
{
    CDataCenter* data = dataCenter();
    // Before a data centre is set, no step runs and NotOpen is answered.
    if (!data) {
        SchemaUpgradeResult result;
        result.status = SchemaUpgradeResult::Status::NotOpen;
        return result;
    }
    return data->upgradeLocalSchema(storedVersion, clientVersion);
}
