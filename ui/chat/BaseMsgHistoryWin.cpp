/*
 * Lays out a message history window: a tree on the left, and on the right a box with tabs, search,
 * lists and a paging bar, plus a calendar pop-up for picking a day. The box stacks four pages, of
 * which the first three share their ids with the tabs and the fourth shows the logo, the loading
 * animation or a status text. What is on screen follows from the checked tab and the "showstate"
 * property together; setShowState is the main way to change the latter. Loading data, searching
 * and turning pages are not done here: the handlers for them are empty, and callers drive the box
 * through its setters.
 */
#include "ui/chat/BaseMsgHistoryWin.h"

#include "foundation/gui/ImageHelpers.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/HistoryView.h"
#include "ui/kit/ButtonGroup.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/kit/Widget.h"
#include "ui/shell/panes/LogoWin.h"

#include <QBoxLayout>
#include <QDate>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Reads a colour from the skin's "public" group, with the fallback for a missing manager or an
// empty value. It leaves the manager switched to "public", so code that reads another group must
// select that group after the last call to this.
QString publicColour(const QString& key, const QString& fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return fallback;
    skins->setGroup(QStringLiteral("public"));
    const QString value = skins->value(key);
    return value.isEmpty() ? fallback : value;
}

} // namespace

// ---- CCalendarWidget ----------------------------------------------------------

CCalendarWidget::CCalendarWidget(QWidget* parent) : QCalendarWidget(parent)
{
    // The pop-up deletes itself when closed, so a pointer to it is usable only while it is open.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // A pop-up that picks the day shown: called so, and so is its grid.
    setAccessibleName(QStringLiteral("日期"));
    // Qt gives the day grid this internal object name. The lookup is checked, so a Qt without that
    // name would just leave the grid unnamed.
    if (auto* grid = findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        grid->setAccessibleName(accessibleName());
    connect(this, &QCalendarWidget::clicked, this, &CCalendarWidget::OnClicked);
    // In the client's look and language whatever the system's: Chinese day
    // and month names, weeks from Monday, the blue of the skin.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // Has to follow setLocale, since a change of locale makes QCalendarWidget take the first day
    // from the locale again.
    setFirstDayOfWeek(Qt::Monday);
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0xf0, 0x5a, 0x4a));
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    const QString blue = QStringLiteral("#ff2ba9f7");
    // %1 is the blue of the navigation bar and of selections, %2 the skin's border colour. The
    // sheet is built once per picker, so a picker already open does not follow a skin change.
    setStyleSheet(QStringLiteral(
        "QCalendarWidget{border:1px solid %2;background:#ffffffff;}"
        "QCalendarWidget QWidget#qt_calendar_navigationbar{background:%1;min-height:30px;}"
        "QCalendarWidget QToolButton{color:#ffffffff;background:transparent;border:none;"
        "font-family:\"Microsoft YaHei\";font-size:13px;padding:2px 6px;}"
        "QCalendarWidget QToolButton:hover{background:rgba(255,255,255,40);border-radius:3px;}"
        "QCalendarWidget QToolButton::menu-indicator{image:none;}"
        "QCalendarWidget QMenu{background:#ffffffff;color:#ff292929;}"
        "QCalendarWidget QSpinBox{color:#ff292929;background:#ffffffff;selection-background-color:%1;}"
        "QCalendarWidget QAbstractItemView{font-family:\"Microsoft YaHei\";font-size:12px;color:#ff292929;"
        "background:#ffffffff;selection-background-color:%1;selection-color:#ffffffff;outline:0;}"
        "QCalendarWidget QAbstractItemView:disabled{color:#ffc0c0c0;}")
                      .arg(blue, publicColour(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc0c1c2"))));
    // The month arrows become plain "<" and ">" text, which takes the white colour of the tool
    // button rule above; an icon would not.
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"qt_calendar_prevmonth", "<"},
                                      std::pair<const char*, const char*>{"qt_calendar_nextmonth", ">"}}) {
        if (auto* arrow = findChild<QToolButton*>(QLatin1String(name))) {
            arrow->setIcon(QIcon());
            arrow->setToolButtonStyle(Qt::ToolButtonTextOnly);
            arrow->setText(QLatin1String(text));
        }
    }
}

