/*
 * Builds and runs the main window: a tool bar row on top, a content area with one page per
 * navigation button below it, and a search results panel over the pages. The constructor makes the
 * frame and the empty tool bar row, and buildNextBasePart adds the rest in a fixed order, since
 * later parts use widgets made by earlier ones. A navigation click or setCurrentPage ends in
 * onLeftMenuButtonClicked, which prepares and shows the page. Typed search text drives the panel's
 * state. Closing hides the window to the tray unless m_quitting is set, and the skin loaders can
 * run again at any stage of building.
 */
#include "ui/shell/BaseVZUMainWin.h"

#include "foundation/gui/ImageHelpers.h"
#include "platform/DesktopSession.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/HRadioGroupBar.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/NewMsgTipBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioButton.h"
#include "ui/kit/RedDot.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/shell/SearchResultsPanel.h"
#include "ui/shell/ZUTrayIconMenu.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace {
// One navigation button: the key it is looked up by, its object name, its tip, and its pictures as
// file names below the skin's ZuMainWnd folder. The hover picture may be null, and the normal one
// then stands in for it.
struct MenuPageInfo
{
    const char* key;
    const char* object;
    const char* tip;
    const char* normal;
    const char* hover;
    const char* checked;
};

// Rows are indexed by page id, so their order must follow the page ids and there must be a row for
// each id below PageNone. A new page needs its row at the matching place, or buttons get another
// page's name and pictures.
const MenuPageInfo kPages[] = {
    {"Recent", "selCoversationListBtn", "消息", "nav_menu_mesg.png", "nav_menu_mesg_hover.png",
        "nav_menu_mesg_focus.png"},
    {"AddressBook", "selAddressBookBtn", "通讯录", "nav_menu_list.png", "nav_menu_list_hover.png",
        "nav_menu_list_focus.png"},
    {"WorkAssistant", "selWorkAssistantBtn", "工作助手", "workAssistantNormalr.png", nullptr,
        "workAssistantSelectedr.png"},
    {"AppCenter", "selApplicationBtn", "应用", "nav_menu_app.png", "nav_menu_app_hover.png", "nav_menu_app_focus.png"},
    {"CorpCircle", "selCircleBtn", "圈子", "nav_menu_quanz.png", "nav_menu_quanz_hover.png",
        "nav_menu_quanz_focus.png"},
};

// Makes the sheet of a picture button. The object name becomes the sheet's selector, so it must
// equal the button's objectName or no rule applies. The four texts go in through one arg call,
// which fills the places together: a percent sign in a path is not taken for a later place.
QString buttonImages(const QString& object, const QString& normal, const QString& hover, const QString& pressed)
{
    return QStringLiteral("QPushButton#%1 { border: none; border-image: url(%2); }"
                          "QPushButton#%1:hover { border-image: url(%3); }"
                          "QPushButton#%1:pressed { border-image: url(%4); }")
        .arg(object, normal, hover, pressed);
}
} // namespace

namespace {
// Setting a widget's sheet polishes it and everything inside it, also when
// the sheet is the same.
void setSheetUnlessSet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}
} // namespace

// Finds a page id by its key without regard to case: "appcenter" matches row 3 and gives 3. An
// unknown or empty key gives PageNone, which callers must test before using it as an id.
int leftMenuPageOfKey(const QString& key)
{
    for (int id = 0; id < PageNone; ++id) {
        if (key.compare(QLatin1String(kPages[id].key), Qt::CaseInsensitive) == 0)
            return id;
    }
    return PageNone;
}

// Makes the whole window at once: the delegated constructor sets up the frame and the tool bar
// row, then buildContent runs the remaining parts.
CBaseVZUMainWin::CBaseVZUMainWin(QWidget* parent)
    : CBaseVZUMainWin(ToolBarFirst(), parent)
{
    buildContent();
}

