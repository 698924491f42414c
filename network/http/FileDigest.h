#pragma once
// The digest by which the file server recognises a file it already holds.
//
// It is NOT a content hash: carriage-return bytes are skipped and files above
// 32 MiB are only sampled, exactly as every other client of the server reads
// them. The server compares these digests, so the rule must stay; never use it
// to check the integrity of a file on our side.

#include <QString>

#include <string>

// 32 upper-case hexadecimal digits, or "" when the file does not open.
QString md5File(const QString& path);
std::wstring md5FileW(const std::wstring& path);
