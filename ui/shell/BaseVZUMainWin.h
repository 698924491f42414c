#pragma once

#include "ui/shell/BaseZUMainWin.h"

#include <QPointer>
#include <QSystemTrayIcon>

class CCommonList;
class CHBoxLayout;
class CHRadioGroupBar;
class CHeadWidget;
class CNewMsgTipBox;
class CPushButton;
class CRadioButton;
class CRedDot;
class CSearchBar;
class CSearchResultsPanel;
class CVBoxLayout;
class CZUTrayIconMenu;
class QAbstractButton;

// The navigation pages of the main window.
enum LeftMenuPage : int
{
    PageRecent = 0,
    PageAddressBook = 1,
    PageWorkAssistant = 2,
    PageAppCenter = 3,
    PageCorpCircle = 4,
    PageNone = 5,
};

// The page id of a module key ("Recent", "AddressBook", ...); 5 for others.
int leftMenuPageOfKey(const QString& key);

// The widgets of the main window: a frameless 930 x 600 window with a 56 px
// tool bar (avatar, search bar, add-group button, navigation buttons with
// badges, menu and window buttons) over the content area, which holds one
// page per navigation button and the floating search results panel. Closing
// it hides it until the program quits.
class CBaseVZUMainWin : public CBaseZUMainWin
{
    Q_OBJECT

public:
    explicit CBaseVZUMainWin(QWidget* parent = nullptr);
    ~CBaseVZUMainWin() override;

    void setTrayIcon(QSystemTrayIcon* icon);
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // A tray icon is shown on a tray that exists.
    bool hasTray() const;
    CZUTrayIconMenu* trayMenu() const { return m_trayMenu; }

    // The page of that id, made first when it waits to be made.
    QWidget* pageWidget(int id);
    QWidget* currentPageWidget();
    int currentPage() const;
    void setCurrentPage(int id);
    QAbstractButton* menuButtonByKey(const QString& key) const;
    QList<QAbstractButton*> menuButtons() const;
    void insertMenuButton(int index, QAbstractButton* button);
    int menuButtonIndex(QAbstractButton* button) const;
    void setLeftMenuRedDot(int id, bool visible);
    void setConversationUnreadCount(int count);
    void setAppUnreadCount(int count);
    void setCircleCount(int count);
    void setMenuRedDotVisible(bool visible);
    void setCircleRedDotVisible(bool visible);
    bool isMenuRedDotVisible() const;
    void setHeadToolTip(const QString& text);
    CHeadWidget* headButton() const { return m_headButton; }
    QString searchText() const;
    CSearchBar* searchBar() const { return m_searchBar; }
    CSearchResultsPanel* getSearchResultsPanel() const { return m_searchResultsPanel; }
    CCommonList* searchResultsList() const;
    CVBoxLayout* contentWidget() const { return m_contentWidget; }
    CHRadioGroupBar* leftMenuBar() const { return m_leftMenuBar; }
    CNewMsgTipBox* conversationBadge() const { return m_conversationBadge; }
    CNewMsgTipBox* appBadge() const { return m_appBadge; }
    CNewMsgTipBox* circleBadge() const { return m_circleBadge; }
    CRedDot* circleRedDot() const { return m_circleRedDot; }
    bool isQuitting() const { return m_quitting; }

    // Marks the program as quitting, closes every window, then this one.
    virtual void closeAllWindows();

    void loadSkin() override;

public slots:
    virtual void onAboutTrayMenuClicked() {}
    virtual void onModefyPsdTrayMenuClicked() {}
    virtual void onQuitTrayMenuClicked();
    virtual void onMyHeadBtnClicked(const QString&) {}
    virtual bool onLeftMenuButtonClicked(int id);
    virtual void onSysConfigBtnClicked(bool) {}
    virtual void onTrayIconActive(QSystemTrayIcon::ActivationReason reason);
    virtual void onMsgManagerBtnClicked() {}
    virtual void onSysMenuBtnClicked() {}
    virtual void onMainWinSearchKeyChanged(const QString& text);
    virtual void onSearchItemClicked(const QString& id, const QVariant& params);
    virtual void onSearchItemContextMenu() {}
    virtual void onAddGroupBtnClicked() {}

