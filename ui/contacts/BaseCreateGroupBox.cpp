/*
 * Runs a dialog for picking contacts: a list with two entry rows on the left, and on the right a
 * box with the organisation tree, the partner tree and the list of those picked. Ticks travel both
 * ways: one made in the main or search list goes through ItemClickedSel to the box, and one
 * reported by the box comes through ItemClickedDel to the left lists. OKClick and CancelClick
 * record the outcome in m_confirmed and close the dialog, after which the picked ids can still be
 * read from the box's list.
 */
#include "ui/contacts/ContactsUi.h"
#include "ui/contacts/BaseCreateGroupBox.h"

#include "ui/contacts/BaseCreateGroupTreeShowBox.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListHeadItem.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/Radius.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QLayout>

CBaseCreateGroupBox::CBaseCreateGroupBox(QWidget* parent)
    : CBaseContentBox(parent)
{
    // A dialog of its own even with a parent, never a pane inside it.
    setWindowFlags(Qt::WindowFlags(kFrameFlags));
    // Run modally: Escape leaves it unconfirmed, as 取消 does.
    setClosesOnEscape(true);
    initContactsResources();
    m_treeBox = new CBaseCreateGroupTreeShowBox(this);
    // Kept out of sight until onFirstShow places it in the detail area.
    m_treeBox->hide();
    CSkinManager* skins = CSkinManager::instance();
    // The position of a text is both the row's id and its key in m_entries: 通讯录 is 0 and 友好企业 is
    // 1. onItemClicked, entryByKey and the picture list in loadSkin rely on this order, so a new
    // entry has to be added in all of them.
    const QStringList texts = QStringLiteral("通讯录,友好企业").split(QLatin1Char(','));
    for (int index = 0; index < texts.size(); ++index) {
        auto* row = new CSimpleHeadItem;
        getMainList()->addItem(row, true);
        if (skins)
            row->setHeadImage(skins->userHeadPath(), true);
        row->setText(texts.at(index));
        row->setId(QString::number(index));
        m_entries.insert(index, row);
    }
    // Sets by hand the state that a click on the first entry would give, without running
    // onBooksEntryShown.
    getMainList()->setCurrentItem(m_entries.value(0));
    partnerTree()->hide();
    organisationTree()->show();
    m_treeBox->setTitle(QStringLiteral("通讯录"));
    getMainList()->setReserveIndex(2);
    setTopBarVisible(true);
    addGroupButton()->hide();

    // A click is a contact's tick only when the clicked row is a contact
    // row, so an entry row never passes for a contact whose id is "0" or "1".
    for (CCommonList* list : {getMainList(), searchList()}) {
        // One click is handled through two signals: this one tells which row it was, the next one
        // carries the id and the tick. The pairing works only if the row arrives first.
        connect(list, qOverload<CCommonListItem*>(&CCommonList::itemClicked), this,
                [this](CCommonListItem* row) { m_clickedRow = row; });
        connect(list, qOverload<const QString&, bool>(&CCommonList::itemClicked), this,
                [this](const QString& id, bool checked) {
                    CCommonListItem* row = m_clickedRow;
                    // Forgotten as soon as it is used, so an id signal without a row signal before
                    // it finds null and ticks nobody. Comparing the ids below also turns away a
                    // row left over from another click.
                    m_clickedRow = nullptr;
                    if (row && row->id() == id && row->itemType() == ItemTypeSimpleHead && row->isCheckBoxVisible()
                        && row->isCheckBoxEnabled())
                        ItemClickedSel(id, checked);
                });
    }
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::ItemAddClicked, this, &CBaseCreateGroupBox::ItemClickedDel);
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::btnOKClick, this, &CBaseCreateGroupBox::OKClick);
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::btnCancelClick, this, &CBaseCreateGroupBox::CancelClick);
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::sigBooksTreeGroup, this,
            [this](CCommonListItem* item) { onBooksTreeGroupClick(item); });
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::sigGroupTreeGroup, this,
            [this](CCommonListItem* item) { onGroupTreeGroupClick(item); });
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::sigAddItem, this,
            [this](CCommonListItem* item) { onCreateResultsItem(item); });
    connect(m_treeBox, &CBaseCreateGroupTreeShowBox::sigDelItem, this,
            [this](CCommonListItem* item) { onDelResultsItem(item); });

    setFixedSize(800, 500);
    setRoundMask(true);
    initShadow(getMainLayout());
}

