/*
 * Builds the common frame of a pane: a fixed-width left column with search bar and lists, and a
 * detail area that takes the rest. The list area shows the main list, the search results or a
 * state message, and showSearchParts switches between them. Typed text reaches onSearKeyChanged,
 * which emits searchKeyChanged; whoever runs the search answers through setSearchState or
 * showSearchFailure. Rows and detail widgets are matched by id. Several handlers are empty hooks
 * for derived panes, and the context menu is made at the first show.
 */
#include "ui/shell/panes/BaseContentBox.h"

#include "ui/kit/BorderSize.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/Menu.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Radius.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/shell/panes/LogoWin.h"
#include "ui/shell/panes/MainWinControl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

CBaseContentBox::CBaseContentBox(QWidget* parent, Qt::WindowFlags flags, Placement placement) : CFrame(parent)
{
    setWindowFlags(flags);
    setObjectName(QStringLiteral("contentBox"));

    // Style.
    CSkinManager* skins = CSkinManager::instance();
    setRadius(skins ? skins->winBorderRound() : 0);
    // A pane gets its own one-pixel border only when it is not a main window page and there is no
    // main window control.
    if (placement != Placement::MainWindowPage && !mainWinControl())
        setBorderSize(1);
    setRoundMask(false);

    // Parts, each made inside the widget it lives in: a finished part moved
    // under a styled parent would have its whole tree polished again.
    m_outerBox = new CHBoxLayout(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_outerBox);

    // Styled before it takes its place (still empty, so the move is cheap):
    // its corner is drawn as the pane's own border asks.
    m_leftColumn = new CVBoxLayout;
    m_leftColumn->setObjectName(QStringLiteral("m_leftVLayout"));
    m_leftColumn->setFixedWidth(LeftColumnWidth);
    {
        // The column's bottom-left corner follows the pane's widest border.
        const CBorderSize sides = borderSize();
        // The 0 in the list keeps the radius from going negative. An all-round width of 1 with 0
        // on the four sides gives a radius of 1.
        const int widest = std::max({sides.all(), sides.left(), sides.top(), sides.right(), sides.bottom(), 0});
        CStyleManager(m_leftColumn).setCornerRadius(CRadius(-1, -1, -1, widest));
    }
    m_detailArea = new CVBoxLayout(m_outerBox);
    m_outerBox->addWidget(m_leftColumn, 1);
    // The column's width is fixed, so extra width goes to the detail area.
    m_outerBox->addWidget(m_detailArea, 100);

    auto* logo = new CLogoWin(m_detailArea, true);
    logo->setObjectName(QStringLiteral("logoWin"));
    // Gives the logo an id like the detail panes have, one that differs from numeric row ids.
    logo->setProperty("id", QStringLiteral("logo"));
    m_detailArea->addWidget(logo);

    m_topBar = new CHBoxLayout(m_leftColumn);
    m_topBar->setObjectName(QStringLiteral("m_lefTopLy"));
    m_topBar->setFixedHeight(47);
    m_topBar->setSpacing(0);
    m_topBar->setContentsMargins(10, 0, 5, 0);
    // Hidden until a pane asks for it with setTopBarVisible.
    m_topBar->hide();
    m_listArea = new CVBoxLayout(m_leftColumn);
    m_listArea->setObjectName(QStringLiteral("m_mainListWg"));
    m_listArea->setContentsMargins(1, 0, 1, 1);
    m_leftColumn->addWidget(m_topBar);
    m_leftColumn->addWidget(m_listArea, 1);

    m_searchBar = new CSearchBar(m_topBar);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setFixedSize(180, 28);
    m_addGroupBtn = new CPushButton(m_topBar);
    m_addGroupBtn->setObjectName(QStringLiteral("m_addGrupBtn"));
    m_addGroupBtn->setToolTip(QStringLiteral("发起群聊"));
    m_addGroupBtn->setFixedSize(16, 16);
    m_addGroupBtn->setCursor(Qt::PointingHandCursor);
    m_topBar->addWidget(m_searchBar);
    m_topBar->addSpacing(3);
    m_topBar->addWidget(m_addGroupBtn);

    // The main list, the result list and the state box share one place in the column. Two of them
    // start hidden, and showSearchParts later keeps one visible at a time.
    m_mainList = new CCommonList(m_listArea);
    m_mainList->setObjectName(QStringLiteral("mainList"));
    m_searchList = new CCommonList(m_listArea);
    m_searchList->setObjectName(QStringLiteral("searchList"));
    m_searchList->hide();
    m_stateBox = new CVBoxLayout(m_listArea);
    m_stateBox->setObjectName(QStringLiteral("stateBox"));
    m_stateBox->hide();
    m_listArea->addWidget(m_mainList, 1);
    m_listArea->addWidget(m_searchList, 1);
    m_listArea->addWidget(m_stateBox, 1);

    m_loading = new CGifControl(m_stateBox);
    m_loading->setFileName(skinImageRoot() + QStringLiteral("/public/gif/loading.gif"));
    m_loading->hide();
    m_stateLabel = new QLabel(m_stateBox);
    // The label also shows text handed in by callers (showSearchFailure); as plain text, any
    // markup in it is displayed literally.
    m_stateLabel->setTextFormat(Qt::PlainText);
    QFont labelFont = m_stateLabel->font();
    labelFont.setFamily(QStringLiteral("Microsoft YaHei"));
    m_stateLabel->setFont(labelFont);
    m_stateBox->addSpacing(50);
    m_stateBox->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_stateBox->addSpacing(5);
    m_stateBox->addWidget(m_stateLabel, 0, Qt::AlignHCenter);
    m_stateBox->addStretch();

    // Connections.
    connect(m_searchBar, &CEditBox::textChanged, this, &CBaseContentBox::onSearKeyChanged);
    connect(m_addGroupBtn, &QPushButton::clicked, this, &CBaseContentBox::onAddGroupBtnClicked);
    connectMainList(m_mainList);
    // Single and double clicks on a result end in the same slot. The overload must be named
    // because itemClicked exists with several signatures.
    connect(m_searchList, qOverload<const QString&, const QVariant&>(&CCommonList::itemClicked), this,
            &CBaseContentBox::onSearchItemClicked);
    connect(m_searchList, qOverload<const QString&, const QVariant&>(&CCommonList::itemDoubleClicked), this,
            &CBaseContentBox::onSearchItemClicked);
    connect(m_searchList, &CCommonList::itemContextMenu, this, &CBaseContentBox::onSearchItemContextMenu);

    // Lets eventFilter steer the result list from the keyboard while the input focus stays in the
    // search field.
    m_searchBar->lineEdit()->installEventFilter(this);
    m_searchList->setCheckDoubleClick(true);
    // Comes last because it styles the parts made above. During construction this is the base
    // version even in a derived pane, so a derived class with its own loadSkin has to call it from
    // its own constructor.
    loadSkin();
}