void CCalendarWidget::fitDays()
{
    // The size the picker asks for is measured with its own font, not with
    // the day grid's smaller one of the style sheet, whose rows need more
    // room than that leaves: the sixth week was cut off.
    auto* days = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!days)
        return;
    // Activating the layout first gives the grid its real geometry; otherwise the viewport sizes
    // read below could be stale.
    if (QLayout* own = layout())
        own->activate();
    // A header's length is the sum of its columns or rows, even when the header is hidden, so the
    // difference is what does not fit. Rows of 182 px in a viewport of 170 px give taller = 12,
    // and the window grows by 12. A negative difference counts as 0, so the window never shrinks
    // here.
    const int wider = days->horizontalHeader()->length() - days->viewport()->width();
    const int taller = days->verticalHeader()->length() - days->viewport()->height();
    if (wider > 0 || taller > 0)
        resize(width() + std::max(wider, 0), height() + std::max(taller, 0));
}

void CCalendarWidget::OnClicked(const QDate&)
{
    // Connected in the constructor, this runs before slots that others connect to the same signal.
    // Deletion on close is deferred to the event loop, so the picker is still alive when those
    // slots run.
    close();
}

// ---- CBaseMsgHistoryWin -------------------------------------------------------

CBaseMsgHistoryWin::CBaseMsgHistoryWin(QWidget* parent) : CFrame(parent)
{
    setObjectName(QStringLiteral("CBaseMsgHistoryWin"));
    setMinimumSize(810, 500);
    CStyleManager& look = styleManager();
    look.setBorderSize(1);
    look.setBackgroundColor(QColor(0xf9, 0xf9, 0xf9));
    if (CSkinManager* skins = CSkinManager::instance())
        look.setRadius(skins->winBorderRound());
    setWindowIcon(readIconFile(QStringLiteral("://Image/public/logo_desk.ico")));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new CVBoxLayout(this);
    // Keeps the title bar and the body 2 px away from the edge, where the frame has its 1 px
    // border.
    inner->boxLayout()->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(inner);

    m_titleBar = new CHBoxLayout(inner);
    m_titleBar->setObjectName(QStringLiteral("historyTitleBar"));
    m_titleBar->setFixedHeight(36);
    m_titleBar->addSpacing(8);
    m_titleIcon = new CWidget(m_titleBar);
    m_titleIcon->setObjectName(QStringLiteral("historyTitleIcon"));
    // A provisional size: loadSkin replaces it with the image's own size once the icon can be
    // read.
    m_titleIcon->setFixedSize(15, 16);
    m_titleBar->addWidget(m_titleIcon, 0, Qt::AlignVCenter);
    m_titleBar->addSpacing(3);
    auto* caption = new CLabel(QStringLiteral("消息管理器"), m_titleBar);
    ChatLook::setFont(caption, 12);
    m_titleBar->addWidget(caption);
    m_titleBar->addStretch(1);
    QWidget* buttons = createTitleBar();
    setTitleBar(buttons);
    buttons->setFixedWidth(200);
    m_titleBar->addWidget(buttons, 0, Qt::AlignRight);
    inner->addWidget(m_titleBar);

    auto* body = new CHBoxLayout(inner);
    m_leftPane = new CVBoxLayout(body);
    m_leftPane->setObjectName(QStringLiteral("historyLeftPane"));
    // A fixed width also sets the maximum width, which treeRowWidth relies on.
    m_leftPane->setFixedWidth(180);
    m_tree = new CCommonTree(m_leftPane);
    m_leftPane->addWidget(m_tree, 1);
    body->addWidget(m_leftPane);
    // Stays empty until setShowBox puts a box into it.
    m_rightPane = new CVBoxLayout(body);
    body->addWidget(m_rightPane, 1);
    inner->addWidget(body, 1);

    connect(m_tree, qOverload<CCommonListItem*>(&CCommonTree::itemClicked), this,
        qOverload<CCommonListItem*>(&CBaseMsgHistoryWin::onItemClicked));
    setRoundMask(true);
    initShadow(inner);
}

