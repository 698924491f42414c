/*
 * Keeps each share as a private folder holding a link file, plus one bookmark line, and opens it
 * by reading the address back from that link file. create and remove change the folder and the
 * bookmark under one mutex, and create takes both away again when either write fails. targetOf
 * locks the same mutex, so open and openInside call it without holding the lock and talk to the
 * file manager after it is released. The two callbacks in the options decide how an address or a
 * folder reaches the desktop.
 */
#include "platform/XdgNetworkLocation.h"

#include "foundation/Log.h"
#include "platform/SessionBus.h"
#include "platform/XdgDesktopShell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kNetLocationLogTag = QStringLiteral("netlocation");
// writeLink and targetOf must agree on this name: after a change, links already on disk are no
// longer found.
const QString kLinkFile = QStringLiteral("target.desktop");

// On a folder the execute bit is what lets the owner enter it; without it the link inside could
// not be opened.
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The share's address in encoded form, or empty when target is no
// "smb://host/..." address or carries a password (it would be stored).
QString shareAddress(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("smb") || url.host().isEmpty() || !url.password().isEmpty())
        return QString();
    // The encoded form is plain ASCII without blanks or line breaks, so it fits on one line of the
    // link file, and in a bookmark line the first blank surely ends it.
    return QString::fromLatin1(url.toEncoded());
}

// A string value of a desktop entry.
QString escapeValue(const QString& text)
{
    QString out;
    // Dropping control characters keeps a line break in a value from starting a new key in the
    // entry. A backslash is doubled because the desktop entry format reads it as the start of an
    // escape.
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20)
            continue;
        else
            out += c;
    }
    return out;
}

// A folder of our own that only the user can enter; a link or a file in its
// place is refused, not followed.
bool ensurePrivateFolder(const QString& path)
{
    // The link test comes first because exists() follows links: a dangling link reports that
    // nothing exists and would otherwise go on to mkpath.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return false;
    if (!info.exists() && !QDir().mkpath(path))
        return false;
    // Runs for a folder that was already there too, so one with wider permissions is narrowed
    // before anything is written into it.
    return QFile::setPermissions(path, kPrivateFolder);
}

// True means that nothing is left at the path, so a missing entry counts as removed and a repeated
// removal succeeds. A link is deleted itself and never followed, which leaves the folder it points
// at untouched.
bool removeEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (info.exists())
        return QDir(path).removeRecursively();
    return true;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and commit() puts it in place of the old one, so a
    // failure at any step leaves the old content whole. Permissions are narrowed before the bytes
    // go in, so the address is not readable by others even for a moment.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kPrivateFile) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The label of a bookmark line: everything after the first blank.
QString bookmarkLabel(const QString& line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : line.mid(blank + 1);
}

// A file the desktop would hand to a program loader or an interpreter when
// opened, judged by its name: the share's files are chosen by others.
bool mayRunCode(const QString& fileName)
{
    static const char* const kinds[] = {"application/x-executable", "application/x-sharedlib",
        "application/x-desktop", "application/x-shellscript", "application/x-java-archive",
        "application/x-java-jnlp-file", "application/x-ms-dos-executable", "application/x-msdownload",
        "application/x-msi", "application/x-bat", "application/x-ms-shortcut"};
    const QMimeDatabase mimes;
    // A name can match several types, and one match is enough. inherits also catches types derived
    // from a listed one. Only the name is looked at, so nothing is fetched from the share;
    // "run.desktop" is caught by its ending.
    for (const QMimeType& type : mimes.mimeTypesForFileName(fileName)) {
        for (const char* kind : kinds) {
            if (type.inherits(QLatin1String(kind)))
                return true;
        }
    }
    return false;
}

// Limits what updateBookmarks may drop: the user's bookmark of a local folder survives even when
// its label equals a location's name.
bool isShareBookmark(const QString& line)
{
    return line.startsWith(QLatin1String("smb://"));
}

// The freedesktop file manager interface on the user's session bus, called
// in this process: the addresses travel in a message only this user's bus
// sees, never in a program's arguments.
bool callFileManager(const QString& method, const QStringList& addresses)
{
    static const QString kService = QStringLiteral("org.freedesktop.FileManager1");
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The interface pointer is null without a connection, so this one test covers both cases.
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    bool reachable = names->isServiceRegistered(kService).value();
    if (!reachable) {
        // A file manager that is not running may still be one the bus can start on demand. Without
        // this second question the call would be given up whenever no file manager window had been
        // opened yet.
        const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
        reachable = activatable.isValid() && activatable.value().contains(kService);
    }
    if (!reachable)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/FileManager1"), kService, method);
    // Both methods take the list of addresses and then a startup id, in this order; a message with
    // other arguments would not match their signature.
    call << addresses << QString();
    // send() queues the message and waits for no reply. True therefore means that the call was
    // handed to the bus, not that a window appeared, and a later error from the file manager does
    // not come back here.
    return bus.send(call);
}

} // namespace

