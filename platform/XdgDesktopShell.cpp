#include "platform/XdgDesktopShell.h"

#include "platform/SessionBus.h"

#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace

bool CXdgDesktopShell::openLocalPath(const QString& absolutePath)
{
    return startDetached(QStringLiteral("xdg-open"), {absolutePath});
}

bool CXdgDesktopShell::showInFileManager(const QString& absolutePath)
{
    // dbus-send splits array items at ",", so commas travel percent-encoded.
    QString uri = QString::fromUtf8(QUrl::fromLocalFile(absolutePath).toEncoded());
    uri.replace(QLatin1Char(','), QLatin1String("%2C"));
    const QString folder = QFileInfo(absolutePath).absolutePath();
    if (!sessionBusConfigured())
        return startDetached(QStringLiteral("xdg-open"), {folder});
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