void CBaseCreateGroupBox::onFirstShow()
{
    detailArea()->layout()->setContentsMargins(0, 1, 1, 1);
    // The constructor hid the box, so it is both added to the detail area and shown there.
    detailArea()->addWidget(m_treeBox, 1);
    detailArea()->showWidget(m_treeBox);
    // The keyboard starts in the search box, not on 取消 (the first button
    // Tab reaches), where a Space would drop the group being put together.
    searchBar()->lineEdit()->setFocus();
}

CCommonTree* CBaseCreateGroupBox::organisationTree() const
{
    return m_treeBox->organisationTree();
}

CCommonTree* CBaseCreateGroupBox::partnerTree() const
{
    return m_treeBox->partnerTree();
}

QList<CCommonListItem*> CBaseCreateGroupBox::selectedItems() const
{
    return m_treeBox->selectedList()->items();
}

// The ids come in the order of the rows in the picked list and are read afresh on each call, so
// there is no second copy to keep in step. With nobody picked the result is empty.
QList<QString> CBaseCreateGroupBox::selectedIds() const
{
    QList<QString> ids;
    for (CCommonListItem* row : selectedItems())
        ids.append(row->id());
    return ids;
}

// Asks the picked list on the right, not the ticks on the left: someone picked from a tree may
// have no row in the left lists.
bool CBaseCreateGroupBox::isSelected(const QString& id) const
{
    return m_treeBox->selectedList()->itemById(id) != nullptr;
}

CSimpleHeadItem* CBaseCreateGroupBox::entryByKey(const QString& key) const
{
    if (key == QLatin1String("CorpAddBook"))
        return m_entries.value(0);
    if (key == QLatin1String("FriendCorp"))
        return m_entries.value(1);
    // An unknown key gives null, which callers have to expect.
    return nullptr;
}

void CBaseCreateGroupBox::onItemClicked(CCommonListItem* item)
{
    if (!item)
        return;
    // Entries are recognised by the row itself, not by its id, so a contact whose id is "0" does
    // not switch the trees. A click on another row matches neither branch and leaves the right
    // side as it is.
    if (item == m_entries.value(0)) {
        // The outgoing tree is hidden before the other is shown, so the two do not share the space
        // even briefly. The hook comes last, when tree and title are already in place.
        partnerTree()->hide();
        organisationTree()->show();
        m_treeBox->setTitle(QStringLiteral("通讯录"));
        onBooksEntryShown();
    } else if (item == m_entries.value(1)) {
        organisationTree()->hide();
        partnerTree()->show();
        m_treeBox->setTitle(QStringLiteral("友好企业"));
        onPartnerEntryShown();
    }
}

// Updates the box first and the left lists after it. If a friend is ticked in the search results,
// the picked state changes in the box and the friend's row in the main list gets the same tick,
// ready for when the search ends.
void CBaseCreateGroupBox::ItemClickedSel(const QString& id, bool checked)
{
    m_treeBox->setContactChecked(id, checked);
    syncLeftLists(id, checked);
}

// The change was reported by the box itself, so only the left lists have to follow; calling
// setContactChecked here would send it back to where it came from.
void CBaseCreateGroupBox::ItemClickedDel(const QString& id, bool checked)
{
    syncLeftLists(id, checked);
}

void CBaseCreateGroupBox::syncLeftLists(const QString& id, bool checked)
{
    for (CCommonList* list : {getMainList(), searchList()}) {
        // The loop does not stop at a match, since the same contact can have a row in both lists.
        // Rows already in the wanted state are skipped.
        for (int i = 0; i < list->count(); ++i) {
            CCommonListItem* row = list->item(i);
            // Without the force flag the tick follows only where the row's
            // own box shows and is enabled; the list itself may be hidden
            // (the friends while search results stand in their place).
            if (row && row->id() == id && row->itemType() == ItemTypeSimpleHead && row->isChecked() != checked)
                row->setChecked(checked, false);
        }
    }
}

void CBaseCreateGroupBox::OKClick()
{
    // Set before close, so that whatever runs on closing already sees the outcome.
    m_confirmed = true;
    close();
}

void CBaseCreateGroupBox::CancelClick()
{
    // Written out explicitly, so a true from an earlier confirmation does not survive a cancel.
    m_confirmed = false;
    close();
}

void CBaseCreateGroupBox::onBooksTreeGroupClick(CCommonListItem* item)
{
    emit sigBooksTreeGroupClick(item);
}

void CBaseCreateGroupBox::onGroupTreeGroupClick(CCommonListItem* item)
{
    emit sigGroupTreeGroupClick(item);
}

// Nothing is recorded when a result row comes or goes, because selectedItems reads the list
// itself.
void CBaseCreateGroupBox::onCreateResultsItem(CCommonListItem* /*item*/) {}

