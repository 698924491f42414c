#pragma once
// Where the file server is and how a request is signed. The logged-in state
// lives above this layer; the login path fills a CFileServerEndpoint (or
// supplies its own implementation), and tests point one at a local peer.

#include <mutex>
#include <string>

class IFileServerEndpoint
{
public:
    virtual ~IFileServerEndpoint() = default;
    // "https://host:port/" + path, and with the ticket "?ticket=…&mac=…"
    // ("&" when the path already holds a query), values percent-encoded.
    virtual std::wstring resourceUrl(const std::wstring& path, bool withTicket) const = 0;
    virtual std::wstring ticket() const = 0;
    virtual std::wstring deviceId() const = 0;
};

class CFileServerEndpoint : public IFileServerEndpoint
{
public:
    void setServer(const std::wstring& host, int httpsPort);
    void setTicket(const std::wstring& ticket);
    void setDeviceId(const std::wstring& deviceId);

    std::wstring resourceUrl(const std::wstring& path, bool withTicket) const override;
    std::wstring ticket() const override;
    std::wstring deviceId() const override;

private:
    mutable std::mutex m_lock;
    std::wstring m_host;
    int m_port = 0;
    std::wstring m_ticket;
    std::wstring m_deviceId;
};

// "?" when the URL holds no query yet, else "&".
const wchar_t* querySeparator(const std::wstring& url);
