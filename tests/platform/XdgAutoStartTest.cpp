// Start with the session: the XDG autostart entry, alone and behind the
// global settings.
#include "platform/XdgAutoStart.h"

#include "foundation/GlobalConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

// Switches the entry on and off through the settings and checks the file on disk after each step,
// not just the returned values.
TEST(XdgAutoStart, StartWithTheSessionThroughTheGlobalSettings)
{
    QTemporaryDir m_dir;
    CGlobalConfig m_config;
    const std::wstring settingsPath = m_dir.filePath(QStringLiteral("config.txt")).toStdWString();
    const QString autostart = m_dir.filePath(QStringLiteral("xdg/autostart"));
    // Nothing has made the xdg/autostart folder yet, so switching on has to create it. The entry
    // is handed over before `load`.
    m_config.setAutoStartEntry(std::make_shared<CXdgAutoStart>(QStringLiteral("velta"), QStringLiteral("Velta"),
                                                               QStringLiteral("/opt/velta/bin/velta"), autostart));
    // No settings file exists at this path yet, so this also covers a first start, with autostart
    // off.
    m_config.load(settingsPath);
    EXPECT_FALSE(m_config.isAutoStart());
    ASSERT_TRUE(m_config.setAutoStart(true));
    EXPECT_TRUE(m_config.isAutoStart());
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(settingsPath))) << "the settings file is saved too";

    QFile entry(autostart + QStringLiteral("/velta.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray content = entry.readAll();
    // The newline before each key below ties the match to the start of a line, so Name= cannot
    // match inside a longer key.
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(content.contains("\nExec=\"/opt/velta/bin/velta\"\n"));
    EXPECT_TRUE(content.contains("\nName=Velta\n"));
    EXPECT_TRUE(content.contains("\nIcon=velta\n")) << "the icon of the program's menu entry";
    entry.close();

    ASSERT_TRUE(m_config.setAutoStart(false));
    EXPECT_FALSE(m_config.isAutoStart());
    // Switching off removes the file rather than marking it disabled. `exists` looks at the disk
    // again, so the closed QFile still serves.
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(m_config.setAutoStart(false)) << "already off";
}

// A failed switch must return false and leave the entry off, so that a caller can trust the
// answer.
TEST(XdgAutoStart, ReportsWhatReallyHappened)
{
    QTemporaryDir dir;
    // The autostart folder cannot be made: a file stands in its place.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A plain file as parent blocks the folder even for root, which missing write permission would
    // not.
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CXdgAutoStart entry(QStringLiteral("velta"), QStringLiteral("Velta"), QStringLiteral("/usr/bin/velta"),
                              blocked + QStringLiteral("/autostart"));
    EXPECT_FALSE(entry.setEnabled(true));
    EXPECT_FALSE(entry.isEnabled());

    // Here the folder is usable; the empty program path alone makes it refuse.
    const CXdgAutoStart noProgram(QStringLiteral("velta"), QStringLiteral("Velta"), QString(), dir.path());
    EXPECT_FALSE(noProgram.setEnabled(true));
}

TEST(XdgAutoStart, ExecLineQuotesThePath)
{
    QTemporaryDir dir;
    // The path holds a space and the characters with rules of their own. Its one backslash becomes
    // two inside the quotes and four in the file; the dollar sign ends up behind two backslashes,
    // and the percent sign is written twice.
    const CXdgAutoStart entry(QStringLiteral("../odd name"), QStringLiteral("Velta"),
                              QStringLiteral("/opt/my app/$HOME\"x\\%y"), dir.path());
    EXPECT_EQ(QFileInfo(entry.desktopFilePath()).absolutePath(), QDir(dir.path()).absolutePath())
        << "the entry name cannot leave the folder";
    ASSERT_TRUE(entry.setEnabled(true));
    QFile file(entry.desktopFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Quoted, with $ " \ escaped inside the quotes and the backslashes escaped
    // once more for the string value; % doubled.
    EXPECT_TRUE(file.readAll().contains("\nExec=\"/opt/my app/\\\\$HOME\\\\\"x\\\\\\\\%%y\"\n"));
}

TEST(XdgAutoStart, HiddenOrDisabledEntriesAreOff)
{
    QTemporaryDir dir;
    const CXdgAutoStart entry(QStringLiteral("velta"), QStringLiteral("Velta"), QStringLiteral("/usr/bin/velta"),
                              dir.path());
    // Each entry is off for a different reason: hidden, disabled by the GNOME key, an empty
    // command, and a command outside the [Desktop Entry] group.
    const QByteArray contents[] = {
        "[Desktop Entry]\nExec=velta\nHidden=true\n",
        "[Desktop Entry]\nExec=velta\nX-GNOME-Autostart-enabled=false\n",
        "[Desktop Entry]\nExec=\n",
        "[Other]\nExec=velta\n",
    };
    for (const QByteArray& content : contents) {
        QFile file(entry.desktopFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing writes out the buffered bytes; before that `isEnabled` could read an empty file
        // and pass for the wrong reason.
        file.close();
        EXPECT_FALSE(entry.isEnabled()) << content.constData();
    }
}