// Makes the frame and an empty tool bar row and stops there. The caller then has to call
// buildNextBasePart until it returns false; until then the buttons, search bar and content area do
// not exist, and methods that use them without a check must not be called.
CBaseVZUMainWin::CBaseVZUMainWin(ToolBarFirst, QWidget* parent)
    : CBaseZUMainWin(parent)
{
    setObjectName(QStringLiteral("CBaseVZUMainWin"));
    resize(930, 600);
    setMinimumSize(930, 600);
    setRadius(5);
    CSkinManager* skins = CSkinManager::instance();
    if (skins)
        setWindowTitle(skins->projectName());
    setBorderWidth(8);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Each part is made inside the widget it lives in: a finished part moved
    // under its parent would have its whole tree polished again.
    m_column = new CVBoxLayout(this);
    outer->addWidget(m_column);

    m_toolBarRow = new CHBoxLayout(m_column);
    m_toolBarRow->setObjectName(QStringLiteral("toolBarRow"));
    m_toolBarRow->setFixedHeight(56);
    // The two 10-pixel spacers are widgets rather than layout spacing because loadToolBarRowSkin
    // paints them and rounds the window's outer top corners on them.
    m_leftSpacer = new CHBoxLayout(m_toolBarRow);
    m_leftSpacer->setFixedWidth(10);
    m_toolBarRow->addWidget(m_leftSpacer);
    m_toolBar = new CHBoxLayout(m_toolBarRow);
    m_toolBar->setObjectName(QStringLiteral("ToolBarMainBox"));
    m_toolBarRow->addWidget(m_toolBar, 1);
    m_rightSpacer = new CHBoxLayout(m_toolBarRow);
    m_rightSpacer->setFixedWidth(10);
    m_toolBarRow->addWidget(m_rightSpacer);
    m_column->addWidget(m_toolBarRow);
    // The row's colours before anything is made inside it: a sheet set on
    // the row later would polish all of the tool bar again.
    CStyleBatch batch;
    loadToolBarRowSkin();
}

// Builds one part per call, so that a caller can return to the event loop between parts. The
// result tells whether more remain: the call that builds the last part already returns false, and
// further calls do nothing.
bool CBaseVZUMainWin::buildNextBasePart()
{
    if (m_basePartsBuilt >= kBaseParts)
        return false;
    // Each part gets its skin as it is made, before the event loop first
    // polishes it.
    CStyleBatch batch;
    // The counter moves on before the part is built, so a part is not started twice. The order of
    // the cases matters: case 2 lays out the widgets of cases 0 and 1, case 6 needs the buttons of
    // cases 3 and 4, and case 8 puts its panel inside the area from case 7.
    switch (m_basePartsBuilt++) {
    case 0:
        buildHeadButton();
        break;
    case 1:
        buildAddGroupButton();
        break;
    case 2:
        buildSearchBar();
        break;
    case 3:
        buildMenuButtons();
        break;
    case 4:
        buildRightGroup();
        break;
    case 5:
        buildTitleButtons();
        break;
    case 6:
        // Marks that sit over the buttons they belong to.
        placeToolBarMarks();
        break;
    case 7:
        buildContentArea();
        break;
    case 8:
        buildSearchResults();
        break;
    default:
        setRoundMask(true);
        break;
    }
    return m_basePartsBuilt < kBaseParts;
}

void CBaseVZUMainWin::buildContent()
{
    // The body is empty because the call in the condition does the work.
    while (buildNextBasePart()) { }
}

// Makes the area that holds the pages. It has no parent until the column takes it in at the end,
// so its margins and skin are set while it is still empty and on its own.
void CBaseVZUMainWin::buildContentArea()
{
    setWindowIcon(readIconFile(QStringLiteral("://Image/public/logo_desk.ico")));
    m_contentWidget = new CVBoxLayout;
    m_contentWidget->setObjectName(QStringLiteral("mainContentLayout"));
    // One pixel is kept free at the left, right and bottom for the border that loadContentSkin
    // draws with the same sizes; the top meets the tool bar and has none.
    m_contentWidget->setContentsMargins(1, 0, 1, 1);
    // Its border before anything is made inside it.
    loadContentSkin();
    m_column->addWidget(m_contentWidget, 1);
}

// The panel is a child of the content area but is not added to its layout, so it can lie over the
// pages; resizeEvent has it placed again while it is visible. A click and a double click run the
// same slot.
void CBaseVZUMainWin::buildSearchResults()
{
    m_searchResultsPanel = new CSearchResultsPanel(m_contentWidget);
    m_searchResultsPanel->hide();
    connect(m_searchResultsPanel, &CSearchResultsPanel::itemClicked, this, &CBaseVZUMainWin::onSearchItemClicked);
    connect(m_searchResultsPanel, &CSearchResultsPanel::itemDoubleClicked, this, &CBaseVZUMainWin::onSearchItemClicked);
    connect(
        m_searchResultsPanel, &CSearchResultsPanel::itemContextMenu, this, &CBaseVZUMainWin::onSearchItemContextMenu);
    m_searchResultsPanel->applySkin();
}

CBaseVZUMainWin::~CBaseVZUMainWin() = default;