void CBaseMsgHistoryWin::loadSkin()
{
    // The public colours are read before the group is switched further down. A publicColour call
    // placed after that switch would make the tree colours come from the wrong group.
    const QString between = publicColour(QStringLiteral("BorderColorBetweenControl"), QStringLiteral("#ffe0e0e0"));
    styleManager().setBorderColor(
        QColor(publicColour(QStringLiteral("SubWindowBorderColor"), QStringLiteral("#ffc0c1c2"))));
    CStyleManager title(m_titleBar);
    title.setBorderColor(QColor(between));
    title.setBorderSizes(CBorderSize(0, 0, 0, 1));
    // Leaves 1 px free at the right for the pane's dividing line, which the tree would otherwise
    // cover.
    m_leftPane->boxLayout()->setContentsMargins(0, 0, 1, 0);
    CStyleManager left(m_leftPane);
    left.setBorderColor(QColor(between));
    left.setBorderSizes(CBorderSize(0, 0, 1, 0));
    CStyleManager icon(m_titleIcon);
    const QString iconPath = skinImageRoot() + QStringLiteral("/MsgHistoryWin/topIcon.png");
    icon.setBackgroundImage(iconPath);
    const QPixmap iconImage(iconPath);
    // An image that fails to load has size 0 x 0 and would make the icon vanish, so the earlier
    // size is kept.
    if (!iconImage.isNull())
        m_titleIcon->setFixedSize(iconImage.size());

    CSkinManager* skins = CSkinManager::instance();
    // Without a manager the borders above already have their fallback colours, and the tree's own
    // colours are left untouched. The fallbacks below stand in for empty keys only.
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("CBaseMsgHistoryWin"));
    const auto colour = [skins](const char* key, const char* fallback) {
        const QString value = skins->value(QLatin1String(key));
        return QColor(value.isEmpty() ? QLatin1String(fallback) : value);
    };
    CListWidget::setWidgetBkColor(m_tree, colour("ListBkColor", "#ffeaedf1"));
    CListWidget::setWidgetBkColor(m_tree, colour("ListItemNorBkColor", "#ffeaedf1"));
    CListWidget::setItemHotBkColor(m_tree, colour("ListItemHotBkColor", "#ffe0e4e9"));
    CListWidget::setItemSelectBkColor(m_tree, colour("ListItemSelectBkColor", "#fffff1bd"));
}

int CBaseMsgHistoryWin::treeRowWidth() const
{
    // Uses the maximum width, not the current one, so the result is right even before the window
    // is laid out. After loadSkin has set the right margin it is 180 - 0 - 1 = 179.
    const QMargins margins = m_leftPane->boxLayout()->contentsMargins();
    return m_leftPane->maximumWidth() - margins.left() - margins.right();
}

// Null is ignored. Call it once per window: a later box takes over m_showBox, but the earlier one
// is not removed from the pane.
void CBaseMsgHistoryWin::setShowBox(CBaseMsgHistoryShowBox* box)
{
    if (!box)
        return;
    m_showBox = box;
    m_rightPane->addWidget(box, 1);
}

void CBaseMsgHistoryWin::onItemClicked(CCommonListItem*) {}

void CBaseMsgHistoryWin::onItemClicked(const QString&) {}

// ---- CBaseMsgHistoryShowBox ---------------------------------------------------

