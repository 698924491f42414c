#include "platform/NetworkLocation.h"

#include "platform/XdgNetworkLocation.h"

#include <QRegularExpression>
#include <QStringList>

#include <atomic>

namespace {

std::atomic<INetworkLocation*> g_installed{nullptr};

} // namespace

bool isValidLocationName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.toUtf8().size() > 200)
        return false;
    // One folder name: no separator, and not a step to this or the upper
    // folder. Dots inside it are the user's (a name shortened from "J. Smith"
    // reads "J..的微盘").
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString pathInsideShare(const QString& relativePath)
{
    QStringList kept;
    for (const QString& step : relativePath.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (step.isEmpty() || step == QLatin1String("."))
            continue;
        if (step == QLatin1String(".."))
            return QString();
        for (QChar c : step) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return QString();
        }
        kept.append(step);
    }
    return kept.isEmpty() ? QStringLiteral("") : kept.join(QLatin1Char('/'));
}

INetworkLocation& networkLocation()
{
    if (INetworkLocation* installed = g_installed.load())
        return *installed;
    static CXdgNetworkLocation desktopOwn;
    return desktopOwn;
}

void setNetworkLocation(INetworkLocation* location)
{
    g_installed.store(location);
}
