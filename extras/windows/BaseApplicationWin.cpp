/*
 * Builds the application centre's widget tree: a fixed-width panel holding a list and a tree, the
 * browser host beside it, and a header and top line that start hidden. The constructor creates the
 * widgets, connects the selector, tree and browser manager to virtual slots, and calls loadSkin()
 * last because that writes to the tree and the list. Colours and sizes come from the shared skin
 * manager, with built-in fallbacks. Rows are not styled during construction: styleTreeItem() has
 * to be called once they exist.
 */
#include "extras/windows/BaseApplicationWin.h"

#include "extras/windows/DefaultBrowserWin.h"
#include "extras/windows/ZUBrowserManager.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The fallback serves twice: as the result when there is no skin manager, and as the default
// passed to value(). The call leaves the shared manager's group set to section, so code that reads
// the manager afterwards must select its own group first.
QString skinText(const char* section, const char* key, const char* fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QString::fromLatin1(fallback);
    skins->setGroup(QString::fromLatin1(section));
    return skins->value(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

// Integer counterpart of skinText(), tied to this window's section. It changes the manager's
// current group too.
int skinInt(const char* key, int fallback)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return fallback;
    skins->setGroup(QStringLiteral("CBaseApplicationWin"));
    return skins->intValue(QString::fromLatin1(key), fallback);
}

} // namespace

