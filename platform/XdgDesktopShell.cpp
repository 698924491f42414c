#include "platform/XdgDesktopShell.h"

#include "platform/SessionBus.h"

#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace {

// Starts the program with the arguments, not detached, so that its end is
// heard, and without a parent, so that quitting the client leaves a program
// still running (a browser xdg-open waits for) alone. onFailure runs on the
// GUI thread when it cannot start or ends with a failure.
void launchWatched(const QString& program, const QStringList& arguments, std::function<void()> onFailure)
{
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, onFailure](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             onFailure();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, onFailure](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            onFailure();
            process->deleteLater();
        }
    });
    process->start();
}

} // namespace

bool launchOrTell(const QString& program, const QStringList& arguments, const QString& failureText)
{
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())
        return false;
    launchWatched(program, arguments, [failureText] { tellDesktopFailure(failureText); });
    return true;
}

namespace {

QString openFailure(const QString& path)
{
    return QStringLiteral("无法打开“%1”：系统中没有可以打开它的程序").arg(QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName());
}

} // namespace

bool CXdgDesktopShell::openLocalPath(const QString& absolutePath)
{
    return launchOrTell(QStringLiteral("xdg-open"), {absolutePath}, openFailure(absolutePath));
}

bool CXdgDesktopShell::openWebAddress(const QUrl& url)
{
    // The encoded form: one argument, and nothing in it a shell or the
    // browser could read as an option.
    return launchOrTell(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())},
                        QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序"));
}

namespace {

// No file manager answered: the folder is opened, or the user told why not.
void fallBack(const QString& folder)
{
    if (!launchOrTell(QStringLiteral("xdg-open"), {folder}, openFailure(folder)))
        tellDesktopFailure(openFailure(folder));
}

} // namespace

bool CXdgDesktopShell::showInFileManager(const QString& absolutePath)
{
    // dbus-send splits array items at ",", so commas travel percent-encoded.
    QString uri = QString::fromUtf8(QUrl::fromLocalFile(absolutePath).toEncoded());
    uri.replace(QLatin1Char(','), QLatin1String("%2C"));
    const QString folder = QFileInfo(absolutePath).absolutePath();
    if (!sessionBusConfigured())
        return launchOrTell(QStringLiteral("xdg-open"), {folder}, openFailure(folder));
    launchWatched(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=5000"),
                   QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                   QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                   QStringLiteral("array:string:") + uri, QStringLiteral("string:")},
                  [folder] { fallBack(folder); });
    return true;
}
