#include "foundation/DesktopShell.h"

#include "foundation/Log.h"

#include <QFileInfo>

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
    if (info.isDir())
        return false;
    return info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

} // namespace

IDesktopShell& desktopShell()
{
    if (IDesktopShell* shell = g_shell.load(std::memory_order_acquire))
        return *shell;
    static UnavailableDesktopShell none;
    return none;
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
