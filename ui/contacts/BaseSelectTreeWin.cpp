/*
 * Lets the user tick people and whole departments in a tree or in search results, and collects the
 * picks in a second list on the right. That selected list is the record of the choice: ticks on
 * the left change it through checkItem and checkChildren, and a click on an entry undoes the ticks
 * again. A ticked department is held as a single entry, with the rows below it ticked and locked.
 * Ids in m_presetIds count as checked without being added as entries. Confirming sets a flag and
 * closes the window.
 */
#include "ui/contacts/BaseSelectTreeWin.h"
#include "ui/kit/KitFonts.h"
#include "ui/contacts/ContactsSkin.h"

#include "ui/kit/BorderSize.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/GifControl.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {


// Reads from whichever skin group was selected last, so the caller must call setGroup first.
// Without a skin manager the fallback is used, and an empty fallback gives an invalid QColor.
QColor skinColour(const QString& key, const QString& fallback = QString())
{
    CSkinManager* skins = CSkinManager::instance();
    return QColor(skins ? skins->value(key, fallback) : fallback);
}

bool isDepartmentRow(CCommonListItem* item)
{
    return item && item->itemType() == ItemTypeLabel;
}

} // namespace

CBaseSelectTreeWin::CBaseSelectTreeWin(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags)
{
    setWindowTitle(QStringLiteral("选择联系人"));
    setFixedSize(584, 500);
    // Run modally: Escape leaves it unconfirmed, as 取消 does.
    setClosesOnEscape(true);
    const int round = CSkinManager::instance() ? CSkinManager::instance()->winBorderRound() : 0;
    setRadius(round);
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new CHBoxLayout(this);
    outer->addWidget(body);

    auto* left = new CVBoxLayout(body);
    left->setFixedWidth(290);
    // The margin of 1 and the tree's fixed width of 289 add up to the column's 290, which leaves a
    // strip for the border that loadSkin gives this column.
    left->layout()->setContentsMargins(0, 0, 1, 0);
    m_leftColumn = left;
    left->addSpacing(10);
    auto* searchRow = new CHBoxLayout(left);
    searchRow->setFixedHeight(32);
    searchRow->addSpacing(10);
    m_searchBar = new CSearchBar(searchRow);
    searchRow->addWidget(m_searchBar, 1);
    searchRow->addSpacing(10);
    left->addWidget(searchRow);
    left->addSpacing(3);
    m_tree = new CCommonTree(left);
    m_tree->setFixedWidth(289);
    left->addWidget(m_tree, 1);
    // The tree, this list and the status box share the column with a stretch of 1 each.
    // setSearchState shows one of them at a time, and that one takes the free height.
    m_searchList = new CCommonList(left);
    m_searchList->hide();
    left->addWidget(m_searchList, 1);
    // The lists round their corners like the window.
    for (QWidget* list : {static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_searchList)})
        CStyleManager(list).setRadius(round);
    m_statusBox = new CVBoxLayout(left);
    m_statusBox->addStretch();
    m_loading = new CGifControl(m_statusBox);
    if (CSkinManager* skins = CSkinManager::instance())
        m_loading->setFileName(skins->imageDir() + QStringLiteral("/public/gif/loading.gif"));
    m_statusBox->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_statusLabel = new QLabel(m_statusBox);
    m_statusLabel->setFont(QFont(kitFontFamily()));
    m_statusBox->addWidget(m_statusLabel, 0, Qt::AlignHCenter);
    m_statusBox->addStretch();
    m_statusBox->hide();
    left->addWidget(m_statusBox, 1);
    body->addWidget(left);

    auto* right = new CVBoxLayout(body);
    auto* header = new CHBoxLayout(right);
    header->addStretch();
    auto* caption = new QLabel(QStringLiteral("勾选需要添加的联系人"), header);
    QFont captionFont(kitFontFamily());
    captionFont.setPixelSize(12);
    caption->setFont(captionFont);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    caption->setPalette(palette);
    header->addWidget(caption, 0, Qt::AlignHCenter);
    header->addStretch();
    QWidget* bar = createTitleBar();
    setTitleBar(bar);
    if (auto* buttons = qobject_cast<CCustomTitleBar*>(bar)) {
        buttons->setMinBtnVisible(false);
        buttons->setMaxBtnVisible(false);
    }
    header->addWidget(bar);
    right->addWidget(header);
    m_selectedList = new CCommonList(right);
    right->addWidget(m_selectedList, 1);
    right->addSpacing(10);
    auto* buttons = new CHBoxLayout(right);
    buttons->addStretch();
    m_okBtn = new CPushButton(QStringLiteral("确定"), buttons);
    m_okBtn->setFixedSize(70, 30);
    buttons->addWidget(m_okBtn);
    buttons->addSpacing(15);
    m_cancelBtn = new CPushButton(QStringLiteral("取消"), buttons);
    m_cancelBtn->setFixedSize(70, 30);
    buttons->addWidget(m_cancelBtn);
    buttons->addStretch();
    right->addWidget(buttons);
    right->addSpacing(10);
    body->addWidget(right, 1);

    connect(m_searchBar, &CEditBox::textChanged, this, [this](const QString& text) { onSearchKeyChanged(text); });
    connect(m_tree, qOverload<CCommonListItem*, bool>(&CCommonTree::itemClicked), this,
            [this](CCommonListItem* item, bool checked) { onTreeItemClicked(item, checked); });
    connect(m_tree, qOverload<const QString&, bool>(&CCommonTree::itemCheckedChanged), this,
            [this](const QString& id, bool checked) { onTreeGroupItemCheckClicked(id, checked); });
    connect(m_searchList, qOverload<const QString&, bool>(&CCommonList::itemClicked), this,
            [this](const QString& id, bool checked) { onSearchListItemClicked(id, checked); });
    connect(m_selectedList, qOverload<const QString&>(&CCommonList::itemClicked), this,
            [this](const QString& id) { onResultsListItemClicked(id); });
    // Clicking an entry and clicking its delete button end in the same handler. It looks the id up
    // again and returns if the entry is gone, so a second signal for the same id changes nothing.
    connect(m_selectedList, &CCommonList::itemDelBtnClicked, this,
            [this](const QString& id) { onResultsListItemClicked(id); });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { onBtnOkClicked(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QWidget::close);

    initShadow(body);
    // Nothing is selected yet, so the button starts out disabled.
    updateOkButton();
}

