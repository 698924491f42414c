#pragma once

#include "platform/TokenCertificates.h"

#include <QString>

#include <functional>
#include <list>
#include <string>
#include <vector>

class CLocalEnvironment;
class CSession;
class CUser;

// Login, logout, the account's settings, the server address, the USB key and
// single sign-on. Every operation is called on the GUI thread; those that
// talk to the server return at once and report through UI notifications
// (UiNotifyModule::Login and LoginLost for the login operations).
class IAccountControl
{
public:
    virtual ~IAccountControl() = default;

    // The local paths and the per-user and global settings; read and changed
    // in place on the GUI thread. Null before the core is built.
    virtual CLocalEnvironment* localEnvironment() = 0;

    // Readies, off the GUI thread, what a login's first steps would load on
    // their way, while the login window waits for the user; sends nothing.
    virtual void prepareLogin() = 0;
    // The account a login is expected for, whose store was opened while the
    // login window waits or the server checks the password: its user id and
    // its recent conversations as stored, in list order. Not logged in by
    // it: the login's reply may still name another account, or fail. False
    // when there is none (no remembered account for the name, a first
    // login on this computer, the store not open yet, the login failed).
    virtual bool expectedAccount(std::wstring& userId, std::vector<CSession>& sessions) = 0;
    // Called on the GUI thread, in a later turn, whenever what
    // expectedAccount answers may have changed; null stops the calls.
    virtual void setExpectedAccountHandler(std::function<void()> changed) = 0;
    virtual void login(const std::wstring& name, const std::wstring& password, bool autoLogin) = 0;
    // Ends the session, or abandons a login in progress.
    virtual void logout() = 0;
    // True when a login was started; otherwise a failed Login notification
    // tells why.
    virtual bool ssoLogin(const QString& name, const QString& token) = 0;
    virtual void loginWithToken(const std::wstring& token) = 0;
    // A login token of the desktop's token service; empty when none.
    virtual std::wstring fetchDesktopToken() = 0;
    // The identities on the USB key, for deployments that log in with one;
    // false when this deployment has no USB-key login.
    virtual bool readKeyCertificates(std::list<TokenIdentity>& identities) = 0;
    // Stores the server address in the global settings.
    virtual void setServer(const std::wstring& host, int port) = 0;
    // Frees the duplicate-login marker (at the end of the program).
    virtual void clearLoginGuard() = 0;

    // The signed-in user.
    virtual bool getCurrentUser(CUser& out) = 0;
    // Sends the signed-in user's edited details; UserChanged follows.
    virtual void modifyUser(const CUser& user) = 0;
    // The change-password page; empty when the server gave none.
    virtual std::wstring editPasswordUrl() = 0;
    // The page the server named at login (the change-password page) with
    // its placeholders expanded; empty when none. The tray's "修改密码".
    virtual std::wstring serverAppUrl() = 0;
};
