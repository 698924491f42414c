/*
 * Builds the fixed-size authorisation window and switches its visible parts, leaving the rights
 * themselves to a derived class. The constructor lays out title, path, tabs, message area, three
 * lists and buttons, and wires their signals to virtual slots, so an override takes effect without
 * new connections. One number serves as tab id, list index and current role. showList changes that
 * role, and setLoadState then acts on the list it selects, so the role must be switched before a
 * state is applied. Button colours come from the skin, with built-in fallbacks.
 */
#include "files/windows/BaseAuthorizationWin.h"
#include "ui/kit/KitFonts.h"

#include "files/windows/AuthorizationList.h"
#include "files/windows/FilesUi.h"
#include "ui/kit/ButtonGroup.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kText = QStringLiteral("#ff434444");

// Gives an empty string without a skin manager, which colourOr turns into its fallback. The group
// is selected on every call because the manager is shared and other code may have chosen another
// one.
QString skinValue(const char* key)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return QString();
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    return skins->value(QLatin1String(key));
}

// A skin value counts only if QColor can parse it, so a missing or malformed entry gives the
// fallback. A valid one is normalised to #AARRGGBB: "#2685e3" becomes "#ff2685e3".
QString colourOr(const char* key, const char* fallback)
{
    const QString value = skinValue(key);
    return QColor(value).isValid() ? QColor(value).name(QColor::HexArgb) : QString::fromLatin1(fallback);
}

// Writes the colour by components, with alpha from 0 to 255: "#ff2685e3" becomes
// rgba(38,133,227,255).
QString css(const QString& colour)
{
    const QColor c(colour);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Colours are passed as strings QColor understands, not as style sheet text, because css converts
// them here. An empty border gives "border:none", while "#ffd6d6d6" gives "1px solid
// rgba(214,214,214,255)".
QString buttonStyle(int fontSize, const QString& text, const QString& background, const QString& hover,
    const QString& border = QString(), const QString& pressed = QString())
{
    QString style = QStringLiteral("QPushButton{font-family:\"%1\";font-size:%2px;color:%3;background:%4;"
                                   "border-radius:2px;border:%5;}"
                                   "QPushButton:hover{background:%6;}")
                        .arg(kitFontFamily())
                        .arg(fontSize)
                        .arg(css(text), css(background),
                            border.isEmpty() ? QStringLiteral("none") : QStringLiteral("1px solid ") + css(border),
                            css(hover));
    // The pressed rule must follow the hover rule: a pressed button is normally hovered too, and
    // of two equally specific rules the later one wins. Without a pressed colour the hover
    // background stays while the button is down.
    if (!pressed.isEmpty())
        style += QStringLiteral("QPushButton:pressed{background:%1;}").arg(css(pressed));
    return style;
}

// A horizontal divider one pixel high; the layout gives it its width.
QWidget* lineWidget(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#e6e6e6;"));
    return line;
}

} // namespace

