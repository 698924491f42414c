/*
 * Finds a plug-in library in a short list of folders, opens it and runs its init function once per
 * file name. The version is compared before init is looked up, so a mismatched plug-in never gets
 * to install its factories. Failures after opening close the library again; a success keeps it
 * open and records the name.
 */
#include "foundation/PluginLoader.h"

#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <dlfcn.h>

#include <mutex>

namespace {

const char kTag[] = "plug-in";

} // namespace

QStringList pluginFolders()
{
    if (!QCoreApplication::instance())
        return {};
    // Read from /proc/self/exe: the program's real folder, links resolved.
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (programFolder.isEmpty() || !QDir::isAbsolutePath(programFolder))
        return {};
    // With the program in /opt/app/bin, the second folder becomes /opt/app/lib/velta.
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/../lib/velta"))};
}

bool loadPlugin(const QString& fileName)
{
    static std::mutex mutex;
    static QSet<QString> loaded;
    // Held through dlopen and init, so a second thread asking for the same plug-in waits and then
    // finds it loaded. An init function must not call loadPlugin itself: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(mutex);
    if (loaded.contains(fileName))
        return true;
    QString tried;
    for (const QString& folder : pluginFolders()) {
        const QString path = folder + QLatin1Char('/') + fileName;
        // Only a missing file moves the search on; a file that is found but fails ends it.
        if (!QFileInfo(path).isFile()) {
            tried += QStringLiteral(" ") + path;
            continue;
        }
        // RTLD_NOW makes an unresolved function fail here, where it can be logged, instead of at
        // its first call.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            writeErrorLogQ(QString::fromLatin1(kTag),
                QStringLiteral("cannot load %1: %2").arg(path, QString::fromLocal8Bit(dlerror())));
            return false;
        }
        using Version = const char* (*)();
        auto version = reinterpret_cast<Version>(dlsym(handle, "velta_plugin_version"));
        const QString built = version ? QString::fromUtf8(version()) : QString();
        if (built != QStringLiteral(VELTA_VERSION)) {
            writeErrorLogQ(QString::fromLatin1(kTag),
                QStringLiteral("%1 was built for version \"%2\", not %3; not loaded")
                    .arg(path, version ? built : QStringLiteral("unknown"), QStringLiteral(VELTA_VERSION)));
            dlclose(handle);
            return false;
        }
        using Init = void (*)();
        auto init = reinterpret_cast<Init>(dlsym(handle, "velta_plugin_init"));
        if (!init) {
            writeErrorLogQ(QString::fromLatin1(kTag), QStringLiteral("%1 has no velta_plugin_init").arg(path));
            dlclose(handle);
            return false;
        }
        // Never unloaded: its windows and factories live until the end.
        init();
        // Recorded only after init, so a failed load is tried afresh on the next call.
        loaded.insert(fileName);
        writeLogQ(QString::fromLatin1(kTag), QStringLiteral("loaded ") + path);
        return true;
    }
    writeErrorLogQ(QString::fromLatin1(kTag), QStringLiteral("%1 not found; looked at%2").arg(fileName, tried));
    return false;
}
