#include "PersonLogin.h"

#include "tests/e2e/E2eClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <utility>

std::vector<StartVariant> startVariants()
{
    const char* extra = std::getenv("BENCH_EXTRA_PLUGINS");
    std::vector<StartVariant> variants;
    // GL off is the program's own default: that variant names no GL
    // integration, as a person starts the program, and the bare window
    // beside it gets Qt's default.
    for (const auto& [name, integration] : {std::pair{"software GL", "xcb_glx"}, std::pair{"GL off", ""}}) {
        variants.push_back({name, integration, {}});
        if (extra && *extra)
            variants.push_back({std::string(name) + " + extra plug-ins", integration, extra});
    }
    return variants;
}

std::vector<std::string> variantEnvironment(const StartVariant& variant)
{
    std::vector<std::string> pairs;
    if (!variant.glIntegration.empty())
        pairs.push_back("QT_XCB_GL_INTEGRATION=" + variant.glIntegration);
    if (!variant.extraPlugins.empty())
        pairs.push_back("QT_PLUGIN_PATH=" + variant.extraPlugins);
    return pairs;
}

QProcessEnvironment personEnvironment(const QString& home, const StartVariant& variant)
{
    QProcessEnvironment env = personHomeEnvironment(home);
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    // No session bus for either side (the program's own address without one;
    // unset, the bare window would launch a bus).
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null/no-session-bus"));
    for (const std::string& pair : variantEnvironment(variant)) {
        const size_t equals = pair.find('=');
        env.insert(QString::fromStdString(pair.substr(0, equals)), QString::fromStdString(pair.substr(equals + 1)));
    }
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
