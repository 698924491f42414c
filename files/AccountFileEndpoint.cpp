/*
 * Answers for the file server of the signed-in account by asking the data centre on each call,
 * keeping nothing between calls; without a data centre the answers are empty texts.
 */
#include "files/AccountFileEndpoint.h"

#include "foundation/LocalEnvironment.h"
#include "model/store/DataCenter.h"

std::wstring CAccountFileEndpoint::resourceUrl(const std::wstring& path, bool withTicket) const
{
    CDataCenter* data = dataCenter();
    return data ? data->resourceUrl(path, withTicket) : std::wstring();
}

std::wstring CAccountFileEndpoint::ticket() const
{
    CDataCenter* data = dataCenter();
    return data ? data->ticket() : std::wstring();
}

std::wstring CAccountFileEndpoint::deviceId() const
{
    CDataCenter* data = dataCenter();
    return data ? data->localEnvironment().deviceInfo().deviceId : std::wstring();
}
