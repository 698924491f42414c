#include "PersonLogin.h"

#include "tests/e2e/E2eClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>

QProcessEnvironment personEnvironment(const QTemporaryDir& home, bool glOff)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("VELTA_TEST_SCRIPT"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (glOff)
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    else
        env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    for (const char* sub : {"data", "config", "cache", "run"})
        QDir().mkpath(home.filePath(QLatin1String(sub)));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

QString configureClient(const QProcessEnvironment& env, const QTemporaryDir& home, const E2eServer& server,
    const QString& login)
{
    QProcess configure;
    configure.setProcessEnvironment(env);
    configure.setProcessChannelMode(QProcess::MergedChannels);
    configure.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(VELTA_SOURCE_DIR "/tools/localserver/localserver.py"), QStringLiteral("configure-client"),
            QStringLiteral("--client-data"), home.filePath(QStringLiteral("data/velta")), QStringLiteral("--login"),
            login, QStringLiteral("--data"), server.dataDir(), QStringLiteral("--home"), home.path()});
    // Its first run makes certificates and signed packages: on a loaded
    // machine that takes minutes.
    if (!configure.waitForFinished(600000) || configure.exitCode() != 0)
        return QString::fromUtf8(configure.readAll()) + QStringLiteral("(configure-client failed)");
    return QString();
}

unsigned long waitForWindow(const DesktopUser& desk, const QProcess& process, int timeoutMs,
    const std::function<bool(const ShownWindow&)>& wanted)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        for (const ShownWindow& window : desk.shownWindows(static_cast<pid_t>(process.processId()))) {
            if (wanted(window))
                return window.id;
        }
        QTest::qWait(50);
    }
    return 0;
}

bool isLoginWindow(const ShownWindow& window)
{
    return QString::fromStdString(window.title).endsWith(QStringLiteral("登录"));
}

bool isMainWindow(const ShownWindow& window)
{
    return !isLoginWindow(window) && window.width >= 400 && window.height >= 400;
}

void typePassword(DesktopUser& desk, unsigned long loginWindow, const char* password)
{
    desk.press(loginWindow, "Tab");
    desk.type(loginWindow, password, true);
}

void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
