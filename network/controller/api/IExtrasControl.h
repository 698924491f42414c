#pragma once

#include <QString>
#include <QtGlobal>

#include "network/controller/api/WindowTypes.h"

#include <string>

// Company applications, the work circle, updates and remote assistance.
// GUI thread only.
class IExtrasControl
{
public:
    virtual ~IExtrasControl() = default;

    // ---- applications ----
    // AppListLoaded follows.
    virtual void requestAppList(const std::wstring& departmentId) = 0;
    // Clears the application's unread count.
    virtual void openApp(const std::wstring& appId) = 0;
    // The address with its placeholders (ticket, mac, userId, ...) expanded.
    virtual std::wstring appUrl(const std::wstring& url, const std::wstring& rootDepartmentId) = 0;

    // ---- work circle ----
    // CircleCounters follows.
    virtual void requestCircle() = 0;
    virtual void clearCircleUnread() = 0;
    virtual std::wstring circleUrl() = 0;

    // ---- updates ----
    // True when the last check found a newer version whose package is
    // present and passed the signer check: only such a version is offered.
    virtual bool newestVersion(std::wstring& version, std::wstring& notes, std::wstring& installerPath) = 0;
    // Where the newer version stands; for a refused package, why.
    virtual UpdatePackage updatePackage(std::wstring& refusal) = 0;
    // Empty when the package passes the signer check, else the reason.
    virtual QString verifyUpdatePackage(const QString& installerPath) = 0;

    // ---- remote assistance ----
    // Remote* notifications follow, with the peer's id as text.
    virtual void requestRemoteControl(const std::wstring& peerId, quintptr window) = 0;
    virtual void acceptRemoteControl(const std::wstring& peerId, quintptr window) = 0;
    virtual void refuseRemoteControl(const std::wstring& peerId) = 0;
    virtual void cancelRemoteControl(const std::wstring& peerId) = 0;
    virtual bool isRemoteControlPeer(const std::wstring& userId) = 0;
};
