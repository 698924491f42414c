#include "ui/chat/NoticeLink.h"

#include <QUrl>

namespace {

const char* const kSecretPlaceholders[] = {"${ticket}", "${mac}", "${loginId}", "${userLoginId}",
                                           "${oaauthidBase64}"};

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isTrusted(const QUrl& url, const QStringList& trustedHosts)
{
    const QString host = url.host().toLower();
    for (const QString& trusted : trustedHosts) {
        if (!trusted.isEmpty() && host == trusted.toLower())
            return true;
    }
    return false;
}

} // namespace

NoticeLink resolveNoticeLink(const QString& link, const std::function<QString(const QString&)>& expand,
                             const QStringList& trustedHosts)
{
    NoticeLink result;
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty() || !expand)
        return result;

    // Where the link leads, found with every sign-on placeholder blanked.
    QString blanked = trimmed;
    for (const char* placeholder : kSecretPlaceholders)
        blanked.remove(QLatin1String(placeholder));
    const QUrl target(expand(blanked), QUrl::StrictMode);
    if (!isWebUrl(target))
        return result;

    const QString full = isTrusted(target, trustedHosts) ? expand(trimmed) : expand(blanked);
    const QUrl url(full, QUrl::StrictMode);
    // The host must not change once the values are in.
    if (!isWebUrl(url) || url.host().toLower() != target.host().toLower())
        return result;
    result.allowed = true;
    result.url = url.toString(QUrl::FullyEncoded);
    return result;
}