// The tool bar, a group or two of it per part: the left group (avatar,
// search bar, add-group button), the navigation buttons at the bottom of the
// row, then the right group (message manager, settings, main menu) and the
// window buttons.
void CBaseVZUMainWin::buildHeadButton()
{
    // The left group is made here but joins the tool bar only in buildSearchBar, once its three
    // widgets exist.
    m_leftGroup = new CHBoxLayout(m_toolBar);
    m_leftGroup->setMaximumWidth(222);
    m_headButton = new CHeadWidget(m_leftGroup);
    m_headButton->setObjectName(QStringLiteral("headButton"));
    m_headButton->setFixedSize(40, 40);
    CSkinManager* skins = CSkinManager::instance();
    // Without a skin manager the blue default picture under the skin image root is used.
    const QString userHead = skins ? skins->userHeadPath() : skinImageRoot() + QStringLiteral("/heads/user_blue.png");
    m_headButton->setHead(userHead, QStringLiteral("://Image/heads/140mask.png"), QSize(40, 40));
    m_headButton->setCursor(Qt::PointingHandCursor);
    connect(
        m_headButton, qOverload<const QString&>(&CHeadButton::headClicked), this, &CBaseVZUMainWin::onMyHeadBtnClicked);
}

void CBaseVZUMainWin::buildAddGroupButton()
{
    m_addGroupButton = new CPushButton(m_leftGroup);
    m_addGroupButton->setObjectName(QStringLiteral("addGroupButton"));
    ControlNames::setTipAndName(m_addGroupButton, QStringLiteral("发起多人聊天"));
    m_addGroupButton->setFixedSize(20, 20);
    m_addGroupButton->setCursor(Qt::PointingHandCursor);
    // The lambda drops the checked flag that clicked carries.
    connect(m_addGroupButton, &QPushButton::clicked, this, [this] { onAddGroupBtnClicked(); });
    loadAddGroupButtonSkin();
}

// Makes the search bar, then lays out the whole left group, so the avatar and the add-group button
// must have been built before. The widths come to 40 + 10 + 140 + 5 + 20 = 215 pixels, which fits
// the group's maximum of 222; a wider search bar needs a larger maximum too.
void CBaseVZUMainWin::buildSearchBar()
{
    // Styled on its own first (its colours are its own sheet's), then moved
    // into its group in the same turn: a small tree, never a window of its
    // own when the event loop runs.
    m_searchBar = new CSearchBar;
    m_searchBar->setObjectName(QStringLiteral("MainSearchBar"));
    m_searchBar->setFixedSize(140, 24);
    m_searchBar->setBackgroundColor(QColor(0x42, 0xb9, 0xfd));
    m_searchBar->setFocusBackgroundColor(QColor(0xff, 0xff, 0xff));
    m_searchBar->setPlaceholderText(QString());
    m_searchBar->setLineVisible(false);
    m_searchBar->setFocusIconHide(true);
    {
        CStyleManager style(m_searchBar);
        // Half of the bar's height of 24, which makes its ends half circles.
        style.setRadius(12);
    }
    connect(m_searchBar, &CEditBox::textChanged, this, &CBaseVZUMainWin::onMainWinSearchKeyChanged);
    loadSearchBarSkin();
    m_leftGroup->addWidget(m_headButton, 0, Qt::AlignVCenter);
    m_leftGroup->addSpacing(10);
    m_leftGroup->addWidget(m_searchBar, 0, Qt::AlignVCenter);
    m_leftGroup->addSpacing(5);
    m_leftGroup->addWidget(m_addGroupButton, 0, Qt::AlignVCenter);
    m_toolBar->addWidget(m_leftGroup);
}

// The stretch added before this column and the equal one that buildRightGroup adds after it share
// the free width, which keeps the navigation between the left and right groups. The stretch inside
// the column pushes the buttons down to the row's lower edge.
void CBaseVZUMainWin::buildMenuButtons()
{
    // The navigation buttons at the bottom of the row.
    m_toolBar->addStretch(1);
    auto* middle = new CVBoxLayout(m_toolBar);
    middle->addStretch(1);
    m_leftMenuBar = new CHRadioGroupBar(middle);
    m_leftMenuBar->setObjectName(QStringLiteral("leftMenuBar"));
    m_leftMenuBar->setSpacing(45);
    // Buttons are added under their page ids, so a button id can be used as a page id throughout
    // the class.
    for (int id = 0; id < PageNone; ++id) {
        QAbstractButton* button = m_leftMenuBar->addButton(id);
        button->setObjectName(QLatin1String(kPages[id].object));
        ControlNames::setTipAndName(button, QString::fromUtf8(kPages[id].tip));
        button->setFixedSize(30, 40);
        button->setFocusPolicy(Qt::NoFocus);
    }
    // The first page is checked before the click signal is connected: the slot uses the content
    // area and the results panel, which are built in later parts.
    m_leftMenuBar->setCheckedId(PageRecent);
    // Hidden but still in the group, so the ids of the pages after it stay the same.
    m_leftMenuBar->button(PageWorkAssistant)->hide();
    m_circleButton = qobject_cast<CRadioButton*>(m_leftMenuBar->button(PageCorpCircle));
    connect(
        m_leftMenuBar, qOverload<int>(&CRadioGroupBar::buttonClicked), this, &CBaseVZUMainWin::onLeftMenuButtonClicked);
    middle->addWidget(m_leftMenuBar);
    m_conversationBadge = new CNewMsgTipBox(m_leftMenuBar);
    // The badge is a child of the bar, not of a button, so its place is counted from the bar's
    // left edge: 14 pixels into the first button.
    m_conversationBadge->move(14, 0);
    m_conversationBadge->setCount(0);
    m_appBadge = new CNewMsgTipBox(m_leftMenuBar);
    // Two visible buttons come before the application button, as the work assistant is hidden: 2 x
    // (30 + 45) = 150, and 14 more gives 164. A change to the button width, the spacing, the order
    // or the hidden button needs a new number here.
    m_appBadge->move(164, 0);
    m_appBadge->setCount(0);
    // The circle button's two marks are its children and so move with it, unlike the two badges
    // above.
    m_circleRedDot = new CRedDot(m_circleButton);
    m_circleRedDot->hide();
    m_circleBadge = new CNewMsgTipBox(m_circleButton);
    m_circleBadge->setCount(0);
    loadMenuButtonSkin();
    m_toolBar->addWidget(middle);
}

