/*
 * Checks the helpers that ask for files and folders, in two ways. Most tests queue answers in a
 * scripted IUserDialogs, call the helper, then compare the requests and messages it recorded, so
 * no window opens. The last test lets the toolkit's dialogs run modally and reads a row from
 * inside them with a timer. The fixture gives every test a fresh folder and an empty script, but
 * the installed dialogs, the default locale and the download folder outlive a test, so the tests
 * that change them clear up at their end.
 */
#include "foundation/gui/FileDialogs.h"
#include "foundation/gui/UserDialogs.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <functional>

#include <sys/time.h>

namespace {

// Answers the dialogs from a script and records what was asked.
class CScriptedDialogs : public IUserDialogs
{
public:
    // An empty script answers false, so an unscripted question counts as a refusal. The flags hold
    // the last call's values, while messages keeps every call.
    bool showMessage(const QString& title, const QString& text, QWidget*, bool normalWindow, bool showCancel,
                     bool showOk, const QString& okText, const QString& cancelText) override
    {
        // Joining the parts lets one comparison check title, text and both labels; empty labels
        // leave a trailing "||".
        messages << title + "|" + text + "|" + okText + "|" + cancelText;
        lastNormal = normalWindow;
        lastCancel = showCancel;
        lastOk = showOk;
        return confirms.isEmpty() ? false : confirms.takeFirst();
    }

    // An exhausted script returns an empty string, the same as a cancelled dialog, which also ends
    // a helper that keeps asking again.
    QString getSaveFileName(QWidget*, const QString& title, const QString& proposed, const QString& suffix) override
    {
        requests << title + "|" + proposed + "|" + suffix;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    // Both queues are consumed from the front, one entry per call, so fill them before calling the
    // helper.
    QStringList answers;
    QList<bool> confirms;
    QStringList requests;
    QStringList messages;
    bool lastNormal = false;
    bool lastCancel = false;
    bool lastOk = false;
};

class FileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Creates an empty file and returns its path; the file closes when the local QFile goes out of
    // scope. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    QString touch(const QString& name)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    QTemporaryDir dir;
    CScriptedDialogs dialogs;
};

TEST_F(FileDialogsTest, ProposesTheSourceWithoutSuffixAndAppendsIt)
{
    const QString source = dir.filePath("report.pdf");
    // The answer carries no suffix: "pdf" is cut from report.pdf for the proposal and added to the
    // answer, giving summary.pdf.
    dialogs.answers << dir.filePath("summary");
    EXPECT_EQ(saveFileAs(nullptr, "另存为", source, &dialogs), dir.filePath("summary.pdf"));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests.first(), "另存为|" + dir.filePath("report") + "|pdf");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(FileDialogsTest, ExistingTargetIsConfirmedAndNoAsksAgain)
{
    const QString existing = touch("summary.pdf");
    // The third answer must stay unused: taking "other" would mean the accepted second "summary"
    // had not ended the loop.
    dialogs.answers << dir.filePath("summary") << dir.filePath("summary") << dir.filePath("other");
    dialogs.confirms << false << true;
    // First "否": the dialog opens again; then "是" takes the path.
    EXPECT_EQ(saveFileAs(nullptr, "另存为", dir.filePath("report.pdf"), &dialogs), existing);
    EXPECT_EQ(dialogs.requests.size(), 2);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.first(), "确认另存为|" + existing + "已存在。\n确认替换它吗？|是|否");
    EXPECT_TRUE(dialogs.lastNormal);
    EXPECT_TRUE(dialogs.lastCancel);
    EXPECT_TRUE(dialogs.lastOk);
}

TEST_F(FileDialogsTest, CancellingAtAnyStepGivesNothing)
{
    EXPECT_EQ(saveFileAs(nullptr, "t", dir.filePath("a.txt"), &dialogs), QString());

    touch("b.txt");
    // After the refusal the dialog is asked again, finds no answer left and so counts as
    // cancelled.
    dialogs.answers << dir.filePath("b");
    dialogs.confirms << false;
    EXPECT_EQ(saveFileAs(nullptr, "t", dir.filePath("a.txt"), &dialogs), QString());
}

TEST_F(FileDialogsTest, TypedSuffixAndSuffixlessSourcesPassThrough)
{
    // The typed name already ends in a suffix, though not the source's, so .txt is not added.
    dialogs.answers << dir.filePath("typed.txt.bak");
    EXPECT_EQ(saveFileAs(nullptr, "t", dir.filePath("a.txt"), &dialogs), dir.filePath("typed.txt.bak"));

    // No suffix: the proposal is the source itself and nothing is appended.
    const QString dotted = dir.filePath("folder.v2/README");
    // The only dot is in the folder's name, so a suffix searched for in the whole path would
    // wrongly be "v2/README".
    dialogs.answers << dir.filePath("copy");
    EXPECT_EQ(saveFileAs(nullptr, "t", dotted, &dialogs), dir.filePath("copy"));
    EXPECT_EQ(dialogs.requests.last(), "t|" + dotted + "|");
}