// Order matters in places: the tabs and lists are created by ascending role so their indexes
// match, and setOkEnabled runs near the end because it counts rows and styles the OK button.
CBaseAuthorizationWin::CBaseAuthorizationWin(QWidget* parent)
    : CFrame(parent, Qt::WindowFlags(kFrameFlags))
{
    setWindowTitle(tr("权限设置"));
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ffffffff")));
    QWidget* body = addContentWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* titleBar = new CCustomTitleBar(this);
    auto* titleColumn = new QVBoxLayout(titleBar);
    titleColumn->setContentsMargins(0, 10, 0, 0);
    auto* closeLine = new QHBoxLayout;
    closeLine->addStretch();
    closeLine->addWidget(titleBar->createCloseBtn(titleBar));
    closeLine->addSpacing(5);
    titleColumn->addLayout(closeLine);
    auto* title = new QLabel(tr("权限设置"), titleBar);
    {
        CStyleManager look(title);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(18);
        look.setTextColor(QColor(kText));
    }
    titleColumn->addWidget(title, 0, Qt::AlignHCenter);
    titleBar->setFixedHeight(109);
    setTitleBar(titleBar);
    outer->addWidget(titleBar);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 15);
    content->setSpacing(0);
    outer->addLayout(content, 1);

    auto* pathLine = new QHBoxLayout;
    pathLine->setContentsMargins(10, 0, 10, 0);
    auto* pathCaption = new QLabel(tr("路径："), this);
    m_pathLabel = new QLabel(this);
    // A path is shown literally; by default QLabel would guess the format and could take
    // markup-like folder names for rich text.
    m_pathLabel->setTextFormat(Qt::PlainText);
    for (QLabel* label : {pathCaption, m_pathLabel}) {
        CStyleManager look(label);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(QColor(kText));
    }
    pathLine->addWidget(pathCaption);
    // The stretch gives the path all the width the caption leaves.
    pathLine->addWidget(m_pathLabel, 1);
    content->addLayout(pathLine);
    content->addSpacing(8);
    content->addWidget(lineWidget(this));
    content->addSpacing(5);

    auto* tabBox = new QWidget(this);
    tabBox->setFixedHeight(30);
    auto* tabLine = new QHBoxLayout(tabBox);
    tabLine->setContentsMargins(10, 0, 0, 0);
    tabLine->setSpacing(15);
    m_tabGroup = new CButtonGroup(this);
    const QStringList names{tr("完全控制"), tr("更改"), tr("读取")};
    for (int role = 0; role < names.size(); ++role) {
        // The bar goes in front of each tab but the first, so three tabs get two separators.
        if (role > 0) {
            auto* bar = new QWidget(tabBox);
            bar->setFixedSize(1, 14);
            bar->setStyleSheet(QStringLiteral("background:#676767;"));
            tabLine->addWidget(bar);
        }
        auto* tab = new CRadioLabel(tabBox);
        tab->setText(names.at(role));
        // The id given here is what idClicked later hands to onTabSelected, so it must equal the
        // role's index in m_lists.
        tab->setButtonGroup(m_tabGroup, role);
        tab->setCheckedColor(QColor(QStringLiteral("#ff2685e3")));
        tab->setUncheckedColor(QColor(kText));
        tabLine->addWidget(tab);
        m_tabs.append(tab);
    }
    tabLine->addStretch();
    content->addWidget(tabBox);

    // The message area and the three lists sit in the same column with the same stretch. Hidden
    // widgets take no room there, so whichever one is visible fills the space between the tabs and
    // the buttons.
    m_messageArea = new QWidget(this);
    auto* messageColumn = new QVBoxLayout(m_messageArea);
    m_messageLoading = new CGifControl(m_messageArea);
    // Without a skin manager the animation simply gets no file; the text label still tells the
    // state.
    if (CSkinManager* skins = CSkinManager::instance())
        m_messageLoading->setFileName(skins->imageDir() + QStringLiteral("/public/gif/loading.gif"));
    m_messageLoading->hide();
    m_messageLabel = new QLabel(tr("加载失败"), m_messageArea);
    // It may show the server's message.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    {
        CStyleManager look(m_messageLabel);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(14);
        look.setTextColor(QColor(kText));
    }
    messageColumn->addStretch();
    messageColumn->addWidget(m_messageLoading, 0, Qt::AlignHCenter);
    messageColumn->addSpacing(5);
    messageColumn->addWidget(m_messageLabel);
    messageColumn->addStretch();
    content->addWidget(m_messageArea, 1);

    for (int role = 0; role < 3; ++role) {
        auto* list = new CAuthorizationList(this);
        list->setProperty("id", QString::number(role));
        // Matches the initial m_currentRole of 0.
        list->setVisible(role == 0);
        content->addWidget(list, 1);
        m_lists.append(list);
        // The lambdas call the virtual slots when the signal fires, by which time the derived
        // object is complete, so its overrides run.
        connect(list, &CAuthorizationList::addItemClicked, this, [this] { onAddBtnClicked(); });
        connect(list, &CCommonList::itemDelBtnClicked, this, [this](const QString& id) { onItemDel(id); });
        connect(list, &CCommonList::itemContextMenu, this, [this] { onItemContextMenu(); });
    }

    content->addSpacing(5);
    content->addWidget(lineWidget(this));
    content->addSpacing(15);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    m_closeButton = new QPushButton(tr("关闭"), this);
    m_addButton = new QPushButton(tr("添加"), this);
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_okButton = new QPushButton(tr("确定"), this);
    for (QPushButton* button : {m_closeButton, m_addButton, m_deleteButton, m_okButton})
        button->setFixedSize(70, 28);
    // Clicking these two leaves the keyboard focus where it is instead of moving it to the button.
    m_addButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    // Hidden, it takes no room, and the add button moves to the left edge of the row. It is still
    // styled and connected, so a caller can show it through closeButton().
    m_closeButton->hide();
    m_busyLoading = new CGifControl(this);
    if (CSkinManager* skins = CSkinManager::instance())
        m_busyLoading->setFileName(skins->imageDir() + QStringLiteral("/public/gif/loading.gif"));
    m_busyLoading->hide();
    buttons->addSpacing(30);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_addButton);
    buttons->addSpacing(10);
    buttons->addWidget(m_deleteButton);
    // The stretches on both sides centre the busy animation between the two button groups. While
    // it is hidden they still push OK to the right.
    buttons->addStretch();
    buttons->addWidget(m_busyLoading);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addSpacing(30);
    content->addLayout(buttons);

    // The OK button is left out here, since its background depends on the row count and
    // setOkEnabled sets its style.
    const QString confirmText = colourOr("NorTextColor_Confirm", "#ffffffff");
    const QString confirmBack = colourOr("NorBkcolor_Confirm", "#ff2685e3");
    const QString confirmHot = colourOr("HotBkcolor_Confirm", "#ff3b93ea");
    m_closeButton->setStyleSheet(buttonStyle(14, colourOr("NorTextColor_Cancel", "#ff434444"),
        colourOr("NorBkcolor_Cancel", "#ffffffff"), colourOr("HotBkcolor_Cancel", "#fff0f0f0"),
        colourOr("BorderColor_Cancel", "#ffd6d6d6")));
    m_addButton->setStyleSheet(buttonStyle(12, confirmText, confirmBack, confirmHot));
    // The delete button uses fixed greys for its backgrounds, so only its text colour follows the
    // skin.
    m_deleteButton->setStyleSheet(
        buttonStyle(12, confirmText, QStringLiteral("#ff858585"), QStringLiteral("#ff7d7c7c"), QString(),
            QStringLiteral("#ff737171")));

    connect(m_tabGroup, &QButtonGroup::idClicked, this, [this](int id) { onTabSelected(id); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { onCancelBtnClicked(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { onAddBtnClicked(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { onWinDelBtnClick(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { onOkBtnClicked(); });

    // The lists are still empty here, so the count is 0 and OK starts enabled.
    setOkEnabled();
    setResizeDisabled(true);
    setFixedSize(600, 632);
    CSkinManager* windowSkin = CSkinManager::instance();
    // The corner radius follows the skin, or is 4 without a skin manager.
    CStyleManager::setRadius(windowSkin ? windowSkin->winBorderRound() : 4);
    CStyleManager::setBorderSize(1);
    CStyleManager::setBorderColor(QColor(QStringLiteral("#ffd6d6d6")));
    setRoundMask(true);
    initShadow(body);
}

// Null only for an index without a list. showList refuses such indexes, so callers can rely on a
// list once the constructor has run.
CAuthorizationList* CBaseAuthorizationWin::currentList() const
{
    return m_lists.value(m_currentRole);
}

int CBaseAuthorizationWin::currentRole() const
{
    return m_currentRole;
}

// Counts the members of hidden lists as well, so the result does not depend on the tab shown.
int CBaseAuthorizationWin::totalRows() const
{
    int rows = 0;
    for (CAuthorizationList* list : m_lists)
        rows += list->memberCount();
    return rows;
}

// An unknown role is ignored and the previous one stays current. This makes the list visible
// whatever its load state, so a caller that wants a message instead must apply setLoadState
// afterwards.
void CBaseAuthorizationWin::showList(int role)
{
    if (role < 0 || role >= m_lists.size())
        return;
    m_currentRole = role;
    for (int i = 0; i < m_lists.size(); ++i)
        m_lists[i]->setVisible(i == role);
}

// Covers two independent things: Loading, Lists and Message choose what fills the content area,
// while Busy and Idle lock and release the buttons. A commit can therefore go Busy without hiding
// the rows. The text is used by Message alone, and an unknown state changes nothing.
void CBaseAuthorizationWin::setLoadState(int state, const QString& text)
{
    switch (state) {
    case Loading:
        // Hiding only the current list is enough, because showList has already hidden the others.
        currentList()->hide();
        m_messageArea->show();
        m_messageLabel->setText(tr("加载中..."));
        m_messageLoading->show();
        m_messageLoading->start();
        break;
    case Lists:
        currentList()->show();
        m_messageArea->hide();
        m_messageLoading->stop(true);
        break;
    case Message:
        currentList()->hide();
        m_messageArea->show();
        m_messageLabel->setText(text);
        m_messageLoading->stop(true);
        break;
    case Busy:
        // Locks add, delete and OK so the rows cannot be changed with them, nor a second commit
        // started, while one is running. The tabs stay usable.
        m_addButton->setEnabled(false);
        m_deleteButton->setEnabled(false);
        m_okButton->setEnabled(false);
        m_busyLoading->show();
        m_busyLoading->start();
        break;
    case Idle:
        m_addButton->setEnabled(true);
        m_deleteButton->setEnabled(true);
        m_okButton->setEnabled(true);
        m_busyLoading->stop(true);
        break;
    default:
        break;
    }
}

// The background is set along with the enabled flag because buttonStyle writes no rule for
// disabled buttons; the paler colour has to be put in explicitly.
void CBaseAuthorizationWin::setOkEnabled()
{
    const bool enabled = totalRows() != 3;
    m_okButton->setEnabled(enabled);
    const QString back = enabled ? colourOr("NorBkcolor_Confirm", "#ff2685e3")
                                 : colourOr("Disiblebkcolor_Confirm", "#ffa8cdf3");
    m_okButton->setStyleSheet(buttonStyle(14, colourOr("NorTextColor_Confirm", "#ffffffff"), back,
        colourOr("HotBkcolor_Confirm", "#ff3b93ea")));
}

// Switches the list and nothing more; CAuthorizationWin overrides this to load the role as well.
void CBaseAuthorizationWin::onTabSelected(int id)
{
    showList(id);
}

void CBaseAuthorizationWin::onAddBtnClicked()
{
    if (totalRows() > 3)
        m_okButton->setEnabled(true);
}

// Closes without sending anything; a derived window that has changes to store must override it, as
// CAuthorizationWin does.
void CBaseAuthorizationWin::onOkBtnClicked()
{
    close();
}

// CAuthorizationWin does not override this, so closing this way drops edits that were not
// confirmed with OK.
void CBaseAuthorizationWin::onCancelBtnClicked()
{
    close();
}

void CBaseAuthorizationWin::onItemDel(const QString&) {}

void CBaseAuthorizationWin::onItemContextMenu() {}

// Toggles the current list's delete mode, leaving the other tabs as they are. CAuthorizationWin
// replaces this with a confirmed removal of the selected row.
void CBaseAuthorizationWin::onWinDelBtnClick()
{
    if (CAuthorizationList* list = currentList())
        list->setDelMode(!list->isDelMode());
}
