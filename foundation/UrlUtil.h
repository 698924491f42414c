#pragma once

#include <string>

// The server base URL for a host text: "http://" + host + "/" when the text
// holds no scheme, else the text with a trailing "/" made sure of.
std::wstring toBaseUrl(const std::wstring& host);
// An absolute http(s) path unchanged; otherwise toBaseUrl(host) followed by
// the path less one leading "/".
std::wstring joinUrl(const std::wstring& path, const std::wstring& host);