CBaseApplicationWin::CBaseApplicationWin(QWidget* parent, const QString& channelName)
    : CFrame(parent)
{
    initAppsResources();
    // loadSkin() selects this widget by the same name in its style sheet, so the two must change
    // together.
    setObjectName(QStringLiteral("CBaseApplicationWin"));
    // Called what its header says, whether a window or the main window's page.
    setAccessibleName(QStringLiteral("应用中心"));
    // Inside another window it is a pane, not a window of its own.
    if (parent)
        setWindowFlags(Qt::WindowFlags());
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header (hidden): organisation selector, title and the title bar.
    m_header = new QWidget(this);
    m_header->setFixedHeight(47);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(1, 1, 0, 1);
    auto* organisation = new QWidget(m_header);
    organisation->setFixedWidth(200);
    auto* organisationColumn = new QVBoxLayout(organisation);
    organisationColumn->setContentsMargins(0, 0, 0, 0);
    organisationColumn->addStretch(1);
    m_selectorRow = new QWidget(organisation);
    m_selectorRow->setFixedHeight(20);
    auto* selectorLayout = new QHBoxLayout(m_selectorRow);
    selectorLayout->setContentsMargins(0, 0, 0, 0);
    auto* arrows = new QLabel(QStringLiteral(">>"), m_selectorRow);
    arrows->setFixedWidth(18);
    arrows->setStyleSheet(QStringLiteral("font-family:\"Microsoft YaHei\";"));
    m_selector = new QComboBox(m_selectorRow);
    m_selector->setFont(QFont(QStringLiteral("Microsoft YaHei")));
    m_selector->setStyleSheet(QStringLiteral(
        "QComboBox{border:0px solid gray;background:transparent;font-family:Microsoft YaHei;font-size:16px;}"
        "QComboBox QAbstractItemView::item{height:25px;}"
        "QComboBox::down-arrow{image:url(%1/public/arrow_down1.png);}"
        "QComboBox::drop-down{border:0px;}")
                                  .arg(CSkinManager::instance() ? CSkinManager::instance()->imageDir()
                                                                : QStringLiteral("://Image")));
    // Adding the first item to the empty box already changes its current text, so the slot also
    // runs while the box is being filled, not just on a user's choice.
    connect(m_selector, &QComboBox::currentTextChanged, this, &CBaseApplicationWin::onCurrentTextChanged);
    selectorLayout->addWidget(arrows);
    selectorLayout->addWidget(m_selector, 1);
    organisationColumn->addWidget(m_selectorRow);
    headerRow->addWidget(organisation);
    headerRow->addStretch(1);
    auto* title = new QLabel(QStringLiteral("应用中心"), m_header);
    title->setStyleSheet(QStringLiteral("font:14px \"Microsoft YaHei\";"));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    QWidget* bar = createTitleBar();
    // As wide as the organisation block on the left, so the two equal stretches keep the title
    // practically centred.
    bar->setFixedWidth(200);
    headerRow->addWidget(bar);
    setTitleBar(bar);
    // A hidden widget takes no room in the layout, so the main row starts at the top of the window
    // while the header and the line are hidden.
    m_header->hide();
    column->addWidget(m_header);

    m_topLine = new QWidget(this);
    m_topLine->setObjectName(QStringLiteral("topLine"));
    m_topLine->setFixedHeight(1);
    m_topLine->hide();
    column->addWidget(m_topLine);

    // Main row: the list panel and the content row with the browser host.
    auto* mainRow = new QHBoxLayout;
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);
    // Despite its name, CVBoxLayout is used as a widget here: it gets a background attribute, a
    // fixed width and child widgets, and is itself added to the main row. The object name set
    // below is the one the style sheet's #listLayout rule matches.
    auto* panel = new CVBoxLayout(this);
    panel->setObjectName(QStringLiteral("listLayout"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setFixedWidth(220);
    m_listPanel = panel;
    m_list = new CCommonList(panel);
    m_list->setIconSize(QSize(40, 40));
    // The list and the tree share the panel with equal stretch. With the list hidden, the tree
    // gets the full height.
    m_list->hide();
    m_appTree = new CCommonTree(panel);
    m_appTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_appTree->setEmptyText(QStringLiteral("暂无应用"));
    connect(m_appTree, &CCommonTree::itemContextMenu, this, &CBaseApplicationWin::onItemContexMenu);
    panel->addWidget(m_list, 1);
    panel->addWidget(m_appTree, 1);
    mainRow->addWidget(panel);

    m_contentRow = new CHBoxLayout(this);
    // The content row has to exist before the manager, which receives it in its constructor along
    // with the channel name and is then laid out inside it.
    m_browserManager = new CZUBrowserManager(m_contentRow, channelName);
    m_contentRow->addWidget(m_browserManager, 1);
    connect(m_browserManager, &CZUBrowserManager::openAppByDefalutBrowser, this,
        &CBaseApplicationWin::onOpenAppByDefalutBrowser);
    connect(m_browserManager, &CZUBrowserManager::appMenuAction, this, &CBaseApplicationWin::onAppMenuAction);
    // The panel is fixed at 220 pixels and the row has no spacing, so this stretch gives the
    // browser host the rest: 780 pixels in a window 1000 wide.
    mainRow->addWidget(m_contentRow, 1);
    column->addLayout(mainRow, 1);
    loadSkin();
}

void CBaseApplicationWin::loadSkin()
{
    // The eight-digit fallbacks put alpha first, so #00000000 is fully transparent: an ordinary
    // row shows the list's own background through it.
    const QString line = skinText("public", "BorderColorBetweenControl", "#ffe5e5e5");
    const QString listBack = skinText("CBaseApplicationWin", "AppListBkColor", "#fff7f8fa");
    const QString normal = skinText("CBaseApplicationWin", "AppListItemNorBkColor", "#00000000");
    const QString hover = skinText("CBaseApplicationWin", "AppListItemHotBkColor", "#ffeaf1fb");
    const QString selected = skinText("CBaseApplicationWin", "AppListItemSelectBkColor", "#ffd9e7f8");
    setStyleSheet(QStringLiteral("#CBaseApplicationWin{background:#ffffff;}"
                                 "#topLine{background:%1;}"
                                 "#listLayout{background:%2;border-right:1px solid %1;border-radius:5px;}")
                      .arg(line, listBack));
    // Hover and selected rules weigh the same, so the later one wins: a selected row keeps its
    // selected colour under the mouse.
    const QString items = QStringLiteral("QListWidget{background:%1;border:none;}"
                                         "QListWidget::item{background:%2;}"
                                         "QListWidget::item:hover{background:%3;}"
                                         "QListWidget::item:selected{background:%4;}")
                              .arg(listBack, normal, hover, selected);
    m_appTree->setStyleSheet(items);
    // The extra rule adds only padding. The row background still comes from the shared rules
    // before it.
    m_list->setStyleSheet(items + QStringLiteral("QListWidget::item{padding-left:10px;}"));
}

void CBaseApplicationWin::setSelectorVisible(bool visible)
{
    m_selectorRow->setVisible(visible);
}

bool CBaseApplicationWin::isSelectorVisible() const
{
    // isVisible() would be false as long as the row sits in the hidden header. Asking relative to
    // the parent reports just the row's own setting.
    return m_selectorRow->isVisibleTo(m_selectorRow->parentWidget());
}

void CBaseApplicationWin::styleTreeItem(CCommonListItem* item)
{
    if (!item) {
        m_appTree->beginItems();
        CCommonListItem* row = nullptr;
        while (m_appTree->nextItem(row)) {
            // Passing a null row on would enter this same branch again and start another walk of
            // the whole tree, so such rows are skipped.
            if (row)
                styleTreeItem(row);
        }
        return;
    }
    const int fontSize = skinInt("AppTreeGroupFontSize", 14);
    // The row's real class picks the look: group captions are 25 high with a skin colour,
    // application rows 60 high. A row of another class is left unchanged.
    if (auto* group = qobject_cast<CLabelItem*>(item)) {
        group->setItemHeight(25);
        group->setFontSize(fontSize);
        group->setFontColor(QColor(skinText("CBaseApplicationWin", "AddTreeGroupFontColor", "#ff666666")));
    } else if (auto* app = qobject_cast<CListHeadItem*>(item)) {
        app->setItemHeight(60);
        app->setSpaceWidth(5);
        app->setTextFontSize(fontSize);
    }
}

// Connections made with a member pointer still dispatch virtually, so a subclass's override runs
// although the constructor names the base slots. The base versions do nothing.
void CBaseApplicationWin::onCurrentTextChanged(const QString&) {}
void CBaseApplicationWin::onItemContexMenu() {}
void CBaseApplicationWin::onOpenAppByDefalutBrowser(const QString&) {}
void CBaseApplicationWin::onAppMenuAction(const QString&, WebPageAction) {}
