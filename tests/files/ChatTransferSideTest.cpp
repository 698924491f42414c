// The transfer side of a one-to-one chat window, offscreen with recording
// controls: rows from the listed transfers, the window's own sends and the
// online-file notifications of its conversation only; progress and the end
// of a transfer; receiving under a safe name inside the folder; receive-all,
// save-as and cancel-all; and a picture with a receiving and a sending row.

#include "tests/files/support/FilesWindowEnvironment.h"
#include "tests/files/support/ScriptedDialogs.h"
#include "tests/support/FakeWindowControls.h"

#include "files/windows/ChatTransferSide.h"
#include "model/FileInfo.h"
#include "network/UiNotify.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelButton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Builds a record between u1, the user's own side, and peer. The direction sets des and also swaps
// the two ids: an incoming file from u3 has sourceId u3 and targetId u1, an outgoing one the
// reverse.
CFileInfo transfer(const QString& id, const QString& name, bool incoming, const QString& peer = "u2",
    bool online = false)
{
    CFileInfo info;
    info.id = id.toStdWString();
    info.name = name.toStdWString();
    info.size = 1536;
    info.des = incoming ? 1 : 0;
    info.waiting = online ? 1 : 0;
    info.belong = SessionUser;
    info.sourceId = incoming ? peer.toStdWString() : L"u1";
    info.targetId = incoming ? L"u1" : peer.toStdWString();
    return info;
}

// Answers the folder question from folderAnswer instead of opening a dialog; an empty answer
// stands for a cancelled choice.
class SideUnderTest : public CChatTransferSide
{
public:
    using CChatTransferSide::CChatTransferSide;
    QString folderAnswer;
    QString chooseFolder(const QString&) override { return folderAnswer; }
};

class ChatTransferSideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The listed transfer must be in place before the side is made, since the tests expect its
        // row without any further step. Each test's side therefore starts with T1, which counts in
        // the captions and row lists below.
        controls.filesFake.transfers[QStringLiteral("u2")] = {transfer("T1", "listed.pdf", true)};
        side = std::make_unique<SideUnderTest>(QStringLiteral("u2"));
        side->setReceiveFolder(folder.path());
        side->setDialogs(&dialogs);
    }

    QStringList rowIds() const { return side->panel()->itemIds(); }

    // The arguments of every files call of that name, in order.
    std::vector<QStringList> argsOf(const std::string& name) const
    {
        std::vector<QStringList> out;
        for (const RecordedCall& call : controls.filesFake.calls) {
            if (call.name == name)
                out.push_back(call.args);
        }
        return out;
    }

    // Delivers a successful notification the way the side receives it. notify() takes a pointer to
    // a record that may be changed, so it gets a local copy that lives until the call returns.
    void post(int module, const CFileInfo& record)
    {
        CFileInfo copy(record);
        side->notify(module, UiNotifyResult::Succeeded, record.id, L"", &copy);
    }

    // Members are destroyed in reverse order, so side goes first, while the controls, the folder
    // and the dialogs it was given still exist.
    FakeWindowControls controls;
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<SideUnderTest> side;
};

