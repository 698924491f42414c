#include "ui/contacts/MainWinCalls.h"

namespace MainWinCalls {

void openSession(const QString& /*id*/, int /*kind*/) {}
void showAddFriendWin(const QString& /*userId*/) {}
void showGroupSettings(const QString& /*groupId*/) {}
void createGroupChatWithSelf() {}
void setLeftMenuRedDot(int /*page*/, bool /*visible*/) {}

} // namespace MainWinCalls
