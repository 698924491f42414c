/*
 * Runs the address book page: fixed entry rows for new friends, company book, groups and partners,
 * then the friends grouped under letters, with a detail area beside them. refreshFriends()
 * rebuilds the friend part from the contacts store, on first show, after a removal and when
 * notify() reports a change. Clicks go either to an entry's pane or to the one shared user card.
 * Much of the code depends on telling entry rows from friend rows, which is done by the row
 * objects in m_entryRows, so these must be collected before the menu configuration is applied.
 */
#include "ui/contacts/ContactsUi.h"
#include "ui/contacts/AddressBox.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/ModuleConfig.h"
#include "foundation/UserConfig.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/AddressTreeShowBox.h"
#include "ui/contacts/ContactsMenu.h"
#include "ui/contacts/FriendCorpShowBox.h"
#include "ui/contacts/FriendLetters.h"
#include "ui/contacts/GroupShowBox.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/contacts/NewFriendShowBox.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/UserMenu.h"
#include "ui/kit/VBoxLayout.h"

#include <QContextMenuEvent>
#include <QScrollBar>

namespace {

// Names the user card in the detail area: set as its "id" property in onFirstShow() and used by
// onItemClicked() to bring it up.
const QString kCardId = QStringLiteral("5");

} // namespace

CAddressBox::CAddressBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressBox(parent, flags)
{
    initContactsResources();
    loadSkin(); // again, now that the entry pictures are registered
    // The entry rows are known by their row objects from here on, so a
    // friend whose id is "0" to "3" (or a letter) is never taken for one.
    for (const char* key : {"NewFriend", "CorpAddBook", "GroupList", "FriendCorp"}) {
        if (CCommonListItem* entry = entryItem(QLatin1String(key)))
            m_entryRows.insert(QLatin1String(key), entry);
    }
    applyMenuConfig();
}

bool CAddressBox::isEntryRow(CCommonListItem* item) const
{
    // Compares objects, not ids. The guarded pointers turn null when a row is destroyed, so a dead
    // entry cannot match, and a null item gives false.
    for (const QPointer<CCommonListItem>& entry : m_entryRows) {
        if (entry && entry == item)
            return true;
    }
    return false;
}

bool CAddressBox::isFriendRow(CCommonListItem* item) const
{
    // The type test drops the letter headings. It would not be enough alone, since an entry such
    // as "NewFriend" can be a CSimpleHeadItem as well. Null is accepted and gives false, which
    // callers rely on for clicks on empty space.
    return item && !isEntryRow(item) && item->itemType() == ItemTypeSimpleHead;
}

void CAddressBox::applyMenuConfig()
{
    CCommonList* list = getMainList();
    // All entries are hidden first, so one that the configuration does not name stays hidden;
    // without a local environment none is shown.
    for (int number = 0; number < EntryCount; ++number)
        list->setItemHiddenById(QString::number(number), true);
    CLocalEnvironment* environment = windowControls().account().localEnvironment();
    if (!environment)
        return;
    const ModuleConfigInfo config = environment->moduleConfig().get();
    int index = 0;
    for (const CModuleItem& item : config.addbookMenu) {
        CCommonListItem* entry = nullptr;
        // A loop instead of a lookup, because configured keys may differ in case from the ones
        // stored: "grouplist" still finds "GroupList".
        for (auto it = m_entryRows.begin(); it != m_entryRows.end(); ++it) {
            if (it.key().compare(QString::fromStdWString(item.key), Qt::CaseInsensitive) == 0)
                entry = it.value();
        }
        if (entry) {
            list->moveItem(entry, index);
            // An empty text keeps the entry's built-in caption.
            if (!item.text.empty())
                entry->setText(QString::fromStdWString(item.text));
            list->setItemHidden(entry, !item.visible);
        }
        ++index;
    }
}

QWidget* CAddressBox::createEntryPane(int number)
{
    // The panes are made without a parent, so the caller has to place them; the members keep a
    // pointer to each for later use. A number outside the four entries gives nullptr.
    switch (number) {
    case EntryNewFriend:
        return m_newFriends = new CNewFriendShowBox;
    case EntryCorpAddBook:
        return m_tree = new CAddressTreeShowBox;
    case EntryGroupList:
        return m_groups = new CGroupShowBox;
    case EntryFriendCorp:
        return m_partners = new CFriendCorpShowBox;
    default:
        return nullptr;
    }
}

