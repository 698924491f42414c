#pragma once
// The server list: before every connection attempt the login asks the
// configured host which messaging and resource servers to use.

#include "model/ServerInfo.h"

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <string>

// Empty on success, else the text the login shows. fatal is set only when the
// server answered with a result code other than "0000" (no point retrying).
// Once *cancel becomes true the request ends within about a second and is
// reported as unreachable.
std::wstring requestServerList(const std::wstring& host, int port, CServerInfo& messageServer,
    CServerInfo& resourceServer, bool& fatal, const std::atomic<bool>* cancel = nullptr);

// Readies what the first requestServerList would load and make on its way
// (the HTTPS library, the log's redaction), so that a login does not wait
// for it. Sends nothing. Any thread; may take some milliseconds.
void prepareServerListRequest();

// Reads the reply text of the server list into the two servers: empty on
// success, else the text the login shows; fatal as above (a reply that is no
// answer of the server's, not JSON or without its "code", is not).
std::wstring readServerListReply(
    const std::wstring& replyText, CServerInfo& messageServer, CServerInfo& resourceServer, bool& fatal);

// The entry with the lowest "count" (the earliest among equals) that has an
// address; false when no entry has one.
bool readServerList(const QJsonArray& entries, CServerInfo& chosen);

void serverInfoFromJson(const QJsonObject& entry, CServerInfo& info);
