/*
 * Shows partner companies in a tree with a user card beside it. The first show requests the
 * companies and a click on a company requests its people; both replies pass through notify() to
 * addPartners(), which adds missing rows. Clicking a person fills the card, double-clicking opens
 * a session. Companies have to be in the tree before their people, because a person is placed only
 * under an existing company row.
 */
#include "ui/contacts/FriendCorpShowBox.h"

#include "model/DataKind.h"
#include "model/DataList.h"
#include "model/Entrance.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ContactsMenu.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SimpleHeadItem.h"

CFriendCorpShowBox::CFriendCorpShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseFriendCorpShowBox(parent, flags)
{
}

void CFriendCorpShowBox::onFirstShow()
{
    windowControls().contacts().getPartners();
    // The card does not exist before the first show; until then userCard() returns null and a
    // click on a person shows nothing.
    m_card = new CUserPreViewWinEx;
    m_card->hide();
    cardColumn()->addWidget(m_card, 1);
}

void CFriendCorpShowBox::addPartners(const std::vector<CDataBase*>& entries)
{
    for (CDataBase* entry : entries) {
        if (!entry)
            continue;
        // The record's real type decides between a company row and a person row. An entry that is
        // neither is skipped.
        if (auto* company = dynamic_cast<CEntrance*>(entry)) {
            const QString id = QString::fromStdWString(company->id);
            if (id.isEmpty() || m_tree->itemById(id))
                continue;
            auto* row = new CLabelItem;
            row->setId(id);
            row->setText(QString::fromStdWString(company->name));
            m_tree->addGroupItem(row, nullptr);
            styleItem(row);
            continue;
        }
        auto* user = dynamic_cast<CUser*>(entry);
        if (!user)
            continue;
        const QString userId = QString::fromStdWString(user->id);
        for (const CEntrance* unit : user->entrances) {
            CCommonListItem* companyRow = m_tree->itemById(QString::fromStdWString(unit->id));
            // A company without a row is passed over and the next one is tried. The type check
            // rejects a person's row that happens to have the same id.
            if (!companyRow || companyRow->itemType() != ItemTypeLabel)
                continue;
            // Ends the search instead of trying the next company: a person without an id, or
            // already anywhere in the tree, can be placed under none of them.
            if (userId.isEmpty() || m_tree->itemById(userId))
                break;
            auto* row = new CSimpleHeadItem;
            row->setId(userId);
            row->setText(QString::fromStdWString(user->name));
            row->setAvatar(userId, 0);
            m_tree->addItem(row, companyRow);
            styleItem(row);
            break;
        }
    }
}

void CFriendCorpShowBox::onItemClicked(CCommonListItem* item)
{
    if (!item)
        return;
    if (item->itemType() == ItemTypeLabel) {
        windowControls().contacts().getPartnerUsers(item->id().toStdWString());
        return;
    }
    if (!m_card)
        return;
    cardColumn()->showWidget(m_card);
    m_card->setUser(item->id(), nullptr);
}

void CFriendCorpShowBox::onItemDoubleClicked(CCommonListItem* item)
{
    // A company's id is not a person to chat with, so a double click on its row opens nothing.
    if (item && item->itemType() == ItemTypeSimpleHead)
        MainWinCalls::openSession(item->id(), 0);
}

void CFriendCorpShowBox::showListMenu()
{
    // Only a person row, with the organisation tree's checks, offers it: a
    // company row would hand a company id to the add-friend dialog.
    CCommonListItem* row = m_tree->contextMenuItem();
    if (!row || !ContactsMenu::canOfferAddFriend(row))
        return;
    ContactsMenu::run(this, {{QStringLiteral("添加好友"), [this] { onAddFriend(); }}});
}

void CFriendCorpShowBox::onAddFriend()
{
    CCommonListItem* row = m_tree->contextMenuItem();
    // The kind is checked again because this is a public slot and can be called without going
    // through showListMenu().
    if (row && row->itemType() == ItemTypeSimpleHead)
        MainWinCalls::showAddFriendWin(row->id());
}

void CFriendCorpShowBox::notify(int module, int subCode, const std::wstring& /*text*/,
                                const std::wstring& /*text2*/, CDataBase* payload)
{
    // A failed reply leaves the tree as it was.
    if (subCode != UiNotifyResult::Succeeded)
        return;
    if (module == UiNotifyModule::PartnerCorpsLoaded) {
        std::vector<CDataBase*> entries;
        for (CEntrance* company : uiPayloadEntries<CEntrance>(module, subCode, payload))
            entries.push_back(company);
        addPartners(entries);
    } else if (module == UiNotifyModule::PartnerUsersLoaded) {
        std::vector<CDataBase*> entries;
        for (CUser* user : uiPayloadEntries<CUser>(module, subCode, payload))
            entries.push_back(user);
        addPartners(entries);
    }
}