// Hooks up a list as the main list, both the one made by the constructor and any later
// replacement. The filter goes on the viewport too, since a context-menu event can arrive at
// either widget. Direct connections mean the slots have finished by the time the list's signal
// returns.
void CBaseContentBox::connectMainList(CCommonList* list)
{
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, qOverload<const QString&>(&CCommonList::itemClicked), this,
            qOverload<const QString&>(&CBaseContentBox::onItemClicked), Qt::DirectConnection);
    connect(list, qOverload<CCommonListItem*>(&CCommonList::itemClicked), this,
            qOverload<CCommonListItem*>(&CBaseContentBox::onItemClicked), Qt::DirectConnection);
    connect(list, qOverload<CCommonListItem*>(&CCommonList::itemDoubleClicked), this,
            &CBaseContentBox::onItemDoubleClicked, Qt::DirectConnection);
}

// Swaps in another main list, which must not be null. The new list is in place and connected
// before the old one is retired.
void CBaseContentBox::replaceMainList(CCommonList* list)
{
    CCommonList* old = m_mainList;
    m_mainList = list;
    if (list->objectName().isEmpty())
        list->setObjectName(QStringLiteral("mainList"));
    // Index 0 keeps the main list ahead of the result list and the state box.
    m_listArea->boxLayout()->insertWidget(0, list, 1);
    connectMainList(list);
    if (old) {
        old->removeEventFilter(this);
        old->viewport()->removeEventFilter(this);
        old->hide();
        // Deletion waits for the event loop, because the call may come from a slot that the old
        // list's own signal is still running.
        old->deleteLater();
    }
    // The new list has none of the pane's colours yet.
    loadSkin();
}

CCommonList* CBaseContentBox::getMainList()
{
    return m_mainList;
}

// A hook for panes that colour their rows one by one; the base styles the list as a whole.
void CBaseContentBox::styleListItem(CCommonListItem*)
{
}