bool CBaseSelectTreeWin::isPresetId(const QString& id) const
{
    return m_presetIds.contains(id);
}

// Covers preset ids and entries of the selected list. A person ticked only through a department is
// not found here, because the department's entry stands in for them.
bool CBaseSelectTreeWin::isIdChecked(const QString& id) const
{
    return isPresetId(id) || m_selectedList->itemById(id) != nullptr;
}

bool CBaseSelectTreeWin::isSelectGroupEnabled() const
{
    // The property is looked up by exactly this string, so whoever sets it must use the same
    // spelling. While it is unset, the invalid QVariant converts to false and inheritGroupCheck
    // does nothing.
    return property("isSelectGroupEabled").toBool();
}

QString CBaseSelectTreeWin::searchText() const
{
    return m_searchBar->text();
}

void CBaseSelectTreeWin::setSearchState(int state)
{
    // Each change of state empties the results, so a caller with hits to show must switch to
    // SelectSearchResults first and add the rows afterwards.
    m_searchList->clear();
    m_tree->setVisible(state == SelectSearchTree);
    m_searchList->setVisible(state == SelectSearchResults);
    m_statusBox->setVisible(state == SelectSearchNoResult || state == SelectSearchRunning);
    if (state == SelectSearchNoResult)
        m_statusLabel->setText(QStringLiteral("无搜索结果"));
    else if (state == SelectSearchRunning)
        m_statusLabel->setText(QStringLiteral("正在搜索..."));
    if (state == SelectSearchRunning) {
        m_loading->show();
        m_loading->start();
    } else {
        m_loading->stop(true);
    }
    if (state != SelectSearchResults)
        m_searchList->clear();
    m_searchState = state;
}

