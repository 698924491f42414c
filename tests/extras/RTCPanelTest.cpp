// The chat window's real-time side panel (transfer, remote-desktop and video
// tabs) and the call chooser that slides in from the right.

#include "extras/windows/AnimationSelectPanel.h"
#include "extras/windows/RTCResultsPanel.h"
#include "extras/windows/RemoteDesktopPanel.h"
#include "files/windows/FileTransferItem.h"
#include "files/windows/FileTransferPanel.h"
#include "tests/extras/support/ExtrasWindowsEnvironment.h"
#include "tests/files/support/ScriptedDialogs.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SimpleHeadItem.h"

#include <QFile>
#include <functional>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <QTextLayout>
#include <gtest/gtest.h>
#include "tests/support/WaitLimit.h"

namespace {

// Drives the side panel by its show and close calls and by emitting the signals of its tab widget
// and transfer panel, then compares tab titles, visibility and the signals sent out. Questions go
// to ScriptedDialogs, which has to be handed over before a tab with a question is closed. The
// small functions here build transfer rows, read the expected style sheet and list the tab titles.
// The call chooser is tested by itself with a host window and a button, and the remaining tests
// cover pictures of the panel and the wrapping of the status text.
CFileTransferItem* transferRow(const QString& id, const QString& name, bool receiving)
{
    auto* row = new CFileTransferItem;
    row->setId(id);
    row->setFileName(name);
    row->setFileIcon(name);
    row->setTitleText(name + QStringLiteral("(1.2MB)"));
    row->setOnLine(false, false);
    row->setReceive(receiving);
    row->setWorkStatus(receiving ? CFileTransferItem::Waiting : CFileTransferItem::Transferring);
    return row;
}

// Gives an empty string when the file cannot be read. The search for a colour in sheet(2) further
// down shows that at least that sheet was really loaded.
QString sheet(int tabCount)
{
    QFile file(CRTCTabWidget::styleSheetPath(tabCount));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList tabTexts(CRTCResultsPanel& panel)
{
    QStringList texts;
    for (int i = 0; i < panel.tabWidget()->count(); ++i)
        texts << panel.tabWidget()->tabText(i);
    return texts;
}

class RTCPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { panel.setDialogs(&dialogs); }

    // Declared before the panel, so it is destroyed after it: the panel holds a pointer to these
    // dialogs from SetUp() on.
    ScriptedDialogs dialogs;
    CRTCResultsPanel panel;
};

TEST_F(RTCPanelTest, ShowsItselfWhileItHasTabsAndStylesByCount)
{
    QSignalSpy shown(&panel, &CRTCResultsPanel::showStateChanged);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.width(), CRTCResultsPanel::PanelWidth);

    EXPECT_EQ(panel.showFileTransferTab(), 0);
    EXPECT_FALSE(panel.isHidden());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).at(0).toBool());
    EXPECT_EQ(panel.tabWidget()->styleSheet(), sheet(1));
    // Asking for a tab that is already there returns its index, 0 again, and adds no second one.
    EXPECT_EQ(panel.showFileTransferTab(), 0);

    EXPECT_EQ(panel.showRemoteDesktopTab(true), 1);
    EXPECT_EQ(panel.tabWidget()->currentIndex(), 1);
    // Still one signal: it tells of the panel appearing or going, not of each tab added.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(panel.tabWidget()->styleSheet(), sheet(2));
    EXPECT_TRUE(sheet(2).contains("rgb(240, 32, 32)"));
    // One remote-desktop request or session per conversation.
    EXPECT_EQ(panel.showRemoteDesktopTab(false), -1);
    EXPECT_EQ(tabTexts(panel), QStringList({"传送文件(0/0)", "远程桌面"}));

    panel.closeRemoteDesktopTab();
    // A row count of 0 closes the transfer tab. It is the last one left, so the panel hides and
    // reports false.
    panel.onLineFileCountTipChanged(QStringLiteral("传送文件(0/0)"), 0);
    EXPECT_TRUE(panel.isHidden());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown.at(1).at(0).toBool());
}

