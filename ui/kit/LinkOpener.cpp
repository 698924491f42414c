/*
 * Checks a link before handing it to the desktop shell, and turns a failure into a notice on
 * request.
 */
#include "ui/kit/LinkOpener.h"

#include "foundation/DesktopShell.h"
#include "ui/kit/MessageBox.h"

#include <QWidget>

bool isSafeLinkScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A host is required too, so "https:page.html" is refused despite its scheme.
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"));
}

bool openSafeLink(const QString& link)
{
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(link, QUrl::StrictMode);
    if (!isSafeLinkScheme(url)) {
        return false;
    }
    return desktopShell().openWebAddress(url);
}

bool openLinkOrTell(const QString& link, QWidget* near)
{
    // Checked here as well because openSafeLink returns false for both a refused link and a failed
    // opening, and each has its own notice.
    if (!isSafeLinkScheme(QUrl(link, QUrl::StrictMode))) {
        CMessageBox::showNotice(QStringLiteral("提示："),
                                QStringLiteral("无法打开此链接：只能打开 http、https 和 ftp 网址"),
                                near ? near->window() : nullptr);
        return false;
    }
    if (openSafeLink(link))
        return true;
    CMessageBox::showNotice(QStringLiteral("提示："), QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序"),
                            near ? near->window() : nullptr);
    return false;
}
