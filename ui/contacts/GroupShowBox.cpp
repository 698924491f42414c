/*
 * Keeps the list of fixed groups in step with the store and the server, and opens a group's card,
 * conversation or settings from its row. The first fill and the later notifications both go
 * through addOrUpdateGroup, which decides whether a group gains, keeps or loses its row. Rows are
 * keyed by group id, and the click and menu handlers read that id back to name the group to open.
 */
#include "ui/contacts/GroupShowBox.h"

#include "model/Group.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ContactsMenu.h"
#include "ui/contacts/GroupPreViewWinEx.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/SimpleHeadItem.h"

CGroupShowBox::CGroupShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseGroupShowBox(parent, flags)
{
}

void CGroupShowBox::onFirstShow()
{
    addOrUpdateGroup(nullptr, nullptr);
    m_card = new CGroupPreViewWinEx;
    m_card->hide();
    cardColumn()->addWidget(m_card, 1);
}

void CGroupShowBox::addOrUpdateGroup(const CGroup* group, CCommonListItem* row)
{
    if (!group) {
        EntityList<CGroup> groups;
        windowControls().contacts().getGroups(groups, true);
        // The callers here pass no row, so each group looks up its own by id in the nested call.
        for (const auto& stored : groups)
            addOrUpdateGroup(stored.get(), row);
        return;
    }
    const QString id = QString::fromStdWString(group->id);
    if (id.isEmpty())
        return;
    // The lookup makes a group that arrives again reuse its row instead of gaining a second one.
    if (!row)
        row = m_list->itemById(id);
    // The list holds the fixed groups, as the store gives them at a login;
    // a group that is not fixed (one made with the picker, or unfixed in its
    // settings) has no row, however the news of it comes.
    if (!group->fixed) {
        if (row)
            m_list->removeItem(row);
        return;
    }
    if (!row) {
        auto* created = new CSimpleHeadItem;
        created->setId(id);
        created->setAvatar(id, 1);
        m_list->addItem(created, true);
        styleItem(created);
        row = created;
    }
    row->setText(QString::fromStdWString(group->name));
}

void CGroupShowBox::onItemClicked(const QString& id)
{
    // The card exists only once onFirstShow has run.
    if (!m_card || id.isEmpty())
        return;
    cardColumn()->showWidget(m_card);
    m_card->setGroup(id, nullptr);
}

void CGroupShowBox::onItemDoubleClicked(CCommonListItem* item)
{
    if (item)
        MainWinCalls::openSession(item->id(), 1);
}

void CGroupShowBox::showListMenu()
{
    ContactsMenu::run(this, {{QStringLiteral("发送消息"), [this] { onSendMsg(); }},
                             {QStringLiteral("编辑信息"), [this] { onEditMsg(); }}});
}

void CGroupShowBox::onSendMsg()
{
    if (CCommonListItem* row = m_list->contextMenuItem())
        MainWinCalls::openSession(row->id(), 1);
}

void CGroupShowBox::onEditMsg()
{
    if (CCommonListItem* row = m_list->contextMenuItem())
        MainWinCalls::showGroupSettings(row->id());
}

void CGroupShowBox::notify(int module, int subCode, const std::wstring& text, const std::wstring& /*text2*/,
                           CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    switch (module) {
    case UiNotifyModule::GroupsLoaded:
        // Groups missing from the loaded list keep their rows; only an entry that is not fixed
        // takes its row away here.
        for (CGroup* group : uiPayloadEntries<CGroup>(module, subCode, payload))
            addOrUpdateGroup(group, nullptr);
        break;
    case UiNotifyModule::GroupChanged:
    case UiNotifyModule::GroupSettingsChanged:
        // A settings change can clear the fixed flag, in which case addOrUpdateGroup removes the
        // row.
        if (CGroup* group = uiPayload<CGroup>(module, subCode, payload))
            addOrUpdateGroup(group, nullptr);
        break;
    case UiNotifyModule::GroupRemoved:
    case UiNotifyModule::GroupQuit:
        // The group is found by the id in the text; the payload is not read.
        if (!text.empty())
            m_list->removeItemById(QString::fromStdWString(text));
        break;
    default:
        break;
    }
}
