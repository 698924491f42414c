#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/GroupPreViewWin.h"

class CGroup;

// The group card filled from the store, and again from the server's answer
// for the group it shows; "发消息" opens the conversation of the group shown
// last. The owner and the administrators are listed under "管理员", every
// other member under "群组成员".
class CGroupPreViewWinEx : public CGroupPreViewWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CGroupPreViewWinEx(QWidget* parent = nullptr);

    // An empty id keeps the shown group; without a record the group is read
    // from the store (and asked of the server).
    void setGroup(const QString& id, const CGroup* record);
    QString groupId() const { return m_groupId; }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void Clicked() override;

private:
    QString m_groupId;
};
