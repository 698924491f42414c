/*
 * Stands in for the main window by registering itself on construction and withdrawing on
 * destruction. Calls on it open no window and start no timer; apart from mainWindow, every
 * operation leaves a record with its arguments turned into text. Only logout and the two hot-key
 * setters take their answer from a script.
 */
#pragma once

// A recording fake of the main-window operations, registered for as long as
// it lives:
//
//     FakeMainWinControl mainWin;          // mainWinControl() is now it
//     ... drive the pane ...
//     EXPECT_EQ(mainWin.lastArgs("openSession"), (QStringList{"u1", "0", "false"}));

#include "tests/support/CallRecorder.h"
#include "ui/shell/panes/MainWinControl.h"

class FakeMainWinControl : public IMainWinControl, public CallRecorder
{
public:
    // The registration holds this object's address, so the fake must outlive the code that calls
    // through it.
    FakeMainWinControl() { setMainWinControl(this); }
    // Clears the registration instead of restoring an earlier one: with two fakes alive, the end
    // of either leaves none registered.
    ~FakeMainWinControl() override { setMainWinControl(nullptr); }
    // A copy would not register itself, yet its destructor would clear the original's
    // registration.
    FakeMainWinControl(const FakeMainWinControl&) = delete;
    FakeMainWinControl& operator=(const FakeMainWinControl&) = delete;

    // Not recorded; callers get null and must cope with having no main window.
    QWidget* mainWindow() override { return nullptr; }
    void openSession(const QString& id, int kind, bool split) override
    {
        record("openSession", {id, QString::number(kind), split ? "true" : "false"});
    }
    void openSessionByKindText(const QString& id, const QVariant& kind) override
    {
        // The kind is recorded as the variant's text, so the number 2 and the string "2" look the
        // same in the record.
        record("openSessionByKindText", {id, kind.toString()});
    }
    void createGroupChat(const QStringList& memberIds, const QString& namePrefix, QWidget*) override
    {
        // The ids become one argument: "u1" and "u2" are recorded as "u1,u2". The widget passed
        // last is left out of the record.
        record("createGroupChat", {memberIds.join(','), namePrefix});
    }
    void createGroupChatWithSelf() override { record("createGroupChatWithSelf"); }
    void showAddFriendWin(const QString& userId) override { record("showAddFriendWin", {userId}); }
    void showGroupSettings(const QString& groupId) override { record("showGroupSettings", {groupId}); }
    void showPersonalDataWin(const QString& userId, QWidget*) override { record("showPersonalDataWin", {userId}); }
    void setLeftMenuRedDot(int pageId, bool visible) override
    {
        record("setLeftMenuRedDot", {QString::number(pageId), visible ? "true" : "false"});
    }
    void closeAllWindows() override { record("closeAllWindows"); }
    bool logout() override
    {
        record("logout");
        // The false given here is the answer for a test that scripts none.
        return answerBool("logout", false);
    }
    // Registration answers "" unless a test scripts a failure text.
    QString setScreensHotKey(int key, int modifiers) override
    {
        record("setScreensHotKey", {QString::number(key), QString::number(modifiers)});
        return QString::fromStdWString(answerText("setScreensHotKey"));
    }
    QString setOpenMainPanelHotKey(int key, int modifiers) override
    {
        record("setOpenMainPanelHotKey", {QString::number(key), QString::number(modifiers)});
        return QString::fromStdWString(answerText("setOpenMainPanelHotKey"));
    }
    void suspendGlobalHotKeys(bool suspended) override
    {
        record("suspendGlobalHotKeys", {suspended ? "true" : "false"});
    }
    // The delay is only recorded, as in "500" for 500; nothing waits for it.
    void showNewVersionWin(int delayMs) override { record("showNewVersionWin", {QString::number(delayMs)}); }
};
