#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What opening a work-assistant notice's link comes to.
struct NoticeLink
{
    bool allowed = false;
    // The address to open; holds sign-on values, so it is never logged or
    // shown.
    QString url;
};

// Resolves a notice's link for opening. The notice comes from the server on
// behalf of any application, so: the placeholders that carry the login
// ticket and identity ("${ticket}", "${mac}", "${loginId}",
// "${userLoginId}", "${oaauthidBase64}") are filled in only when the link
// leads to one of the trusted hosts (the company's application server);
// elsewhere they are left empty. Only http and https addresses, read
// strictly, may be opened. `expand` fills the placeholders (and makes a
// relative link absolute on the application server).
NoticeLink resolveNoticeLink(const QString& link, const std::function<QString(const QString&)>& expand,
                             const QStringList& trustedHosts);