void CAddressBox::onFirstShow()
{
    CBaseAddressBox::onFirstShow();
    // The card is created hidden and before refreshFriends(), which looks at whether it is
    // showing. Until this point m_card is null, and both the click handler and the refresh check
    // for that.
    m_card = new CUserPreViewWinEx;
    m_card->hide();
    m_card->setProperty("id", kCardId);
    detailArea()->addWidget(m_card);
    refreshFriends();
    refreshNewFriendDot();
}

void CAddressBox::removeFriendRows()
{
    CCommonList* list = getMainList();
    // Goes from the bottom up, since removing a row shifts those below it and a forward loop would
    // skip some. Letter headings are not entry rows, so they go too.
    for (int row = list->count() - 1; row >= 0; --row) {
        CCommonListItem* item = list->item(row);
        if (item && !isEntryRow(item))
            list->removeItem(item);
    }
}

void CAddressBox::refreshFriends()
{
    EntityList<CUser> friends;
    // The last argument is true on the first call only.
    windowControls().contacts().getFriends(friends, !m_friendsLoaded);
    m_friendsLoaded = true;
    // These are plain pointers into the entities held by friends, which must therefore live until
    // the rows are built.
    QList<const CUser*> users;
    for (const auto& user : friends)
        users.append(user.get());
    CCommonList* list = getMainList();
    // The friend shown on the card stays the one selected, and the list
    // where it was scrolled to.
    CCommonListItem* current = list->currentItem();
    // The id is copied because the row itself is about to be removed. It stays empty when an entry
    // row, a letter or nothing is selected, and then no friend is selected again below.
    const QString selected = isFriendRow(current) ? current->id() : QString();
    const int scrolled = list->verticalScrollBar()->value();
    {
        // Hundreds of friends are taken out and put in as one change: the
        // list lays its rows out and paints once, after the batch, not once
        // a row.
        const CListWidget::RowBatch batch(list);
        // The earlier state is put back afterwards, so a caller that had already switched painting
        // off keeps it off.
        const bool updates = list->updatesEnabled();
        list->setUpdatesEnabled(false);
        removeFriendRows();
        // Friends follow the last entry row, wherever the menu put it.
        int lastEntry = -1;
        for (int row = 0; row < list->count(); ++row) {
            if (isEntryRow(list->item(row)))
                lastEntry = row;
        }
        // Turns a row number into an insert position by taking off the reserved rows. With entries
        // in rows 1 to 4 and a reserveIndex() of 1, the friends start at 4 + 1 - 1 = 4. Without
        // any entry row lastEntry is -1, and qMax() keeps the position from going below zero.
        int position = qMax(0, lastEntry + 1 - list->reserveIndex());
        for (const FriendLetterSection& section : groupFriendsByLetter(users)) {
            auto* letter = new CLabelItem;
            letter->setId(section.letter);
            letter->setText(section.letter);
            letter->setItemFlags(0);
            list->insertItem(position++, letter);
            styleListItem(letter);
            for (const CUser* user : section.friends) {
                auto* row = new CSimpleHeadItem;
                const QString id = QString::fromStdWString(user->id);
                row->setId(id);
                row->setText(QString::fromStdWString(user->name));
                row->setAvatar(id, 0);
                list->insertItem(position++, row);
                styleListItem(row);
            }
        }
        list->setUpdatesEnabled(updates);
    }
    bool stillFriend = false;
    if (!selected.isEmpty()) {
        // Several rows can share one id, for example a friend with the id "A" and the letter
        // heading "A", so the first real friend row among them is taken.
        for (CCommonListItem* row : list->items(selected)) {
            if (isFriendRow(row)) {
                list->setCurrentItem(row);
                stillFriend = true;
                break;
            }
        }
    }
    // A friend who went (removed here, on another device or by the server)
    // leaves the card: the page shows what it shows with nobody chosen,
    // rather than a card of someone no longer listed.
    if (m_card && !m_card->isHidden() && !stillFriend) {
        list->setCurrentRow(-1);
        list->clearSelection();
        detailArea()->showWidgetById(QStringLiteral("logo"));
    }
    // Done last, when the rows are back and the scroll range fits them again. If the list has
    // become shorter, the scroll bar limits the value to its new maximum.
    list->verticalScrollBar()->setValue(scrolled);
}

void CAddressBox::refreshNewFriendDot()
{
    CLocalEnvironment* environment = windowControls().account().localEnvironment();
    // Without a local environment this is false and both dots, on the entry and in the main
    // window's left menu, are switched off.
    const bool unseen = environment && environment->userConfig().settings().existNewFriend;
    if (auto* entry = qobject_cast<CSimpleHeadItem*>(m_entryRows.value(QStringLiteral("NewFriend")).data()))
        entry->setRedDotVisible(unseen);
    MainWinCalls::setLeftMenuRedDot(1, unseen);
}

