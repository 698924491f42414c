// The new-version and about windows against the recording controls.
#include "extras/windows/BaseAboutWin.h"
#include "ui/kit/FrameHelpers.h"
#include "extras/windows/NewVersionWin.h"
#include "extras/windows/WindowParts.h"
#include "foundation/DesktopShell.h"
#include "foundation/LocalEnvironment.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/support/FakeWindowControls.h"
#include "tests/support/IconFile.h"
#include "tests/support/InMemorySecretStore.h"
#include "ui/kit/Frame.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>
#include "tests/support/WaitLimit.h"

namespace {

class RecordingShell : public IDesktopShell
{
public:
    bool openLocalPath(const QString& path) override
    {
        opened << path;
        return true;
    }
    bool showInFileManager(const QString& path) override
    {
        shown << path;
        return !refuse;
    }
    bool refuse = false; // the desktop has nothing to show files with
    QStringList opened;
    QStringList shown;
};

// Answers the next message box with OK and keeps its texts.
void whenBoxShows(QString* title, QString* text)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, title, text] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBox*>(w);
            if (box && box->isVisible()) {
                poll->stop();
                poll->deleteLater();
                *title = box->titleLabel()->text();
                *text = box->textLabel()->text();
                box->okButton()->click();
                return;
            }
        }
    });
    poll->start(5);
}

class NewVersionWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDesktopShell(&shell);
        controls.extrasFake.hasNewVersion = true;
        controls.extrasFake.newVersion = L"3.1.0.2";
        controls.extrasFake.newVersionNotes = L"修复若干问题\r\n提升稳定性\r新增视频播放\n<b>不是粗体</b>";
        controls.extrasFake.installerPath = L"/data/Users/alice/update/3.1.0.2.exe";
    }
    void TearDown() override { setDesktopShell(nullptr); }

    FakeWindowControls controls;
    RecordingShell shell;
};

} // namespace

TEST(NewVersionNotes, EachLineBreakBecomesOneBreak)
{
    EXPECT_EQ(CBaseNewVersionWin::notesHtml("a\r\nb\rc\nd"), "<p style='line-height:24px;'>a<br>b<br>c<br>d</p>");
    EXPECT_EQ(CBaseNewVersionWin::notesHtml("a\n\r\nb"), "<p style='line-height:24px;'>a<br><br>b</p>");
    EXPECT_EQ(CBaseNewVersionWin::notesHtml(""), "<p style='line-height:24px;'></p>");
}

TEST(NewVersionNotes, IgnoredVersionIsNotPromptedButANewerOneIs)
{
    EXPECT_FALSE(CNewVersionWin::promptsFor("3.1.0.2", "3.1.0.2"));
    EXPECT_TRUE(CNewVersionWin::promptsFor("3.1.0.3", "3.1.0.2"));
    EXPECT_TRUE(CNewVersionWin::promptsFor("3.1.0.2", ""));
    EXPECT_FALSE(CNewVersionWin::promptsFor("", ""));
}

TEST_F(NewVersionWinTest, ShowsTheVersionAndTheNotesAsText)
{
    CNewVersionWin win;
    EXPECT_EQ(windowKey(&win), "CNewVersionWin");
    EXPECT_EQ(win.versionLabel()->text(), "Velta3.1.0.2");
    const QString shown = win.notesEditor()->toPlainText();
    EXPECT_EQ(shown, "修复若干问题\n提升稳定性\n新增视频播放\n<b>不是粗体</b>");
    win.show();
    saveGallery(&win, "extras_new_version.png");
}

TEST_F(NewVersionWinTest, IgnoreRemembersTheVersionAndSaves)
{
    QTemporaryDir root;
    CLocalEnvironmentOptions options;
    options.rootDir = root.path();
    options.secretStore = std::make_shared<InMemorySecretStore>();
    CLocalEnvironment environment(options);
    ASSERT_TRUE(environment.openAccount(L"alice"));
    controls.accountFake.environment = &environment;

    QPointer<CNewVersionWin> win = new CNewVersionWin;
    win->setDeleteOnClose(true);
    win->show();
    win->ignoreButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return win.isNull(); }, velta_test::waitLimitMs(5000)));
    EXPECT_EQ(environment.userConfig().settings().IgnoreVersion, L"3.1.0.2");

    // Saved: a fresh read of the account's file has it.
    CUserConfig reread;
    reread.load(environment.userConfig().path(), environment.paths().filesDir);
    EXPECT_EQ(reread.settings().IgnoreVersion, L"3.1.0.2");
}