TEST_F(ChatTransferSideTest, RowsComeFromListedTransfersOwnSendsAndThisConversationsOffers)
{
    EXPECT_EQ(controls.filesFake.lastArgs("hasFileTransfersWith"), QStringList{"u2"});
    EXPECT_EQ(rowIds(), QStringList{"T1"});
    EXPECT_FALSE(side->isHidden()) << "shown while it has rows";

    const CFileInfo own = transfer("S1", "mine.txt", false);
    side->addTransferRow(&own);
    // Added twice on purpose: the repeated id must not make a second row.
    side->addTransferRow(&own);
    post(UiNotifyModule::FileOffered, transfer("O1", "offer.zip", true, "u2", true));
    post(UiNotifyModule::FileOffered, transfer("O2", "other.zip", true, "u3", true));
    EXPECT_EQ(rowIds(), (QStringList{"T1", "S1", "O1"})) << "one row per id; another conversation's offer left out";
    EXPECT_TRUE(side->panel()->findItem("T1")->isReceive());
    EXPECT_FALSE(side->panel()->findItem("S1")->isReceive());
    EXPECT_TRUE(side->panel()->findItem("O1")->isOnLine());
    EXPECT_EQ(side->panel()->findItem("S1")->fileName(), "mine.txt");

    post(UiNotifyModule::FileAccepted, transfer("O1", "offer.zip", true, "u2", true));
    EXPECT_EQ(side->panel()->findItem("O1")->workStatus(), CFileTransferItem::Transferring);
    // One row of three is transferring: O1 has been accepted, while T1 and S1 have not started.
    EXPECT_EQ(side->captionLabel()->text(), "传送文件(1/3)");
    // The same id now comes with waiting 0: the row stays and only its online mark goes.
    post(UiNotifyModule::FileGoesOffline, transfer("O1", "offer.zip", true, "u2", false));
    EXPECT_FALSE(side->panel()->findItem("O1")->isOnLine());
    // The foreign record carries the id of an existing row, so matching by id alone would remove
    // it. It has to come before the real cancel, as afterwards there would be no row left to lose.
    post(UiNotifyModule::FileCancelled, transfer("O1", "offer.zip", true, "u3"));
    EXPECT_TRUE(side->panel()->findItem("O1")) << "a record of another conversation changes nothing";
    post(UiNotifyModule::FileCancelled, transfer("O1", "offer.zip", true, "u2"));
    EXPECT_EQ(rowIds(), (QStringList{"T1", "S1"}));
}