// Makes the right group. The message manager and settings buttons start hidden, and the main menu
// button sits in a column of its own so that its red dot can share a parent with it.
void CBaseVZUMainWin::buildRightGroup()
{
    // Message manager, settings and the main menu.
    m_toolBar->addStretch(1);
    m_msgManagerButton = new CPushButton(m_toolBar);
    m_msgManagerButton->setObjectName(QStringLiteral("msgManager"));
    ControlNames::setTipAndName(m_msgManagerButton, QStringLiteral("消息管理器"));
    m_msgManagerButton->setFixedSize(22, 22);
    m_msgManagerButton->setCursor(Qt::PointingHandCursor);
    m_msgManagerButton->hide();
    connect(m_msgManagerButton, &QPushButton::clicked, this, [this] { onMsgManagerBtnClicked(); });
    m_sysConfigButton = new CPushButton(m_toolBar);
    m_sysConfigButton->setObjectName(QStringLiteral("sysConfig"));
    ControlNames::setTipAndName(m_sysConfigButton, QStringLiteral("设置"));
    m_sysConfigButton->setFixedSize(22, 22);
    m_sysConfigButton->setCursor(Qt::PointingHandCursor);
    m_sysConfigButton->hide();
    connect(m_sysConfigButton, &QPushButton::clicked, this, &CBaseVZUMainWin::onSysConfigBtnClicked);
    m_mainMenuButton = new CPushButton(m_toolBar);
    m_mainMenuButton->setObjectName(QStringLiteral("mainMenuButton"));
    ControlNames::setTipAndName(m_mainMenuButton, QStringLiteral("主菜单"));
    m_mainMenuButton->setFixedSize(20, 20);
    m_mainMenuButton->setCursor(Qt::PointingHandCursor);
    connect(m_mainMenuButton, &QPushButton::clicked, this, [this] { onSysMenuBtnClicked(); });
    loadRightButtonSkin();
    auto* menuColumn = new CVBoxLayout(m_toolBar);
    menuColumn->addWidget(m_mainMenuButton);
    // The dot is not in the column's layout. It has the same parent as the menu button, which lets
    // placeToolBarMarks use the button's position for it unchanged.
    m_menuRedDot = new CRedDot(menuColumn);
    m_menuRedDot->hide();
    m_toolBar->addWidget(m_msgManagerButton, 0, Qt::AlignVCenter);
    m_toolBar->addSpacing(20);
    m_toolBar->addWidget(m_sysConfigButton, 0, Qt::AlignVCenter);
    m_toolBar->addWidget(menuColumn, 0, Qt::AlignVCenter);
    m_toolBar->addSpacing(5);
}

// Makes the window buttons in a title bar of fixed height at the top of the tool bar, and hands
// that title bar to the frame through setTitleBar.
void CBaseVZUMainWin::buildTitleButtons()
{
    auto* title = new CCustomTitleBar(m_toolBar);
    title->setFixedHeight(20);
    auto* titleRow = new CHBoxLayout(title);
    titleRow->setSpacing(5);
    titleRow->setFixedHeight(20);
    titleRow->addStretch();
    titleRow->addWidget(title->createMinBtn(titleRow));
    titleRow->addWidget(title->createMaxBtn(titleRow));
    QToolButton* restore = title->createRestoreBtn(titleRow);
    // Maximise and restore take the same place in the row; the window starts unmaximised, so
    // restore starts hidden.
    restore->hide();
    titleRow->addWidget(restore);
    titleRow->addWidget(title->createCloseBtn(titleRow));
    // The buttons sit on the blue tool-bar band: white glyphs.
    title->setLightGlyphs(true);
    auto* titleBox = new QHBoxLayout(title);
    titleBox->setContentsMargins(0, 0, 0, 0);
    titleBox->addWidget(titleRow);
    setTitleBar(title);
    m_toolBar->addWidget(title, 0, Qt::AlignTop);
}

