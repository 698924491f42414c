/*
 * Decides which application addresses may be opened and shortens addresses before they are logged.
 * openInSystemBrowser() checks the address, then hands it to the replaceable opener or, if none is
 * set, to the desktop shell.
 */
#include "extras/windows/AppUrlPolicy.h"

#include "foundation/DesktopShell.h"
#include "foundation/Log.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Holds the single replacement opener, created empty on first use and shared by the functions
// below.
SystemBrowserOpener& opener()
{
    static SystemBrowserOpener current;
    return current;
}

} // namespace

bool isWebAppUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    // The host test turns down addresses that have a web scheme but name no server.
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !parsed.host().isEmpty();
}

QString appUrlForLog(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return QStringLiteral("(无效地址)");
    // host() leaves out the port and any user name too, not just path and query.
    return parsed.scheme() + QStringLiteral("://") + parsed.host();
}

QString withAddressesCut(const QString& text)
{
    // A match ends at white space, a quote, an angle bracket or a backtick, so the text around a
    // quoted address survives.
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s'\"<>`]*"));
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.midRef(from, match.capturedStart() - from);
        result += appUrlForLog(match.captured());
        from = match.capturedEnd();
    }
    // Adds what follows the last address; with no match this is the whole text.
    result += text.midRef(from);
    return result;
}

void writeAppUrlRefusal(const QString& url)
{
    writeLogQ(QStringLiteral("应用地址"), QStringLiteral("拒绝打开非网页地址：") + appUrlForLog(url));
}

bool openInSystemBrowser(const QString& url)
{
    if (!isWebAppUrl(url)) {
        writeAppUrlRefusal(url);
        return false;
    }
    const QUrl parsed(url);
    const bool opened = opener() ? opener()(parsed) : desktopShell().openWebAddress(parsed);
    if (!opened)
        writeLogQ(QStringLiteral("应用地址"), QStringLiteral("系统浏览器未能打开：") + appUrlForLog(url));
    return opened;
}

void setSystemBrowserOpener(SystemBrowserOpener replacement)
{
    opener() = std::move(replacement);
}
