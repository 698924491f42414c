#include "foundation/DesktopShell.h"

#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace {

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

// Desktop-neutral: xdg-open for opening; the freedesktop FileManager1
// interface for showing a selection, falling back to opening the folder when
// no file manager answers on the session bus.
class ProcessDesktopShell final : public IDesktopShell
{
public:
    bool openLocalPath(const QString& absolutePath) override
    {
        return startDetached(QStringLiteral("xdg-open"), {absolutePath});
    }

    bool showInFileManager(const QString& absolutePath) override
    {
        // dbus-send splits array items at ",", so commas travel percent-encoded.
        QString uri = QString::fromUtf8(QUrl::fromLocalFile(absolutePath).toEncoded());
        uri.replace(QLatin1Char(','), QLatin1String("%2C"));
        const QString folder = QFileInfo(absolutePath).absolutePath();
        auto* process = new QProcess;
        process->setProgram(QStringLiteral("dbus-send"));
        process->setArguments({QStringLiteral("--session"), QStringLiteral("--print-reply"),
                               QStringLiteral("--reply-timeout=5000"),
                               QStringLiteral("--dest=org.freedesktop.FileManager1"),
                               QStringLiteral("--type=method_call"), QStringLiteral("/org/freedesktop/FileManager1"),
                               QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                               QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                         [process, folder](int code, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || code != 0)
                                 startDetached(QStringLiteral("xdg-open"), {folder});
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, folder](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                startDetached(QStringLiteral("xdg-open"), {folder});
                process->deleteLater();
            }
        });
        process->start();
        return true;
    }
};

std::atomic<IDesktopShell*> g_shell{nullptr};

bool isLauncher(const QFileInfo& info)
{
    if (info.isDir())
        return false;
    return info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

} // namespace

IDesktopShell& desktopShell()
{
    if (IDesktopShell* shell = g_shell.load(std::memory_order_acquire))
        return *shell;
    static ProcessDesktopShell builtIn;
    return builtIn;
}

void setDesktopShell(IDesktopShell* shell)
{
    g_shell.store(shell, std::memory_order_release);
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