// Without an icon nothing is set up, hasTray stays false, and closing the window then quits
// instead of hiding it. QSystemTrayIcon does not take ownership of its context menu, so the menu
// is made as a child of this window.
void CBaseVZUMainWin::setTrayIcon(QSystemTrayIcon* icon)
{
    if (!icon)
        return;
    m_trayIcon = icon;
    icon->show();
    connect(icon, &QSystemTrayIcon::activated, this, &CBaseVZUMainWin::onTrayIconActive);
    m_trayMenu = new CZUTrayIconMenu(this);
    connect(m_trayMenu, &CZUTrayIconMenu::aboutMenuCliced, this, &CBaseVZUMainWin::onAboutTrayMenuClicked);
    connect(m_trayMenu, &CZUTrayIconMenu::modifyPsdMenuCliced, this, &CBaseVZUMainWin::onModefyPsdTrayMenuClicked);
    connect(m_trayMenu, &CZUTrayIconMenu::quitMenuCliced, this, &CBaseVZUMainWin::onQuitTrayMenuClicked);
    icon->setContextMenu(m_trayMenu);
}

// Prepares the page before looking it up, so asking for a page that has not been visited yet goes
// through the same step as clicking its button. The content area knows its pages by the id written
// as decimal text: page 3 is "3".
QWidget* CBaseVZUMainWin::pageWidget(int id)
{
    preparePage(id);
    return m_contentWidget->widgetById(QString::number(id));
}

QWidget* CBaseVZUMainWin::currentPageWidget()
{
    return pageWidget(currentPage());
}

int CBaseVZUMainWin::currentPage() const
{
    return m_leftMenuBar->checkedId();
}

// Checks the button and then emits the group's click signal itself, so that a switch made by the
// program runs the same slots as a user's click. The content area and the results panel must exist
// by then.
void CBaseVZUMainWin::setCurrentPage(int id)
{
    m_leftMenuBar->setCheckedId(id);
    emit m_leftMenuBar->buttonClicked(id);
}

// Gives null for an unknown key instead of asking the group for an id that is no page.
QAbstractButton* CBaseVZUMainWin::menuButtonByKey(const QString& key) const
{
    const int id = leftMenuPageOfKey(key);
    return id == PageNone ? nullptr : m_leftMenuBar->button(id);
}

QList<QAbstractButton*> CBaseVZUMainWin::menuButtons() const
{
    return m_leftMenuBar->buttons();
}

// Moves a button to a place in the navigation row, or adds one that is not there yet. It only
// arranges the layout and gives the button no page id.
void CBaseVZUMainWin::insertMenuButton(int index, QAbstractButton* button)
{
    auto* box = qobject_cast<QBoxLayout*>(m_leftMenuBar->layout());
    if (!button || !box)
        return;
    box->removeWidget(button);
    // The index is limited after the button has been taken out. With five buttons in the row,
    // moving one to index 9 leaves four and puts it at 4, the end; a negative index puts it first.
    box->insertWidget(qBound(0, index, box->count()), button, 0, Qt::AlignHCenter);
}

// The place in the layout, not the page id; hidden buttons count too. It is -1 when the button is
// not in the row.
int CBaseVZUMainWin::menuButtonIndex(QAbstractButton* button) const
{
    auto* box = qobject_cast<QBoxLayout*>(m_leftMenuBar->layout());
    return box ? box->indexOf(button) : -1;
}

// Sets the dot that the radio button draws itself; an id without such a button is ignored. The
// circle page's separate dot is set by setCircleRedDotVisible.
void CBaseVZUMainWin::setLeftMenuRedDot(int id, bool visible)
{
    if (auto* button = qobject_cast<CRadioButton*>(m_leftMenuBar->button(id)))
        button->setRedDotVisible(visible);
}

void CBaseVZUMainWin::setConversationUnreadCount(int count)
{
    m_conversationBadge->setCount(count);
}

void CBaseVZUMainWin::setAppUnreadCount(int count)
{
    m_appBadge->setCount(count);
}

void CBaseVZUMainWin::setCircleCount(int count)
{
    m_circleBadge->setCount(count);
}

void CBaseVZUMainWin::setMenuRedDotVisible(bool visible)
{
    m_menuRedDot->setVisible(visible);
}

