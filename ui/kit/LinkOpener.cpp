#include "ui/kit/LinkOpener.h"

#include <QDesktopServices>

bool isSafeLinkScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"));
}

bool openSafeLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!isSafeLinkScheme(url)) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}
