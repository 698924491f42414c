#include "platform/XdgDesktopShell.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <iterator>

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
    while (timer.elapsed() < velta_test::waitLimitMs(10000)) {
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

// Whether this process has a child still running or not yet reaped.
bool hasChildProcess()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}

// The launchers leave with their programs' ends: each is freed once its end
// is heard. A test that ended before would leave the launcher of a program
// that succeeded, which tells nothing, to the end of the process. So: every
// child reaped, then two whole turns of the event loop, in which the ends are
// heard and the launchers freed.
bool launchersHeard()
{
    if (!QTest::qWaitFor([] { return !hasChildProcess(); }, velta_test::waitLimitMs(10000)))
        return false;
    int turns = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&turns] {
            ++turns;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&turns] { ++turns; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return QTest::qWaitFor([&turns] { return turns == 2; }, velta_test::waitLimitMs(10000));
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
    while (seen.count("<end>") < 2 && timer.elapsed() < velta_test::waitLimitMs(10000)) {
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
    EXPECT_TRUE(launchersHeard());
    setDesktopShell(nullptr);
}

// Whether the desktop can open a file shows in what the user is told: no
// xdg-open at all refuses at once; an xdg-open that finds no application
// (it ends with 3 or 4) is told once it has ended; one that opens the file
// tells nothing.
TEST(XdgDesktopShell, AFileNoApplicationOpensIsTold)
{
    CXdgDesktopShell shell;
    setDesktopShell(&shell);
    QStringList told;
    setDesktopFailureTeller([&told](const QString& text) { told << text; });
    QTemporaryDir bin;
    QTemporaryDir tmp;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto file = [&tmp](const char* name) {
        const QString path = tmp.filePath(QString::fromUtf8(name));
        writeFile(path, "x");
        return path;
    };

    EXPECT_FALSE(openFile(file("无处.pdf"), false)) << "no xdg-open: refused at once";
    EXPECT_TRUE(told.isEmpty());

    // The stand-in ends as xdg-open does: 0 opened, 3 no tool, 4 no application.
    // Each run leaves a line, so the test ends only after every launcher has
    // read its script: one still starting when the folder goes would fail
    // and be told to the next test.
    const QString record = bin.filePath("record.txt");
    writeFile(bin.filePath("xdg-open"),
              "#!/bin/sh\necho \"$1\" >> '" + record.toUtf8()
                  + "'\ncase \"$1\" in *opened*) exit 0;; *tool*) exit 3;; *) exit 4;; esac\n",
              exe);
    const struct
    {
        const char* name;
        const char* toldText; // null: nothing told
    } cases[] = {
        {"opened.pdf", nullptr},
        {"tool.doc", "无法打开“tool.doc”：系统中没有可以打开它的程序"},
        {"报告.pdf", "无法打开“报告.pdf”：系统中没有可以打开它的程序"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(openFile(file(c.name), false)) << c.name;
        if (c.toldText)
            expected << QString::fromUtf8(c.toldText);
    }
    // Each launcher's end is heard; the one that opened its file tells nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QFile ran(record);
        return told.size() >= expected.size() && ran.open(QIODevice::ReadOnly)
            && ran.readAll().count('\n') == int(std::size(cases));
    }, velta_test::waitLimitMs(10000)));
    EXPECT_TRUE(launchersHeard());
    told.sort();
    expected.sort();
    EXPECT_EQ(told, expected);
    qputenv("PATH", oldPath);
    setDesktopFailureTeller(nullptr);
    setDesktopShell(nullptr);
}

// A link in a message goes through the same watched xdg-open: no xdg-open
// refuses at once, one that finds no browser is told once it has ended, and
// the address reaches it as one encoded argument.
TEST(XdgDesktopShell, ALinkNoBrowserOpensIsTold)
{
    CXdgDesktopShell shell;
    QStringList told;
    setDesktopFailureTeller([&told](const QString& text) { told << text; });
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));

    EXPECT_FALSE(shell.openWebAddress(QUrl("https://a.example/"))) << "no xdg-open: refused at once";
    EXPECT_TRUE(told.isEmpty());

    // The stand-in records its arguments and ends as xdg-open does when no
    // browser is set (3) for one host, having opened the other.
    const QString record = bin.filePath("record.txt");
    const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    writeFile(bin.filePath("xdg-open"),
              "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.toUtf8()
                  + "'\ncase \"$1\" in *nobrowser*) exit 3;; esac\nexit 0\n",
              exe);
    const struct
    {
        const char* address;
        const char* argument;
        bool told;
    } cases[] = {
        {"https://opened.example/a b?q=一", "https://opened.example/a%20b?q=%E4%B8%80", false},
        {"ftp://nobrowser.example/f", "ftp://nobrowser.example/f", true},
    };
    QByteArray expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(shell.openWebAddress(QUrl(QString::fromUtf8(c.address)))) << c.address;
        expected += QByteArray("1|") + c.argument + "\n";
    }
    QByteArray seen;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QFile file(record);
        seen = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return !told.isEmpty() && seen.count('\n') == 2;
    }, velta_test::waitLimitMs(10000)));
    EXPECT_TRUE(launchersHeard());
    EXPECT_EQ(told, QStringList{QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序")});
    // The two ran side by side: their lines in either order.
    QList<QByteArray> lines = seen.split('\n');
    QList<QByteArray> wanted = expected.split('\n');
    std::sort(lines.begin(), lines.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(lines, wanted) << seen.toStdString();
    qputenv("PATH", oldPath);
    setDesktopFailureTeller(nullptr);
}
