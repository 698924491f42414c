/*
 * Builds the group settings window and switches it between a settings page and one list page that
 * serves both members and administrators. m_pageMode says which page shows and m_roleLayout what
 * the user's role allows; showPageButtons combines the two, so both setters end there. Changes to
 * the group are not made here: clicks leave as signals such as addMembers or delAdmin. In delete
 * mode the rows offer a delete button, and a row whose removal was requested is disabled until the
 * list is refilled.
 */
#include "ui/contacts/BaseGroupSettingsBox.h"
#include "ui/kit/KitFonts.h"

#include "foundation/Log.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/contacts/ContactsUi.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/GroupSetItem.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelButton.h"
#include "ui/kit/LineEditEx.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kBaseGroupSettingsBoxSection = QStringLiteral("CBaseGroupSettingsBox");
// The administrators' page hides the 32 px search row and gives its list 382 - 355 = 27 px more
// height.
constexpr int kListHeight = 355;
constexpr int kAdminListHeight = 382;

QColor skin(const QString& key, const QString& fallback = QString())
{
    return ContactsSkin::colour(kBaseGroupSettingsBoxSection, key, fallback);
}

// Gives an empty path when there is no skin manager.
QString imagePath(const QString& relative)
{
    CSkinManager* skins = CSkinManager::instance();
    return skins ? skins->imageDir() + relative : QString();
}

void styleTextButton(QPushButton* button, int px, const QColor& text, const QColor& background)
{
    CStyleManager look(button);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(px);
    look.setTextColor(text);
    look.setBackgroundColor(background);
    look.setBorderSize(0);
}

} // namespace

