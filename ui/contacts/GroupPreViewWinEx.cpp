/*
 * Fills the group card in up to two passes: setGroup shows the record the store holds, and notify
 * runs setGroup again with the record from the server's answer. Both rest on m_groupId, which
 * picks the group to read, filters the answers and names the conversation that Clicked opens.
 */
#include "ui/contacts/GroupPreViewWinEx.h"

#include "model/Group.h"
#include "model/GroupMember.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"

CGroupPreViewWinEx::CGroupPreViewWinEx(QWidget* parent)
    : CGroupPreViewWin(parent)
{
}

void CGroupPreViewWinEx::setGroup(const QString& id, const CGroup* record)
{
    // Kept before the read, so that notify can still fill the card when the store lacks the group
    // and the read below returns early.
    if (!id.isEmpty())
        m_groupId = id;
    CGroup group;
    if (record)
        group = *record;
    else if (m_groupId.isEmpty() || !windowControls().contacts().getGroup(group, m_groupId.toStdWString(), true))
        return;
    avatar()->setIconSize(QSize(105, 105));
    if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx())
        heads->setHead(avatar(), QString::fromStdWString(group.id), 1);
    setName(QString::fromStdWString(group.name));
    QStringList admins;
    QStringList members;
    for (const CGroupMember* member : group.members) {
        if (CGroupMember::managesGroup(member->role))
            admins.append(QString::fromStdWString(member->name));
        else
            members.append(QString::fromStdWString(member->name));
    }
    setAdmins(admins.join(QLatin1Char(',')));
    setMembers(members.join(QLatin1Char(',')));
}

void CGroupPreViewWinEx::Clicked()
{
    MainWinCalls::openSession(m_groupId, 1);
}

void CGroupPreViewWinEx::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
    CDataBase* payload)
{
    // The server's answer to the refresh asked for when the group was set:
    // the card shows the members and administrators it lists.
    if (module != UiNotifyModule::GroupChanged || subCode != UiNotifyResult::Succeeded || m_groupId.isEmpty()
        || QString::fromStdWString(text) != m_groupId)
        return;
    // The empty id keeps m_groupId. Passing the record skips the store read, which would ask the
    // server again for each answer.
    if (const CGroup* group = uiPayload<CGroup>(module, subCode, payload))
        setGroup(QString(), group);
}