// 下次更新 and Escape (as in any dialog) put the offer away until the next
// start: the window closes and nothing is remembered or installed.
TEST_F(NewVersionWinTest, NextTimeAndEscapeCloseAndRememberNothing)
{
    const struct {
        const char* name;
        void (*act)(CNewVersionWin&);
    } cases[] = {
        {"next time", [](CNewVersionWin& win) { win.nextButton()->click(); }},
        {"escape", [](CNewVersionWin& win) { QTest::keyClick(&win, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNewVersionWin win;
        win.show();
        c.act(win);
        EXPECT_FALSE(win.isVisible());
        EXPECT_EQ(controls.accountFake.count("localEnvironment"), 0);
        EXPECT_EQ(controls.extrasFake.count("verifyUpdatePackage"), 0);
    }
}

TEST_F(NewVersionWinTest, InstallOfAFailingPackageSaysSoAndHandsNothingOn)
{
    controls.extrasFake.answers["verifyUpdatePackage"] = QStringLiteral("文件缺失或被篡改");
    CNewVersionWin win;
    win.show();
    QString title, text;
    whenBoxShows(&title, &text);
    win.installButton()->click();
    EXPECT_EQ(title, "提示:");
    EXPECT_EQ(text, "文件缺失或被篡改");
    EXPECT_TRUE(win.isVisible());
    EXPECT_TRUE(shell.shown.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(NewVersionWinTest, InstallOfACheckedPackageShowsItInTheFileManager)
{
    CNewVersionWin win;
    win.show();
    win.installButton()->click();
    EXPECT_EQ(controls.extrasFake.count("verifyUpdatePackage"), 1);
    EXPECT_EQ(shell.shown, QStringList{"/data/Users/alice/update/3.1.0.2.exe"});
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_FALSE(win.isVisible());
}

TEST_F(NewVersionWinTest, InstallWithoutAFileManagerSaysWhereThePackageIs)
{
    shell.refuse = true;
    CNewVersionWin win;
    win.show();
    QString title, text;
    whenBoxShows(&title, &text);
    win.installButton()->click();
    EXPECT_EQ(shell.shown, QStringList{"/data/Users/alice/update/3.1.0.2.exe"});
    EXPECT_EQ(title, "提示:");
    EXPECT_TRUE(text.startsWith("无法在文件管理器中显示安装包")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("/data/Users/alice/update/3.1.0.2.exe")) << text.toStdString();
    EXPECT_TRUE(win.isVisible()) << "the offer stays";
}

TEST(AboutWin, ShowsTheBrandLinesOfTheSkin)
{
    CBaseAboutWin win;
    win.fillFromSkin("3.0.7.1");
    EXPECT_EQ(windowKey(&win), "CBaseAboutWin");
    EXPECT_EQ(win.windowTitle(), "关于Velta");
    EXPECT_EQ(win.nameLabel()->text(), "Velta3.0.7.1");
    EXPECT_EQ(win.organisationLabel()->text(), "Brelix 版权所有");
    EXPECT_EQ(win.copyrightLabel()->text(), "Copyright © 2015-2026 Brelix。保留所有权利。");
    win.show();
    saveGallery(&win, "extras_about.png");
}

// The header's logo is its file's picture scaled to fit 90 x 90; a file whose
// header says it is larger than the program reads shows no logo.
TEST(WindowHeader, TheLogoIsNeverAPictureLargerThanTheProgramReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto save = [&dir](const QImage& picture, const QString& name) {
        const QString path = dir.filePath(name);
        return picture.save(path) ? path : QString();
    };
    QImage small(200, 100, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QImage huge(9000, 8000, QImage::Format_Mono);
    huge.fill(0);
    const QString hugePng = save(huge, QStringLiteral("huge.png"));
    // An icon file whose one picture is that PNG (its directory says 256 x 256).
    QFile png(hugePng);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray ico = iconFileHolding(png.readAll());
    QFile icon(dir.filePath(QStringLiteral("huge.ico")));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly) && icon.write(ico) == ico.size());
    icon.close();
    const struct {
        QString path;
        QSize shown; // 0 x 0: no logo
    } cases[] = {
        {save(small, QStringLiteral("small.png")), QSize(90, 45)},
        {hugePng, QSize(0, 0)},
        {icon.fileName(), QSize(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(c.path.isEmpty());
        CFrame frame;
        extras_windows::CWindowHeader header(&frame, extras_windows::HeaderLook(), QStringLiteral("关于"));
        header.setLogo(c.path);
        EXPECT_EQ(header.logo()->pixmap(Qt::ReturnByValue).size(), c.shown);
    }
}
