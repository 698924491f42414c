#pragma once

#include "ui/kit/Frame.h"

#include <QVariant>

class CCommonList;
class CCommonListItem;
class CGifControl;
class CHBoxLayout;
class CMenu;
class CPushButton;
class CSearchBar;
class CVBoxLayout;
class QAction;
class QLabel;

// The base of the main window's panes: a 220 px left column (search bar,
// create-group button, main list, search list, search state) and a detail
// area on the right that shows one widget at a time, chosen by its "id"
// property. With nothing chosen it shows the logo placeholder ("logo").
class CBaseContentBox : public CFrame
{
    Q_OBJECT

public:
    // The width of the left column; the main window's search results cover
    // it and no more.
    static constexpr int LeftColumnWidth = 220;

    // The search states of setSearchState.
    enum SearchState
    {
        SearchResults = 0,
        SearchNoResult = 1,
        SearchRunning = 2,
        SearchOff = 3,
    };

    // Where a pane lives: a page of the main window has no border of its own
    // (the window's content area draws it), a pane on its own has one of a
    // pixel. Unsaid, a pane made while a main window is in use is one of its pages.
    enum class Placement
    {
        Unsaid,
        MainWindowPage,
    };

    explicit CBaseContentBox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
        Placement placement = Placement::Unsaid);

    virtual CCommonList* getMainList();
    virtual void styleListItem(CCommonListItem* item);
    virtual void createContextMenu();
    virtual void showContextMenu();

    void clearSearchKey();
    CHBoxLayout* getMainLayout() const { return m_outerBox; }
    void setTopBarVisible(bool visible);
    void setSearchState(int state);
    // The pane's search could not be made: the state box says so, and why.
    void showSearchFailure(const QString& text);
    QWidget* currentDetailWidget() const;
    CVBoxLayout* detailArea() const { return m_detailArea; }

    CSearchBar* searchBar() const { return m_searchBar; }
    CCommonList* searchList() const { return m_searchList; }
    CPushButton* addGroupButton() const { return m_addGroupBtn; }
    QLabel* stateLabel() const { return m_stateLabel; }
    CGifControl* loadingAnimation() const { return m_loading; }
    QWidget* stateBox() const;
    CMenu* contextMenu() const { return m_contextMenu; }
    QAction* deleteAction() const { return m_deleteAction; }

    void loadSkin() override;
    void setVisible(bool visible) override;

public slots:
    virtual void onItemClicked(CCommonListItem* item);
    virtual void onItemClicked(const QString& id);
    virtual void onSearchItemClicked(const QString& id, const QVariant& params);
    virtual void onItemDoubleClicked(CCommonListItem* item);
    virtual void onAddGroupBtnClicked(bool checked);
    virtual void onSearKeyChanged(const QString& key);
    virtual void onSearchItemContextMenu();

signals:
    void searchKeyChanged(const QString& key);

protected:
    void onFirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Puts a list in the list area as the main list, watched and connected
    // like the first one; the earlier main list is hidden and deleted later.
    void replaceMainList(CCommonList* list);
    CVBoxLayout* listArea() const { return m_listArea; }
    void setListColours(CCommonList* list, const QColor& normal, const QColor& hot, const QColor& selected,
                        const QColor& background);

private:
    void connectMainList(CCommonList* list);
    void showSearchParts(bool mainList, bool searchList, bool stateBox, bool loading);

    CVBoxLayout* m_detailArea = nullptr;
    CSearchBar* m_searchBar = nullptr;
    CHBoxLayout* m_outerBox = nullptr;
    CVBoxLayout* m_leftColumn = nullptr;
    CHBoxLayout* m_topBar = nullptr;
    CVBoxLayout* m_listArea = nullptr;
    CCommonList* m_mainList = nullptr;
    CCommonList* m_searchList = nullptr;
    CVBoxLayout* m_stateBox = nullptr;
    CGifControl* m_loading = nullptr;
    QLabel* m_stateLabel = nullptr;
    CPushButton* m_addGroupBtn = nullptr;
    CMenu* m_contextMenu = nullptr;
    QAction* m_deleteAction = nullptr;
};
