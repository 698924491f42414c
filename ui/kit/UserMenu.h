#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CMenu;
class IUserMenuHost;
class QAction;

// The context menu of every list of users: "查看资料", "加为好友" and
// "发送消息" under their rules, then the caller's own actions. One object
// serves the process.
class CUserMenu : public QObject
{
    Q_OBJECT

public:
    static CUserMenu* createInstance(IUserMenuHost* host = nullptr);
    static CUserMenu* instance();
    static void releaseInstance();

    void setHost(IUserMenuHost* host) { m_host = host; }
    QString userId() const { return m_userId; }

    // Shows the menu at the cursor and returns when it has closed.
    void showMenu(const QString& userId, bool showData, bool addFriend, bool sendMsg,
                  QList<QAction*>* extraActions = nullptr);
    // The menu showMenu runs, for the given user; the caller owns it.
    CMenu* buildMenu(const QString& userId, bool showData, bool addFriend, bool sendMsg,
                     QList<QAction*>* extraActions = nullptr);

public slots:
    void onActionShowUserData(bool checked = false);
    void onActionAddFriend(bool checked = false);
    void onActionSendMsg(bool checked = false);

private:
    explicit CUserMenu(IUserMenuHost* host) : m_host(host) {}

    QString m_userId;
    IUserMenuHost* m_host = nullptr;
};