void CBaseVZUMainWin::setCircleRedDotVisible(bool visible)
{
    m_circleRedDot->setVisible(visible);
}

bool CBaseVZUMainWin::isMenuRedDotVisible() const
{
    // Asks whether the dot would show if its parent did, so the answer stays right while the main
    // window is hidden in the tray; isVisible would then say no.
    return m_menuRedDot->isVisibleTo(m_menuRedDot->parentWidget());
}

void CBaseVZUMainWin::setHeadToolTip(const QString& text)
{
    m_headButton->setToolTip(text);
}

QString CBaseVZUMainWin::searchText() const
{
    // Spaces at the ends do not count here, though they do for the panel: typing two spaces puts
    // the panel into its NoResult state while this returns an empty text.
    return m_searchBar->text().trimmed();
}

CCommonList* CBaseVZUMainWin::searchResultsList() const
{
    return m_searchResultsPanel->resultList();
}

void CBaseVZUMainWin::onQuitTrayMenuClicked()
{
    // The icon goes first, so that it cannot bring the window back while the windows are closing.
    if (m_trayIcon)
        m_trayIcon->hide();
    closeAllWindows();
}

void CBaseVZUMainWin::closeAllWindows()
{
    // Must be set before any close call: closeEvent reads it, and without it this window would
    // hide in the tray or start quitting again instead of closing.
    m_quitting = true;
    // Hidden windows too (a hidden chat window keeps its draft until its
    // close); a window's close may delete another, so each is guarded.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::allWidgets()) {
        // This window is left out here and closed last, after the others have had their close
        // events.
        if (widget != this && widget->isWindow())
            windows << widget;
    }
    for (const QPointer<QWidget>& window : windows) {
        if (window)
            window->close();
    }
    close();
}

bool CBaseVZUMainWin::onLeftMenuButtonClicked(int id)
{
    // Clearing the text closes the results through onMainWinSearchKeyChanged, so the chosen page
    // is not left covered by an old search.
    if (!m_searchBar->text().isEmpty())
        m_searchBar->clear();
    preparePage(id);
    m_contentWidget->showWidgetById(QString::number(id));
    // The page shown just now may lie above the panel, as both are children of the content area;
    // raising the panel lets the next search appear over the page.
    m_searchResultsPanel->raise();
    return true;
}

void CBaseVZUMainWin::setVisible(bool visible)
{
    // Only a change from hidden to shown is treated this way, and it has to come before the base
    // class shows the window.
    if (visible && isHidden())
        keepUnseenUntilDrawn(this);
    CFrame::setVisible(visible);
}

// Answers a single click on the tray icon; double clicks, the context menu and the rest are left
// alone. A hidden window is shown, a visible but inactive one is brought to the front, and an
// active one stays as it is.
void CBaseVZUMainWin::onTrayIconActive(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (!isVisible()) {
        CFrame::show();
        return;
    }
    if (!isActiveWindow()) {
        if (windowState() & Qt::WindowMinimized) {
            // A window minimised from the maximised state carries both flags. showNormal would
            // drop the maximised one and bring the window back at its smaller size.
            if (windowState() & Qt::WindowMaximized)
                showMaximizedToDesktop(this);
            else
                showNormal();
        }
        activateWindow();
        raise();
    }
}

// Any text opens the panel in its NoResult state, and emptying the box closes it. Other methods
// rely on this and just clear the search bar.
void CBaseVZUMainWin::onMainWinSearchKeyChanged(const QString& text)
{
    m_searchResultsPanel->setState(text.isEmpty() ? CSearchResultsPanel::Closed : CSearchResultsPanel::NoResult);
}

void CBaseVZUMainWin::onSearchItemClicked(const QString&, const QVariant&)
{
    m_searchResultsPanel->setState(CSearchResultsPanel::Closed);
    m_searchBar->clear();
}

bool CBaseVZUMainWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press outside the drag rectangle gives up a search that shows no results. The
            // event is not used up and still reaches the frame, which needs it for its own
            // handling.
            if (!dragRect().contains(mouse->pos()) && m_searchResultsPanel->shownCount() == 0
                && !m_searchBar->text().isEmpty())
                m_searchBar->clear();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            CCommonList* list = searchResultsList();
            switch (key->key()) {
            case Qt::Key_Escape:
                // A search under way ends first (its results close); the
                // window goes to the tray on the next Escape.
                if (!m_searchBar->text().isEmpty() || m_searchResultsPanel->isVisible()) {
                    m_searchResultsPanel->setState(CSearchResultsPanel::Closed);
                    m_searchBar->clear();
                } else {
                    hideToTray();
                }
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (CCommonListItem* row = m_searchResultsPanel->currentResult()) {
                    // Return stands in for a click on the current row: the list's signal is
                    // emitted first with the reversed check state, then with the row's params
                    // property. The key is used up even when no row is current.
                    emit list->itemClicked(row->id(), !row->isChecked());
                    emit list->itemClicked(row->id(), row->property("params"));
                }
                return true;
            case Qt::Key_Up:
                if (m_searchResultsPanel->shownCount() > 0)
                    list->selectPreviousItem();
                return true;
            case Qt::Key_Down:
                if (m_searchResultsPanel->shownCount() > 0)
                    list->selectNextItem();
                return true;
            default:
                break;
            }
        }
    }
    return CFrame::eventFilter(watched, event);
}

