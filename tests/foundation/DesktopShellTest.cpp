/*
 * Checks the helpers that hand local files to the desktop, by installing a shell that records
 * requests and comparing its list with what each call should lead to. The shell is process-wide
 * state set through a pointer, so the first test clears it again while its recorder still exists.
 * The second test relies on that cleared state.
 */
#include "foundation/DesktopShell.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

class RecordingShell final : public IDesktopShell
{
public:
    bool openLocalPath(const QString& path) override
    {
        calls << "open " + path;
        return true;
    }
    bool showInFileManager(const QString& path) override
    {
        calls << "show " + path;
        return true;
    }
    QStringList calls;
};

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (perms)
        file.setPermissions(perms);
}

} // namespace

TEST(DesktopShell, OpensDocumentsButNeverRunsPrograms)
{
    QTemporaryDir tmp;
    const QString doc = tmp.filePath("报告 1.pdf");
    const QString program = tmp.filePath("setup.sh");
    const QString launcher = tmp.filePath("app.desktop");
    writeFile(doc, "%PDF");
    // The execute bit marks this file as a program. The launcher below has no such bit and must
    // still be handled like one.
    writeFile(program, "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(launcher, "[Desktop Entry]\n");

    RecordingShell shell;
    setDesktopShell(&shell);
    EXPECT_TRUE(openFile(doc, false));
    EXPECT_TRUE(openFile(doc, true));
    EXPECT_TRUE(openFileUrl(doc, true));
    EXPECT_TRUE(openFileUrl(program, false));
    EXPECT_TRUE(openFileUrl(launcher, false));
    EXPECT_TRUE(showInExplorer(tmp.path(), false));
    // The recorder is a local object, so the pointer must not outlive it.
    setDesktopShell(nullptr);

    // Opening the document gives "open", asking for it with true gives "show", and the other four
    // calls all end in opening the folder.
    EXPECT_EQ(shell.calls, QStringList({"open " + doc, "show " + doc, "open " + tmp.path(), "open " + tmp.path(),
                                        "open " + tmp.path(), "open " + tmp.path()}));
}

TEST(DesktopShell, WithoutAPlatformShellNothingIsOpened)
{
    QTemporaryDir tmp;
    const QString doc = tmp.filePath("a.pdf");
    writeFile(doc, "%PDF");
    EXPECT_FALSE(openFile(doc, false));
    EXPECT_FALSE(openFile(doc, true));
}