TEST_F(ChatTransferSideTest, ProgressMovesTheRowAndItsEndRemovesIt)
{
    const CFileInfo own = transfer("S1", "mine.txt", false);
    side->addTransferRow(&own);
    side->onProgress(L"S1", 40);
    // An id without a row must be ignored; the caption below still counts two rows, S1 moving and
    // T1 not.
    side->onProgress(L"unknown", 40);
    CFileTransferItem* row = side->panel()->findItem("S1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->workStatus(), CFileTransferItem::Transferring);
    EXPECT_EQ(side->captionLabel()->text(), "传送文件(1/2)");

    // Success and failure both end the row; the side hides with its last row.
    side->onFinished(L"S1", 200);
    // T1 never reported progress, so this also covers a transfer that ends before it has moved.
    side->onFinished(L"T1", 4004);
    EXPECT_TRUE(rowIds().isEmpty());
    EXPECT_TRUE(side->isHidden());
}

TEST_F(ChatTransferSideTest, ReceivedFilesGetSafeFreeNamesInsideTheFolder)
{
    // An empty file takes the name report.pdf, so the first offer of that name has to move on to
    // "report (1).pdf".
    QFile taken(QDir(folder.path()).filePath("report.pdf"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // The order matters: R5 gets (2) only because R3 was given (1) before it. Directory parts are
    // dropped, so "../../.bashrc" leaves ".bashrc". For ".." nothing usable is left; the empty
    // expected text means that the replacement name is not fixed, only that it lies in the folder
    // and is not "..".
    const struct
    {
        QString id;
        QString peerName;
        QString expected; // file name inside the folder
    } cases[] = {
        {"R1", "../../.bashrc", ".bashrc"},
        {"R2", "/etc/passwd", "passwd"},
        {"R3", "report.pdf", "report (1).pdf"},
        // Offered again before the first one has arrived: a name of its own.
        {"R5", "report.pdf", "report (2).pdf"},
        {"R4", "..", ""},
    };
    for (const auto& c : cases) {
        const CFileInfo offer = transfer(c.id, c.peerName, true);
        side->addTransferRow(&offer);
        side->onReceiveOnlineFile(c.id);
        const QStringList args = controls.filesFake.lastArgs("receiveFile");
        // Stops the test here if no call was recorded, since args[0] and args[1] are read next.
        ASSERT_EQ(args.size(), 2) << c.id.toStdString();
        EXPECT_EQ(args[0], c.id);
        const QFileInfo target(args[1]);
        EXPECT_EQ(target.absolutePath(), QFileInfo(folder.path()).absoluteFilePath()) << args[1].toStdString();
        EXPECT_NE(target.fileName(), "..");
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(target.fileName(), c.expected);
        }
        // Asking for the file only marks the row as accepted; transferring starts with progress or
        // a notification.
        EXPECT_EQ(side->panel()->findItem(c.id)->workStatus(), CFileTransferItem::Accepted);
    }
    // The tooltip names the receive folder with a closing slash, not the file.
    EXPECT_EQ(side->panel()->findItem("R1")->receiveButton()->toolTip(), "保存文件到" + folder.path() + "/");
}

TEST_F(ChatTransferSideTest, ReceiveAllSaveAsAndCancelAll)
{
    // The user's own send sits between the two receiving rows T1 and T2, so the checks below show
    // both that it is skipped and that the order is kept.
    const CFileInfo own = transfer("S1", "mine.txt", false);
    const CFileInfo second = transfer("T2", "b.doc", true);
    side->addTransferRow(&own);
    side->addTransferRow(&second);

    // Save-all into a picked folder: only the receiving rows, in order.
    QTemporaryDir picked;
    // This folder differs from the one set in SetUp, so the recorded paths prove that the picked
    // one is used. It is new and empty, so both names stay without a number.
    side->folderAnswer = picked.path();
    side->onSaveAllOnlineFiles();
    EXPECT_EQ(argsOf("receiveFile"), (std::vector<QStringList>{{"T1", picked.path() + "/listed.pdf"},
                                         {"T2", picked.path() + "/b.doc"}}));
    EXPECT_EQ(side->panel()->findItem("S1")->workStatus(), CFileTransferItem::Waiting);
    side->folderAnswer.clear();
    side->onSaveAllOnlineFiles();
    EXPECT_EQ(controls.filesFake.count("receiveFile"), 2) << "a cancelled folder choice receives nothing";

    // Save-as: the chosen path as it is; a cancelled dialog does nothing.
    dialogs.saveAnswer = picked.filePath("elsewhere.pdf");
    // T1 was already requested by save-all. This is the third receiveFile call, and the cancelled
    // dialog for T2 must leave the count at three.
    side->onSaveOnlineFile("T1");
    EXPECT_EQ(controls.filesFake.lastArgs("receiveFile"), (QStringList{"T1", dialogs.saveAnswer}));
    dialogs.saveAnswer.clear();
    side->onSaveOnlineFile("T2");
    EXPECT_EQ(controls.filesFake.count("receiveFile"), 3);

    // An empty id cancels every row, sending ones included, with one call each in row order.
    side->panel()->cancelTransfer(QString());
    EXPECT_EQ(argsOf("cancelFileTransfer"), (std::vector<QStringList>{{"T1"}, {"S1"}, {"T2"}}));
}

TEST_F(ChatTransferSideTest, PictureWithAReceivingAndASendingRow)
{
    // Emptied before the second side is made, so that it starts without T1 and the picture holds
    // just the two rows added here.
    controls.filesFake.transfers.clear();
    SideUnderTest shown(QStringLiteral("u2"));
    const CFileInfo incoming = transfer("R1", "季度报告.pdf", true);
    const CFileInfo outgoing = transfer("S1", "设计稿.png", false);
    shown.addTransferRow(&incoming);
    shown.addTransferRow(&outgoing);
    shown.onProgress(L"S1", 45);
    shown.resize(CChatTransferSide::SideWidth, 420);
    shown.show();
    EXPECT_EQ(shown.captionLabel()->text(), "传送文件(1/2)");
    snapshot(&shown, "files_chat_transfer_side.png");
}

} // namespace