void CBaseCreateGroupBox::onDelResultsItem(CCommonListItem* /*item*/) {}

void CBaseCreateGroupBox::styleListItem(CCommonListItem* item)
{
    CSkinManager* skins = CSkinManager::instance();
    // Null restyles the rows of the main list only. Rows of the search list and of the two trees
    // have to be passed in one by one.
    if (!item) {
        CCommonList* list = getMainList();
        for (int i = 0; i < list->count(); ++i)
            styleListItem(list->item(i));
        return;
    }
    if (!skins)
        return;
    if (item->itemType() == ItemTypeLabel) {
        auto* label = static_cast<CLabelItem*>(item);
        // The owning list decides the look: a label in either tree takes the font of the
        // address-book tree's skin section, one in a left list takes a background colour instead.
        // The row must therefore be in its list before it is styled.
        if (item->ownerList() == organisationTree() || item->ownerList() == partnerTree()) {
            skins->setGroup(QStringLiteral("CBaseAddressTreeShowBox"));
            label->setFontSize(skins->intValue(QStringLiteral("AddressTreeGroupFontSize"), 0));
            const QString colour = skins->value(QStringLiteral("AddressTreeGroupFontColor"));
            if (!colour.isEmpty())
                label->setFontColor(QColor(colour));
        } else {
            skins->setGroup(QStringLiteral("CBaseCreateGroupBox"));
            // HexArgb keeps the transparency in the style sheet: #80ff0000 is written out whole,
            // where the plain colour name would be #ff0000 and lose the 80.
            const QString colour = skins->value(QStringLiteral("LeftListLabelItemBkColor"));
            if (!colour.isEmpty())
                label->setStyleSheet(QStringLiteral("background-color:%1;").arg(QColor(colour).name(QColor::HexArgb)));
        }
    } else if (item->itemType() == ItemTypeSimpleHead) {
        skins->setGroup(QStringLiteral("CBaseCreateGroupBox"));
        const QString colour = skins->value(QStringLiteral("LeftListItemTitleTextColor"));
        if (!colour.isEmpty())
            static_cast<CListHeadItem*>(item)->setTextColor(QColor(colour));
    }
}

void CBaseCreateGroupBox::loadSkin()
{
    CBaseContentBox::loadSkin();
    CSkinManager* skins = CSkinManager::instance();
    if (skins) {
        // The dialog's frame, and its left-hand corners on the left column.
        const int round = skins->winBorderRound();
        setBorderColor(ContactsSkin::colour(QStringLiteral("public"), QStringLiteral("SubWindowBorderColor"),
                                            QStringLiteral("#ffc0c1c2")));
        setRadius(round);
        // These parts are looked up by object name, so renaming one would make its rounding stop
        // silently; a part not found is skipped.
        for (const char* name : {"m_leftVLayout", "m_mainListWg"}) {
            if (auto* part = findChild<QWidget*>(QLatin1String(name)))
                CStyleManager(part).setCornerRadius(CRadius(round, 0, 0, round));
        }
        if (auto* listArea = findChild<QWidget*>(QStringLiteral("m_mainListWg"))) {
            if (listArea->layout())
                listArea->layout()->setContentsMargins(0, 0, 0, 0);
        }
        // In the order of the m_entries keys, 0 and 1. The pictures replace the user head the
        // constructor gave both rows.
        const QStringList pictures = {QStringLiteral("addressTree.png"), QStringLiteral("friendCorps.png")};
        for (int index = 0; index < pictures.size(); ++index) {
            if (CSimpleHeadItem* row = m_entries.value(index))
                row->setHeadImage(skins->imageDir() + QStringLiteral("/AddressBox/") + pictures.at(index), true);
        }
        // The section is chosen right before its keys are read, because the current group is
        // shared and the calls above work with other sections.
        skins->setGroup(QStringLiteral("CBaseCreateGroupBox"));
        for (CCommonList* list : {getMainList(), searchList()}) {
            setListColours(list, QColor(skins->value(QStringLiteral("LeftListItemNorBkColor"))),
                           QColor(skins->value(QStringLiteral("LeftListItemHotBkColor"))),
                           QColor(skins->value(QStringLiteral("LeftListItemSelectBkColor"))),
                           QColor(skins->value(QStringLiteral("LeftListBkColor"))));
        }
    }
    if (addGroupButton())
        addGroupButton()->hide();
    // Comes last, since styling a row changes the manager's current group and would disturb the
    // colour lookups above.
    styleListItem(nullptr);
}