void CBaseContentBox::createContextMenu()
{
    // Repeated calls keep the first menu, so an override of onFirstShow may call this freely.
    if (m_contextMenu)
        return;
    m_contextMenu = new CMenu(m_mainList);
    m_deleteAction = new QAction(QStringLiteral("删除"), this);
    m_contextMenu->addAction(m_deleteAction);
}

void CBaseContentBox::showContextMenu()
{
    // Before the first show there is no menu, and the request is ignored.
    if (m_contextMenu)
        m_contextMenu->exec(QCursor::pos());
}

void CBaseContentBox::clearSearchKey()
{
    // The change of text arrives at onSearKeyChanged with an empty key, which brings the main list
    // back.
    m_searchBar->clear();
}

void CBaseContentBox::setTopBarVisible(bool visible)
{
    m_topBar->setVisible(visible);
}

QWidget* CBaseContentBox::stateBox() const
{
    return m_stateBox;
}

// The callers here set exactly one of the first three flags, and ask for the loading animation
// only together with the state box that contains it.
void CBaseContentBox::showSearchParts(bool mainList, bool searchList, bool stateBox, bool loading)
{
    m_mainList->setVisible(mainList);
    m_searchList->setVisible(searchList);
    m_stateBox->setVisible(stateBox);
    if (loading) {
        m_loading->start();
    } else {
        m_loading->stop(true);
    }
}

void CBaseContentBox::setSearchState(int state)
{
    // Old results go in every state, including SearchResults. Rows must therefore be added after
    // the switch to that state, not before it. An unknown state clears the list but leaves the
    // visible parts alone.
    m_searchList->clear();
    switch (state) {
    case SearchResults:
        showSearchParts(false, true, false, false);
        break;
    case SearchNoResult:
        m_stateLabel->setText(QStringLiteral("无搜索结果"));
        showSearchParts(false, false, true, false);
        break;
    case SearchRunning:
        m_stateLabel->setText(QStringLiteral("正在搜索..."));
        showSearchParts(false, false, true, true);
        break;
    case SearchOff:
        showSearchParts(true, false, false, false);
        break;
    default:
        break;
    }
}

// Looks like the state without results but gives the caller's reason, and stops the loading
// animation.
void CBaseContentBox::showSearchFailure(const QString& text)
{
    m_searchList->clear();
    m_stateLabel->setText(text);
    showSearchParts(false, false, true, false);
}

QWidget* CBaseContentBox::currentDetailWidget() const
{
    CCommonListItem* row = m_mainList->currentItem();
    if (!row)
        return nullptr;
    // A row with id "1" leads to the detail widget with id "1". Without a current row the result
    // is null.
    return m_detailArea->widgetById(row->id());
}

// Both overloads are empty hooks. connectMainList connects each to its own signal, so a derived
// pane can override the one whose argument suits it.
void CBaseContentBox::onItemClicked(CCommonListItem*)
{
}

void CBaseContentBox::onItemClicked(const QString&)
{
}

void CBaseContentBox::onSearchItemClicked(const QString&, const QVariant&)
{
    // Choosing a result ends the search view. The text in the search bar stays as it is.
    m_searchList->clear();
    showSearchParts(true, false, false, false);
}

void CBaseContentBox::onItemDoubleClicked(CCommonListItem*)
{
}

void CBaseContentBox::onAddGroupBtnClicked(bool)
{
}

void CBaseContentBox::onSearKeyChanged(const QString& key)
{
    m_searchList->clear();
    if (key.isEmpty()) {
        showSearchParts(true, false, false, false);
    } else {
        // Stands until the search reports something else through setSearchState.
        m_stateLabel->setText(QStringLiteral("无搜索结果"));
        showSearchParts(false, false, true, false);
    }
    // Emitted last: a directly connected listener may set the search state at once, and the
    // default shown above would otherwise overwrite it. An empty key is reported as well, so
    // listeners learn that the search has ended.
    emit searchKeyChanged(key);
}

void CBaseContentBox::onSearchItemContextMenu()
{
    qDebug() << "onSearchItemContextMenu";
}

void CBaseContentBox::onFirstShow()
{
    createContextMenu();
}

void CBaseContentBox::setVisible(bool visible)
{
    // Hiding the pane drops a pending search, so the next show starts with the main list.
    if (!visible && m_searchBar && !m_searchBar->text().isEmpty())
        clearSearchKey();
    CFrame::setVisible(visible);
}

