#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseSelectTreeWin.h"

class CDepartment;
class CSession;

// The member picker over the organisation: departments load one level at a
// time as they are opened, every change of the search text starts a user
// search, and a reply for an older text is dropped.
class CSelectTreeWin : public CBaseSelectTreeWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CSelectTreeWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Call these two before the first show.
    void setSelectGroupEabled(bool enabled);
    void setCheckedIds(const QStringList& ids);
    // Every row of the selected list, in order; owned by the picker.
    QList<CCommonListItem*> selectedList() const;

    // Null loads the root departments from the store.
    void loadDepartment(const CDepartment* department, CCommonListItem* parent);
    void showSearchResults(const std::vector<CSession*>& sessions, const QString& key);

    void onFirstShow() override;
    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onTreeItemClicked(CCommonListItem* item, bool checked) override;
    void onTreeGroupItemCheckClicked(const QString& id, bool checked) override;
    void onSearchKeyChanged(const QString& text) override;

private:
    CCommonListItem* createDepartmentRow(const CDepartment& department, CCommonListItem* parent);
};
