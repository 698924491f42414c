#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseGroupShowBox.h"

class CGroup;
class CGroupPreViewWinEx;

// The address book's group list: one row per fixed group, renamed in place
// when the group changes and removed when the group goes or is no longer
// fixed. A click shows the
// group card; the context menu offers "发送消息" and "编辑信息".
class CGroupShowBox : public CBaseGroupShowBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CGroupShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Null reads every stored group (and asks the server for the list).
    void addOrUpdateGroup(const CGroup* group, CCommonListItem* row);
    CGroupPreViewWinEx* groupCard() const { return m_card; }

    void showListMenu() override;
    void onFirstShow() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onItemClicked(const QString& id) override;
    void onItemDoubleClicked(CCommonListItem* item) override;
    void onSendMsg();
    void onEditMsg();

private:
    CGroupPreViewWinEx* m_card = nullptr;
};