TEST_F(RTCPanelTest, ClosingATabCancelsOnlyWhatItShows)
{
    struct Row
    {
        const char* name;
        bool closeRemote;  // else the transfer tab
        bool answer;
        QStringList tabsLeft;
        int cancelRemote;
        // A list holding one empty string means that one signal came with an empty id; an empty
        // list means that no signal came.
        QStringList cancelledTransfers;
    };
    const std::vector<Row> rows = {
        {"remote, OK", true, true, {"传送文件(0/0)", "视频"}, 1, {}},
        {"remote, Cancel", true, false, {"远程桌面", "传送文件(0/0)", "视频"}, 0, {}},
        {"transfer, OK", false, true, {"远程桌面", "视频"}, 0, {""}},
        {"transfer, Cancel", false, false, {"远程桌面", "传送文件(0/0)", "视频"}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs answers;
        answers.answer = row.answer;
        CRTCResultsPanel side;
        side.setDialogs(&answers);
        // The remote tab first, so that a tab moves into its index.
        side.showRemoteDesktopTab(false);
        side.showFileTransferTab();
        side.showVideoTab();
        QSignalSpy cancelRemote(&side, &CRTCResultsPanel::cancelRemote);
        QSignalSpy cancelTransfer(side.fileTransferPanel(), &CFileTransferPanel::cancelTransfer);

        // The tabs were opened as remote, transfer, video, so 0 is the remote tab and 1 the
        // transfer tab. Once the remote tab is closed, the transfer tab moves to index 0; the
        // empty id list in the first row shows that it is not cancelled in its place.
        emit side.tabWidget()->tabCloseRequested(row.closeRemote ? 0 : 1);
        EXPECT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(tabTexts(side), row.tabsLeft);
        EXPECT_EQ(cancelRemote.size(), row.cancelRemote);
        QStringList ids;
        for (const QList<QVariant>& call : cancelTransfer)
            ids << call.at(0).toString();
        EXPECT_EQ(ids, row.cancelledTransfers);
        // The remote session goes only when its own tab was closed and the question was answered
        // with OK.
        EXPECT_EQ(side.hasRemoteDesktop(), !(row.closeRemote && row.answer));
    }

    // The video tab closes without a question; its panel stays for the next call.
    panel.showVideoTab();
    emit panel.tabWidget()->tabCloseRequested(0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(panel.tabWidget()->count(), 0);
    EXPECT_EQ(panel.showVideoTab(), 0);
}

// The question is modal: while it waits, the partner may end the request
// (the chat window closes the tab) and even ask again (a new tab). The
// answer then concerns a request that is gone and ends nothing.
TEST(RTCPanelQuestionTest, RemoteTabClosedWhileAskingEndsNothing)
{
    struct Dialogs : ScriptedDialogs
    {
        std::function<void()> meanwhile;
        bool showMessage(const QString& title, const QString& text, QWidget* parent, bool a, bool b, bool c,
            const QString& ok, const QString& cancel) override
        {
            // Runs while the panel is still waiting inside showMessage(), and before the answer is
            // returned, which is the moment this test is about.
            meanwhile();
            return ScriptedDialogs::showMessage(title, text, parent, a, b, c, ok, cancel);
        }
    };
    for (const bool askedAgain : {false, true}) {
        SCOPED_TRACE(askedAgain);
        Dialogs dialogs;
        CRTCResultsPanel side;
        side.setDialogs(&dialogs);
        side.showRemoteDesktopTab(false);
        side.showVideoTab();
        dialogs.meanwhile = [&] {
            side.closeRemoteDesktopTab();
            // The question's own event loop deletes the closed panel.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (askedAgain)
                side.showRemoteDesktopTab(false);
        };
        QSignalSpy cancelRemote(&side, &CRTCResultsPanel::cancelRemote);

        emit side.tabWidget()->tabCloseRequested(0);
        EXPECT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(cancelRemote.size(), 0);
        EXPECT_EQ(side.hasRemoteDesktop(), askedAgain);
        // By the time the answer arrives, index 0 belongs to the video tab, and a new request sits
        // behind it at index 1. Acting on the old index would close the video, and acting on
        // whichever remote tab exists would end the new request; both must stay.
        EXPECT_EQ(tabTexts(side), askedAgain ? QStringList({"视频", "远程桌面"}) : QStringList({"视频"}));
    }
}

TEST_F(RTCPanelTest, TransferTabFollowsTheRowCount)
{
    // The signals are emitted by hand, without rows. A count of 3 while no tab is open adds none,
    // 1 opens the tab, 2 only changes its title, and 0 closes it.
    CFileTransferPanel* transfers = panel.fileTransferPanel();
    emit transfers->itemCountTipChanged(QStringLiteral("传送文件(1/3)"), 3);
    EXPECT_EQ(panel.tabWidget()->count(), 0);
    emit transfers->itemCountTipChanged(QStringLiteral("传送文件(0/1)"), 1);
    EXPECT_EQ(tabTexts(panel), QStringList({"传送文件(0/1)"}));
    emit transfers->itemCountTipChanged(QStringLiteral("传送文件(1/2)"), 2);
    EXPECT_EQ(tabTexts(panel), QStringList({"传送文件(1/2)"}));
    emit transfers->itemCountTipChanged(QStringLiteral("传送文件(0/0)"), 0);
    EXPECT_EQ(panel.tabWidget()->count(), 0);
}

TEST_F(RTCPanelTest, RemoteDesktopButtonsFollowTheRequest)
{
    QSignalSpy accepted(&panel, &CRTCResultsPanel::acceptRemote);
    QSignalSpy refused(&panel, &CRTCResultsPanel::refuseRemote);
    QSignalSpy cancelled(&panel, &CRTCResultsPanel::cancelRemote);

    // Incoming: refuse and accept; accepting keeps the tab.
    panel.showRemoteDesktopTab(false);
    // isVisible() needs every parent to be shown too, so the panel must be on screen before the
    // buttons are checked.
    panel.show();
    CRemoteDesktopPanel* remote = panel.remoteDesktopPanel();
    EXPECT_TRUE(remote->refuseButton()->isVisible());
    EXPECT_TRUE(remote->acceptButton()->isVisible());
    EXPECT_FALSE(remote->cancelButton()->isVisible());
    EXPECT_TRUE(remote->pictureImage().endsWith("/public/remote_status_request.png"));
    QTest::mouseClick(remote->acceptButton(), Qt::LeftButton);
    EXPECT_EQ(accepted.size(), 1);
    panel.setRemoteDesktopText(QStringLiteral("B正在控制您的计算机"));
    // Turning the session active swaps the accept button for the disconnect button on the same
    // panel; the tab is not opened anew.
    panel.setRemoteDesktopActive(true);
    EXPECT_EQ(remote->statusLabel()->text(), QStringLiteral("B正在控制您的计算机"));
    EXPECT_TRUE(remote->disconnectButton()->isVisible());
    EXPECT_FALSE(remote->acceptButton()->isVisible());
    // Disconnecting counts as cancel and closes the tab.
    QTest::mouseClick(remote->disconnectButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(panel.hasRemoteDesktop());
    EXPECT_EQ(panel.tabWidget()->count(), 0);

    // Outgoing: only cancel; refusing an incoming one closes it as well.
    panel.showRemoteDesktopTab(true);
    // Fetched again, because the earlier panel went with its closed tab and the old pointer must
    // not be used any more.
    remote = panel.remoteDesktopPanel();
    panel.show();
    EXPECT_TRUE(remote->cancelButton()->isVisible());
    EXPECT_FALSE(remote->refuseButton()->isVisible());
    EXPECT_TRUE(remote->pictureImage().endsWith("/public/remote_staus_ask.png"));
    // Switches the open outgoing request to an incoming one in place, which brings out the refuse
    // button for the click below.
    remote->setRequestMode(false);
    QTest::mouseClick(remote->refuseButton(), Qt::LeftButton);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_FALSE(panel.hasRemoteDesktop());
    // Texts for a panel that is gone are dropped.
    panel.setRemoteDesktopText(QStringLiteral("x"));
    panel.setRemoteDesktopActive(true);
}

TEST(RTCSelectPanelTest, SlidesInAndOutOnRowsAndOutsidePresses)
{
    QWidget host;
    host.resize(400, 300);
    auto* button = new QToolButton(&host);
    // The chooser has to uncheck the button when it goes away, which closed() looks at, so the
    // button must be able to hold that state.
    button->setCheckable(true);
    button->setGeometry(10, 260, 30, 30);
    auto* chooser = new CRTCSelectPanel(&host);
    chooser->setToolButton(button);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy voice(chooser, &CRTCSelectPanel::voiceCall);
    QSignalSpy video(chooser, &CRTCSelectPanel::videoCall);
    EXPECT_TRUE(chooser->isHidden());

    // Checks the button by hand, since trigger() is called directly here and not through a click.
    // Returns once the slide is over, so later presses meet the chooser at its final place.
    const auto open = [&] {
        button->setChecked(true);
        chooser->trigger();
        EXPECT_TRUE(chooser->isOpen());
        // A second trigger while sliding changes nothing.
        chooser->trigger();
        EXPECT_TRUE(chooser->isOpen());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser->isSliding(); }, velta_test::waitLimitMs(10000)));
        // The left edge is 8 + 400 - 180 = 228, so the chooser reaches 408, 8 pixels past the
        // right edge of the host, and takes its full height of 300.
        EXPECT_EQ(chooser->geometry(), QRect(8 + 400 - 180, 0, 180, 300));
    };
    // Waits for the slide out to end with the chooser hidden, and only then looks at the button.
    const auto closed = [&] {
        return QTest::qWaitFor([&] { return !chooser->isSliding() && chooser->isHidden(); }, velta_test::waitLimitMs(10000))
            && !button->isChecked();
    };

    open();
    // A press on the host's button is its own business.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_TRUE(chooser->isOpen());
    // visualItemRect() answers in the coordinates of the list's viewport, so the click has to go
    // to the viewport and not to the list itself.
    const QRect voiceRect = chooser->list()->visualItemRect(chooser->list()->findListItem(chooser->voiceRow()));
    QTest::mouseClick(chooser->list()->viewport(), Qt::LeftButton, Qt::NoModifier, voiceRect.center());
    EXPECT_EQ(voice.size(), 1);
    EXPECT_EQ(video.size(), 0);
    EXPECT_TRUE(closed());

    open();
    // The point is outside both the chooser, which starts at x = 228, and the button, which starts
    // at y = 260.
    QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    // The chooser counts as closed from the press on, while it is still sliding out.
    EXPECT_FALSE(chooser->isOpen());
    EXPECT_TRUE(closed());
    // Still the one voice call from the first round: a press outside closes the chooser without
    // choosing anything.
    EXPECT_EQ(voice.size() + video.size(), 1);
}