CBaseMsgHistoryShowBox::CBaseMsgHistoryShowBox(QWidget* parent) : CFrame(parent)
{
    setObjectName(QStringLiteral("CBaseMsgHistoryShowBox"));
    setStyleSheet(QStringLiteral("#CBaseMsgHistoryShowBox { background: #f9f9f9; }"));
    // The state lives in this dynamic property, not in a field; showState reads it back.
    setProperty("showstate", static_cast<int>(ShowIdle));
    m_tabs = new CButtonGroup(this);
    // idClicked is emitted for clicks, including those made by click(), but not for setChecked.
    // That is why the code here changes tabs by clicking the button.
    connect(m_tabs, &QButtonGroup::idClicked, this, &CBaseMsgHistoryShowBox::onTabSelected);
    connect(m_tabs, &CButtonGroup::selectChanged, this, &CBaseMsgHistoryShowBox::onTabSelChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 15, 0, 0);
    layout->setSpacing(0);
    const QString between = publicColour(QStringLiteral("BorderColorBetweenControl"), QStringLiteral("#ffe0e0e0"));

    // tabs and search
    m_topBar = new CHBoxLayout(this);
    m_topBar->setFixedHeight(30);
    auto* tabs = new CHBoxLayout(m_topBar);
    tabs->setSpacing(15);
    tabs->boxLayout()->setContentsMargins(15, 0, 0, 0);
    // The id passed here must match the "id" property of a page below and the cases in
    // currentView: 0 for messages, 1 for files, 2 for pictures. Id 3 is a page without a tab.
    const auto tab = [&](const QString& text, int id) {
        auto* label = new CRadioLabel(tabs);
        label->setText(text);
        label->setButtonGroup(m_tabs, id);
        tabs->addWidget(label);
        return label;
    };
    const auto separator = [&] {
        auto* line = new CWidget(tabs);
        line->setFixedSize(1, 14);
        line->setStyleSheet(QStringLiteral("background: #676767;"));
        tabs->addWidget(line, 0, Qt::AlignVCenter);
    };
    m_messageTab = tab(QStringLiteral("消息"), 0);
    separator();
    m_fileTab = tab(QStringLiteral("文件"), 1);
    separator();
    m_pictureTab = tab(QStringLiteral("图片"), 2);
    m_topBar->addWidget(tabs);
    m_topBar->addStretch(1);
    // The box sits in a white frame that carries its 1 px border.
    auto* searchFrame = new CHBoxLayout(m_topBar);
    searchFrame->setObjectName(QStringLiteral("searchFrame"));
    searchFrame->setFixedSize(131, 20);
    searchFrame->boxLayout()->setContentsMargins(1, 1, 1, 1);
    searchFrame->setStyleSheet(
        QStringLiteral("#searchFrame { background: #ffffff; border: 1px solid %1; border-radius: 0px; }").arg(between));
    m_searchBox = new CSearchBar(searchFrame);
    m_searchBox->setToolTip(QStringLiteral("请输入搜索关键字"));
    m_searchBox->setPlaceholderText(QString());
    m_searchBox->setContentsMargins(5, 0, 3, 0);
    // As high as the frame holds (20 less its border), so typed text is not cut.
    m_searchBox->setFixedHeight(18);
    m_searchBox->setLineVisible(false);
    m_searchBox->setBackgroundColor(QColor(Qt::white));
    m_searchBox->setFocusBackgroundColor(QColor(Qt::white));
    // The font is set only if the search bar exposes its line edit.
    if (QLineEdit* edit = m_searchBox->lineEdit()) {
        ChatLook::setFont(edit, 12);
        // The box's own style names its size: 12 px goes there too.
        CStyleManager(edit).setFontSize(12);
    }
    searchFrame->addWidget(m_searchBox, 1);
    m_topBar->addWidget(searchFrame, 0, Qt::AlignVCenter);
    m_searchButton = new CPushButton(QStringLiteral("搜索"), m_topBar);
    m_searchButton->setToolTip(QStringLiteral("点击搜索"));
    m_searchButton->setFixedSize(37, 20);
    m_searchButton->setCursor(Qt::PointingHandCursor);
    // The button has no left border, so the right edge of the search frame serves both. Arguments
    // fill the placeholders by number: %1 is the border colour, %2 the font family.
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton { color: #676767; font-size: 12px; font-family: \"%2\"; "
                                                 "background: #ffffff; border: 1px solid %1; border-left: 0px; }")
                                      .arg(between, ChatLook::fontFamily()));
    m_topBar->addWidget(m_searchButton, 0, Qt::AlignVCenter);
    m_topBar->addSpacing(15);
    // Both bars start hidden and appear when setShowState leaves ShowIdle.
    m_topBar->hide();
    layout->addWidget(m_topBar);
    connect(m_searchBox, &CEditBox::textChanged, this, &CBaseMsgHistoryShowBox::onSearchKeyChanged);
    // Enter in the box and a click on the button end in the same handler.
    connect(m_searchBox, &CEditBox::returnPressed, this, &CBaseMsgHistoryShowBox::onSearchBtnClicked);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { onSearchBtnClicked(); });

    // the page stack
    m_pages = new CHBoxLayout(this);
    // This page holds two lists of which one is shown at a time: the messages, or the hits of a
    // search. The "id" property is the text that showWidgetById is asked for and that shownPage
    // returns.
    auto* page0 = new CHBoxLayout(m_pages);
    page0->setProperty("id", QStringLiteral("0"));
    m_messageView = makeList(page0);
    m_searchView = makeList(page0);
    m_searchView->hide();
    page0->addWidget(m_messageView, 1);
    page0->addWidget(m_searchView, 1);
    connect(m_searchView, &CHistoryView::itemDoubleClicked, this, &CBaseMsgHistoryShowBox::onItemDoubleClicked);
    m_pages->addWidget(page0, 1);

    auto* page1 = new CVBoxLayout(m_pages);
    page1->setProperty("id", QStringLiteral("1"));
    // The column header is an ordinary file row with list mode switched off and captions in place
    // of values.
    m_fileHeader = new CHistoryFileItem(page1);
    m_fileHeader->setListItemMode(false);
    m_fileHeader->setTitle(QStringLiteral("标题"));
    m_fileHeader->setPublisher(QStringLiteral("发布人"));
    m_fileHeader->setPublishTime(QStringLiteral("发布时间"));
    m_fileHeader->setFileSize(QStringLiteral("文件大小"));
    m_fileHeader->setFixedHeight(30);
    m_fileHeader->setObjectName(QStringLiteral("fileHeader"));
    m_fileHeader->setStyleSheet(QStringLiteral("#fileHeader { background: #f3f7ff; }"));
    page1->addWidget(m_fileHeader);
    m_fileView = makeList(page1);
    page1->addWidget(m_fileView, 1);
    // Every page after the first is hidden while it is built, so that just one shows in the stack.
    page1->hide();
    m_pages->addWidget(page1, 1);

    auto* page2 = new CHBoxLayout(m_pages);
    page2->setProperty("id", QStringLiteral("2"));
    m_imageView = makeList(page2);
    m_imageView->setResizeMode(QListView::Adjust);
    m_imageView->setViewMode(QListView::IconMode);
    // Icon mode would otherwise let the user drag pictures about; Adjust above lays them out again
    // when the view is resized.
    m_imageView->setMovement(QListView::Static);
    m_imageView->setSpacing(35);
    // Appended to the sheet the view already has, because setStyleSheet replaces the whole text.
    m_imageView->setStyleSheet(m_imageView->styleSheet()
        + QStringLiteral("QListWidget::item:selected { background: #0dc6ff; }"));
    page2->addWidget(m_imageView, 1);
    page2->hide();
    m_pages->addWidget(page2, 1);

    // The page for everything that is not a list. The states show different parts of it: the logo
    // when idle, the animation with a text while loading, the text alone when nothing was found.
    auto* page3 = new CVBoxLayout(m_pages);
    page3->setProperty("id", QStringLiteral("3"));
    page3->addStretch(1);
    m_loading = new CGifControl(page3);
    m_loading->setFileName(skinImageRoot() + QStringLiteral("/public/gif/loading.gif"));
    page3->addWidget(m_loading, 0, Qt::AlignCenter);
    m_statusLabel = new QLabel(page3);
    ChatLook::setFont(m_statusLabel, 14, QColor(0x67, 0x67, 0x67));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    page3->addWidget(m_statusLabel, 0, Qt::AlignCenter);
    m_logo = new CLogoWin(page3, false);
    m_logo->styleManager().setBackgroundColor(QColor(0, 0, 0, 0));
    page3->addWidget(m_logo);
    page3->addStretch(1);
    page3->hide();
    m_pages->addWidget(page3, 1);
    layout->addWidget(m_pages, 1);

    // the paging bar
    m_bottomBar = new CHBoxLayout(this);
    m_bottomBar->setObjectName(QStringLiteral("historyBottomBar"));
    m_bottomBar->setFixedHeight(36);
    m_bottomBar->boxLayout()->setContentsMargins(15, 0, 15, 0);
    m_bottomBar->setStyleSheet(QStringLiteral("#historyBottomBar { background: #ffffff; }"));
    m_calendarButton = new CPushButton(m_bottomBar);
    m_calendarButton->setToolTip(QStringLiteral("按消息查看消息记录"));
    m_bottomBar->addWidget(m_calendarButton, 0, Qt::AlignVCenter);
    m_bottomBar->addSpacing(3);
    m_dateLabel = new QLabel(m_bottomBar);
    ChatLook::setFont(m_dateLabel, 12, QColor(0x67, 0x67, 0x67));
    // Today's date is only the starting text; setDateText replaces it.
    m_dateLabel->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_bottomBar->addWidget(m_dateLabel, 0, Qt::AlignVCenter);
    m_bottomBar->addStretch(1);
    m_firstButton = pagingButton(QStringLiteral("第一页"), m_bottomBar);
    m_bottomBar->addSpacing(10);
    m_prevButton = pagingButton(QStringLiteral("上一页"), m_bottomBar);
    m_bottomBar->addSpacing(20);
    m_nextButton = pagingButton(QStringLiteral("下一页"), m_bottomBar);
    m_bottomBar->addSpacing(10);
    m_lastButton = pagingButton(QStringLiteral("最后页"), m_bottomBar);
    m_bottomBar->hide();
    layout->addWidget(m_bottomBar);
    connect(m_calendarButton, &QPushButton::clicked, this, [this] { showCalendar(); });
    connect(m_firstButton, &QPushButton::clicked, this, [this] { goFirstPage(); });
    connect(m_prevButton, &QPushButton::clicked, this, [this] { goPrePage(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { goNextPage(); });
    connect(m_lastButton, &QPushButton::clicked, this, [this] { goLastPage(); });

    // The order matters. The click runs onTabSelected, which uses the pages and the search
    // widgets, so they must exist by now; it also brings page 0 to the front. onFirstShow then
    // covers that with the logo page, leaving tab 0 checked for the first ShowList. loadSkin,
    // called from a constructor, runs this class's version and not an override.
    m_messageTab->click();
    loadSkin();
    onFirstShow();
}

// Creates a list with the scrolling and signals shared by the four views; the caller adds it to a
// layout. Since the views report to the same slots and the context menu signal is received without
// arguments, a handler can ask currentView which list is meant.
CHistoryView* CBaseMsgHistoryShowBox::makeList(QWidget* parent)
{
    auto* view = new CHistoryView(parent);
    // A wheel notch moves the lists as far as it moves every other list of
    // the program (20 px a step); a step of 1 px made them crawl.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The step counts in pixels only because of the per-pixel mode set above; in per-item mode 20
    // would mean 20 rows.
    view->verticalScrollBar()->setSingleStep(20);
    connect(view, &CHistoryView::itemContextMenu, this, &CBaseMsgHistoryShowBox::onItemContextMenu);
    connect(view, &CHistoryView::itemClicked, this, &CBaseMsgHistoryShowBox::onItemClicked);
    return view;
}

// The parent must be a CHBoxLayout: the cast below is unchecked, and another type would be
// undefined behaviour. Image and size come later, from loadSkin.
CPushButton* CBaseMsgHistoryShowBox::pagingButton(const QString& toolTip, QWidget* parent)
{
    auto* button = new CPushButton(parent);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    static_cast<CHBoxLayout*>(parent)->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

// Returns to the logo page and records ShowIdle directly. The checked tab and the search text stay
// as they are.
void CBaseMsgHistoryShowBox::onFirstShow()
{
    m_loading->hide();
    m_statusLabel->hide();
    m_logo->show();
    m_pages->showWidgetById(QStringLiteral("3"));
    m_topBar->hide();
    m_bottomBar->hide();
    setProperty("showstate", static_cast<int>(ShowIdle));
}

void CBaseMsgHistoryShowBox::loadSkin()
{
    const QString root = skinImageRoot() + QStringLiteral("/MsgHistoryWin/");
    m_searchBox->setIcon(root + QStringLiteral("search.png"));
    const QPixmap calendar(root + QStringLiteral("btnCalendar.png"));
    m_calendarButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; image: url(%1); }")
            .arg(root + QStringLiteral("btnCalendar.png")));
    // Keeps the present size if the image cannot be read, as a null pixmap would shrink the button
    // to nothing.
    if (!calendar.isNull())
        m_calendarButton->setFixedSize(calendar.size());
    const std::pair<CPushButton*, const char*> buttons[] = {
        {m_firstButton, "btnFirst"}, {m_prevButton, "btnPre"}, {m_nextButton, "btnNext"}, {m_lastButton, "btnLast"}};
    // Each base name leads to three images, for example btnPre_Normal.png, btnPre_Hover.png and
    // btnPre_Disabled.png. The normal one sets the button's size, so the others are drawn in the
    // same area. The disabled rule stands last and so wins over hover.
    for (const auto& entry : buttons) {
        const QString base = root + QLatin1String(entry.second);
        const QPixmap normal(base + QStringLiteral("_Normal.png"));
        entry.first->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; image: url(%1); }"
                                                  "QPushButton:hover { image: url(%2); }"
                                                  "QPushButton:disabled { image: url(%3); }")
                                       .arg(base + QStringLiteral("_Normal.png"), base + QStringLiteral("_Hover.png"),
                                           base + QStringLiteral("_Disabled.png")));
        if (!normal.isNull())
            entry.first->setFixedSize(normal.size());
    }
}

