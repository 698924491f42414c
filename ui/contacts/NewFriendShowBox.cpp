/*
 * Keeps a list of friend requests keyed by the requester's id, beside a card that shows the person
 * clicked. Stored requests are read on the first show and later ones arrive through notify; both
 * end in addOrUpdateRequest, which creates a row or refreshes the one already there. Accepting
 * sends the message id kept on the row, and the row turns to accepted when the matching
 * notification comes.
 */
#include "ui/contacts/NewFriendShowBox.h"

#include "model/Hello.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/contacts/NewFriendList.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/SimpleHeadItem.h"

CNewFriendShowBox::CNewFriendShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseNewFriendShowBox(parent, flags)
{
}

void CNewFriendShowBox::onFirstShow()
{
    // Rows can exist before the card does, which is why onItemClicked tests m_card.
    addOrUpdateRequest(nullptr, true);
    m_card = new CUserPreViewWinEx;
    m_card->hide();
    // onItemClicked asks the card column for this id, so the two strings have to stay the same.
    m_card->setProperty("id", QStringLiteral("userView"));
    cardColumn()->addWidget(m_card, 1);
}

void CNewFriendShowBox::addOrUpdateRequest(const CHello* hello, bool atEnd)
{
    if (!hello) {
        EntityList<CHello> hellos;
        windowControls().contacts().getHellos(hellos);
        for (const auto& stored : hellos)
            addOrUpdateRequest(stored.get(), true);
        return;
    }
    const QString id = QString::fromStdWString(hello->id);
    if (id.isEmpty())
        return;
    auto* row = qobject_cast<CSimpleHeadItem*>(m_list->itemById(id));
    if (row) {
        m_list->moveItemToTop(row);
    } else {
        row = new CSimpleHeadItem;
        row->setId(id);
        row->setText(QString::fromStdWString(hello->name));
        row->setAvatar(id, 0);
        m_list->addItem(row, atEnd);
        styleItem(row);
    }
    // Every request row offers its accept button; an accepted one shows
    // "已验证" on it, disabled.
    row->acceptButton()->show();
    row->setAccepted(hello->status == 1);
    // What the requester wrote with the request, on the row's grey second
    // line (whole in its tip); a request that says nothing has none.
    const QString greeting = QString::fromStdWString(hello->message).simplified();
    // A long one ends in an ellipsis before the button.
    row->subLabel()->setElideMode(Qt::ElideRight);
    row->subLabel()->setElideToWidth(true);
    row->setSubText(greeting);
    row->setSubTextVisible(!greeting.isEmpty());
    // Set on a refreshed row too, so that accepting answers the latest request and not the first
    // one.
    row->setProperty("msgId", QString::fromStdWString(hello->mesSvrId));
}

void CNewFriendShowBox::onItemClicked(const QString& id)
{
    if (!m_card || id.isEmpty())
        return;
    cardColumn()->showWidgetById(QStringLiteral("userView"));
    m_card->setUser(id, nullptr);
}

void CNewFriendShowBox::onItemDoubleClicked(CCommonListItem* item)
{
    if (item)
        MainWinCalls::openSession(item->id(), 0);
}

void CNewFriendShowBox::onAccpetClicked(const QString& id)
{
    CCommonListItem* row = m_list->itemById(id);
    if (!row)
        return;
    // A row without a message id has nothing to accept with, so the click sends nothing. The
    // button is not changed here; the FriendAccepted notification does that.
    const QString msgId = row->property("msgId").toString();
    if (!msgId.isEmpty())
        windowControls().contacts().acceptFriend(msgId.toStdWString());
}

void CNewFriendShowBox::notify(int module, int subCode, const std::wstring& text, const std::wstring& /*text2*/,
                               CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    if (module == UiNotifyModule::FriendRequest) {
        if (CHello* hello = uiPayload<CHello>(module, subCode, payload))
            addOrUpdateRequest(hello, false);
    } else if (module == UiNotifyModule::FriendAccepted) {
        // For this notification the text is looked up as the person's id; a person without a row
        // is ignored.
        if (auto* row = qobject_cast<CSimpleHeadItem*>(m_list->itemById(QString::fromStdWString(text))))
            row->setAccepted(true);
    }
}
