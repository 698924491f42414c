#pragma once

#include <QString>

#include <string>

// Where the desktop's single-sign-on front end is reached on the session bus.
struct CDesktopTokenService
{
    QString service;   // bus name
    QString path;      // object path
    QString interface; // interface holding getToken
    int timeoutMs = 2000;
};

// A source of the desktop single-sign-on token; tests replace it.
class IDesktopTokenSource
{
public:
    virtual ~IDesktopTokenSource();
    // The token, or the empty text when none is available.
    virtual std::wstring fetchToken() = 0;
};

// Asks the front end's getToken over the session bus, waiting at most the
// service's time-out. The call is made only when all three names are valid
// D-Bus names; the token is never logged.
class CDBusDesktopTokenSource : public IDesktopTokenSource
{
public:
    explicit CDBusDesktopTokenSource(CDesktopTokenService service);
    std::wstring fetchToken() override;

private:
    CDesktopTokenService m_service;
};
