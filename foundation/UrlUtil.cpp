/*
 * Builds absolute URLs by plain text handling: nothing is parsed or escaped, and a host without a
 * scheme gets http.
 */
#include "foundation/UrlUtil.h"

#include <cwchar>

namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    // compare() cuts the count to the text's length, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

} // namespace

std::wstring toBaseUrl(const std::wstring& host)
{
    if (host.find(L"http://") == std::wstring::npos && host.find(L"https://") == std::wstring::npos)
        return L"http://" + host + L"/";
    if (!host.empty() && host.back() == L'/')
        return host;
    return host + L"/";
}

std::wstring joinUrl(const std::wstring& path, const std::wstring& host)
{
    if (startsWith(path, L"http://") || startsWith(path, L"https://"))
        return path;
    std::wstring rest = path;
    if (!rest.empty() && rest.front() == L'/')
        rest.erase(0, 1);
    return toBaseUrl(host) + rest;
}
