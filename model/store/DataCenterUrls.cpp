// Addresses and display texts made from the login state.
#include "model/store/DataCenter.h"

#include "foundation/StringUtil.h"
#include "foundation/UrlUtil.h"

#include <QByteArray>

std::wstring CDataCenter::signedUrl(const CServerInfo& server, const std::wstring& path, bool withTicket) const
{
    std::wstring url = L"https://" + server.ip + L":" + std::to_wstring(server.httpsPort) + L"/" + path;
    if (!withTicket)
        return url;
    // The values are encoded: a ticket holding "+" or "/" must reach the
    // server as it is, and a path that already has a query gets "&".
    url += path.find(L'?') == std::wstring::npos ? L"?" : L"&";
    url += L"ticket=" + percentEncode(ticket()) + L"&mac=" + percentEncode(deviceIdentifier());
    return url;
}

std::wstring CDataCenter::serverUrl(const std::wstring& path, bool withTicket) const
{
    return signedUrl(connServer(), path, withTicket);
}

std::wstring CDataCenter::resourceUrl(const std::wstring& path, bool withTicket) const
{
    return signedUrl(resourceServer(), path, withTicket);
}

std::wstring CDataCenter::expandAppUrl(const std::wstring& urlTemplate, const std::wstring& rootDepartmentId) const
{
    CUser user;
    CLoginSettings settings;
    std::wstring ticketText;
    std::wstring login;
    QString sso;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        user.copy(m_currentUser);
        settings = m_loginSettings;
        ticketText = m_ticket;
        login = m_loginName;
        sso = m_ssoIdentity;
    }

    std::wstring url = joinUrl(urlTemplate, settings.appUrl);
    url = replaceAllW(url, L"${ticket}", percentEncode(ticketText));
    url = replaceAllW(url, L"${mac}", percentEncode(deviceIdentifier()));
    url = replaceAllW(url, L"${userId}", percentEncode(user.id));
    url = replaceAllW(url, L"${loginId}", percentEncode(login));
    url = replaceAllW(url, L"${userLoginId}", percentEncode(login));
    url = replaceAllW(url, L"${deviceType}", L"pc");
    url = replaceAllW(url, L"${rootDeptId}", percentEncode(rootDepartmentId));
    if (!sso.isEmpty()) {
        // The identity's 8-bit text is UTF-8 on this platform, whatever the
        // locale of the process.
        const QByteArray encoded = sso.toUtf8().toBase64();
        url = replaceAllW(url, L"${oaauthidBase64}", QString::fromLatin1(encoded).toStdWString());
    }
    return url;
}

std::wstring CDataCenter::cloudDiskName() const
{
    // Characters are counted as UTF-16 units, as the name's other users do.
    QString name = QString::fromStdWString(currentUserCopy().name);
    if (name.size() > 3)
        name = name.left(2) + QLatin1Char('.');
    return (name + QStringLiteral("的微盘")).toStdWString();
}
