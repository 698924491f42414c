#pragma once

#include "ui/kit/Frame.h"

#include <QStringList>

class CCommonList;
class CCommonListItem;
class CCommonTree;
class CGifControl;
class CPushButton;
class CSearchBar;
class CVBoxLayout;
class QLabel;

// Which view the picker's left column shows.
enum SelectSearchState : int
{
    SelectSearchResults = 0,
    SelectSearchNoResult = 1,
    SelectSearchRunning = 2,
    SelectSearchTree = 3,
};

// The member picker's widgets and ticking: the organisation tree (or the
// search results) on the left, the ticked people and departments on the
// right, and OK enabled while anything is ticked. Preset ids show ticked
// and disabled and never enter the selected list. When departments may be
// chosen, a ticked department stands for everything below it: its loaded
// descendants show ticked and disabled.
class CBaseSelectTreeWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseSelectTreeWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isConfirmed() const { return m_confirmed; }
    bool isIdChecked(const QString& id) const;
    bool isPresetId(const QString& id) const;
    bool isSelectGroupEnabled() const;
    int searchState() const { return m_searchState; }
    QString searchText() const;

    CCommonTree* tree() const { return m_tree; }
    CCommonList* searchList() const { return m_searchList; }
    CCommonList* selectedListWidget() const { return m_selectedList; }
    CSearchBar* searchBar() const { return m_searchBar; }
    CPushButton* okButton() const { return m_okBtn; }
    CPushButton* cancelButton() const { return m_cancelBtn; }
    QLabel* statusLabel() const { return m_statusLabel; }

    void setSearchState(int state);
    void checkItem(CCommonListItem* item, bool checked);
    void checkChildren(CCommonListItem* item, bool checked);
    void updateOkButton();
    void styleItem(CCommonListItem* item);
    void loadSkin() override;

public slots:
    virtual void onTreeItemClicked(CCommonListItem* item, bool checked);
    virtual void onTreeGroupItemCheckClicked(const QString& id, bool checked);
    virtual void onSearchListItemClicked(const QString& id, bool checked);
    virtual void onResultsListItemClicked(const QString& id);
    virtual void onBtnOkClicked();
    virtual void onSearchKeyChanged(const QString& text);

protected:
    void syncTwinItem(CCommonListItem* item, bool checked);
    // A row takes its department row's tick and is locked while that is ticked.
    void inheritGroupCheck(CCommonListItem* parent, CCommonListItem* child);
    // The enabled state a row was built with (its "baseEnabled" property).
    static bool baseEnabled(CCommonListItem* item);

    QStringList m_presetIds;

private:
    CCommonTree* m_tree = nullptr;
    CCommonList* m_searchList = nullptr;
    CCommonList* m_selectedList = nullptr;
    CSearchBar* m_searchBar = nullptr;
    CPushButton* m_okBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    CVBoxLayout* m_statusBox = nullptr;
    CGifControl* m_loading = nullptr;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_leftColumn = nullptr;
    int m_searchState = SelectSearchTree;
    bool m_confirmed = false;
};
