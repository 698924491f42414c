#pragma once

#include "model/ServerInfo.h"

#include <cstdint>
#include <string>

// The settings of the login reply that the data centre keeps.
class CLoginSettings {
public:
    std::int32_t friendMode = 0;
    std::int32_t groupMode = 0;
    std::int32_t maxLength = 1073741824;  // 1 GiB
    std::wstring appUrl;
    // The cloud-disk network-location server: ip and httpPort.
    CServerInfo cifsServer;
    std::wstring DEDezaVazara;  // the remote-assistance server
    // Secret: never logged.
    std::wstring NNHelpAuthCode;
};
