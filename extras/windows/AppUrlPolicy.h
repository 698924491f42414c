#pragma once

#include <QString>

#include <functional>

class QUrl;

// Addresses of company applications come from the server. Only web
// addresses are opened, in the client's view or in the system browser: a
// file, a script or another program's handler never is.
bool isWebAppUrl(const QString& url);

// The scheme and host of an address, for log lines (never its path or
// query, which may carry the ticket and other session values).
QString appUrlForLog(const QString& url);

// The text with every address in it cut to its scheme and host, for texts
// that pages write (their console lines quote their own addresses).
QString withAddressesCut(const QString& text);

// Logs that an address was refused (its scheme and host only).
void writeAppUrlRefusal(const QString& url);

// Opens a web address in the system browser; false (and logged) for any
// other address or when the desktop refuses.
bool openInSystemBrowser(const QString& url);

// Tests replace the desktop's opener; an empty function restores it.
using SystemBrowserOpener = std::function<bool(const QUrl&)>;
void setSystemBrowserOpener(SystemBrowserOpener opener);