bool CBaseContentBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchBar->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter acts as a click on the current result. The first signal carries the opposite
            // of the row's checked state; the second carries its "params" property and is the one
            // that reaches onSearchItemClicked.
            if (CCommonListItem* row = m_searchList->currentItem()) {
                emit m_searchList->itemClicked(row->id(), !row->isChecked());
                emit m_searchList->itemClicked(row->id(), row->property("params"));
            }
            // Enter and the up and down keys are consumed even when no result is selected, so the
            // line edit does not see them. Other keys pass on to it as usual.
            return true;
        case Qt::Key_Up:
            m_searchList->selectPreviousItem();
            return true;
        case Qt::Key_Down:
            m_searchList->selectNextItem();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::ContextMenu
               && (watched == m_mainList || watched == m_mainList->viewport())) {
        // Compared with the current m_mainList, so after replaceMainList it is the new list that
        // opens the menu. Returning true keeps the list from handling the event a second time.
        showContextMenu();
        return true;
    }
    return CFrame::eventFilter(watched, event);
}

void CBaseContentBox::setListColours(CCommonList* list, const QColor& normal, const QColor& hot,
                                     const QColor& selected, const QColor& background)
{
    // An invalid colour means the skin does not define it, and the list keeps its present one. A
    // derived pane can thus call this again after the base's loadSkin and replace only the colours
    // its own group has.
    if (normal.isValid())
        CListWidget::setItemBkColor(list, normal);
    if (hot.isValid())
        CListWidget::setItemHotBkColor(list, hot);
    if (selected.isValid())
        CListWidget::setItemSelectBkColor(list, selected);
    if (background.isValid())
        CListWidget::setWidgetBkColor(list, background);
}

void CBaseContentBox::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins || !m_mainList)
        return;
    // The pane is skinned when made and again at its first show: each widget
    // gets its sheet once, and the pass at the show, which finds every sheet
    // in place, does not polish the whole pane again.
    CStyleBatch batch;
    // colourValue reads from the group set last, so each setGroup must stand before the reads that
    // belong to it.
    skins->setGroup(QStringLiteral("public"));
    const QColor line = skins->colourValue(QStringLiteral("BorderColorBetweenControl"));
    skins->setGroup(QStringLiteral("CBaseVZUMainWin"));
    const QColor listBk = skins->colourValue(QStringLiteral("ChatListBkColor"));
    const QColor normal = skins->colourValue(QStringLiteral("ChatListItemNorBkColor"));
    const QColor hot = skins->colourValue(QStringLiteral("ChatListItemHotBkColor"));
    const QColor selected = skins->colourValue(QStringLiteral("ChatListItemSelectBkColor"));
    const QColor searchBk = skins->colourValue(QStringLiteral("SearchAreaBkColor"));
    const QColor searchText = skins->colourValue(QStringLiteral("SearchAreaTextColor"));
    const QString root = skinImageRoot();

    if (m_leftColumn) {
        CStyleManager style(m_leftColumn);
        if (listBk.isValid())
            style.setBackgroundColor(listBk);
        if (line.isValid()) {
            CBorderColor colours;
            colours.setRight(line);
            style.setBorderColors(colours);
        }
        // The line between the column and the detail area.
        style.setBorderSizes(CBorderSize(0, 0, 1, 0));
    }
    setListColours(m_mainList, normal, hot, selected, listBk);
    // The results take the main list's colours, so switching between the two does not change the
    // look of the column.
    setListColours(m_searchList, normal, hot, selected, listBk);
    if (m_topBar) {
        CStyleManager style(m_topBar);
        if (line.isValid()) {
            CBorderColor colours;
            colours.setBottom(line);
            style.setBorderColors(colours);
        }
        // The sizes run left, top, right, bottom: here the single pixel is the line under the top
        // bar, while the left column has it on the right.
        style.setBorderSizes(CBorderSize(0, 0, 0, 1));
    }
    if (m_searchBar) {
        // Here too a missing colour leaves the present one alone, while the icon is set in any
        // case.
        if (searchBk.isValid())
            m_searchBar->setBackgroundColor(searchBk);
        if (searchText.isValid()) {
            CStyleManager style(m_searchBar->lineEdit());
            style.setTextColor(searchText);
        }
        m_searchBar->setIcon(root + QStringLiteral("/public/search.png"));
    }
    if (m_addGroupBtn) {
        CStyleManager style(m_addGroupBtn);
        style.setBackgroundImage(root + QStringLiteral("/public/addGroupBtn.png"));
    }
}
