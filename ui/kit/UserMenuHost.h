#pragma once

#include <QString>

// What the user context menu needs of the core and of the main window. The
// application installs one at start-up; tests install a recording fake.
class IUserMenuHost
{
public:
    virtual ~IUserMenuHost() = default;

    virtual QString currentUserId() = 0;
    virtual bool isFriend(const QString& userId) = 0;
    // True for a user missing from the local store (the core then asks the
    // server in the background) and for one whose talk permission is on.
    virtual bool canTalkTo(const QString& userId) = 0;

    virtual void showPersonalDataWin(const QString& userId) = 0;
    virtual void showAddFriendWin(const QString& userId) = 0;
    virtual void openSession(const QString& userId, int kind, bool split) = 0;
};

// The core half of the host, answered by the window controls; the main
// window supplies the three window operations.
class CUserMenuCoreHost : public IUserMenuHost
{
public:
    QString currentUserId() override;
    bool isFriend(const QString& userId) override;
    bool canTalkTo(const QString& userId) override;
};