CXdgNetworkLocation::CXdgNetworkLocation()
    : CXdgNetworkLocation(Options())
{
}

CXdgNetworkLocation::CXdgNetworkLocation(Options options)
    : m_options(std::move(options))
{
    // Empty callbacks are filled in here once, so open and openInside can call them unchecked;
    // calling an empty std::function throws.
    if (!m_options.launch)
        m_options.launch = [](const QString& program, const QStringList& arguments) {
            return launchOrTell(program, arguments, QStringLiteral("无法打开企业微盘：系统中没有可以打开它的程序"));
        };
    if (!m_options.fileManager)
        m_options.fileManager = callFileManager;
}

QString CXdgNetworkLocation::baseDir() const
{
    if (!m_options.baseDir.isEmpty())
        return m_options.baseDir;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/network-locations");
}

QString CXdgNetworkLocation::bookmarksFile() const
{
    if (!m_options.bookmarksFile.isEmpty())
        return m_options.bookmarksFile;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/gtk-3.0/bookmarks");
}

// Takes no lock, because create, remove and targetOf call it while holding m_mutex, which a thread
// cannot lock twice. A refused name or an unknown base gives an empty path; callers test for it
// before appending to it, or they would work at the root of the file system.
QString CXdgNetworkLocation::shortcutPath(const QString& name) const
{
    const QString base = baseDir();
    if (!isValidLocationName(name) || base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + name;
}

QString CXdgNetworkLocation::targetOf(const QString& name) const
{
    // A location being made has its folder before the link inside it: the
    // link is read once the making is done.
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString folder = shortcutPath(name);
    if (folder.isEmpty() || QFileInfo(folder).isSymLink())
        return QString();
    QFile file(folder + QLatin1Char('/') + kLinkFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The first "URL=" line decides. The name stands above it in the file, but escapeValue has
    // taken its line breaks out, so it cannot supply such a line. The address passes shareAddress
    // again, so a link edited to another scheme or given a password reads as no target.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("URL="))
            return shareAddress(QString::fromUtf8(line.mid(4)));
    }
    return QString();
}

bool CXdgNetworkLocation::writeLink(const QString& folder, const QString& name, const QString& url,
                                    const QString& iconPath) const
{
    // Both values go into one arg() call, which replaces them in a single pass: a name holding
    // "%2" stays as it is. With chained calls the address would land inside the name.
    QString content = QStringLiteral("[Desktop Entry]\nType=Link\nName=%1\nURL=%2\n").arg(escapeValue(name), url);
    // The icon is optional: when its file is missing, the link is written without one and the
    // location is still made.
    if (!iconPath.isEmpty() && QFileInfo(iconPath).isFile())
        content += QStringLiteral("Icon=%1\n").arg(escapeValue(iconPath));
    QString error;
    if (!writePrivateFile(folder + QLatin1Char('/') + kLinkFile, content.toUtf8(), &error)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot write the link of %1: %2").arg(name, error));
        return false;
    }
    return true;
}

// Reads, filters and rewrites the whole file, so the caller must hold m_mutex or two changes could
// overwrite each other. An empty url means removal only.
bool CXdgNetworkLocation::updateBookmarks(const QString& name, const QString& url) const
{
    const QString path = bookmarksFile();
    if (path.isEmpty())
        return false;
    QStringList lines;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            return false;
        }
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        // The text "a\nb\n" splits into "a", "b" and an empty piece. Dropping that piece keeps
        // each rewrite from adding a blank line at the end.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    } else if (url.isEmpty()) {
        return true;
    }
    QStringList kept;
    for (const QString& line : qAsConst(lines)) {
        // Every share line with this label goes, duplicates included, so creating a location again
        // with a new address replaces its line.
        if (!(isShareBookmark(line) && bookmarkLabel(line) == name))
            kept.append(line);
    }
    // Equal sizes mean no line was dropped; the file is then left untouched, with its own
    // permissions.
    if (url.isEmpty() && kept.size() == lines.size())
        return true;
    if (!url.isEmpty())
        kept.append(url + QLatin1Char(' ') + name);
    // Reached only on removal, since a new address would have been appended. At least one line was
    // dropped by then, so the file is known to have existed.
    if (kept.isEmpty()) {
        // Nothing is left but what was ours: no empty file (nor an empty
        // folder made for it) stays behind in the user's settings.
        if (!file.remove()) {
            writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot remove %1: %2").arg(path, file.errorString()));
            return false;
        }
        // rmdir deletes only an empty folder, so one that holds other settings stays. Its result
        // does not matter: the bookmark is already gone.
        QDir().rmdir(QFileInfo(path).absolutePath());
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot create the folder of %1").arg(path));
        return false;
    }
    QByteArray bytes;
    for (const QString& line : qAsConst(kept))
        bytes += line.toUtf8() + '\n';
    // The address names the user's share, so the file is the user's alone.
    QString error;
    if (!writePrivateFile(path, bytes, &error)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

bool CXdgNetworkLocation::create(const QString& name, const QString& target, const QString& iconPath)
{
    if (!isValidLocationName(name)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("refused a location name that is no plain folder name"));
        return false;
    }
    const QString url = shareAddress(target);
    if (url.isEmpty()) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("refused the location %1: its address is no smb:// share").arg(name));
        return false;
    }
    // Held until the return, through the undoing as well, so targetOf sees a location either
    // finished or gone. The base folder is made private before the location's folder is made in
    // it.
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString base = baseDir();
    if (base.isEmpty() || !ensurePrivateFolder(base)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot make the private folder %1").arg(base));
        return false;
    }
    const QString folder = shortcutPath(name);
    const QFileInfo info(folder);
    // ensurePrivateFolder refuses a link or file in this place, so it is cleared first. An
    // existing folder is kept and its link rewritten, which lets create also update a location.
    if ((info.isSymLink() || (info.exists() && !info.isDir())) && !QFile::remove(folder)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot replace %1").arg(folder));
        return false;
    }
    if (!ensurePrivateFolder(folder)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot make the folder %1").arg(folder));
        return false;
    }
    // The bookmark is written only once the link is on disk, so the side bar does not list a
    // location whose link could not be written.
    if (writeLink(folder, name, url, iconPath) && updateBookmarks(name, url))
        return true;
    // Clears by name, whatever step failed, so a location that existed before this call goes too.
    // Results are ignored because the call has already failed.
    removeEntry(folder);
    updateBookmarks(name, QString());
    return false;
}

