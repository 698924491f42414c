#include "ui/chat/NoticeLink.h"

#include <QUrl>

namespace {

const char* const kSecretPlaceholders[] = {"${ticket}", "${mac}", "${loginId}", "${userLoginId}",
                                           "${oaauthidBase64}"};

// The placeholders whose values are public and may go to any host.
const char* const kPublicPlaceholders[] = {"${userId}", "${deviceType}", "${rootDeptId}"};

// The link with every sign-on placeholder taken out, also those that only
// form when an inner one goes ("${ti${ticket}cket}"), and every other "$"
// written as "%24", so that filling the public placeholders (whose values may
// be empty) cannot join pieces into a sign-on placeholder either.
QString blankSignOn(const QString& link)
{
    QString text = link;
    for (bool changed = true; changed;) {
        const int size = text.size();
        for (const char* placeholder : kSecretPlaceholders)
            text.remove(QLatin1String(placeholder));
        changed = text.size() != size;
    }
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('$')) {
            out += text.at(i);
            continue;
        }
        bool isPublic = false;
        for (const char* placeholder : kPublicPlaceholders)
            isPublic = isPublic || text.midRef(i).startsWith(QLatin1String(placeholder));
        out += isPublic ? QStringLiteral("$") : QStringLiteral("%24");
    }
    return out;
}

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
    const QString blanked = blankSignOn(trimmed);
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