CBaseGroupSettingsBox::CBaseGroupSettingsBox(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    setClosesOnEscape(true);
    initContactsResources();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new CVBoxLayout(this);
    outer->addWidget(inner);

    // Title row: back, "返回", the title, the close button.
    auto* header = new CHBoxLayout(inner);
    // Kept as a member because loadSkin colours the title row separately from the pages.
    m_header = header;
    header->setFixedHeight(37);
    header->addSpacing(10);
    m_backBtn = new QToolButton(header);
    m_backBtn->setAutoRaise(true);
    m_backBtn->setCursor(Qt::PointingHandCursor);
    m_backBtn->setAccessibleName(ControlNames::back());
    header->addWidget(m_backBtn, 0, Qt::AlignVCenter);
    header->addSpacing(3);
    m_backTextBtn = new CPushButton(QStringLiteral("返回"), header);
    m_backTextBtn->setFixedSize(30, 30);
    m_backTextBtn->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_backTextBtn, 0, Qt::AlignVCenter);
    header->addStretch();
    header->addSpacing(10);
    m_titleLabel = new QLabel(QStringLiteral("群组设置"), header);
    header->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    header->addSpacing(150);
    QWidget* bar = createTitleBar();
    setTitleBar(bar);
    // The window has a fixed size, so the buttons for minimising and maximising are hidden and
    // closing remains.
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
    }
    header->addWidget(bar);
    // The frame's right border (1 px, see loadSkin), then 10 px.
    header->addSpacing(1);
    header->addSpacing(10);
    // The window opens on the settings page, where there is nothing to go back to; showMemberPage
    // brings both back buttons up.
    m_backBtn->hide();
    m_backTextBtn->hide();
    inner->addWidget(header);

    // Settings page.
    m_scroll = new QScrollArea(inner);
    // Up to 447 px, and never more than the window has left above the bar
    // of 确定 and 取消: at a fixed 447 px the bar would lie over the
    // owner's last row (解散群组).
    m_scroll->setMaximumHeight(447);
    m_scroll->setMinimumHeight(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new CVBoxLayout;
    m_content = column;
    // The height fits the owner's full set of rows. applyRoleLayout changes it when a role sees
    // fewer of them.
    column->setFixedSize(420, 434);

    // The order of the addRow calls from here on gives the rows their numbers, counted from 1: the
    // name is row 1, the introduction row 3 and 解散群组 row 17. applyRoleLayout hides rows by these
    // numbers, so a row added or moved here means changing the numbers there. Kind 1 rows carry
    // the controls; the rows of kinds 2 and 3 between them get none.
    CGroupSetItem* nameRow = addRow(column, 1);
    auto* nameLabel = new QLabel(QStringLiteral("群组名称:"), nameRow);
    nameLabel->setFixedWidth(70);
    nameRow->addWidget(nameLabel);
    m_nameEdit = new CLineEditEx;
    m_nameEdit->setFixedWidth(300);
    nameLabel->setBuddy(m_nameEdit);
    nameRow->addWidget(m_nameEdit);
    nameRow->addStretch();
    addRow(column, 3);
    CGroupSetItem* introRow = addRow(column, 1);
    auto* introLabel = new QLabel(QStringLiteral("群组介绍:"), introRow);
    introLabel->setFixedWidth(70);
    introRow->addWidget(introLabel);
    m_introEdit = new CLineEditEx;
    m_introEdit->setFixedWidth(300);
    introLabel->setBuddy(m_introEdit);
    introRow->addWidget(m_introEdit);
    introRow->addStretch();
    addRow(column, 2);
    m_fixedBox = addSwitchRow(column, QStringLiteral("设为固定群组"));
    addRow(column, 3);
    m_topBox = addSwitchRow(column, QStringLiteral("设置置顶"));
    addRow(column, 3);
    m_disturbBox = addSwitchRow(column, QStringLiteral("消息免打扰"));
    addRow(column, 2);
    m_membersLink = addLinkRow(column, QStringLiteral("群组成员"), &m_membersArrow);
    addRow(column, 3);
    m_adminsLink = addLinkRow(column, QStringLiteral("管理员"), &m_adminsArrow);
    addRow(column, 2);
    CGroupSetItem* quitRow = addRow(column, 1);
    m_quitBtn = new CPushButton(QStringLiteral("退出群组"), quitRow);
    m_quitBtn->setCursor(Qt::PointingHandCursor);
    quitRow->addWidget(m_quitBtn);
    quitRow->addStretch();
    addRow(column, 3);
    CGroupSetItem* dismissRow = addRow(column, 1);
    m_dismissBtn = new CPushButton(QStringLiteral("解散群组"), dismissRow);
    m_dismissBtn->setCursor(Qt::PointingHandCursor);
    dismissRow->addWidget(m_dismissBtn);
    dismissRow->addStretch();
    column->addStretch();
    m_scroll->setWidget(m_content);
    inner->addWidget(m_scroll);

    // The two button bars take turns under the pages: this one belongs to the settings page,
    // m_memberBar to the list page.
    m_settingsBar = new CHBoxLayout(inner);
    m_settingsBar->setFixedHeight(50);
    m_settingsBar->addStretch();
    m_okBtn = new CPushButton(QStringLiteral("确定"), m_settingsBar);
    m_okBtn->setFixedSize(70, 25);
    m_settingsBar->addWidget(m_okBtn);
    m_settingsBar->addSpacing(15);
    m_cancelBtn = new CPushButton(QStringLiteral("取消"), m_settingsBar);
    m_cancelBtn->setFixedSize(70, 25);
    m_settingsBar->addWidget(m_cancelBtn);
    m_settingsBar->addStretch();
    inner->addWidget(m_settingsBar);

    // Member page.
    m_memberPage = new CVBoxLayout(inner);
    m_memberPage->setFixedHeight(447);
    auto* searchRow = new CHBoxLayout(m_memberPage);
    m_searchRow = searchRow;
    searchRow->setFixedHeight(32);
    searchRow->addStretch();
    m_searchBar = new CSearchBar(searchRow);
    m_searchBar->setFixedSize(410, 28);
    searchRow->addWidget(m_searchBar, 0, Qt::AlignVCenter);
    searchRow->addStretch();
    m_memberPage->addWidget(searchRow);
    // One list serves members and administrators alike; m_pageMode tells which of them it holds.
    m_memberList = new CCommonList(m_memberPage);
    m_memberList->setFixedHeight(kListHeight);
    m_memberPage->addWidget(m_memberList);
    m_memberPage->addStretch();
    m_memberPage->hide();
    inner->addWidget(m_memberPage);

    m_memberBar = new CHBoxLayout(inner);
    m_memberBar->setFixedHeight(50);
    m_memberBar->addStretch();
    m_addBtn = new CPushButton(QStringLiteral("添加"), m_memberBar);
    m_addBtn->setFixedSize(70, 25);
    m_memberBar->addWidget(m_addBtn);
    m_memberBar->addSpacing(15);
    m_delBtn = new CPushButton(QStringLiteral("删除"), m_memberBar);
    m_delBtn->setFixedSize(70, 25);
    m_memberBar->addWidget(m_delBtn);
    m_memberBar->addStretch();
    m_memberBar->hide();
    inner->addWidget(m_memberBar);

    connect(m_backBtn, &QToolButton::clicked, this, [this] { onBackClick(); });
    connect(m_backTextBtn, &QPushButton::clicked, this, [this] { onBackClick(); });
    // The caption and the arrow of a link row do the same, so a click on either opens the page.
    connect(m_membersLink, &CLabelButton::clicked, this, [this] { onShowMembers(); });
    connect(m_membersArrow, &QToolButton::clicked, this, [this] { onShowMembers(); });
    connect(m_adminsLink, &CLabelButton::clicked, this, [this] { onShowAdmins(); });
    connect(m_adminsArrow, &QToolButton::clicked, this, [this] { onShowAdmins(); });
    connect(m_quitBtn, &QPushButton::clicked, this, [this] { onQuitGroup(); });
    connect(m_dismissBtn, &QPushButton::clicked, this, [this] { onDismissGroup(); });
    connect(m_memberList, &CCommonList::itemDelBtnClicked, this, &CBaseGroupSettingsBox::onItemDelClicked);
    connect(m_addBtn, &QPushButton::clicked, this, [this] { onAddbtn(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { onDelBtn(); });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { onOK(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { onCancel(); });
    connect(m_searchBar, &CEditBox::textChanged, this, &CBaseGroupSettingsBox::onSearInputChanged);

    // A mouse press is delivered to the widget under the pointer, which for the list is its
    // viewport. The box, the list and the viewport are therefore all watched, or eventFilter would
    // miss presses and context menus on the rows.
    installEventFilter(this);
    m_memberList->installEventFilter(this);
    m_memberList->viewport()->installEventFilter(this);

    setResizeDisabled(true);
    setRoundMask(true);
    // 514 px high would leave the settings page 9 px short of the owner's
    // 434 px of rows under the title and above the bar: the window is as
    // tall as those three.
    setFixedSize(420, 524);
    initShadow(inner);
}

// Also records the row in m_rows, in the order of creation, which is what gives the row its
// number.
CGroupSetItem* CBaseGroupSettingsBox::addRow(CVBoxLayout* column, int kind)
{
    auto* row = new CGroupSetItem(kind, column);
    column->addWidget(row);
    m_rows.append(row);
    return row;
}

// The stretch pushes the check box to the right, 20 px from the row's edge, in line with the
// arrows of the link rows.
CCheckBox* CBaseGroupSettingsBox::addSwitchRow(CVBoxLayout* column, const QString& text)
{
    CGroupSetItem* row = addRow(column, 1);
    row->addWidget(new QLabel(text, row));
    row->addStretch();
    auto* box = new CCheckBox(row);
    box->setFixedSize(21, 21);
    box->setCursor(Qt::PointingHandCursor);
    // The switch is called what its row says.
    box->setAccessibleName(text);
    row->addWidget(box);
    row->addSpacing(20);
    return box;
}

// Returns the caption link and hands the arrow back through the pointer, which must not be null.
// The caller connects both.
CLabelButton* CBaseGroupSettingsBox::addLinkRow(CVBoxLayout* column, const QString& text, QToolButton** arrow)
{
    CGroupSetItem* row = addRow(column, 1);
    auto* link = new CLabelButton(row);
    link->setText(text);
    // The link's text starts at the row's left edge like the other captions.
    delete link->boxLayout()->takeAt(0);
    // 400 - 26 - 20 = 354 px wide; the 6 px arrow and the 20 px behind it follow in the same row.
    link->setFixedSize(400 - 26 - 20, 40);
    row->addWidget(link);
    // The row's room beyond its fixed parts goes here, not around the link:
    // the caption stays at the indent and the arrow at the check boxes' edge.
    row->addStretch();
    *arrow = new QToolButton(row);
    (*arrow)->setAutoRaise(true);
    (*arrow)->setFixedSize(6, 13);
    (*arrow)->setCursor(Qt::PointingHandCursor);
    (*arrow)->setAccessibleName(text);
    row->addWidget(*arrow, 0, Qt::AlignVCenter);
    row->addSpacing(20);
    return link;
}

// ---- accessors ------------------------------------------------------------------------

QString CBaseGroupSettingsBox::nameText() const
{
    // Gives an empty text if the edit does not exist.
    return m_nameEdit ? m_nameEdit->text() : QString();
}

QString CBaseGroupSettingsBox::introText() const
{
    return m_introEdit ? m_introEdit->text() : QString();
}

void CBaseGroupSettingsBox::setNameText(const QString& text)
{
    // Setting a text leaves the cursor at its end, which would scroll a long name so that its
    // beginning is out of sight; position 0 shows it from the start.
    m_nameEdit->setText(text);
    m_nameEdit->setCursorPosition(0);
}

void CBaseGroupSettingsBox::setIntroText(const QString& text)
{
    // As for the name, the cursor goes to the front so that a long text shows its beginning.
    m_introEdit->setText(text);
    m_introEdit->setCursorPosition(0);
}

// The check boxes themselves hold the three switch states; the box keeps no copy that could differ
// from them.
bool CBaseGroupSettingsBox::isFixedChecked() const { return m_fixedBox->isChecked(); }
void CBaseGroupSettingsBox::setFixedChecked(bool on) { m_fixedBox->setChecked(on); }
bool CBaseGroupSettingsBox::isTopChecked() const { return m_topBox->isChecked(); }
void CBaseGroupSettingsBox::setTopChecked(bool on) { m_topBox->setChecked(on); }
bool CBaseGroupSettingsBox::isDisturbChecked() const { return m_disturbBox->isChecked(); }
void CBaseGroupSettingsBox::setDisturbChecked(bool on) { m_disturbBox->setChecked(on); }

// Adapts the settings page to the user's role: which rows show, whether name and introduction can
// be edited, and how tall the page is. An unknown kind returns before anything changes, so the
// former role stays in force.
void CBaseGroupSettingsBox::applyRoleLayout(int kind)
{
    // Rows 3-6, 10, 11 and 13-17 are the ones a kind may take away.
    static const QList<int> managed = {3, 4, 5, 6, 10, 11, 13, 14, 15, 16, 17};
    switch (kind) {
    case AdminLayout:
    case AppointedAdminLayout: {
        // The owner and an appointed administrator share the rows up to 16. Row 17, 解散群组, and
        // editing the two texts are the owner's.
        const bool owner = kind == AdminLayout;
        for (int number : managed)
            settingsRow(number)->show();
        settingsRow(17)->setVisible(owner);
        m_nameEdit->setEnabled(owner);
        m_introEdit->setEnabled(owner);
        // Without row 17 the page is 434 - 393 = 41 px shorter, so the scroll area does not reach
        // past the last row.
        m_content->setFixedHeight(owner ? 434 : 393);
        break;
    }
    case MemberLayout:
        settingsRow(17)->hide();
        m_nameEdit->setEnabled(false);
        m_introEdit->setEnabled(false);
        m_content->setFixedHeight(393);
        break;
    case SystemGroupLayout:
        // A system group loses the introduction, the fixed switch, the links to members and
        // administrators, and the rows for quitting and dismissing. The name and the switches for
        // 设置置顶 and 消息免打扰 stay.
        for (int number : managed)
            settingsRow(number)->hide();
        m_nameEdit->setEnabled(false);
        m_introEdit->setEnabled(false);
        m_content->setFixedHeight(385);
        break;
    default:
        return;
    }
    // Stored before showPageButtons, which reads it. The role may arrive while a list page is
    // open, so the buttons are brought up to date at once.
    m_roleLayout = kind;
    showPageButtons();
}

void CBaseGroupSettingsBox::showPageButtons()
{
    // A system group keeps the buttons as they are.
    bool shown = true;
    // An owner can add and delete on either list page, an appointed administrator on the members'
    // page but not on the administrators', and a plain member on neither.
    switch (m_roleLayout) {
    case AdminLayout:
        break;
    case AppointedAdminLayout:
        shown = m_pageMode != AdminPage;
        break;
    case MemberLayout:
        shown = false;
        break;
    default:
        return;
    }
    m_addBtn->setVisible(shown);
    m_delBtn->setVisible(shown);
}

// ---- pages ----------------------------------------------------------------------------

void CBaseGroupSettingsBox::showMemberPage(const QString& title)
{
    // Swaps the pages and their bars and sets the title. It leaves m_pageMode alone, so the caller
    // sets that next.
    m_scroll->hide();
    m_settingsBar->hide();
    m_memberPage->show();
    m_memberBar->show();
    m_backBtn->show();
    m_backTextBtn->show();
    m_titleLabel->setText(title);
}

void CBaseGroupSettingsBox::onShowMembers()
{
    showMemberPage(QStringLiteral("群组成员"));
    // The mode has to be set before showPageButtons, which decides by it.
    m_pageMode = MemberPage;
    showPageButtons();
    emit showMembers();
}

// Uses the same page as the members, but without the search row and with the taller list.
// onBackClick puts both back.
void CBaseGroupSettingsBox::onShowAdmins()
{
    showMemberPage(QStringLiteral("管理员"));
    m_searchRow->hide();
    m_memberList->setFixedHeight(kAdminListHeight);
    m_pageMode = AdminPage;
    showPageButtons();
    emit showAdmins();
}

// Undoes what either list page changed. The search row and the list height are restored in both
// cases, since the next page opened may be the members' page, which relies on them.
void CBaseGroupSettingsBox::onBackClick()
{
    m_memberPage->hide();
    m_memberBar->hide();
    m_scroll->show();
    m_settingsBar->show();
    m_backBtn->hide();
    m_backTextBtn->hide();
    m_titleLabel->setText(QStringLiteral("群组设置"));
    m_pageMode = SettingsPage;
    // Delete mode ends with the page, so that the list does not come up again with delete buttons
    // showing.
    setDeleteMode(false);
    m_searchRow->show();
    m_memberList->setFixedHeight(kListHeight);
    emit goBack();
}

void CBaseGroupSettingsBox::onQuitGroup()
{
    // Logs and passes the wish on; the window stays open here.
    writeLogQ(QStringLiteral("group settings"), QStringLiteral("onQuitGroup()"));
    emit quitGroup();
}

void CBaseGroupSettingsBox::onDismissGroup()
{
    writeLogQ(QStringLiteral("group settings"), QStringLiteral("onDismissGroup()"));
    emit dismissGroup();
}

void CBaseGroupSettingsBox::onOK()
{
    // Closes and emits nothing of its own; the texts and switches can still be read through the
    // accessors.
    close();
}

void CBaseGroupSettingsBox::onCancel()
{
    writeLogQ(QStringLiteral("group settings"), QStringLiteral("onCancel()"));
    close();
}

void CBaseGroupSettingsBox::onAddbtn()
{
    // Whatever is not the members' page counts as the administrators' page, and m_pageMode is set
    // to match.
    if (m_pageMode == MemberPage) {
        addMembersClicked();
        return;
    }
    m_pageMode = AdminPage;
    addAdminsClicked();
}

// The button is a toggle: a second click ends delete mode.
void CBaseGroupSettingsBox::onDelBtn()
{
    setDeleteMode(!m_deleteMode);
}

// ---- delete mode ----------------------------------------------------------------------

void CBaseGroupSettingsBox::setDeleteMode(bool on)
{
    // Works on the rows in the list at this moment. A row gets its delete button if the mode is
    // on, no removal of it is pending and mayRemoveRow agrees; the others have theirs hidden.
    for (CCommonListItem* row : m_memberList->items())
        showRowDelete(row, on && !isRowPending(row) && mayRemoveRow(row->id()));
    m_deleteMode = on;
}

// Rows of another type than CSimpleHeadItem have no such button and are left alone, as is null.
void CBaseGroupSettingsBox::showRowDelete(CCommonListItem* row, bool visible)
{
    if (auto* head = qobject_cast<CSimpleHeadItem*>(row))
        head->showDelBtn(visible, true);
}

bool CBaseGroupSettingsBox::isRowDeleteShown(CCommonListItem* row)
{
    auto* head = qobject_cast<CSimpleHeadItem*>(row);
    return head && head->isDelButtonShown();
}

bool CBaseGroupSettingsBox::isRowPending(CCommonListItem* row)
{
    // A row that never had the property set reads as false, so rows are not pending by default.
    return row && row->property("removalPending").toBool();
}

// Hides the delete button in both directions. A row released from pending gets it back at the next
// setDeleteMode(true).
void CBaseGroupSettingsBox::setRowPending(CCommonListItem* row, bool pending)
{
    if (!row)
        return;
    row->setProperty("removalPending", pending);
    row->setEnabled(!pending);
    showRowDelete(row, false);
}

void CBaseGroupSettingsBox::onItemDelClicked(const QString& id)
{
    // An id that is no longer in the list gives null, which onItemChick ignores.
    onItemChick(m_memberList->itemById(id));
}

void CBaseGroupSettingsBox::onItemChick(CCommonListItem* row)
{
    // The conditions are checked again here, as a click can reach a row whose delete button is not
    // showing, or come after delete mode has ended.
    if (!row || !m_deleteMode || isRowPending(row) || !mayRemoveRow(row->id()))
        return;
    // The id is kept instead of the row: the confirmation or a receiver of the signal may change
    // the list, so the row is looked up afresh at the end. If it is gone by then, setRowPending
    // gets null and does nothing.
    const QString id = row->id();
    if (m_pageMode == MemberPage) {
        if (!confirmDelMember(id))
            return;
        emit delMember(id);
    } else if (m_pageMode == AdminPage) {
        if (!confirmDelAdmin(id))
            return;
        emit delAdmin(id);
    } else {
        // The settings page has no rows to remove, so no row is marked as pending.
        return;
    }
    // The row stays, greyed, until the server's answer refills the list.
    setRowPending(m_memberList->itemById(id), true);
}

// Agrees without asking; a false here would stop the removal before delMember is emitted.
bool CBaseGroupSettingsBox::confirmDelMember(const QString&)
{
    return true;
}

bool CBaseGroupSettingsBox::confirmDelAdmin(const QString&)
{
    return true;
}

// Returns true when it has refused, so callers go on when it gives false. Adding has to wait until
// delete mode is switched off.
bool CBaseGroupSettingsBox::refuseWhileDeleting()
{
    if (!m_deleteMode)
        return false;
    CMessageBox::showMessage(QStringLiteral("警告:"), QStringLiteral("请先取消删除操作!"), this);
    return true;
}

void CBaseGroupSettingsBox::addMembersClicked()
{
    if (!refuseWhileDeleting())
        emit addMembers();
}

void CBaseGroupSettingsBox::addAdminsClicked()
{
    if (!refuseWhileDeleting())
        emit addAdmins();
}

// Filters the rows already in the list; no signal is emitted for a new search text.
void CBaseGroupSettingsBox::onSearInputChanged(const QString& text)
{
    m_memberList->filterBySearchKey(text);
}

bool CBaseGroupSettingsBox::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_memberList || !m_delBtn)
        return CFrame::eventFilter(watched, event);
    const bool onList = watched == m_memberList || watched == m_memberList->viewport();
    // The list's context menu is replaced by the box's own, and returning true keeps the event
    // from going further.
    if (event->type() == QEvent::ContextMenu && onList) {
        showMemberMenu();
        return true;
    }
    // In delete mode a press on an empty part of the box or the list ends the mode. Presses that
    // belong to deleting must not do so.
    if (event->type() == QEvent::MouseButtonPress && (watched == this || onList) && m_deleteMode) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        QWidget* under = QApplication::widgetAt(global);
        const bool listButton = qobject_cast<QPushButton*>(under) && m_memberList->isAncestorOf(under);
        // The press may come from the box, the list or the viewport, each with its own
        // coordinates. The global position is therefore mapped to the viewport, where itemAt
        // expects it.
        const bool onRow = m_memberList->itemAt(m_memberList->viewport()->mapFromGlobal(global)) != nullptr;
        // The delete button is among the exceptions because its click toggles: if the press ended
        // the mode, onDelBtn would find it off and switch it on again.
        if (listButton || onRow || under == m_delBtn)
            return true;
        // The event is not swallowed in this case and goes on to CFrame after the mode has ended.
        setDeleteMode(false);
    }
    return CFrame::eventFilter(watched, event);
}

