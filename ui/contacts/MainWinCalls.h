#pragma once

#include <QString>
#include <QStringList>

// What the contacts windows ask of the main window. Each call does nothing
// when no main window is there (a pane shown on its own).
namespace MainWinCalls {

// kind: 0 a user, 1 a group.
void openSession(const QString& id, int kind);
void showAddFriendWin(const QString& userId);
void showGroupSettings(const QString& groupId);
void createGroupChatWithSelf();
void setLeftMenuRedDot(int page, bool visible);

} // namespace MainWinCalls