void CBaseVZUMainWin::resizeEvent(QResizeEvent* event)
{
    CFrame::resizeEvent(event);
    // Resizes also come while the window is still being built, before the panel exists, hence the
    // null check.
    if (m_searchResultsPanel && m_searchResultsPanel->isVisible())
        m_searchResultsPanel->place();
}

bool CBaseVZUMainWin::hasTray() const
{
    // Asked afresh each time, because the desktop's tray can come and go while the program runs.
    return m_trayIcon && QSystemTrayIcon::isSystemTrayAvailable();
}

void CBaseVZUMainWin::hideToTray()
{
    // Without a tray nothing could bring a hidden window back, and without a
    // window manager nothing a minimised one.
    if (hasTray())
        hide();
    else if (isWindowManagerRunning())
        showMinimized();
}

// Lets the close through only once closeAllWindows has set m_quitting. Otherwise the event is
// refused and the window hides in the tray; without a tray, quitting is started by a zero timer,
// after this event is done, because it closes this same window again.
void CBaseVZUMainWin::closeEvent(QCloseEvent* event)
{
    if (m_quitting) {
        CFrame::closeEvent(event);
        return;
    }
    event->ignore();
    if (hasTray()) {
        hide();
        return;
    }
    // No tray to live on: closing the window quits, as the tray menu's
    // "退出" would (asking first while files are being sent).
    QTimer::singleShot(0, this, [this] { onQuitTrayMenuClicked(); });
}

void CBaseVZUMainWin::loadSkin()
{
    // Each widget gets its final sheet once, and none that it has already:
    // a sheet set on the content area or the tool bar polishes everything
    // inside it again.
    CStyleBatch batch;
    loadContentSkin();
    loadToolBarSkin();
}

void CBaseVZUMainWin::loadContentSkin()
{
    if (!m_contentWidget)
        return;
    CSkinManager* skins = CSkinManager::instance();
    QString border;
    if (skins) {
        // The skin manager is shared and value reads from the group set last, so the group is set
        // right before reading.
        skins->setGroup(QStringLiteral("public"));
        border = skins->value(QStringLiteral("MainWindowBorderColor"));
    }
    CStyleManager style(m_contentWidget);
    if (!border.isEmpty()) {
        CBorderColor colours;
        colours.setColor(QColor(border));
        style.setBorderColors(colours);
    }
    style.setBorderSizes(CBorderSize(1, 0, 1, 1));
    const int round = skins ? skins->winBorderRound() : 0;
    // The content area rounds the two bottom corners and the tool bar row the two top ones;
    // together they give the window its outline.
    style.setCornerRadius(CRadius(0, 0, round, round));
}

// The marks are placed last, after the sheets of the widgets they are measured against have been
// set.
void CBaseVZUMainWin::loadToolBarSkin()
{
    loadToolBarRowSkin();
    loadMenuButtonSkin();
    loadRightButtonSkin();
    loadAddGroupButtonSkin();
    loadSearchBarSkin();
    if (m_searchResultsPanel)
        m_searchResultsPanel->applySkin();
    placeToolBarMarks();
}

void CBaseVZUMainWin::loadToolBarRowSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    // Without a skin manager nothing is set, and that includes the drag rectangle at the end.
    if (!skins || !m_toolBar)
        return;
    const QString root = skinImageRoot();
    skins->setGroup(QStringLiteral("CBaseVZUMainWin"));
    const QString toolBarColour = skins->value(QStringLiteral("ToolBarBkColor"));
    const int round = skins->winBorderRound();
    {
        CStyleManager style(m_toolBarRow);
        if (!toolBarColour.isEmpty())
            style.setBackgroundColor(QColor(toolBarColour));
        style.setBackgroundImage(root + QStringLiteral("/ZuMainWnd/nav_bg.png"));
        style.setCornerRadius(CRadius(round, round, 0, 0));
    }
    {
        // The spacers cover the row's two ends, so each repeats the rounding of its own outer
        // corner; a square one would paint over the row's round corner.
        CStyleManager style(m_leftSpacer);
        style.setBackgroundColor(QColor(0x15, 0x9b, 0xed));
        style.setCornerRadius(CRadius(round, 0, 0, 0));
    }
    {
        CStyleManager style(m_rightSpacer);
        style.setBackgroundColor(QColor(0x34, 0x6a, 0xa2));
        style.setCornerRadius(CRadius(0, round, 0, 0));
    }
    setDragRect(QRect(0, 0, m_toolBarRow->width(), m_toolBarRow->height()));
}