// Copies a tick to the other rows with the same id. A tree row updates its twins in the tree and,
// while results are shown, the one there; a row from another list updates the tree. Tree rows with
// a disabled box are passed over, since a ticked department may be holding them. The item must not
// be null.
void CBaseSelectTreeWin::syncTwinItem(CCommonListItem* item, bool checked)
{
    if (item->ownerList() == m_tree) {
        // The same person under another department shows the same tick.
        for (CCommonListItem* twin : m_tree->itemsById(item->id())) {
            if (twin != item && twin->isCheckBoxEnabled())
                twin->setChecked(checked, true);
        }
        if (m_searchState != SelectSearchResults)
            return;
        if (CCommonListItem* twin = m_searchList->itemById(item->id()))
            twin->setChecked(checked, true);
    } else {
        for (CCommonListItem* twin : m_tree->itemsById(item->id())) {
            if (twin->isCheckBoxEnabled())
                twin->setChecked(checked, true);
        }
    }
}

// Brings the selected list in line with one row of the tree or of the results. Entries are matched
// by id, so a person listed under two departments gets one entry, and unticking either row removes
// it.
void CBaseSelectTreeWin::checkItem(CCommonListItem* item, bool checked)
{
    if (!item)
        return;
    const QString id = item->id();
    syncTwinItem(item, checked);
    if (checked) {
        // An id that is already selected or preset, or a row whose box is hidden or disabled, adds
        // no entry.
        if (!m_selectedList->itemById(id) && !isPresetId(id) && item->isCheckBoxVisible()
            && item->isCheckBoxEnabled()) {
            auto* row = new CSimpleHeadItem;
            row->setHeadSize(30, 30);
            row->showDelBtn(true, false);
            row->setBottomLine(true);
            row->setId(id);
            row->setText(item->text());
            row->setGroup(isDepartmentRow(item) || item->isGroup());
            row->setSubTextVisible(true);
            // The second line tells where the person or department belongs: a search result brings
            // that text along, while for a tree row it is built from the departments above it.
            row->setSubText(item->ownerList() == m_searchList ? item->subText() : m_tree->parentPath(item));
            if (row->isGroup()) {
                CSkinManager* skins = CSkinManager::instance();
                if (skins)
                    row->setHeadImage(skins->groupHeadPath(), true);
            } else {
                row->setAvatar(id, 0);
            }
            m_selectedList->addItem(row, true);
            styleItem(row);
        }
    } else if (item->isCheckBoxEnabled()) {
        m_selectedList->removeItemById(id);
    }
    updateOkButton();
}

// Passes a department's tick down through all levels. Say A holds person P and department B, and B
// holds Q: ticking A ticks and locks P, B and Q and drops any entries of their own, so that A
// alone remains. Unticking A clears them and gives each box back its baseEnabled state.
void CBaseSelectTreeWin::checkChildren(CCommonListItem* item, bool checked)
{
    if (!isDepartmentRow(item))
        return;
    for (CCommonListItem* child : m_tree->childItems(item)) {
        // A preset child keeps its tick and lock. If it is a department, everything below it is
        // left alone too, because the recursion is skipped.
        if (isPresetId(child->id()))
            continue;
        child->setCheckBoxEnabled(checked ? false : baseEnabled(child));
        child->setChecked(checked, true);
        // The department's entry stands for everyone below it, so a person
        // selected on their own before leaves the selection either way; the
        // same person's rows elsewhere that are free to change lose the tick.
        if (m_selectedList->itemById(child->id())) {
            m_selectedList->removeItemById(child->id());
            if (checked) {
                for (CCommonListItem* twin : m_tree->itemsById(child->id())) {
                    if (twin != child && twin->isCheckBoxEnabled())
                        twin->setChecked(false, true);
                }
                if (CCommonListItem* found = m_searchList->itemById(child->id()))
                    found->setChecked(false, true);
            }
        }
        if (isDepartmentRow(child))
            checkChildren(child, checked);
    }
    updateOkButton();
}