    // Shown again after it was put away (the tray icon, its menu, the hot
    // key, a conversation opened): see-through until its first frame is
    // drawn, as at its first show after the login.
    void setVisible(bool visible) override;

protected:
    // Built a part at a time: the frame and its tool bar's row now, the
    // rest with buildNextBasePart() (the tool bar's groups, then the content
    // area and the search results), or all that is missing with
    // buildContent(), before anything else is asked of it. Each part is
    // styled as it is made, so that the event loop, which polishes it in the
    // next turn, polishes it once.
    struct ToolBarFirst
    {
    };
    CBaseVZUMainWin(ToolBarFirst, QWidget* parent);
    // Builds the next part; false once all are built.
    bool buildNextBasePart();
    void buildContent();
    bool isContentBuilt() const { return m_basePartsBuilt >= kBaseParts; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Puts the window away without quitting: hidden while a tray icon can
    // bring it back, else minimised when a window manager keeps it within
    // reach; on a bare display it stays where it is.
    virtual void hideToTray();
    // Makes the page of that id if it is not made yet: called before a page
    // is looked up or shown.
    virtual void preparePage(int /*id*/) { }
    void setQuitting(bool quitting) { m_quitting = quitting; }
    CPushButton* mainMenuButton() const { return m_mainMenuButton; }

private:
    // The parts, in the order they are built.
    void buildHeadButton();
    void buildAddGroupButton();
    void buildSearchBar();
    void buildMenuButtons();
    void buildRightGroup();
    void buildTitleButtons();
    void buildContentArea();
    void buildSearchResults();
    // The skin of the content area's border and of the tool bar, in pieces
    // that each style the widgets of one part (those already made): the
    // row's colours and pictures, the navigation buttons, the right
    // group's buttons, the add-group button, the search bar's icons, and
    // where the red dots and badges sit.
    void loadContentSkin();
    void loadToolBarSkin();
    void loadToolBarRowSkin();
    void loadMenuButtonSkin();
    void loadRightButtonSkin();
    void loadAddGroupButtonSkin();
    void loadSearchBarSkin();
    void placeToolBarMarks();

    static constexpr int kBaseParts = 10;
    int m_basePartsBuilt = 0;
    CHBoxLayout* m_toolBar = nullptr;
    CHBoxLayout* m_leftGroup = nullptr;
    CHRadioGroupBar* m_leftMenuBar = nullptr;
    CVBoxLayout* m_column = nullptr;
    CVBoxLayout* m_contentWidget = nullptr;
    QPointer<QSystemTrayIcon> m_trayIcon;
    CNewMsgTipBox* m_conversationBadge = nullptr;
    CNewMsgTipBox* m_appBadge = nullptr;
    CNewMsgTipBox* m_circleBadge = nullptr;
    CHeadWidget* m_headButton = nullptr;
    CRedDot* m_menuRedDot = nullptr;
    CRedDot* m_circleRedDot = nullptr;
    CPushButton* m_mainMenuButton = nullptr;
    bool m_quitting = false;
    CZUTrayIconMenu* m_trayMenu = nullptr;
    CSearchBar* m_searchBar = nullptr;
    CHBoxLayout* m_toolBarRow = nullptr;
    CSearchResultsPanel* m_searchResultsPanel = nullptr;
    CPushButton* m_addGroupButton = nullptr;
    CHBoxLayout* m_leftSpacer = nullptr;
    CHBoxLayout* m_rightSpacer = nullptr;
    CRadioButton* m_circleButton = nullptr;
    CPushButton* m_msgManagerButton = nullptr;
    CPushButton* m_sysConfigButton = nullptr;
};
