/*
 * Builds the device identity from fixed wire values, the build's version text and a fresh
 * identifier.
 */
#include "foundation/DeviceIdentity.h"

#include "foundation/IdUtil.h"

#include <QString>

#ifndef VELTA_VERSION
#error "VELTA_VERSION must name the client version"
#endif

const wchar_t* const kWireDeviceType = L"pc-windows";
const wchar_t* const kWireOs = L"windows";
const wchar_t* const kWireDeviceName = L"vu";
const wchar_t* const kWireDeviceIp = L"127.0.0.1";

std::wstring clientVersion()
{
    return QStringLiteral(VELTA_VERSION).toStdWString();
}

std::wstring newDeviceId()
{
    return newUuidW();
}

// Each object draws its own deviceId, so code that must present one identity has to share one
// object.
CDeviceInfo::CDeviceInfo()
    : deviceType(kWireDeviceType)
    , os(kWireOs)
    , deviceName(kWireDeviceName)
    , ip(kWireDeviceIp)
    , deviceId(newDeviceId())
    , version(clientVersion())
{
}