// Tells whether a row's box may be used when no department locks it. A row without the property
// counts as usable; one marked false stays disabled even after its department is unticked.
bool CBaseSelectTreeWin::baseEnabled(CCommonListItem* item)
{
    const QVariant value = item->property("baseEnabled");
    return !value.isValid() || value.toBool();
}

// Sets a single child from its parent's present tick, without touching the selected list. Under a
// ticked parent the child is ticked and locked; under an unticked one it gets its baseEnabled
// state and is ticked only if its id is preset or selected. Preset children are left as they are.
void CBaseSelectTreeWin::inheritGroupCheck(CCommonListItem* parent, CCommonListItem* child)
{
    if (!isDepartmentRow(parent) || !child || !isSelectGroupEnabled() || isPresetId(child->id()))
        return;
    const bool parentTicked = parent->isChecked();
    child->setCheckBoxEnabled(parentTicked ? false : baseEnabled(child));
    child->setChecked(parentTicked || isIdChecked(child->id()), true);
}

void CBaseSelectTreeWin::onTreeItemClicked(CCommonListItem* item, bool checked)
{
    // A click on a department row selects nothing here; its check box reports through
    // onTreeGroupItemCheckClicked, which also handles the rows below.
    if (item && !isDepartmentRow(item))
        checkItem(item, checked);
}

void CBaseSelectTreeWin::onTreeGroupItemCheckClicked(const QString& id, bool checked)
{
    CCommonListItem* row = m_tree->itemById(id);
    if (!isDepartmentRow(row))
        return;
    // The department gets its own entry first, then its children are locked and their separate
    // entries removed. Unticking runs the same two steps in reverse effect: the entry goes and the
    // children are freed.
    checkItem(row, checked);
    checkChildren(row, checked);
}

void CBaseSelectTreeWin::onSearchListItemClicked(const QString& id, bool checked)
{
    if (CCommonListItem* row = m_searchList->itemById(id))
        checkItem(row, checked);
    updateOkButton();
}

// Takes an entry back out and clears its tick wherever the id appears on the left.
void CBaseSelectTreeWin::onResultsListItemClicked(const QString& id)
{
    CCommonListItem* selected = m_selectedList->itemById(id);
    if (!selected)
        return;
    m_selectedList->removeItem(selected);
    for (CCommonListItem* row : m_tree->itemsById(id)) {
        row->setChecked(false, false);
        // For a person this returns at once. For a department it unticks and unlocks the rows
        // below, which would otherwise stay locked with no entry to stand for them.
        checkChildren(row, false);
    }
    if (CCommonListItem* row = m_searchList->itemById(id))
        row->setChecked(false, false);
    updateOkButton();
}

void CBaseSelectTreeWin::onBtnOkClicked()
{
    // Set before close(), so that anything run by the closing already sees the choice as
    // confirmed. Cancel calls close() alone and leaves the flag as it was.
    m_confirmed = true;
    close();
}

void CBaseSelectTreeWin::onSearchKeyChanged(const QString& text)
{
    // Only a cleared search field is handled here: it brings the tree back and drops the old
    // results. Other text changes nothing at this level.
    if (!text.isEmpty())
        return;
    setSearchState(SelectSearchTree);
}

