/*
 * Passes open and show requests to one process-wide shell held in an atomic pointer, or to a
 * built-in one that refuses and logs them. The opening functions make the path absolute and swap a
 * launcher for its folder before the shell sees it. A secret web address is written into a small
 * page on disk, and the shell gets that page's path. Failures that show up after a request was
 * accepted go to the installed teller.
 */
#include "foundation/DesktopShell.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>

namespace {

// Without a platform layer nothing is handed to the desktop.
class UnavailableDesktopShell final : public IDesktopShell
{
public:
    bool openLocalPath(const QString&) override
    {
        writeErrorLogQ(QStringLiteral("desktop"), QStringLiteral("opening files is not available here"));
        return false;
    }
    bool showInFileManager(const QString&) override
    {
        writeErrorLogQ(QStringLiteral("desktop"), QStringLiteral("showing files is not available here"));
        return false;
    }
};

std::atomic<IDesktopShell*> g_shell{nullptr};

bool isLauncher(const QFileInfo& info)
{
    // Directories are ruled out first because their execute permission means they can be entered,
    // not run. The suffix counts without that permission and in any case, so "Tool.DESKTOP" is a
    // launcher too.
    if (info.isDir())
        return false;
    return info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IDesktopShell::openWebAddress(const QUrl&)
{
    writeErrorLogQ(QStringLiteral("desktop"), QStringLiteral("opening web addresses is not available here"));
    return false;
}

IDesktopShell& desktopShell()
{
    // Pairs with the release store in setDesktopShell, so a thread that sees the pointer also sees
    // the finished object behind it.
    if (IDesktopShell* shell = g_shell.load(std::memory_order_acquire))
        return *shell;
    static UnavailableDesktopShell none;
    return none;
}

void setDesktopShell(IDesktopShell* shell)
{
    g_shell.store(shell, std::memory_order_release);
}

namespace {

DesktopFailureTeller& failureTeller()
{
    static DesktopFailureTeller teller; // GUI thread only
    return teller;
}

} // namespace

void setDesktopFailureTeller(DesktopFailureTeller teller)
{
    failureTeller() = std::move(teller);
}

void tellDesktopFailure(const QString& text)
{
    writeErrorLogQ(QStringLiteral("desktop"), text);
    // Calling an empty std::function throws, so without a teller the log line is all that happens.
    if (failureTeller())
        failureTeller()(text);
}

bool openFile(const QString& path, bool select)
{
    return select ? showInExplorer(path, true) : openFileUrl(path, false);
}

bool openFileUrl(const QString& path, bool folder)
{
    const QFileInfo info(path);
    if (folder || isLauncher(info))
        return desktopShell().openLocalPath(info.absolutePath());
    return desktopShell().openLocalPath(info.absoluteFilePath());
}

bool showInExplorer(const QString& path, bool select)
{
    const QFileInfo info(path);
    if (select)
        return desktopShell().showInFileManager(info.absoluteFilePath());
    if (isLauncher(info))
        return desktopShell().openLocalPath(info.absolutePath());
    return desktopShell().openLocalPath(info.absoluteFilePath());
}

namespace {

constexpr int kSecretPageLifeMs = 120000;

// Writes bytes into a new file that only the user can read; an existing
// file or a link in its place is refused.
bool writeNewPrivateFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    qint64 done = 0;
    // write may take fewer bytes than offered, so the rest is offered again from done. A result of
    // 0 ends the loop, which could otherwise spin forever.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // close runs first, so the descriptor is released even after a short write, and its own error
    // counts as a failed write.
    return ::close(fd) == 0 && done == bytes.size();
}

} // namespace

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool openSecretWebAddress(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    const QString folder = createTempDir();
    if (folder.isEmpty()) {
        writeErrorLogQ(QStringLiteral("desktop"), QStringLiteral("no private folder for a web page"));
        return false;
    }
    // Fully encoded, so the address holds no quote or angle bracket; the
    // apostrophe, which would end the refresh address, travels encoded too.
    QString address = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    address.replace(QLatin1Char('\''), QLatin1String("%27"));
    // Writes "&" as its HTML entity, which the browser turns back when it reads the attribute, so
    // a query such as "?a=1&b=2" arrives unchanged.
    address = address.toHtmlEscaped();
    // One arg() call fills both places and does not scan what it inserted, so codes such as "%27"
    // in the address stay as they are.
    const QString page = QStringLiteral(
                             "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                             "<meta name=\"referrer\" content=\"no-referrer\">"
                             "<meta http-equiv=\"refresh\" content=\"0;url=%1\"></head>"
                             "<body><a href=\"%1\">打开</a></body></html>\n")
                             .arg(address);
    const QString path = QDir(folder).filePath(QStringLiteral("open.html"));
    const bool written = writeNewPrivateFile(path, page.toUtf8());
    // Scheduled before the result is looked at, so the folder of a failed write is removed too.
    // The application is the timer's context: once it is gone, the timer no longer fires.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(kSecretPageLifeMs, app, [folder] { QDir(folder).removeRecursively(); });
    if (!written) {
        writeErrorLogQ(QStringLiteral("desktop"), QStringLiteral("the web page could not be written"));
        return false;
    }
    return desktopShell().openLocalPath(path);
}
