#pragma once

#include <QString>
#include <string>

// New identifiers (from random UUIDs) and the one text digest of the system.

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx": 36 lower-case hex digits and dashes.
std::string newUuidUtf8();
std::wstring newUuidW();
QString newUuidString();

// "q" followed by 32 upper-case hex digits: 33 characters. Marks records made
// locally before the server has given them an id.
std::wstring newLocalId();

// MD5 of the text's UTF-8 bytes as 32 lower-case hex digits.
std::wstring textMd5(const std::wstring& text);
QString textMd5Q(const QString& text);