void CBaseVZUMainWin::loadMenuButtonSkin()
{
    if (!m_leftMenuBar)
        return;
    const QString root = skinImageRoot();
    for (int id = 0; id < PageNone; ++id) {
        QAbstractButton* button = m_leftMenuBar->button(id);
        const MenuPageInfo& page = kPages[id];
        const QString normal = root + QStringLiteral("/ZuMainWnd/") + QLatin1String(page.normal);
        // The work assistant has no hover picture, so its normal one is used for both states.
        const QString hover = page.hover ? root + QStringLiteral("/ZuMainWnd/") + QLatin1String(page.hover) : normal;
        const QString checked = root + QStringLiteral("/ZuMainWnd/") + QLatin1String(page.checked);
        // Border images, drawn from the sheet's own pictures: an image would
        // be drawn through an icon, which puts its picture into Qt's pixmap
        // cache at every repaint that finds it gone, and the cache then
        // wakes the program every 10 to 30 s until it has emptied again. The
        // counts over these buttons change while the program sits idle.
        setSheetUnlessSet(button,
            QStringLiteral("QRadioButton { border: none; }"
                           "QRadioButton::indicator { width: 30px; height: 40px; border-image: url(%1); }"
                           "QRadioButton::indicator:hover { border-image: url(%2); }"
                           "QRadioButton::indicator:checked { border-image: url(%3); }")
                .arg(normal, hover, checked));
    }
}

void CBaseVZUMainWin::loadRightButtonSkin()
{
    // The main menu button is the last of the three to be made, so once it exists the other two do
    // as well.
    if (!m_mainMenuButton)
        return;
    const QString zu = skinImageRoot() + QStringLiteral("/ZuMainWnd/");
    // The names given here must stay equal to the object names set in buildRightGroup, as the
    // sheets select by them.
    setSheetUnlessSet(m_sysConfigButton,
        buttonImages(QStringLiteral("sysConfig"), zu + QStringLiteral("setNormal.png"),
            zu + QStringLiteral("setHover.png"), zu + QStringLiteral("setSelected.png")));
    setSheetUnlessSet(m_msgManagerButton,
        buttonImages(QStringLiteral("msgManager"), zu + QStringLiteral("msgBtnNormal.png"),
            zu + QStringLiteral("msgBtnHover.png"), zu + QStringLiteral("msgBtnSelected.png")));
    setSheetUnlessSet(m_mainMenuButton,
        buttonImages(QStringLiteral("mainMenuButton"), zu + QStringLiteral("btn_top_right_list.png"),
            zu + QStringLiteral("btn_top_right_list_hover_2.png"),
            zu + QStringLiteral("btn_top_right_list_hover_2.png")));
}

void CBaseVZUMainWin::loadAddGroupButtonSkin()
{
    if (!m_addGroupButton)
        return;
    const QString root = skinImageRoot();
    setSheetUnlessSet(m_addGroupButton,
        buttonImages(QStringLiteral("addGroupButton"), root + QStringLiteral("/public/addGroupBtn.png"),
            root + QStringLiteral("/public/addGroupBtn_hover.png"),
            root + QStringLiteral("/public/addGroupBtn_hover.png")));
}

void CBaseVZUMainWin::loadSearchBarSkin()
{
    if (!m_searchBar)
        return;
    const QString root = skinImageRoot();
    m_searchBar->setIcon(root + QStringLiteral("/public/search_normal.png"));
    m_searchBar->setIconHover(root + QStringLiteral("/public/search_hover.png"));
}

// Puts the marks over their buttons; parts that are not built yet are skipped. The circle button's
// dot is also hidden here, so one that should show has to be turned on after this has run.
void CBaseVZUMainWin::placeToolBarMarks()
{
    if (m_menuRedDot)
        m_menuRedDot->move(m_mainMenuButton->pos());
    if (m_circleButton) {
        // Two pixels in from the right edge: on the 30-pixel button a dot 8 wide would start at
        // 20. The count badge below goes right up to the edge, so 16 wide it would start at 14.
        m_circleRedDot->move(m_circleButton->width() - 2 - m_circleRedDot->width(), 0);
        m_circleRedDot->hide();
        m_circleBadge->move(m_circleButton->width() - m_circleBadge->width(), 0);
    }
}