// Each case picks a page and the parts visible on it; the lines after the switch then do what the
// states have in common: stop the animation, show or hide the bars and record the state. Callers
// may go from any state to any other.
void CBaseMsgHistoryShowBox::setShowState(int state)
{
    switch (state) {
    case ShowList: {
        const int tab = selectedTab();
        // checkedId is -1 when no tab is checked, which falls back to page 0.
        m_pages->showWidgetById(QString::number(tab < 0 ? 0 : tab));
        // The message page shows its list again whichever tab is current,
        // so coming back to it never shows the hits of a search left.
        m_messageView->show();
        m_searchView->hide();
        break;
    }
    case ShowLoading:
        // The checked tab is left alone while page 3 covers its list, so a later ShowList returns
        // to the same tab.
        m_logo->hide();
        m_loading->show();
        m_loading->start();
        m_statusLabel->setText(QStringLiteral("正在加载,请稍候..."));
        m_statusLabel->show();
        m_pages->showWidgetById(QStringLiteral("3"));
        break;
    case ShowNothing:
        m_logo->hide();
        m_loading->stop(true);
        m_statusLabel->setText(QStringLiteral("无法找到匹配的结果"));
        m_statusLabel->show();
        m_pages->showWidgetById(QStringLiteral("3"));
        break;
    case ShowSearch:
        // The hits are on the message page, so that tab is selected first, which also brings back
        // the search widgets. The new state is not recorded until the end, so whatever the click
        // triggers still sees the old one.
        m_messageTab->click();
        m_pages->showWidgetById(QStringLiteral("0"));
        m_messageView->hide();
        m_searchView->show();
        break;
    case ShowIdle:
    default:
        m_loading->stop(true);
        m_statusLabel->hide();
        m_logo->show();
        m_pages->showWidgetById(QStringLiteral("3"));
        // An unknown value is turned into ShowIdle, so the checks below hide the bars and the
        // property never holds a number without a case.
        state = ShowIdle;
        break;
    }
    // Also covers ShowList and ShowSearch, which do not stop the animation themselves; it would
    // otherwise run on behind the list after loading.
    if (state != ShowLoading)
        m_loading->stop(true);
    m_topBar->setVisible(state != ShowIdle);
    m_bottomBar->setVisible(state != ShowIdle);
    setProperty("showstate", state);
}

