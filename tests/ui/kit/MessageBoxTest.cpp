/*
 * Puts message boxes on screen through the blocking showMessage call and checks the answer it
 * returns, then reads the skin and the result of boxes that are built but never shown. Because
 * showMessage returns only once the box is answered, a test arms whenBoxShows first; its timer
 * then fires while the box runs, looks the box over and clicks, presses a key or deletes the
 * parent. Arming after the call would leave nothing to answer the box, and the test would hang.
 */
#include "KitTestEnvironment.h"

#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/Label.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/StyleManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the next message box that shows up, the way a user would.
void whenBoxShows(std::function<void(CMessageBox*)> answer)
{
    // The box does not exist yet when this is armed, so a timer looks for it every 5 ms. The timer
    // has no parent and disposes of itself.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBox*>(w);
            if (box && box->isVisible()) {
                // Stopped before answering, so one call answers one box even if the answer runs
                // events itself. The timer owns the lambda now running, hence deleteLater rather
                // than delete. The return after the answer matters too: the list of widgets being
                // walked may by then hold deleted ones.
                poll->stop();
                poll->deleteLater();
                answer(box);
                return;
            }
        }
    });
    poll->start(5);
}

TEST(MessageBox, OkAnswersTrue)
{
    QString shownText;
    whenBoxShows([&](CMessageBox* box) {
        shownText = box->textLabel()->text();
        EXPECT_TRUE(box->okButton()->isVisible());
        EXPECT_FALSE(box->cancelButton()->isVisible());
        EXPECT_EQ(box->okButton()->text(), "确定");
        EXPECT_EQ(box->windowTitle(), "提示");
        box->okButton()->click();
    });
    // The fifth argument decides whether the cancel button shows: false here, true in the next
    // test. The fourth, when false, makes the box a popup.
    EXPECT_TRUE(CMessageBox::showMessage("提示", "保存成功", nullptr, true, false, true));
    EXPECT_EQ(shownText, "保存成功");
}

TEST(MessageBox, CancelAndTitleBarCloseAnswerFalse)
{
    whenBoxShows([](CMessageBox* box) {
        EXPECT_TRUE(box->cancelButton()->isVisible());
        box->cancelButton()->click();
    });
    EXPECT_FALSE(CMessageBox::showMessage("确认", "删除这条记录？", nullptr, true, true, true));

    whenBoxShows([](CMessageBox* box) {
        auto* bar = qobject_cast<CCustomTitleBar*>(box->titleBar());
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->closeBtn()->isVisible());
        EXPECT_FALSE(bar->maxBtn()->isVisible());
        EXPECT_FALSE(bar->minBtn()->isVisible());
        bar->closeBtn()->click();
    });
    EXPECT_FALSE(CMessageBox::showMessage("确认", "删除这条记录？", nullptr, true, true, true));
}

TEST(MessageBox, EnterAndEscapeAnswerAsTheButtonsDo)
{
    struct Case
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool keyboardOnCancel;
        bool answer;
    };
    // Return answers for the button that has the keyboard: true by default, false once 取消 has the
    // focus. Escape answers false without any focus being moved.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, true},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {"Return on 取消", Qt::Key_Return, Qt::NoModifier, true, false},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whenBoxShows([&c](CMessageBox* box) {
            if (c.keyboardOnCancel)
                box->cancelButton()->setFocus();
            // A real key press goes to the widget with the focus, so the event is sent there, or
            // to the box when nothing in it has the focus.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
            QApplication::sendEvent(target, &event);
            // A key that was ignored would keep showMessage waiting for ever; the failure is
            // recorded and the box closed so that the remaining cases still run.
            if (box->isVisible()) {
                ADD_FAILURE() << "the key left the box open";
                box->close();
            }
        });
        EXPECT_EQ(CMessageBox::showMessage("确认", "删除这条记录？", nullptr, true, true, true), c.answer);
    }
}

