// The real program started on a virtual X display with each GL choice a user
// can make, to the login window's first frame (--quit-after-first-paint):
// GL named (the windows draw without it until the first web page, and the
// stack is loaded only once the main window is on the screen), a name Qt
// does not know (it falls back to GLX), GL off by name, and no name (the
// program's default, GL off). Each shows the login window and ends cleanly,
// says nothing about GL on standard error, and the loader never brings the
// GL vendor library, a DRI driver or LLVM (its LD_DEBUG=files record).
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// What the loader opened, from its LD_DEBUG=files record (one file per process).
QByteArray loaderRecord(const QString& folder)
{
    QByteArray record;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("loader.*")}, QDir::Files)) {
        QFile in(folder + QLatin1Char('/') + file);
        if (in.open(QIODevice::ReadOnly))
            record += in.readAll();
    }
    return record;
}

TEST(VeltaGlStartTest, TheLoginWindowIsDrawnWithEveryGlChoice)
{
    for (const char* integration : {"xcb_glx", "no_such_integration", "none", static_cast<const char*>(nullptr)}) {
        const std::string name = integration ? integration : "(unset)";
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        for (const char* sub : {"data/velta", "config", "cache", "run"})
            ASSERT_TRUE(QDir().mkpath(home.filePath(QString::fromLatin1(sub))));
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Nothing answers at the configured server: the login window waits.
        QFile config(home.filePath("data/velta/config.txt"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("{\"host\": \"127.0.0.1\", \"port\": 1}\n");
        config.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
        env.remove("QT_QPA_PLATFORM");
        env.remove("QT_XCB_GL_INTEGRATION");
        if (integration)
            env.insert("QT_XCB_GL_INTEGRATION", integration);
        ASSERT_TRUE(QDir().mkpath(home.filePath("loader")));
        env.insert("LD_DEBUG", "files");
        env.insert("LD_DEBUG_OUTPUT", home.filePath("loader/loader"));
        QProcess velta;
        velta.setProcessEnvironment(env);
        velta.start(QStringLiteral(VELTA_EXECUTABLE), {QStringLiteral("--quit-after-first-paint")});
        ASSERT_TRUE(velta.waitForStarted(velta_test::waitLimitMs(10000))) << name;
        const bool ended = velta.waitForFinished(velta_test::waitLimitMs(60000));
        if (!ended) {
            velta.kill();
            velta.waitForFinished();
        }
        ASSERT_TRUE(ended) << name;
        EXPECT_EQ(velta.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(velta.exitCode(), 0) << name;
        EXPECT_TRUE(velta.readAllStandardOutput().startsWith("first-paint ")) << name;
        const QByteArray errors = velta.readAllStandardError();
        EXPECT_FALSE(errors.contains("GL") || errors.contains("glx") || errors.contains("dri"))
            << name << ": " << errors.toStdString();
        const QByteArray loaded = loaderRecord(home.filePath("loader"));
        ASSERT_TRUE(loaded.contains("libQt5Widgets")) << name << ": no loader record";
        for (const char* library : {"libGLX_mesa", "_dri.so", "libLLVM"})
            EXPECT_FALSE(loaded.contains(library)) << name << ": " << library;
    }
}

} // namespace
