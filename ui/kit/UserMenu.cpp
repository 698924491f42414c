/*
 * Keeps one menu object for the process and builds a fresh CMenu for each request. buildMenu
 * stores the user id, and the action slots read it back when triggered before calling the host.
 * Building a second menu therefore redirects the entries of an earlier one to the new user.
 */
#include "ui/kit/UserMenu.h"

#include "ui/kit/Menu.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/UserMenuHost.h"

#include "model/User.h"
#include "network/controller/api/IWindowControls.h"

#include <QCursor>

namespace {

CUserMenu* g_userMenu = nullptr;

} // namespace

CUserMenu* CUserMenu::createInstance(IUserMenuHost* host)
{
    if (!g_userMenu) {
        g_userMenu = new CUserMenu(host);
    } else if (host) {
        // A null host leaves the present one in place, so callers can fetch the object without
        // knowing the host.
        g_userMenu->setHost(host);
    }
    return g_userMenu;
}

CUserMenu* CUserMenu::instance()
{
    // Null before the first createInstance and again after releaseInstance.
    return g_userMenu;
}

void CUserMenu::releaseInstance()
{
    if (g_userMenu) {
        g_userMenu->deleteLater();
        // Cleared at once although deletion waits for the event loop, so a createInstance right
        // after this makes a new object.
        g_userMenu = nullptr;
    }
}

CMenu* CUserMenu::buildMenu(const QString& userId, bool showData, bool addFriend, bool sendMsg,
                            QList<QAction*>* extraActions)
{
    m_userId = userId;
    auto* menu = new CMenu;
    {
        CStyleManager look(menu);
        CItemStyle items = look.itemStyle();
        items.padding().assign(CPadding(20, 8, 20, 8));
        look.setItemStyle(items);
    }
    if (showData) {
        QAction* action = menu->addAction(tr("查看资料"));
        connect(action, &QAction::triggered, this, &CUserMenu::onActionShowUserData);
    }
    const bool own = m_host && m_host->currentUserId() == userId;
    if (!own) {
        // The flag only permits the entry; the user must also not be a friend yet and be open to
        // talk. The host test guards the calls after it, and with canTalkTo last, friends are
        // spared the server request it may start.
        if (addFriend && m_host && !m_host->isFriend(userId) && m_host->canTalkTo(userId)) {
            QAction* action = menu->addAction(tr("加为好友"));
            connect(action, &QAction::triggered, this, &CUserMenu::onActionAddFriend);
        }
        if (sendMsg) {
            QAction* action = menu->addAction(tr("发送消息"));
            connect(action, &QAction::triggered, this, &CUserMenu::onActionSendMsg);
        }
    }
    if (extraActions && !extraActions->isEmpty()) {
        menu->addActions(*extraActions);
    }
    return menu;
}

void CUserMenu::showMenu(const QString& userId, bool showData, bool addFriend, bool sendMsg,
                         QList<QAction*>* extraActions)
{
    CMenu* menu = buildMenu(userId, showData, addFriend, sendMsg, extraActions);
    menu->exec(QCursor::pos());
    // The caller's actions stay with the caller.
    if (extraActions) {
        for (QAction* action : *extraActions) {
            menu->removeAction(action);
        }
    }
    delete menu;
}

void CUserMenu::onActionShowUserData(bool)
{
    if (m_host) {
        m_host->showPersonalDataWin(m_userId);
    }
}

void CUserMenu::onActionAddFriend(bool)
{
    if (m_host) {
        m_host->showAddFriendWin(m_userId);
    }
}

void CUserMenu::onActionSendMsg(bool)
{
    if (m_host) {
        m_host->openSession(m_userId, 0, false);
    }
}

QString CUserMenuCoreHost::currentUserId()
{
    CUser user;
    // Empty text when there is no current user, so buildMenu takes no real id for the user's own.
    return windowControls().account().getCurrentUser(user) ? QString::fromStdWString(user.id) : QString();
}

bool CUserMenuCoreHost::isFriend(const QString& userId)
{
    return windowControls().contacts().isFriend(userId.toStdWString());
}

bool CUserMenuCoreHost::canTalkTo(const QString& userId)
{
    return windowControls().contacts().canTalkTo(userId.toStdWString());
}