TEST(MessageBox, PopupClosesOnAClickOutside)
{
    whenBoxShows([](CMessageBox* box) {
        EXPECT_EQ(box->windowType(), Qt::Popup);
        // In the box's own coordinates, so this lies 20 px left of and above its corner. An open
        // popup receives presses made outside it, which is why the event goes to the box.
        const QPoint outside(-20, -20);
        QMouseEvent click(QEvent::MouseButtonPress, outside, outside, box->mapToGlobal(outside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &click);
    });
    EXPECT_FALSE(CMessageBox::showMessage("提示", "点别处关闭", nullptr, false, false, true));
}

TEST(MessageBox, ParentDeletedWhileTheBoxRunsAnswersFalse)
{
    auto* parent = new QWidget;
    parent->show();
    // Nothing clicks the box here: deleting the parent alone has to end the call, and with no OK
    // given the answer is false.
    whenBoxShows([parent](CMessageBox*) { delete parent; });
    EXPECT_FALSE(CMessageBox::showMessage("提示", "窗口已关闭", parent, true, false, true));
}

TEST(MessageBox, CustomCaptionsAndSizeFloors)
{
    // Twelve characters repeated 30 times give 360, enough to need wrapping.
    const QString longText = QString("这是一段很长的提示文字，").repeated(30);
    whenBoxShows([&](CMessageBox* box) {
        EXPECT_EQ(box->okButton()->text(), "删除");
        EXPECT_EQ(box->cancelButton()->text(), "取消");
        EXPECT_EQ(box->okButton()->size(), QSize(100, 40));
        EXPECT_GE(box->width(), 500);
        EXPECT_GE(box->height(), 250);
        EXPECT_GE(box->textLabel()->width(), 450);
        EXPECT_TRUE(box->textLabel()->wordWrap());
        EXPECT_EQ(box->textLabel()->textFormat(), Qt::PlainText);
        box->okButton()->click();
    });
    // The empty cancel caption falls back to 取消, while the OK caption given replaces 确定.
    EXPECT_TRUE(CMessageBox::showMessage("删除", longText, nullptr, true, true, true, "删除", QString()));
}

TEST(MessageBox, SkinColoursTheButtonsAndTheFrame)
{
    CMessageBox box;
    EXPECT_TRUE(box.isResizeDisabled());
    // The box is itself a CStyleManager, so its frame is read through that base; the buttons are
    // read through a manager made on each of them.
    EXPECT_EQ(box.CStyleManager::borderWidth(), 1);
    EXPECT_EQ(box.CStyleManager::radius().radius(), 3);
    EXPECT_EQ(box.CStyleManager::borderColor(), QColor("#c0c1c2"));
    const CStyleManager ok(box.okButton());
    EXPECT_EQ(ok.backgroundColor(), QColor("#ff2ba9f7"));
    EXPECT_EQ(ok.hoverBackgroundColor(), QColor("#ff62c0ff"));
    EXPECT_EQ(ok.fontSize(), 16);
    const CStyleManager cancel(box.cancelButton());
    EXPECT_EQ(cancel.backgroundColor(), QColor("#ffffffff"));
    EXPECT_EQ(cancel.borderWidth(), 1);
    EXPECT_EQ(cancel.font().color(), "#000000");
    // The message text is written black whatever alpha it was given.
    EXPECT_EQ(CStyleManager(box.textLabel()).font().color(), "#000000");
    EXPECT_TRUE(box.shadow().isShown());
}

TEST(MessageBox, ResultStaysFalseUntilOk)
{
    CMessageBox box;
    QSignalSpy oks(&box, &CMessageBox::okClick);
    EXPECT_FALSE(box.result());
    // The slots are called directly, with no event loop. Cancel comes first to show that it leaves
    // the result false and, by the count of one at the end, that it emits no okClick.
    box.onCancelClick();
    EXPECT_FALSE(box.result());
    box.onOkClick();
    EXPECT_TRUE(box.result());
    EXPECT_EQ(oks.count(), 1);
}

} // namespace
