// The chat window's transfer rows and panel, offscreen: row states and
// progress rules, the caption, cancelling one or every row, and a picture
// of the panel with a receiving and a sending row.

#include "tests/files/support/FilesWindowEnvironment.h"
#include "tests/files/support/ScriptedDialogs.h"

#include "files/windows/FileTransferPanel.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/ProgressBar.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include "tests/support/WaitLimit.h"

namespace {

// Builds a row in the Waiting state without a parent; each caller hands it to a panel with
// addItem. The icon is chosen from the file name, and the size in the title is fixed text.
CFileTransferItem* makeRow(const QString& id, const QString& name, bool receiving)
{
    auto* row = new CFileTransferItem;
    row->setId(id);
    row->setFileName(name);
    row->setFileIcon(name);
    row->setTitleText(name + QStringLiteral("(1.2MB)"));
    row->setOnLine(false, false);
    row->setReceive(receiving);
    row->setWorkStatus(CFileTransferItem::Waiting);
    return row;
}

// Checks that a repeated state is silent, that the state type survives a queued connection, and
// that finishing ends the status text for good.
TEST(TransferRow, SameStateTwiceEmitsOnceAndTheStateCrossesQueuedConnections)
{
    CFileTransferItem row;
    row.setId("r1");
    QSignalSpy spy(&row, &CFileTransferItem::workStatusChanged);
    row.setWorkStatus(CFileTransferItem::Transferring);
    row.setWorkStatus(CFileTransferItem::Transferring);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(row.statusLabel()->toolTip(), "传输中");

    QObject receiver;
    // Starts at a value other than Finished, so the wait can succeed only through the queued
    // delivery. The connection is made after the Transferring step and sees only what follows.
    CFileTransferItem::WorkStatus got = CFileTransferItem::Waiting;
    QObject::connect(&row, &CFileTransferItem::workStatusChanged, &receiver,
        [&](const QString&, CFileTransferItem::WorkStatus s) { got = s; }, Qt::QueuedConnection);
    row.setWorkStatus(CFileTransferItem::Finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == CFileTransferItem::Finished; }, velta_test::waitLimitMs(5000)));
    // Queued connections copy their arguments and need the type to be known to the meta-type
    // system under this full name; otherwise Qt drops the call with a warning.
    EXPECT_EQ(QMetaType::type("CFileTransferItem::WorkStatus") != QMetaType::UnknownType, true);
    // Finished: no status text, the dots stop.
    EXPECT_TRUE(row.statusLabel()->toolTip().isEmpty());
    EXPECT_FALSE(row.tipTimer().isActive());
    // A tick that arrives after the end must not bring the status text back.
    row.onTipTimeOut();
    EXPECT_TRUE(row.statusLabel()->text().isEmpty());
}

// Calls the tick handler directly, so no time has to pass. The cycle has four steps: one, two,
// three and no dots, so the fifth tick shows one dot again.
TEST(TransferRow, StatusDotsCycle)
{
    CFileTransferItem row;
    row.setWorkStatus(CFileTransferItem::Accepted);
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        row.onTipTimeOut();
        seen.append(row.statusLabel()->text());
    }
    EXPECT_EQ(seen, (QStringList{"传输中.", "传输中..", "传输中...", "传输中", "传输中."}));
}

// Each case uses a new row, so no progress carries over. The two cases with 100 differ only in
// whether the bar was already shown: hidden, the value is ignored; shown, it removes the cancel
// button.
TEST(TransferRow, ProgressRules)
{
    const struct
    {
        bool barShownBefore;
        int percent;
        bool barShown;
        bool cancelShown;
    } cases[] = {
        {false, -1, false, true},  // ignored
        {false, 100, false, true}, // 100 with the bar hidden: ignored
        {false, 50, true, true},
        {true, 100, true, false},  // done: no cancel
    };
    for (const auto& c : cases) {
        CFileTransferItem row;
        row.setReceive(false);
        // isVisible() is false for every child of a hidden widget, so the row must be shown before
        // its parts are checked.
        row.show();
        // A first value of 10 brings up the bar, the starting point the last case needs.
        if (c.barShownBefore)
            row.setProgress(10);
        row.setProgress(c.percent);
        EXPECT_EQ(row.progressBar()->isVisible(), c.barShown) << c.percent;
        EXPECT_EQ(row.cancelButton()->isVisible(), c.cancelShown) << c.percent;
        EXPECT_FALSE(row.switchButton()->isVisible());
    }
}

TEST(TransferRow, ReceivingRowsOfferReceiveAndSaveUntilAccepted)
{
    CFileTransferItem row;
    row.show();
    row.setReceive(true);
    // Going through Accepted makes the next line a real change of state, whatever state a new row
    // starts in.
    row.setWorkStatus(CFileTransferItem::Accepted);
    row.setWorkStatus(CFileTransferItem::Waiting);
    EXPECT_TRUE(row.receiveButton()->isVisible());
    EXPECT_TRUE(row.saveButton()->isVisible());
    EXPECT_EQ(row.cancelButton()->toolTip(), "取消接收该文件");
    row.setWorkStatus(CFileTransferItem::Transferring);
    EXPECT_FALSE(row.receiveButton()->isVisible());
    EXPECT_FALSE(row.saveButton()->isVisible());
    row.setOnLine(true, false);
    // The button names the mode it would switch to, not the current one: an online row offers
    // offline sending. After the click the signal carries false, the new mode, and the text turns
    // round.
    EXPECT_EQ(row.switchButton()->text(), "转离线发送");
    QSignalSpy switched(&row, &CFileTransferItem::onlineStatusChanged);
    row.onBtnSwitchClicked();
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0][0].toBool(), false);
    EXPECT_EQ(row.switchButton()->text(), "转在线发送");
}