TEST(RTCPanelGallery, TransferAndRemoteTabs)
{
    for (const bool remoteCurrent : {true, false}) {
        CRTCResultsPanel side;
        side.resize(CRTCResultsPanel::PanelWidth, 520);
        CFileTransferPanel* transfers = side.fileTransferPanel();
        // A received row is Waiting and a sent one is Transferring, so the picture shows both
        // kinds.
        transfers->addItem(transferRow("t1", "季度报告.docx", true));
        transfers->addItem(transferRow("t2", "设计稿.png", false));
        side.showFileTransferTab();
        side.showRemoteDesktopTab(false);
        side.setRemoteDesktopText(QStringLiteral("王小明正在请求控制您的计算机..."));
        // The transfer tab was opened first, so it has index 0 and the remote tab index 1.
        side.tabWidget()->setCurrentIndex(remoteCurrent ? 1 : 0);
        side.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&side));
        const QString path = saveGallery(&side,
            remoteCurrent ? QStringLiteral("extras_rtc_panel_remote.png") : QStringLiteral("extras_rtc_panel_transfer.png"));
        EXPECT_TRUE(QFile::exists(path));
    }
}

} // namespace

// Lays each text out again at the label's width, because QLabel does not tell where it breaks its
// lines. No line may have fewer than three characters, so no short remainder stands alone at the
// end.
TEST_F(RTCPanelTest, RemoteDesktopStatusWrapsIntoEvenLines)
{
    panel.showRemoteDesktopTab(true);
    panel.show();
    CRemoteDesktopPanel* remote = panel.remoteDesktopPanel();
    QLabel* status = remote->statusLabel();
    for (const char* text : {"您正在控制张三的计算机", "张三正在请求控制您的计算机...", "您正在请求控制王小明的计算机...",
                             "B正在控制您的计算机"}) {
        SCOPED_TRACE(text);
        panel.setRemoteDesktopText(QString::fromUtf8(text));
        // Lets the layout settle after the new text, so that the width read below is the one the
        // label is shown with.
        QApplication::processEvents();
        // The label's lines as it wraps them at its width less its margins.
        QTextLayout layout(status->text(), status->font());
        QTextOption option;
        // These texts have no blanks to break at, so breaks between characters must be allowed.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set on each line before its textLength() is read, as it decides
            // how much text the line takes. The 100 stands for the label's margins and must follow
            // them if they change.
            line.setLineWidth(status->width() - 100);
            lines << status->text().mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        EXPECT_GE(status->geometry().left(), 0);
        EXPECT_LE(status->geometry().right(), remote->width());
        for (const QString& line : lines)
            EXPECT_GE(line.size(), 3) << line.toStdString() << " of " << lines.join('|').toStdString();
    }
}
