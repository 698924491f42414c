#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// What the contacts windows ask of the main window. Without a main window
// (a pane shown on its own) a call logs that it is not available and does
// nothing.
namespace MainWinCalls {

// kind: 0 a user, 1 a group.
void openSession(const QString& id, int kind);
void showAddFriendWin(const QString& userId);
void showGroupSettings(const QString& groupId);
void createGroupChatWithSelf();
void setLeftMenuRedDot(int page, bool visible);
void openSessionByKindText(const QString& id, const QVariant& kind);

} // namespace MainWinCalls
