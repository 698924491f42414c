#pragma once

#include <cstdint>
#include <string>

// One server of the server list.
class CServerInfo {
public:
    void assign(const CServerInfo& other) { *this = other; }
    void copy(const CServerInfo& other) { *this = other; }

    std::wstring serverId;
    std::wstring version;
    std::wstring ip;
    std::int32_t sslSocketPort = 0;
    std::int32_t socketPort = 0;
    std::int32_t websocketPort = 0;
    std::int32_t httpPort = 0;
    std::int32_t httpsPort = 0;
    std::int32_t filePort = 0;
    std::int32_t streamPort = 0;
    // The server's load; the server list picks the lowest.
    std::int32_t count = 9000000;
    std::uint8_t resource = 0;
};
