#pragma once

#include "network/controller/api/IAccountControl.h"
#include "tests/support/CallRecorder.h"

#include "model/Session.h"
#include "model/User.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <vector>

// Records every account operation; answers from the fields below and the
// scripted answers ("ssoLogin", "readKeyCertificates", "fetchDesktopToken",
// "editPasswordUrl", "serverAppUrl").
class FakeAccountControl : public IAccountControl, public CallRecorder
{
public:
    CLocalEnvironment* environment = nullptr; // what localEnvironment gives
    CUser currentUser;
    std::list<TokenIdentity> identities; // given by readKeyCertificates
    QString ssoToken;                     // the token of the latest ssoLogin

    CLocalEnvironment* localEnvironment() override
    {
        record("localEnvironment");
        return environment;
    }
    // Called as login or logout is asked, after it is recorded.
    std::function<void()> whenAsked;
    void login(const std::wstring& name, const std::wstring& password, bool autoLogin) override
    {
        // The password is recorded only as whether one was given.
        record("login", {arg(name), arg(!password.empty()), arg(autoLogin)});
        if (whenAsked)
            whenAsked();
    }
    void prepareLogin() override { record("prepareLogin"); }
    // What expectedAccount answers: none while expectedUserId is empty.
    std::wstring expectedUserId;
    std::vector<CSession> expectedSessions;
    std::function<void()> expectedChanged;
    bool expectedAccount(std::wstring& userId, std::vector<CSession>& sessions) override
    {
        if (expectedUserId.empty())
            return false;
        userId = expectedUserId;
        sessions = expectedSessions;
        return true;
    }
    void setExpectedAccountHandler(std::function<void()> changed) override { expectedChanged = std::move(changed); }
    // As the controller tells the windows of a change of the expected account.
    void expect(const std::wstring& userId, std::vector<CSession> sessions = {})
    {
        expectedUserId = userId;
        expectedSessions = std::move(sessions);
        if (expectedChanged)
            QMetaObject::invokeMethod(QCoreApplication::instance(), expectedChanged, Qt::QueuedConnection);
    }
    void logout() override
    {
        record("logout");
        if (whenAsked)
            whenAsked();
    }
    bool ssoLogin(const QString& name, const QString& token) override
    {
        record("ssoLogin", {name, arg(!token.isEmpty())});
        ssoToken = token;
        return answerBool("ssoLogin", true);
    }
    void loginWithToken(const std::wstring& token) override { record("loginWithToken", {arg(!token.empty())}); }
    std::wstring fetchDesktopToken() override
    {
        record("fetchDesktopToken");
        return answerText("fetchDesktopToken");
    }
    bool readKeyCertificates(std::list<TokenIdentity>& out) override
    {
        record("readKeyCertificates");
        const bool used = answerBool("readKeyCertificates", false);
        if (used)
            out.insert(out.end(), identities.begin(), identities.end());
        return used;
    }
    void setServer(const std::wstring& host, int port) override { record("setServer", {arg(host), arg(port)}); }
    void clearLoginGuard() override { record("clearLoginGuard"); }
    bool getCurrentUser(CUser& out) override
    {
        record("getCurrentUser");
        out = currentUser;
        return true;
    }
    // The id, then the fields of the "modUser" request in its order: name,
    // mobile, email, telephone, signature, sex, qq, weiXin.
    void modifyUser(const CUser& user) override
    {
        record("modifyUser", {arg(user.id), arg(user.name), arg(user.mobile), arg(user.email), arg(user.telephone),
                              arg(user.signature), arg(int(user.sex)), arg(user.qq), arg(user.weiXin)});
    }
    std::wstring editPasswordUrl() override
    {
        record("editPasswordUrl");
        return answerText("editPasswordUrl");
    }
    std::wstring serverAppUrl() override
    {
        record("serverAppUrl");
        return answerText("serverAppUrl");
    }
};
