/*
 * Puts four fixed entries at the top of an address-book pane's main list and links each to a
 * detail pane. The constructor makes the rows and the first show makes the panes; after that a
 * click on a row brings up the pane with the same id. The entry number, 0 to 3, ties everything
 * together: it is the key in m_entries, the id of row and pane as text, and the index into the
 * tables of keys, pictures and titles. Skin loading runs the base's pass first and then lays the
 * address book's own colours over it.
 */
#include "ui/shell/panes/BaseAddressBox.h"

#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListTypes.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace
{
// Both tables are indexed by entry number, so their order must follow the Entry enumeration, as
// must the titles in entryTexts.
const char* const kEntryKeys[] = {"NewFriend", "CorpAddBook", "GroupList", "FriendCorp"};
const char* const kEntryPictures[] = {"newFirend.png", "addressTree.png", "groups.png", "friendCorps.png"};

QStringList entryTexts()
{
    return QStringLiteral("新的好友,通讯录,群组,友好企业").split(QLatin1Char(','));
}
} // namespace

CBaseAddressBox::CBaseAddressBox(QWidget* parent, Qt::WindowFlags flags) : CBaseContentBox(parent, flags)
{
    // The page its navigation button opens, and called so.
    setAccessibleName(QStringLiteral("通讯录"));
    const QStringList texts = entryTexts();
    CSkinManager* skins = CSkinManager::instance();
    // A first picture for the rows. loadSkin replaces it with each entry's own, but returns early
    // without a skin manager, and then this one stays.
    const QString userHead = skins ? skins->userHeadPath() : skinImageRoot() + QStringLiteral("/heads/user_blue.png");
    for (int number = 0; number < EntryCount; ++number) {
        auto* row = new CSimpleHeadItem;
        m_entries.insert(number, row);
        getMainList()->addItem(row);
        row->setHeadImage(userHead, false);
        row->setText(texts.value(number));
        row->setId(QString::number(number));
    }
    // The selected row matches the pane that onFirstShow brings up.
    getMainList()->setCurrentItem(m_entries.value(EntryCorpAddBook));
    getMainList()->setReserveIndex(EntryCount);
    // The base constructor's call of loadSkin cannot reach this class's override, so it is called
    // here, once the rows exist.
    loadSkin();
}

int CBaseAddressBox::entryNumber(const QString& key)
{
    for (int number = 0; number < EntryCount; ++number) {
        if (key == QLatin1String(kEntryKeys[number]))
            return number;
    }
    // Outside the range 0 to 3, so entryItem finds none of the four entry rows for an unknown key.
    return 6;
}

CCommonListItem* CBaseAddressBox::entryItem(const QString& key) const
{
    // getMainList is not const; the cast serves only a lookup.
    CCommonList* list = const_cast<CBaseAddressBox*>(this)->getMainList();
    return list->itemById(QString::number(entryNumber(key)));
}

bool CBaseAddressBox::hasEntry(const QString& id) const
{
    bool ok = false;
    const int number = id.toInt(&ok, 10);
    // Both tests are needed: toInt gives 0 for "abc", which is a valid entry number, while "7"
    // converts but names no entry.
    return ok && m_entries.contains(number);
}

QWidget* CBaseAddressBox::createEntryPane(int number)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* title = new QLabel(entryTexts().value(number), page);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QStringLiteral("此页面尚不可用"), page);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(title);
    column->addWidget(note);
    column->addStretch();
    return page;
}

// Does not call the base version, so it has to create the context menu itself.
void CBaseAddressBox::onFirstShow()
{
    for (int number = 0; number < EntryCount; ++number) {
        QWidget* pane = createEntryPane(number);
        // An override of createEntryPane may return null; that entry then gets no pane.
        if (!pane)
            continue;
        if (number != EntryCorpAddBook)
            pane->hide();
        // The same text as the row's id, by which onItemClicked asks for the pane.
        pane->setProperty("id", QString::number(number));
        detailArea()->addWidget(pane);
    }
    detailArea()->showWidgetById(QString::number(EntryCorpAddBook));
    createContextMenu();
}

void CBaseAddressBox::onItemClicked(CCommonListItem* item)
{
    // Rows that are not among the entries, and a null row, leave the detail area as it is.
    if (item && hasEntry(item->id()))
        detailArea()->showWidgetById(item->id());
}

void CBaseAddressBox::styleListItem(CCommonListItem* item)
{
    CSkinManager* skins = CSkinManager::instance();
    if (!skins)
        return;
    // Null stands for the whole list: each row is styled by a call of its own.
    if (!item) {
        CCommonList* list = getMainList();
        for (int index = 0; index < list->count(); ++index)
            styleListItem(list->item(index));
        return;
    }
    // The skin manager keeps the current group between calls, so it is set before the colours are
    // read.
    skins->setGroup(QStringLiteral("CBaseAddressBox"));
    if (item->itemType() == ItemTypeLabel) {
        auto* label = qobject_cast<CLabelItem*>(item);
        if (!label)
            return;
        const QColor background = skins->colourValue(QStringLiteral("AddressListLabelItemBkColor"));
        const QColor text = skins->colourValue(QStringLiteral("AddressListLabelItemTextColor"));
        CStyleManager style(label);
        if (background.isValid())
            style.setBackgroundColor(background);
        if (text.isValid())
            label->setFontColor(text);
    } else if (item->itemType() == ItemTypeSimpleHead) {
        const QColor text = skins->colourValue(QStringLiteral("AddressListItemTitleTextColor"));
        // A colour the skin does not define is invalid, and the row keeps the one it has.
        if (text.isValid()) {
            if (auto* head = qobject_cast<CSimpleHeadItem*>(item))
                head->setTextColor(text);
        }
    }
}

void CBaseAddressBox::loadSkin()
{
    // The list's colours of the address book replace the pane's own in one
    // sheet (see CBaseContentBox::loadSkin).
    CStyleBatch batch;
    // Must come first, as it sets the pane's general list colours, which the ones below then
    // replace.
    CBaseContentBox::loadSkin();
    CSkinManager* skins = CSkinManager::instance();
    if (!skins || m_entries.isEmpty())
        return;
    const QString root = skinImageRoot() + QStringLiteral("/AddressBox/");
    for (int number = 0; number < EntryCount; ++number) {
        if (CSimpleHeadItem* row = m_entries.value(number))
            row->setHeadImage(root + QLatin1String(kEntryPictures[number]), true);
    }
    // The list's colours come from this group and the rows' from "CBaseAddressBox". styleListItem
    // switches the group, so the list's colours are read before it runs.
    skins->setGroup(QStringLiteral("CBaseAddressBoxEx"));
    setListColours(getMainList(), skins->colourValue(QStringLiteral("AddressListItemNorBkColor")),
                   skins->colourValue(QStringLiteral("AddressListItemHotBkColor")),
                   skins->colourValue(QStringLiteral("AddressListItemSelectBkColor")),
                   skins->colourValue(QStringLiteral("AddressListBkColor")));
    styleListItem(nullptr);
}