// ---- skin -----------------------------------------------------------------------------

void CBaseGroupSettingsBox::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    // These three colours are used throughout the method, so pages, rows and edits blend into one
    // surface while the title row stands apart.
    const QColor listBk = skin(QStringLiteral("ListBkColor"), QStringLiteral("#fffafafa"));
    const QColor text = skin(QStringLiteral("TextColor"), QStringLiteral("#ff333333"));
    const QColor barBk = skin(QStringLiteral("barColor"), QStringLiteral("#ffeaedf1"));
    CStyleManager frame(this);
    frame.setBorderColor(ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                              QStringLiteral("#ffc0c1c2")));
    frame.setBorderSize(1);
    frame.setRadius(skins->winBorderRound());
    frame.setBackgroundColor(listBk);
    CStyleManager(m_header).setBackgroundColor(barBk);
    QFont titleFont(kitFontFamily());
    titleFont.setPixelSize(14);
    m_titleLabel->setFont(titleFont);
    // A braced list needs one element type, hence the casts of the layout boxes to QWidget.
    for (QWidget* area : {m_content, static_cast<QWidget*>(m_memberPage), static_cast<QWidget*>(m_settingsBar),
                          static_cast<QWidget*>(m_memberBar)})
        CStyleManager(area).setBackgroundColor(listBk);
    ContactsSkin::styleConfirmButton(m_okBtn, 12, 2);
    ContactsSkin::styleConfirmButton(m_addBtn, 12, 2);
    ContactsSkin::styleCancelButton(m_cancelBtn, 12, 2);
    {
        // The delete button does not use styleConfirmButton like its neighbour: it has its own
        // colours for the normal, hovered and pressed states, and shares the confirm button's text
        // colour.
        CStyleManager del(m_delBtn);
        del.setFontFamily(kitFontFamily());
        del.setFontSize(12);
        del.setTextColor(ContactsSkin::colour(QStringLiteral("ButtonCommonAttribute"),
                                              QStringLiteral("NorTextColor_Confirm"), QStringLiteral("#ffffffff")));
        del.setBackgroundColor(skin(QStringLiteral("DelBtnNorBkColor"), QStringLiteral("#ff858585")));
        del.setHoverBackgroundColor(skin(QStringLiteral("DelBtnHotBkColor"), QStringLiteral("#ffe81123")));
        del.setPressedBackgroundColor(skin(QStringLiteral("DelBtnPressBkColor"), QStringLiteral("#ffc50f1f")));
        del.setRadius(2);
        del.setBorderSize(0);
    }
    QFont rowFont(kitFontFamily());
    rowFont.setPixelSize(12);
    // findChildren searches through all levels, so the captions inside the rows are reached
    // without a member for each.
    for (QLabel* caption : m_content->findChildren<QLabel*>()) {
        caption->setFont(rowFont);
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, text);
        caption->setPalette(palette);
    }
    CStyleManager(m_scroll).setBackgroundColor(listBk);
    // The viewport is a widget of its own that covers the scroll area, so it needs the colour as
    // well.
    CListWidget::setWidgetBkColor(m_scroll->viewport(), listBk);
    for (QPushButton* button : {static_cast<QPushButton*>(m_quitBtn), static_cast<QPushButton*>(m_dismissBtn)})
        styleTextButton(button, 12, text, listBk);
    styleTextButton(m_backTextBtn, 14, text, barBk);
    for (CLineEditEx* edit : {m_nameEdit, m_introEdit}) {
        CStyleManager look(edit);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(text);
        look.setBackgroundColor(listBk);
        look.setBorderSize(0);
    }
    // The style sheet swaps the indicator for the skin's pictures at 21 px, the size addSwitchRow
    // gives the whole box.
    const QString ticked = imagePath(QStringLiteral("/public/itemSelBtn_p.png"));
    const QString unticked = imagePath(QStringLiteral("/public/itemSelBtn_n.png"));
    for (CCheckBox* box : {m_fixedBox, m_topBox, m_disturbBox})
        box->setStyleSheet(QStringLiteral("QCheckBox::indicator{width:21px;height:21px;}"
                                          "QCheckBox::indicator:checked{image:url(%1);}"
                                          "QCheckBox::indicator:unchecked{image:url(%2);}")
                               .arg(ticked, unticked));
    m_backBtn->setIcon(QIcon(imagePath(QStringLiteral("/public/ReturnBack.png"))));
    for (QToolButton* arrow : {m_membersArrow, m_adminsArrow}) {
        arrow->setIcon(QIcon(imagePath(QStringLiteral("/public/GotoForward.png"))));
        // The same 6 by 13 px as the arrow button itself, so the picture fills it.
        arrow->setIconSize(QSize(6, 13));
    }
    CListWidget::setWidgetBkColor(m_memberList, listBk);
    CListWidget::setItemBkColor(m_memberList, listBk);
    CListWidget::setItemHotBkColor(m_memberList, skin(QStringLiteral("SearchListItemHotBkColor")));
    CListWidget::setItemSelectBkColor(m_memberList, skin(QStringLiteral("SearchListItemSelectBkColor")));
    if (QScrollBar* bar = m_scroll->verticalScrollBar())
        bar->setStyleSheet(CSkinManager::verticalScrollBarStyle());
}
