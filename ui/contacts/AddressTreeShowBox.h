#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseAddressTreeShowBox.h"

class CDepartment;
class CState;
class CUserPreViewWinEx;

// The organisation tree of the address book. Departments are filled when
// opened: their people first, then their child departments (closed, filled
// in turn when opened). Department rows read "name(online/count)"; person
// rows show "在线" or "离线". Presence is followed while the pane is shown.
class CAddressTreeShowBox : public CBaseAddressTreeShowBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CAddressTreeShowBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Puts a department into the tree; null loads the root departments from
    // the store. The record stays the caller's.
    void fillDepartment(const CDepartment* department, CCommonListItem* parent);
    void updatePresence(const CState* state);
    void updatePresenceList(const std::vector<CState*>& states);
    CUserPreViewWinEx* userCard() const { return m_card; }

    void showListMenu() override;
    void onFirstShow() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

    // The department row text: "name(online/count)", or "name(count)"
    // when the department shows no online count.
    static QString departmentText(const QString& name, int online, int count, bool showOnline);

public slots:
    void onItemClicked(CCommonListItem* item) override;
    void onItemDoubleClicked(CCommonListItem* item) override;
    void onAddFriend();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CCommonListItem* createDepartmentRow(const CDepartment& department);
    void setDepartmentProperties(CCommonListItem* row, const CDepartment& department);
    void writeDepartmentText(const QString& id, CCommonListItem* row);
    void dropCardOfGonePerson();
    void writePersonState(const QString& userId, CCommonListItem* row);

    CUserPreViewWinEx* m_card = nullptr;
};
