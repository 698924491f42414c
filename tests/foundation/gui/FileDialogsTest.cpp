#include "foundation/gui/FileDialogs.h"
#include "foundation/gui/UserDialogs.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers the dialogs from a script and records what was asked.
class CScriptedDialogs : public IUserDialogs
{
public:
    bool showMessage(const QString& title, const QString& text, QWidget*, bool normalWindow, bool showCancel,
                     bool showOk, const QString& okText, const QString& cancelText) override
    {
        messages << title + "|" + text + "|" + okText + "|" + cancelText;
        lastNormal = normalWindow;
        lastCancel = showCancel;
        lastOk = showOk;
        return confirms.isEmpty() ? false : confirms.takeFirst();
    }

    QString getSaveFileName(QWidget*, const QString& title, const QString& proposed, const QString& suffix) override
    {
        requests << title + "|" + proposed + "|" + suffix;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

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
    dialogs.answers << dir.filePath("summary");
    EXPECT_EQ(saveFileAs(nullptr, "另存为", source, &dialogs), dir.filePath("summary.pdf"));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests.first(), "另存为|" + dir.filePath("report") + "|pdf");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(FileDialogsTest, ExistingTargetIsConfirmedAndNoAsksAgain)
{
    const QString existing = touch("summary.pdf");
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
    dialogs.answers << dir.filePath("b");
    dialogs.confirms << false;
    EXPECT_EQ(saveFileAs(nullptr, "t", dir.filePath("a.txt"), &dialogs), QString());
}

TEST_F(FileDialogsTest, TypedSuffixAndSuffixlessSourcesPassThrough)
{
    dialogs.answers << dir.filePath("typed.txt.bak");
    EXPECT_EQ(saveFileAs(nullptr, "t", dir.filePath("a.txt"), &dialogs), dir.filePath("typed.txt.bak"));

    // No suffix: the proposal is the source itself and nothing is appended.
    const QString dotted = dir.filePath("folder.v2/README");
    dialogs.answers << dir.filePath("copy");
    EXPECT_EQ(saveFileAs(nullptr, "t", dotted, &dialogs), dir.filePath("copy"));
    EXPECT_EQ(dialogs.requests.last(), "t|" + dotted + "|");
}

TEST_F(FileDialogsTest, CheckFileExistsTellsOnceWhenMissing)
{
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
    setUserDialogs(nullptr);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

} // namespace
