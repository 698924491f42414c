#pragma once

#include "ui/kit/Frame.h"

#include <list>
#include <string>

class CCommonList;
class CCommonListItem;
class CHBoxLayout;
class CPushButton;
class CSearchBar;
class CVBoxLayout;

// The administrator picker: the members who may be promoted, with check
// boxes and a search, and the list of those chosen so far. Run it with
// exec(); isConfirmed() and chosenIds() give the result.
class CBaseSelGroupAdminsWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseSelGroupAdminsWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isConfirmed() const { return m_confirmed; }
    // The chosen rows' ids in list order, without empty ids.
    std::list<std::wstring> chosenIds() const;

    CCommonList* candidateList() const { return m_candidates; }
    CCommonList* chosenList() const { return m_chosen; }
    CSearchBar* searchBar() const { return m_searchBar; }
    CPushButton* okButton() const { return m_okBtn; }
    CPushButton* cancelButton() const { return m_cancelBtn; }

    void loadSkin() override;

public slots:
    virtual void onOkBtnClicked();
    virtual void onCancelBtnClicked();
    void onSelItemClicked(const QString& id);
    void onCancelItem(const QString& id);
    void onSearchKeyChanged(const QString& key);

protected:
    virtual void setChosenRowHead(CCommonListItem* row);
    void updateOkButton();

private:
    CVBoxLayout* m_leftColumn = nullptr;
    CHBoxLayout* m_searchRow = nullptr;
    CSearchBar* m_searchBar = nullptr;
    CCommonList* m_candidates = nullptr;
    CCommonList* m_chosen = nullptr;
    CPushButton* m_okBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    bool m_confirmed = false;
};

// The picker filled with a group's members who are not administrators yet.
class CSelGroupAdminsWin : public CBaseSelGroupAdminsWin
{
    Q_OBJECT

public:
    explicit CSelGroupAdminsWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Fills the candidates from the stored group (and asks the server for
    // it); without a stored group the list stays empty.
    void loadGroup(const QString& groupId);

protected:
    void setChosenRowHead(CCommonListItem* row) override;
};
