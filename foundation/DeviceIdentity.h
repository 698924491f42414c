#pragma once

#include <string>

// What the server knows a client by. The wire values name the desktop client
// as the server's protocol defines it; the server knows no other values, so
// they stay as they are on every platform.
extern const wchar_t* const kWireDeviceType; // "pc-windows"
extern const wchar_t* const kWireOs;         // "windows"
extern const wchar_t* const kWireDeviceName; // "vu"
extern const wchar_t* const kWireDeviceIp;   // "127.0.0.1"

// The client's own version ("3.0.7.1").
std::wstring clientVersion();

// A new random identifier, 36 characters: lower-case hex in 8-4-4-4-12
// groups, no braces. Made anew at every start; nothing stores it.
std::wstring newDeviceId();

// The device identity, filled once when the local environment is built.
class CDeviceInfo
{
public:
    CDeviceInfo();

    std::wstring deviceType;
    std::wstring os;
    std::wstring deviceName;
    std::wstring ip;
    std::wstring deviceId;
    std::wstring version;
};