void CAddressBox::onItemClicked(CCommonListItem* item)
{
    if (!item || item->itemType() == ItemTypeLabel)
        return;
    if (isEntryRow(item)) {
        // The base class has to act first: it brings up the entry's pane, which
        // currentDetailWidget() then returns so that its list can be scrolled to the start.
        CBaseAddressBox::onItemClicked(item);
        if (auto* pane = qobject_cast<CBaseAddressShowBox*>(currentDetailWidget())) {
            if (auto* view = qobject_cast<CListWidget*>(pane->contentWidget()))
                view->scrollToBegin();
        }
        if (item == m_entryRows.value(QStringLiteral("NewFriend"))) {
            // The stored flag is cleared before refreshNewFriendDot(), which reads it again; in
            // the other order the dot would stay.
            if (CLocalEnvironment* environment = windowControls().account().localEnvironment())
                environment->userConfig().update([](CUserSettings& s) { s.existNewFriend = false; });
            refreshNewFriendDot();
        }
        return;
    }
    if (!isFriendRow(item) || !m_card)
        return;
    // One card serves all friends, so it is given the new user before it is shown.
    m_card->setUser(item->id(), nullptr);
    detailArea()->showWidgetById(kCardId);
}

void CAddressBox::onItemDoubleClicked(CCommonListItem* item)
{
    if (isFriendRow(item))
        MainWinCalls::openSession(item->id(), 0);
}

void CAddressBox::onSearchItemClicked(const QString& id, const QVariant& params)
{
    CBaseAddressBox::onSearchItemClicked(id, params);
    MainWinCalls::openSessionByKindText(id, params);
}

void CAddressBox::onAddGroupBtnClicked(bool /*checked*/)
{
    clearSearchKey();
    MainWinCalls::createGroupChatWithSelf();
}

void CAddressBox::onSearchItemContextMenu()
{
    CCommonListItem* row = searchList()->contextMenuItem();
    if (row && CUserMenu::instance())
        CUserMenu::instance()->showMenu(row->id(), true, true, true);
}

bool CAddressBox::eventFilter(QObject* watched, QEvent* event)
{
    CCommonList* list = getMainList();
    // Remembers the row under the mouse before the base class handles the event, so that
    // showContextMenu() and onRemoveFriend() know which friend is meant. The event may reach the
    // list or its viewport, whose local coordinates can differ, hence the way through the global
    // position. Over empty space the row is null and no menu opens.
    if (event->type() == QEvent::ContextMenu && list && (watched == list || watched == list->viewport())) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        m_menuRow = list->itemAt(list->viewport()->mapFromGlobal(menuEvent->globalPos()));
    }
    return CBaseAddressBox::eventFilter(watched, event);
}

void CAddressBox::showContextMenu()
{
    if (!isFriendRow(m_menuRow))
        return;
    ContactsMenu::run(this, {{QStringLiteral("删除"), [this] { onRemoveFriend(); }}});
}

void CAddressBox::onRemoveFriend(bool /*checked*/)
{
    CCommonListItem* row = m_menuRow;
    if (!isFriendRow(row))
        return;
    // The id is copied before the question is asked: a notification handled while the box is open
    // can rebuild the list and destroy this row.
    const QString id = row->id();
    const QString text = QStringLiteral("是否删除好友%1?").arg(row->text());
    if (!CMessageBox::showMessage(QStringLiteral("删除好友"), text, this, true, true, true))
        return;
    windowControls().contacts().delFriend(id.toStdWString());
    // The row stays until the server confirms the removal.
    refreshFriends();
}

void CAddressBox::notify(int module, int subCode, const std::wstring& /*text*/, const std::wstring& /*text2*/,
                         CDataBase* /*payload*/)
{
    // Other results are ignored, so a failed request leaves the list and the dots as they are.
    // Successful friend changes reload the whole list, which is why neither the text nor the
    // payload is needed.
    if (subCode != UiNotifyResult::Succeeded)
        return;
    switch (module) {
    case UiNotifyModule::FriendsLoaded:
    case UiNotifyModule::FriendRemoved:
    case UiNotifyModule::FriendAccepted:
        refreshFriends();
        break;
    case UiNotifyModule::FriendRequest:
        refreshNewFriendDot();
        break;
    default:
        break;
    }
}
