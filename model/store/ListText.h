#pragma once

#include <string>

// List-valued columns join entries with ";" and the fields of an entry with
// "@". A free-text field is escaped before joining so that its own ";" and
// "@" survive; the two tokens are part of the stored format.
std::wstring escapeListText(const std::wstring& text);
std::wstring unescapeListText(const std::wstring& text);