int CBaseMsgHistoryShowBox::showState() const
{
    return property("showstate").toInt();
}

int CBaseMsgHistoryShowBox::selectedTab() const
{
    return m_tabs->checkedId();
}

// The tab decides first, and the state matters only on the message tab: with the file tab checked
// the result is m_fileView even during ShowLoading, when page 3 is in front. No checked tab counts
// as the message tab.
CHistoryView* CBaseMsgHistoryShowBox::currentView() const
{
    switch (selectedTab()) {
    case 1:
        return m_fileView;
    case 2:
        return m_imageView;
    default:
        return showState() == ShowSearch ? m_searchView : m_messageView;
    }
}

// Clicks the button so that onTabSelected runs as it does for the user. An id without a button
// does nothing.
void CBaseMsgHistoryShowBox::selectTab(int id)
{
    if (QAbstractButton* button = m_tabs->button(id))
        button->click();
}

QString CBaseMsgHistoryShowBox::searchText() const
{
    return m_searchBox ? m_searchBox->text() : QString();
}

void CBaseMsgHistoryShowBox::clearSearchText()
{
    if (m_searchBox)
        m_searchBox->clear();
}

void CBaseMsgHistoryShowBox::setDateText(const QString& text)
{
    m_dateLabel->setText(text);
}