TEST_F(FileDialogsTest, CheckFileExistsTellsOnceWhenMissing)
{
    // A folder counts as existing too.
    EXPECT_TRUE(checkFileExists(dir.path(), nullptr, &dialogs));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(checkFileExists(dir.filePath("gone.doc"), nullptr, &dialogs));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(), "提示:|文件不存在或位置已被移动!||");
    EXPECT_FALSE(dialogs.lastCancel);
    EXPECT_TRUE(dialogs.lastOk);
}

TEST_F(FileDialogsTest, InstalledDialogsAreUsedByDefault)
{
    setUserDialogs(&dialogs);
    EXPECT_FALSE(checkFileExists(dir.filePath("gone.doc"), nullptr));
    // The installed pointer refers to a fixture member, so it must be cleared before the fixture
    // is destroyed.
    setUserDialogs(nullptr);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// A save dialog offered a bare name opens in the download folder (the home
// without one), not in the folder the program happened to start in.
TEST_F(FileDialogsTest, ABareNameIsOfferedInTheDownloadFolder)
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    ASSERT_FALSE(downloads.isEmpty());
    // The cases below delete this folder with everything in it, so a user's real home must not be
    // used.
    ASSERT_TRUE(downloads.startsWith(QDir::homePath())) << "the test runs with a home of its own";
    const QString absolute = dir.filePath(QStringLiteral("副本.txt"));
    struct Case
    {
        const char* name;
        bool withDownloads;
        QString proposed;
        QString placed;
    };
    const std::vector<Case> cases = {
        {"bare name", true, QStringLiteral("会议纪要.txt"), QDir(downloads).filePath(QStringLiteral("会议纪要.txt"))},
        {"nothing proposed", true, QString(), downloads},
        {"no download folder", false, QStringLiteral("图片.png"), QDir::home().filePath(QStringLiteral("图片.png"))},
        {"a path stays", true, absolute, absolute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case creates or removes the folder itself, so the cases do not depend on their
        // order.
        if (c.withDownloads)
            ASSERT_TRUE(QDir().mkpath(downloads));
        else
            ASSERT_TRUE(QDir(downloads).removeRecursively());
        EXPECT_EQ(placedProposal(c.proposed).toStdString(), c.placed.toStdString());
    }
    QDir(downloads).removeRecursively();
}

// The toolkit's dialog writes the modification dates in the program's
// locale, not in the session's (the tests run under the C locale).
TEST_F(FileDialogsTest, TheToolkitDialogWritesDatesInTheProgramsLocale)
{
    const QLocale session;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QDateTime modified(QDate(2026, 3, 5), QTime(14, 7));
    const QString file = touch(QStringLiteral("会议纪要.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("资料")));
    // The folder is dated as well because the folder dialog is checked by its row. Both entries
    // exist and the file is closed by now, so nothing later changes their times.
    for (const QString& path : {file, dir.filePath(QStringLiteral("资料"))}) {
        const timeval times[2] = {{modified.toSecsSinceEpoch(), 0}, {modified.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    struct Case
    {
        const char* name;
        std::function<void()> ask;
        QString row;
    };
    const std::vector<Case> cases = {
        {"open", [&] { askFileToOpen(nullptr, "打开", dir.path()); }, "会议纪要.txt"},
        {"open several", [&] { askFilesToOpen(nullptr, "打开", dir.path()); }, "会议纪要.txt"},
        {"save", [&] { askFileToSave(nullptr, "另存为", dir.filePath("副本.txt")); }, "会议纪要.txt"},
        {"folder", [&] { askFolder(nullptr, "浏览文件夹", dir.path()); }, "资料"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read the row's date once the dialog lists it, then cancel.
        QString shown;
        QTimer watch;
        QElapsedTimer waited;
        waited.start();
        // Runs inside the dialog's own event loop, since ask() returns only once the dialog
        // closes. The rows may not be listed yet, so a tick that finds nothing leaves the work to
        // the next.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog && waited.elapsed() > velta_test::waitLimitMs(60000)) {
                dialog->reject(); // never listed: fails below instead of hanging
                return;
            }
            auto* list = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            if (!list || !list->model())
                return;
            const QAbstractItemModel* rows = list->model();
            for (int row = 0; row < rows->rowCount(list->rootIndex()); ++row) {
                if (rows->index(row, 0, list->rootIndex()).data().toString() == c.row) {
                    // Column 3 of Qt's file system model is the modification date, after name,
                    // size and type.
                    shown = rows->index(row, 3, list->rootIndex()).data().toString();
                    // Stopping the timer marks the row as found; the time limit above leaves it
                    // running, which the check after ask() reports.
                    watch.stop();
                    dialog->reject();
                    return;
                }
            }
        });
        // Must start before ask(), which blocks.
        watch.start(10);
        c.ask();
        EXPECT_FALSE(watch.isActive());
        // The default locale is the Chinese one here, so the expected text follows it and not the
        // session's.
        EXPECT_EQ(shown.toStdString(), QLocale().toString(modified, QLocale::ShortFormat).toStdString());
    }
    QLocale::setDefault(session);
}

} // namespace
