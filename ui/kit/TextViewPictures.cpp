#include "ui/kit/TextViewPictures.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QThread>
#include <QCoreApplication>
#include <QUrl>

namespace {

// The top folder of the built-in resources named by a URL host, which URLs
// keep in lower case only.
QString resourceFolder(const QString& host)
{
    static QHash<QString, QString> folders;
    if (folders.isEmpty()) {
        for (const QString& entry : QDir(QStringLiteral(":/")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            folders.insert(entry.toLower(), entry);
    }
    return folders.value(host.toLower(), host);
}

// The path of a built-in picture, empty for anything else.
QString resourcePath(const QUrl& name)
{
    // "://face/x.png" reaches the view as "qrc://face/x.png": the first
    // folder became the host.
    if (name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0) {
        const QString host = name.host();
        return host.isEmpty() ? QLatin1Char(':') + name.path()
                              : QLatin1String(":/") + resourceFolder(host) + name.path();
    }
    const QString text = name.toString();
    if (text.startsWith(QLatin1Char(':')))
        return text;
    return QString();
}

} // namespace

QVariant builtInTextPicture(const QUrl& name)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return QVariant();
    // A few hundred small pictures at most; a skin change may bring others.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(path);
    if (it == cache.constEnd()) {
        const QImage picture(path);
        if (picture.isNull())
            return QVariant();
        if (cache.size() >= 512)
            cache.clear();
        it = cache.insert(path, picture);
    }
    return it.value();
}