// The first caption number counts rows being transferred, the second all rows. With one row
// Accepted and one Transferring this gives 1/2.
TEST(TransferPanel, CaptionCountsTransferringRowsAndTheBarFollowsReceivingRows)
{
    CFileTransferPanel panel;
    panel.resize(250, 300);
    panel.show();
    QSignalSpy tips(&panel, &CFileTransferPanel::itemCountTipChanged);
    auto* sending = makeRow("s1", "report.pdf", false);
    panel.addItem(sending);
    // A sending row alone does not bring up the bottom bar; the receiving row added next does.
    EXPECT_FALSE(panel.bottomBar()->isVisible());
    auto* receiving = makeRow("r1", "photo.png", true);
    panel.addItem(receiving);
    EXPECT_TRUE(panel.bottomBar()->isVisible());
    receiving->setWorkStatus(CFileTransferItem::Accepted);
    sending->setWorkStatus(CFileTransferItem::Transferring);
    EXPECT_EQ(panel.caption(), "传送文件(1/2)");
    // Several changes may each send a tip, so only the last one is compared: its text matches the
    // caption and its number is the row total.
    ASSERT_FALSE(tips.isEmpty());
    EXPECT_EQ(tips.last()[0].toString(), "传送文件(1/2)");
    EXPECT_EQ(tips.last()[1].toInt(), 2);
    EXPECT_EQ(panel.itemIds(), (QStringList{"s1", "r1"}));
    EXPECT_EQ(panel.findItem("r1"), receiving);
    EXPECT_EQ(panel.findItem("zz"), nullptr);
}

TEST(TransferPanel, RowCancelEmitsOnceAndRemovesTheRow)
{
    CFileTransferPanel panel;
    panel.addItem(makeRow("a", "a.txt", false));
    panel.addItem(makeRow("b", "b.txt", false));
    QSignalSpy cancels(&panel, &CFileTransferPanel::cancelTransfer);
    // Cancelling takes the row out of the panel, so its pointer is fetched for this call only and
    // not used again.
    panel.findItem("a")->onBtnCancelClicked();
    ASSERT_EQ(cancels.count(), 1);
    EXPECT_EQ(cancels[0][0].toString(), "a");
    EXPECT_EQ(panel.itemIds(), QStringList{"b"});
}

TEST(TransferPanel, CloseAllAsksFirst)
{
    // Declared before the panel, so it is destroyed after it; the panel holds a pointer to it.
    ScriptedDialogs dialogs;
    CFileTransferPanel panel;
    panel.setDialogs(&dialogs);
    for (const char* id : {"a", "b", "c"})
        panel.addItem(makeRow(id, QString(id) + ".txt", true));
    QSignalSpy cancels(&panel, &CFileTransferPanel::cancelTransfer);

    dialogs.answer = false;
    panel.onAllCancel();
    EXPECT_EQ(dialogs.messages, QStringList{"提示：|将会终止当前窗口所有文件的传送，确定继续？"});
    EXPECT_EQ(cancels.count(), 0);
    EXPECT_EQ(panel.itemCount(), 3);

    dialogs.answer = true;
    panel.onAllCancel();
    // The spy has been listening since before the refused attempt, so exactly 3 also confirms that
    // the refusal cancelled nothing. The signals follow the order in which the rows were added.
    ASSERT_EQ(cancels.count(), 3);
    EXPECT_EQ(cancels[0][0].toString(), "a");
    EXPECT_EQ(cancels[2][0].toString(), "c");
    EXPECT_EQ(panel.itemCount(), 0);

    // Nothing left: no question, a count of 0.
    QSignalSpy counts(&panel, &CFileTransferPanel::itemCountChanged);
    panel.onAllCancel();
    // Still the two questions from the earlier calls; the empty panel adds no third.
    EXPECT_EQ(dialogs.messages.size(), 2);
    ASSERT_EQ(counts.count(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 0);
}

TEST(TransferPanel, Picture)
{
    CFileTransferPanel panel;
    panel.resize(250, 260);
    auto* receiving = makeRow("r1", "季度报告.docx", true);
    auto* sending = makeRow("s1", "design-review.pdf", false);
    panel.addItem(receiving);
    panel.addItem(sending);
    sending->setWorkStatus(CFileTransferItem::Transferring);
    panel.show();
    sending->setProgress(42);
    // Two ticks by hand take the sending row's text to two dots without waiting for its timer.
    for (int i = 0; i < 2; ++i) {
        receiving->onTipTimeOut();
        sending->onTipTimeOut();
    }
    EXPECT_EQ(panel.caption(), "传送文件(1/2)");
    // The blue part is 42 % of the line (the text sits between it and the grey rest).
    QApplication::processEvents();
    auto* progress = sending->findChild<CProgressBar*>();
    ASSERT_TRUE(progress);
    const int filled = progress->bar()->width();
    const int rest = progress->track()->width();
    // Only the blue and grey widths are summed, leaving out the text between them: 63 and 87
    // pixels would give 42. The margin of 2 allows for whole-pixel widths.
    EXPECT_NEAR(100.0 * filled / (filled + rest), 42, 2) << filled << " blue, " << rest << " grey";
    // right() is the last pixel inside the blue part, so the grey part may start there or further
    // right.
    EXPECT_GE(progress->track()->x(), progress->bar()->geometry().right()) << "grey drawn over blue";
    snapshot(&panel, QStringLiteral("files_transfer_panel.png"));
}

} // namespace