QString CBaseMsgHistoryShowBox::dateText() const
{
    return m_dateLabel->text();
}

// The box keeps no page number, so the caller sets each of the four buttons according to where it
// is. The grey look comes from the disabled rule in loadSkin.
void CBaseMsgHistoryShowBox::setFirstPageEnabled(bool enabled)
{
    m_firstButton->setEnabled(enabled);
}

void CBaseMsgHistoryShowBox::setPrevPageEnabled(bool enabled)
{
    m_prevButton->setEnabled(enabled);
}

void CBaseMsgHistoryShowBox::setNextPageEnabled(bool enabled)
{
    m_nextButton->setEnabled(enabled);
}

void CBaseMsgHistoryShowBox::setLastPageEnabled(bool enabled)
{
    m_lastButton->setEnabled(enabled);
}

QString CBaseMsgHistoryShowBox::shownPage() const
{
    // Direct children only, so that a widget deeper inside a page cannot be taken for a page.
    const QList<QWidget*> pages = m_pages->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* page : pages) {
        // isHidden tells whether the page itself was hidden, so the answer is right even while the
        // window is not on screen; isVisible would be false for every page then. Right after
        // construction the result is "3".
        if (!page->isHidden() && page->property("id").isValid())
            return page->property("id").toString();
    }
    return QString();
}

