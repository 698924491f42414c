/*
 * Passes requests from the contacts windows on to the main window, which is looked up afresh for
 * each call. The functions share one helper that returns the current main window, or logs the name
 * of the operation and returns null, so a caller tests the pointer and otherwise drops the
 * request.
 */
#include "ui/contacts/MainWinCalls.h"

#include "foundation/Log.h"
#include "ui/shell/panes/MainWinControl.h"

namespace MainWinCalls {

namespace {

IMainWinControl* control(const char* operation)
{
    IMainWinControl* main = mainWinControl();
    if (!main)
        writeLogQ(QStringLiteral("contacts"), QString::fromLatin1(operation) + QStringLiteral(": ")
                                                   + mainWinUnavailableText());
    return main;
}

} // namespace

void openSession(const QString& id, int kind)
{
    // An empty id is dropped before the lookup, so it leaves no log line even without a main
    // window.
    if (id.isEmpty())
        return;
    if (IMainWinControl* main = control("openSession"))
        main->openSession(id, kind, false);
}

void showAddFriendWin(const QString& userId)
{
    if (IMainWinControl* main = control("showAddFriendWin"))
        main->showAddFriendWin(userId);
}

void showGroupSettings(const QString& groupId)
{
    if (IMainWinControl* main = control("showGroupSettings"))
        main->showGroupSettings(groupId);
}

void createGroupChatWithSelf()
{
    if (IMainWinControl* main = control("createGroupChatWithSelf"))
        main->createGroupChatWithSelf();
}

void setLeftMenuRedDot(int page, bool visible)
{
    if (IMainWinControl* main = control("setLeftMenuRedDot"))
        main->setLeftMenuRedDot(page, visible);
}

void openSessionByKindText(const QString& id, const QVariant& kind)
{
    if (IMainWinControl* main = control("openSessionByKindText"))
        main->openSessionByKindText(id, kind);
}

} // namespace MainWinCalls
