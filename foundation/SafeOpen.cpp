/*
 * Decides from a file's execute permission, name and content whether it is opened directly or only
 * shown. fileMayRunCode refuses listed kinds first; fileOpensByItself then admits only listed
 * media and document types, so an unknown type is held back. openBurnFile turns that answer into
 * the flag for openFile. The file is examined anew on each call.
 */
#include "foundation/SafeOpen.h"

#include "foundation/DesktopShell.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

bool inheritsAny(const QList<QMimeType>& types, std::initializer_list<const char*> kinds)
{
    for (const QMimeType& type : types) {
        for (const char* kind : kinds) {
            // inherits() also accepts parent types, so kinds derived from a listed one are caught
            // without being named.
            if (type.inherits(QLatin1String(kind)))
                return true;
        }
    }
    return false;
}

QList<QMimeType> typesOf(const QString& path)
{
    const QMimeDatabase mimes;
    QList<QMimeType> types = mimes.mimeTypesForFileName(QFileInfo(path).fileName());
    // Added beside the types from the name, so a program called "photo.jpg" is still judged by its
    // bytes.
    types << mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return types;
}

} // namespace

bool fileMayRunCode(const QString& path)
{
    const QFileInfo info(path);
    // isFile() is needed because folders normally carry the execute bit too, there meaning
    // permission to enter.
    if (info.isFile() && info.isExecutable())
        return true;
    return inheritsAny(typesOf(path),
                       {"application/x-executable", "application/x-sharedlib", "application/x-desktop",
                        "application/x-java-archive", "application/x-java-jnlp-file",
                        "application/x-ms-dos-executable", "application/x-msdownload", "application/x-msi",
                        "application/x-bat", "application/x-ms-shortcut"});
}

bool fileOpensByItself(const QString& path)
{
    if (fileMayRunCode(path))
        return false;
    // The type the desktop will open it as (by its name, the content where
    // the name says nothing); content that runs was refused above.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    {
        const QString name = type.name();
        const bool media = name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("audio/"))
                           || name.startsWith(QLatin1String("video/"));
        // text/plain is compared by name, not with inherits(): scripts and source files commonly
        // descend from it and would be let in as documents.
        const bool document = type.inherits(QStringLiteral("application/pdf"))
                              || name.startsWith(QLatin1String("application/vnd.openxmlformats-officedocument."))
                              || name.startsWith(QLatin1String("application/vnd.oasis.opendocument."))
                              || name == QLatin1String("application/msword")
                              || name == QLatin1String("application/vnd.ms-excel")
                              || name == QLatin1String("application/vnd.ms-powerpoint")
                              || name == QLatin1String("text/plain");
        if (!media && !document)
            return false;
    }
    return true;
}

bool openBurnFile(const QString& path)
{
    // The flag is the negated answer: true asks for the file to be shown in its folder.
    return openFile(path, !fileOpensByItself(path));
}
