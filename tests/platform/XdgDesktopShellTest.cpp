#include "platform/XdgDesktopShell.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (perms)
        file.setPermissions(perms);
}

QByteArray waitForFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.endsWith("<end>\n"))
                return bytes;
        }
        QTest::qWait(20);
    }
    return QByteArray();
}

} // namespace

TEST(XdgDesktopShell, PassesPathsAsSingleArguments)
{
    CXdgDesktopShell shell;
    setDesktopShell(&shell);
    // Stand-ins for xdg-open and dbus-send that record their arguments, one per line.
    QTemporaryDir bin;
    const QString record = bin.filePath("record.txt");
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8()
        + "'; done\nprintf '<end>\\n' >> '" + record.toUtf8() + "'\n";
    const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    writeFile(bin.filePath("xdg-open"), script, exe);
    // The file manager is not there: dbus-send fails, so the folder is opened.
    writeFile(bin.filePath("dbus-send"), script + "exit 1\n", exe);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + oldPath);

    QTemporaryDir tmp;
    const QString hostile = tmp.filePath("a b;$(touch pwned)'\".txt");
    writeFile(hostile, "x");
    EXPECT_TRUE(openFile(hostile, false));
    EXPECT_EQ(waitForFile(record), hostile.toUtf8() + "\n<end>\n");

    // Without a session bus the folder is opened at once, with no dbus-send
    // (which would launch a bus).
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QFile::remove(record);
    const QString comma = tmp.filePath("x,y.txt");
    writeFile(comma, "x");
    EXPECT_TRUE(openFile(comma, true));
    EXPECT_EQ(waitForFile(record), QFile::encodeName(tmp.path()) + "\n<end>\n");

    QFile::remove(record);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(tmp.filePath("bus")));
    EXPECT_TRUE(openFile(comma, true));
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    // dbus-send's record, then xdg-open's on the folder.
    while (seen.count("<end>") < 2 && timer.elapsed() < 10000) {
        QTest::qWait(20);
        QFile f(record);
        if (f.open(QIODevice::ReadOnly))
            seen = f.readAll();
    }
    qputenv("PATH", oldPath);
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    const QList<QByteArray> lines = seen.split('\n');
    EXPECT_TRUE(lines.contains("org.freedesktop.FileManager1.ShowItems")) << seen.toStdString();
    EXPECT_TRUE(lines.contains("array:string:" + QUrl::fromLocalFile(tmp.path()).toEncoded() + "/x%2Cy.txt"))
        << seen.toStdString();
    EXPECT_TRUE(seen.endsWith(QFile::encodeName(tmp.path()) + "\n<end>\n")) << seen.toStdString();
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    setDesktopShell(nullptr);
}