void CBaseSelectTreeWin::updateOkButton()
{
    // Preset ids have no entry in this list, so they alone do not enable the button.
    const bool enabled = m_selectedList->count() > 0;
    CSkinManager* skins = CSkinManager::instance();
    // The group is state held by the shared skin manager and stays on this section after the call.
    // Code that reads another section afterwards must select it again.
    if (skins)
        skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    CStyleManager look(m_okBtn);
    look.setFontFamily(kitFontFamily());
    look.setFontSize(14);
    look.setTextColor(skinColour(QStringLiteral("NorTextColor_Confirm"), QStringLiteral("#ffffffff")));
    look.setBackgroundColor(enabled ? skinColour(QStringLiteral("NorBkcolor_Confirm"), QStringLiteral("#ff1eb1e9"))
                                    : skinColour(QStringLiteral("Disiblebkcolor_Confirm"), QStringLiteral("#ffa0d8ef")));
    look.setRadius(3);
    look.setBorderSize(0);
    m_okBtn->setEnabled(enabled);
}

void CBaseSelectTreeWin::styleItem(CCommonListItem* item)
{
    // Null restyles the rows of the tree only. Entries of the selected list are styled one by one
    // as checkItem adds them.
    if (!item) {
        CCommonListItem* row = nullptr;
        m_tree->beginItems();
        while (m_tree->nextItem(row))
            styleItem(row);
        return;
    }
    CSkinManager* skins = CSkinManager::instance();
    // The item type decides which cast below is valid. The height and width are set before the
    // check for a skin manager, so the rows keep their size without one.
    if (item->itemType() == ItemTypeLabel) {
        item->setItemHeight(25);
        if (!skins)
            return;
        skins->setGroup(QStringLiteral("CBaseAddressTreeShowBox"));
        auto* label = static_cast<CLabelItem*>(item);
        label->setFontSize(skins->intValue(QStringLiteral("AddressTreeGroupFontSize"), 0));
        const QString colour = skins->value(QStringLiteral("AddressTreeGroupFontColor"));
        if (!colour.isEmpty())
            label->setFontColor(QColor(colour));
    } else if (item->itemType() == ItemTypeSimpleHead) {
        item->setFixedWidth(282);
        if (!skins)
            return;
        skins->setGroup(QStringLiteral("CBaseCreateGroupBox"));
        const QString colour = skins->value(QStringLiteral("LeftListItemTitleTextColor"));
        if (!colour.isEmpty())
            static_cast<CSimpleHeadItem*>(item)->setTextColor(QColor(colour));
    }
}

void CBaseSelectTreeWin::loadSkin()
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    skins->setGroup(QStringLiteral("public"));
    CStyleManager left(m_leftColumn);
    left.setBorderColor(QColor(skins->value(QStringLiteral("BorderColorBetweenControl"), QStringLiteral("#ffe0e0e0"))));
    left.setBorderSizes(CBorderSize(0, 0, 1, 0));
    // Each section is selected just before its values are read, as a key is looked up in the
    // current group. The three lists take the same colours from this one.
    skins->setGroup(QStringLiteral("CBaseCreateGroupBox"));
    for (QAbstractItemView* view :
         std::initializer_list<QAbstractItemView*>{m_tree, m_selectedList, m_searchList}) {
        CListWidget::setWidgetBkColor(view, QColor(skins->value(QStringLiteral("AddressTreeItemNorBkColor"))));
        CListWidget::setItemHotBkColor(view, QColor(skins->value(QStringLiteral("AddressTreeItemHotBkColor"))));
        CListWidget::setItemSelectBkColor(view,
                                          QColor(skins->value(QStringLiteral("AddressTreeItemSelectBkColor"))));
    }
    skins->setGroup(QStringLiteral("ButtonCommonAttribute"));
    ContactsSkin::styleCancelButton(m_cancelBtn, 14, 3);
    m_cancelBtn->setFocusPolicy(Qt::StrongFocus); // reachable by Tab in the pickers
    // Run again so that the button takes the new skin's colours for its present state, enabled or
    // disabled.
    updateOkButton();
}
