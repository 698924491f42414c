/*
 * Each override first records its name and arguments as text, then, where it returns something,
 * answers from a scripted reply or from the public fields. A test therefore sets the fields or
 * scripts before driving the code, and reads the recorded calls afterwards. No state changes as a
 * result of a call, so a remote-control request does not alter what isRemoteControlPeer says
 * later.
 */
#pragma once

#include "network/controller/api/IExtrasControl.h"
#include "tests/support/CallRecorder.h"

// Records every extras operation; texts and flags from the scripted answers
// ("appUrl", "circleUrl", "verifyUpdatePackage", "isRemoteControlPeer");
// newestVersion answers from the fields below.
class FakeExtrasControl : public IExtrasControl, public CallRecorder
{
public:
    // Drives both newestVersion and updatePackage. While it is false, newestVersion offers
    // nothing, even when newVersion is filled in.
    bool hasNewVersion = false;
    std::wstring newVersion;
    std::wstring newVersionNotes;
    std::wstring installerPath;
    // Used only while hasNewVersion is false; otherwise updatePackage answers Ready whatever
    // stands here.
    UpdatePackage package = UpdatePackage::None;
    std::wstring packageRefusal;

    void requestAppList(const std::wstring& departmentId) override { record("requestAppList", {arg(departmentId)}); }
    void openApp(const std::wstring& appId) override { record("openApp", {arg(appId)}); }
    std::wstring appUrl(const std::wstring& url, const std::wstring& rootDepartmentId) override
    {
        record("appUrl", {arg(url), arg(rootDepartmentId)});
        const std::wstring scripted = answerText("appUrl");
        // An empty script counts as no script, so the given url comes back unchanged;
        // rootDepartmentId is recorded but never affects the result.
        return scripted.empty() ? url : scripted;
    }
    void requestCircle() override { record("requestCircle"); }
    void clearCircleUnread() override { record("clearCircleUnread"); }
    std::wstring circleUrl() override
    {
        record("circleUrl");
        return answerText("circleUrl");
    }
    bool newestVersion(std::wstring& version, std::wstring& notes, std::wstring& installer) override
    {
        record("newestVersion");
        // Returns before the assignments, so the caller's three strings keep what they held.
        if (!hasNewVersion)
            return false;
        version = newVersion;
        notes = newVersionNotes;
        installer = installerPath;
        return true;
    }
    // A new version to offer is ready; otherwise package and its refusal.
    UpdatePackage updatePackage(std::wstring& refusal) override
    {
        record("updatePackage");
        // Copied out on every call, also when the answer is Ready, so a text left here reaches the
        // caller then too.
        refusal = packageRefusal;
        return hasNewVersion ? UpdatePackage::Ready : package;
    }
    QString verifyUpdatePackage(const QString& path) override
    {
        record("verifyUpdatePackage", {path});
        return QString::fromStdWString(answerText("verifyUpdatePackage"));
    }
    void requestRemoteControl(const std::wstring& peerId, quintptr window) override
    {
        // The window handle is recorded in decimal: 255 becomes "255".
        record("requestRemoteControl", {arg(peerId), QString::number(window)});
    }
    void acceptRemoteControl(const std::wstring& peerId, quintptr window) override
    {
        record("acceptRemoteControl", {arg(peerId), QString::number(window)});
    }
    void refuseRemoteControl(const std::wstring& peerId) override { record("refuseRemoteControl", {arg(peerId)}); }
    void cancelRemoteControl(const std::wstring& peerId) override { record("cancelRemoteControl", {arg(peerId)}); }
    bool isRemoteControlPeer(const std::wstring& userId) override
    {
        record("isRemoteControlPeer", {arg(userId)});
        return answerBool("isRemoteControlPeer", false);
    }
};
