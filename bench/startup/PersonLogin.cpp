#include "PersonLogin.h"

#include "tests/e2e/E2eClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>

QProcessEnvironment personEnvironment(const QTemporaryDir& home, bool glOff)
{
    QProcessEnvironment env = personHomeEnvironment(home.path());
    if (glOff)
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    else
        env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    return env;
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
