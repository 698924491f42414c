/*
 * Finds pictures for file types in two separate ways. The skin functions map an extension through
 * a fixed table to a picture in the skin folder. fileTypeIcon asks the desktop instead: the file
 * icon provider for the file itself, or a replaceable source for its suffix, whose result goes
 * into the application-wide pixmap cache. Replacing the source clears that cache, so icons from
 * the old one do not linger.
 */
#include "ui/kit/FileIcons.h"

#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPixmapCache>

namespace {

// Keys are lower case, so the caller must lower the extension before looking it up.
QHash<QString, QString> extensionTable()
{
    QHash<QString, QString> table;
    const auto add = [&table](std::initializer_list<const char*> exts, const char* icon) {
        for (const char* ext : exts) {
            table.insert(QLatin1String(ext), QLatin1String(icon));
        }
    };
    add({"xls", "xlsx"}, "xls.png");
    add({"exe"}, "exe.png");
    add({"jpg", "jpeg", "gif", "png", "bmp"}, "img.png");
    add({"pdf"}, "pdf.png");
    add({"ppt", "pptx"}, "ppt.png");
    add({"rar"}, "rar.png");
    add({"zip"}, "zip.png");
    add({"txt", "ini"}, "txt.png");
    add({"doc", "docx"}, "doc.png");
    add({"xml"}, "xml.png");
    add({"html", "htm"}, "htm.png");
    return table;
}

// Without a desktop platform theme (offscreen, a bare X server) Qt looks for
// icon themes only in its resources; add the XDG data folders once.
void ensureIconThemePaths()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty()) {
        dataDirs = QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    for (const QString& dir : dataDirs) {
        const QString icons = dir + QStringLiteral("/icons");
        // Keeps the paths Qt already knows in front and adds no folder twice.
        if (!paths.contains(icons)) {
            paths << icons;
        }
    }
    QIcon::setThemeSearchPaths(paths);
    // No desktop told Qt its theme: take the stock GNOME one.
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
}

// The search paths must be set before the first theme lookup. The made-up name "foo." plus the
// suffix is matched by its extension alone, so no such file has to exist.
QIcon themeIconForSuffix(const QString& suffix)
{
    ensureIconThemePaths();
    static const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("foo.") + suffix, QMimeDatabase::MatchExtension);
    // An extension the MIME database does not know yields its default type; it gets the plain text
    // icon.
    if (!type.isValid() || type.isDefault()) {
        return QIcon::fromTheme(QStringLiteral("text-x-generic"));
    }
    // Tries the exact type, then its generic group, then plain text. For "zip" that is
    // application-zip, then package-x-generic, then text-x-generic.
    return QIcon::fromTheme(type.iconName(),
                            QIcon::fromTheme(type.genericIconName(), QIcon::fromTheme(QStringLiteral("text-x-generic"))));
}

FileTypeIconSource& iconSource()
{
    static FileTypeIconSource source;
    return source;
}

QFileIconProvider& iconProvider()
{
    static QFileIconProvider provider;
    return provider;
}

} // namespace

QString fileIconName(const QString& fileName)
{
    // Takes a full name or a bare extension: "Report.PDF" and "pdf" both give "pdf.png", while
    // "a.tar.gz" is looked up as "gz" and gives "unknow.png".
    const QString ext =
        fileName.contains(QLatin1Char('.')) ? QFileInfo(fileName).suffix().toLower() : fileName.toLower();
    return extensionTable().value(ext, QStringLiteral("unknow.png"));
}

QString fileIconPath(const QString& fileName)
{
    const QString folder = skinImageRoot() + QStringLiteral("/public/fileext/");
    const QString path = folder + fileIconName(fileName);
    return QFileInfo::exists(path) ? path : folder + QStringLiteral("unknow.png");
}

void loadFileIcon(const QString& fileName, QImage* out)
{
    if (out) {
        *out = QImage(fileIconPath(fileName));
    }
}

void setFileTypeIconSource(FileTypeIconSource source)
{
    iconSource() = std::move(source);
    // Empties the whole application's pixmap cache, not just the entries made here; other users of
    // it have to load theirs again.
    QPixmapCache::clear();
}

QIcon fileTypeIcon(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // These icons depend on the file itself rather than its type, so they must not be cached under
    // the suffix.
    if (suffix.isEmpty() || (suffix == QLatin1String("exe") && info.exists())) {
        return iconProvider().icon(info);
    }
    // The prefix keeps these entries apart from others in the shared cache. The suffix keeps its
    // case, so "PNG" and "png" are two entries.
    const QString key = QStringLiteral("fileTypeIcon:") + suffix;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        const QIcon icon = iconSource() ? iconSource()(suffix) : themeIconForSuffix(suffix);
        if (!icon.isNull()) {
            pixmap = icon.pixmap(32, 32);
        }
        // An empty pixmap stays out of the cache, so a theme that becomes available later is still
        // found.
        if (!pixmap.isNull()) {
            QPixmapCache::insert(key, pixmap);
        }
    }
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
