#pragma once
// Common base of the services that talk to web applications over HTTP rather
// than the messaging connection: address builders, one GET, reply checks.

#include <QJsonObject>

#include <map>
#include <string>

// What the address builders need of the logged-in state.
class IRestContext
{
public:
    virtual ~IRestContext() = default;
    virtual std::wstring appUrl() const = 0; // the login reply's "appUrl"
    virtual std::wstring ticket() const = 0;
    virtual std::wstring deviceId() const = 0;
    virtual std::wstring cloudHost() const = 0; // "CIFSServer"
    virtual int cloudPort() const = 0; // "CIFSPort"
    virtual std::wstring cloudAccessToken() const = 0;
    // The cloud-disk server speaks http unless the deployment says otherwise.
    virtual std::wstring cloudScheme() const { return L"http"; }
};

using UrlParameters = std::map<std::wstring, std::wstring>;

// True exactly when the reply's "data" member is a JSON object.
bool hasDataObject(const QJsonObject& reply);

class CHttpApi
{
public:
    explicit CHttpApi(const IRestContext* context);

    std::wstring ticketUrl(const std::wstring& path, const std::wstring& refDeptId,
        const UrlParameters& parameters) const;
    std::wstring ticketUrlQuery(const std::wstring& path, const std::wstring& refDeptId) const;
    std::wstring ticketUrlPath(const std::wstring& path) const;
    std::wstring accessTokenUrl(const std::wstring& path, const UrlParameters& parameters) const;

    // GET with the HTTP client's retries; the libcurl code, 0 on success.
    int request(const std::wstring& url, std::wstring& reply) const;

    static std::wstring replyError(int code, const QJsonObject& reply);
    static std::wstring checkData(int code, const QJsonObject& reply);

private:
    const IRestContext* m_context;
};