bool CXdgNetworkLocation::remove(const QString& name)
{
    if (!isValidLocationName(name)) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("refused to remove a location name that is no plain folder name"));
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString folder = shortcutPath(name);
    if (folder.isEmpty())
        return false;
    const bool folderGone = removeEntry(folder);
    if (!folderGone)
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("cannot remove %1").arg(folder));
    // Tried even when the folder could not be removed, so one failure does not leave the other
    // half behind. Joining the two calls directly with && would skip this one.
    const bool bookmarkGone = updateBookmarks(name, QString());
    return folderGone && bookmarkGone;
}

bool CXdgNetworkLocation::open(const QString& name)
{
    const QString url = targetOf(name);
    if (url.isEmpty())
        return false;
    if (m_options.fileManager(QStringLiteral("ShowFolders"), {url}))
        return true;
    // The folder that stands for the location: its path names no secret.
    return m_options.launch(QStringLiteral("xdg-open"), {shortcutPath(name)});
}

bool CXdgNetworkLocation::openInside(const QString& name, const QString& relativePath, bool folder)
{
    // Null and empty differ here: null is a refused path, while empty stands for the top of the
    // share. Testing isEmpty() would refuse to open the share itself.
    const QString inside = pathInsideShare(relativePath);
    if (inside.isNull()) {
        writeErrorLogQ(kNetLocationLogTag, QStringLiteral("refused a path that leaves the share"));
        return false;
    }
    const QString address = targetOf(name);
    if (address.isEmpty())
        return false;
    // Splitting an empty string gives one empty step, not none, which would add a stray "/" to the
    // address.
    QStringList steps = inside.isEmpty() ? QStringList() : inside.split(QLatin1Char('/'));
    // A program or launcher is never picked out in the share: its folder shows.
    const bool showFolder = steps.isEmpty() || folder || mayRunCode(steps.last());
    if (!steps.isEmpty() && (folder || mayRunCode(steps.last())))
        steps.removeLast();
    QUrl url(address, QUrl::StrictMode);
    QString path = url.path(QUrl::FullyDecoded);
    for (const QString& step : qAsConst(steps))
        path += QLatin1Char('/') + step;
    url.setPath(path, QUrl::DecodedMode);
    const QString target = QString::fromLatin1(url.toEncoded());
    if (m_options.fileManager(showFolder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"), {target}))
        return true;
    writeErrorLogQ(kNetLocationLogTag,
        QStringLiteral("no file manager on the session bus: the share's address is not handed to a program's arguments"));
    return false;
}