void CBaseMsgHistoryShowBox::onTabSelected(int id)
{
    m_pages->showWidgetById(QString::number(id));
    // Hides the frame around the search box too, or its white bordered rectangle would remain on
    // the file and picture tabs. The recorded showstate is not changed by a tab click.
    m_searchBox->parentWidget()->setVisible(id == 0);
    m_searchBox->setVisible(id == 0);
    m_searchButton->setVisible(id == 0);
}

void CBaseMsgHistoryShowBox::onTabSelChanged(int, int) {}
// The four paging buttons end in these handlers, which turn no page and leave the buttons' enabled
// state alone.
void CBaseMsgHistoryShowBox::goLastPage() {}
void CBaseMsgHistoryShowBox::goNextPage() {}
void CBaseMsgHistoryShowBox::goPrePage() {}
void CBaseMsgHistoryShowBox::goFirstPage() {}

void CBaseMsgHistoryShowBox::showCalendar()
{
    // A new picker is made for each opening, so it starts with the current skin colours.
    auto* picker = new CCalendarWidget(this);
    picker->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QCalendarWidget::clicked, this, &CBaseMsgHistoryShowBox::onClickedDate);
    m_calendar = picker;
    // The picker is shown before it is measured, because fitDays needs real geometry, and moved
    // last, because its place depends on the final height.
    picker->show();
    picker->fitDays();
    const QPoint at = m_calendarButton->mapToGlobal(QPoint(0, 0));
    // Opens above the button with a 2 px gap. A button at (500, 700) and a picker 220 px high give
    // (499, 478).
    picker->move(at.x() - 1, at.y() - picker->height() - 2);
}

// The chosen day arrives here, but the date label changes only through setDateText.
void CBaseMsgHistoryShowBox::onClickedDate(const QDate&) {}
void CBaseMsgHistoryShowBox::onItemContextMenu() {}
void CBaseMsgHistoryShowBox::onItemClicked(const QString&) {}
void CBaseMsgHistoryShowBox::onItemDoubleClicked(const QString&) {}
// Called for every change of the text, while onSearchBtnClicked waits for Enter or the button.
void CBaseMsgHistoryShowBox::onSearchKeyChanged(const QString&) {}
void CBaseMsgHistoryShowBox::onSearchBtnClicked() {}
