/*
 * Builds file-server addresses from a host, port, ticket and device id that may be replaced while
 * other threads read them. One mutex guards all four, and host and port change under one lock, so
 * no address pairs an old host with a new port.
 */
#include "network/http/FileServerEndpoint.h"

#include "foundation/StringUtil.h"

const wchar_t* querySeparator(const std::wstring& url)
{
    return url.find(L'?') == std::wstring::npos ? L"?" : L"&";
}

void CFileServerEndpoint::setServer(const std::wstring& host, int httpsPort)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_host = host;
    m_port = httpsPort;
}

void CFileServerEndpoint::setTicket(const std::wstring& ticket)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_ticket = ticket;
}

void CFileServerEndpoint::setDeviceId(const std::wstring& deviceId)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_deviceId = deviceId;
}

std::wstring CFileServerEndpoint::resourceUrl(const std::wstring& path, bool withTicket) const
{
    // Held for the whole build; calling ticket() or deviceId() here would deadlock, since they
    // take this same non-recursive mutex.
    std::lock_guard<std::mutex> g(m_lock);
    std::wstring url = L"https://" + m_host + L":" + std::to_wstring(m_port) + L"/" + path;
    if (withTicket)
        url += querySeparator(url) + (L"ticket=" + percentEncode(m_ticket)) + L"&mac=" + percentEncode(m_deviceId);
    return url;
}

std::wstring CFileServerEndpoint::ticket() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_ticket;
}

std::wstring CFileServerEndpoint::deviceId() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_deviceId;
}
