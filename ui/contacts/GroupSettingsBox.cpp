#include "ui/contacts/GroupSettingsBox.h"
#include "foundation/StringUtil.h"

#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Photo.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ContactsMenu.h"
#include "ui/contacts/CreateGroupBox.h"
#include "ui/contacts/SelGroupAdminsWin.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/shell/panes/MainWinControl.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

namespace {

std::list<std::wstring> oneId(const QString& id)
{
    return {id.toStdWString()};
}

IContactsControl& groupContacts()
{
    return windowControls().contacts();
}

} // namespace

CGroupSettingsBox::CGroupSettingsBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseGroupSettingsBox(parent, flags)
    , m_group(std::make_unique<CGroup>())
{
    okButton()->setEnabled(false);
}

CGroupSettingsBox::~CGroupSettingsBox() = default;

CGroupSettingsBox* CGroupSettingsBox::showFor(const QString& groupId)
{
    if (groupId.isEmpty())
        return nullptr;
    if (auto* open = qobject_cast<CGroupSettingsBox*>(findChildWindow(groupId))) {
        open->showAndActive();
        return open;
    }
    auto* box = new CGroupSettingsBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    setWindowKey(box, groupId);
    box->setGroup(groupId);
    box->showAndActive();
    return box;
}

void CGroupSettingsBox::setGroup(const QString& groupId)
{
    if (!groupId.isEmpty())
        m_groupId = groupId;
    CGroup group;
    if (m_groupId.isEmpty() || !groupContacts().getGroup(group, m_groupId.toStdWString(), true))
        return;
    m_group->copy(group);
    fillSettings();
}

void CGroupSettingsBox::fillSettings()
{
    setNameText(q(m_group->name));
    setIntroText(q(m_group->intro));
    setFixedChecked(m_group->fixed != 0);
    setTopChecked(m_group->top != 0);
    setDisturbChecked(m_group->disturb == 0);
    setWindowTitle(q(m_group->name));
    CPhoto photo;
    loadHeadPhoto(m_groupId, 1, &photo);
    const QImage image = qvariant_cast<QImage>(photo.image);
    if (!image.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(image)));
    applyOwnRole();
    m_loaded = true;
    okButton()->setEnabled(true);
}

void CGroupSettingsBox::applyOwnRole()
{
    CUser self;
    windowControls().account().getCurrentUser(self);
    m_selfId = self.id;
    m_role = m_group->memberRole(self.id);
    if (m_group->system)
        applyRoleLayout(SystemGroupLayout);
    else if (m_role == CGroupMember::kOwnerRole)
        applyRoleLayout(AdminLayout);
    else if (m_role == CGroupMember::kAdminRole)
        applyRoleLayout(AppointedAdminLayout);
    else
        applyRoleLayout(MemberLayout);
}

void CGroupSettingsBox::fillMembers(bool fresh)
{
    if (pageMode() == SettingsPage)
        return;
    CCommonList* list = memberList();
    if (fresh)
        list->clear();
    // A change of the group touches only the rows of the members concerned:
    // in a group of hundreds the list keeps its scroll position, its search
    // and the rows already drawn, and does not stall while they are built
    // again.
    QSet<QString> listed;
    for (const CGroupMember* member : m_group->members) {
        if (pageMode() != AdminPage || CGroupMember::managesGroup(member->role))
            listed.insert(q(member->id));
    }
    for (CCommonListItem* row : list->items()) {
        if (!listed.contains(row->id()))
            list->removeItem(row);
    }
    const QSet<QString>& removing = pageMode() == AdminPage ? m_removingAdmins : m_removingMembers;
    int position = 0;
    for (const CGroupMember* member : m_group->members) {
        const QString id = q(member->id);
        if (!listed.contains(id))
            continue;
        auto* row = qobject_cast<CSimpleHeadItem*>(list->itemById(id));
        if (!row) {
            row = new CSimpleHeadItem;
            row->setId(id);
            row->setBottomLine(true);
            list->insertItem(position, row);
            row->setAvatar(id, 0);
            showRowDelete(row, isDeleteMode() && mayRemoveRow(id));
        } else if (list->row(row) < position) {
            continue; // listed twice: the first place holds
        } else if (list->row(row) != position) {
            list->moveItem(row, position);
        }
        if (row->text() != q(member->name))
            row->setText(q(member->name));
        if (removing.contains(id))
            setRowPending(row, true);
        ++position;
    }
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!searchBar()->text().isEmpty())
        list->filterBySearchKey(searchBar()->text());
}

void CGroupSettingsBox::onShowMembers()
{
    CBaseGroupSettingsBox::onShowMembers();
    fillMembers(true);
}

void CGroupSettingsBox::onShowAdmins()
{
    CBaseGroupSettingsBox::onShowAdmins();
    fillMembers(true);
}

void CGroupSettingsBox::onOK()
{
    if (!m_loaded || !m_awaited.isEmpty())
        return;
    GroupSettings settings;
    settings.fixed = isFixedChecked();
    // On the wire "disturb" 0 means do not disturb: the inverse of the box.
    settings.disturb = !isDisturbChecked();
    settings.top = isTopChecked();
    settings.showName = true;
    // The name and the introduction are the owner's to change.
    const bool renames = m_role == CGroupMember::kOwnerRole && !m_group->system;
    awaitAnswers(renames ? QList<int>{UiNotifyModule::GroupSettingsChanged, UiNotifyModule::GroupModified}
                         : QList<int>{UiNotifyModule::GroupSettingsChanged});
    groupContacts().setGroup(m_groupId.toStdWString(), settings);
    if (renames)
        groupContacts().modifyGroup(m_groupId.toStdWString(), nameText().toStdWString(), introText().toStdWString());
}

void CGroupSettingsBox::awaitAnswers(const QList<int>& modules)
{
    // The window closes once the server has agreed to all; a refusal shows
    // its reason here and leaves the window open to try again.
    for (int module : modules)
        m_awaited.insert(module);
    for (QWidget* button : {static_cast<QWidget*>(okButton()), static_cast<QWidget*>(quitButton()),
                            static_cast<QWidget*>(dismissButton())})
        button->setEnabled(false);
}

void CGroupSettingsBox::answered(int module, bool agreed, const std::wstring& reason)
{
    if (!m_awaited.remove(module))
        return;
    if (!agreed) {
        m_refused = true;
        CMessageBox::showNotice(QStringLiteral("提示"), reason.empty() ? QStringLiteral("操作失败，请稍后重试") : q(reason), this);
    }
    if (!m_awaited.isEmpty())
        return;
    const bool refused = m_refused;
    m_refused = false;
    for (QWidget* button : {static_cast<QWidget*>(okButton()), static_cast<QWidget*>(quitButton()),
                            static_cast<QWidget*>(dismissButton())})
        button->setEnabled(true);
    if (!refused)
        close();
}

bool CGroupSettingsBox::confirmDelMember(const QString& id)
{
    CCommonListItem* row = memberList()->itemById(id);
    if (!row)
        return false;
    if (!CMessageBox::showMessage(QStringLiteral("删除成员"), QStringLiteral("是否删除成员%1?").arg(row->text()), this,
                                  true, true, true))
        return false;
    groupContacts().removeGroupMember(m_groupId.toStdWString(), oneId(id));
    m_removingMembers.insert(id);
    return true;
}

bool CGroupSettingsBox::confirmDelAdmin(const QString& id)
{
    // The owner is listed with the administrators but stays one: the
    // server keeps the owner's role whatever is asked.
    if (!m_group->ownerId.empty() && id == q(m_group->ownerId)) {
        CMessageBox::showMessage(QStringLiteral("提示"), QStringLiteral("不能移除群主的管理员角色"), this);
        return false;
    }
    // A group keeps at least one administrator; a removal already asked
    // counts as done.
    if (adminsStaying() <= 1) {
        CMessageBox::showMessage(QStringLiteral("提示"), QStringLiteral("不能移除唯一管理员角色"), this);
        return false;
    }
    CCommonListItem* row = memberList()->itemById(id);
    if (!row)
        return false;
    if (!CMessageBox::showMessage(QStringLiteral("移除管理员角色"),
                                  QStringLiteral("是否要将%1移出管理员列表?").arg(row->text()), this, true, true, true))
        return false;
    groupContacts().delGroupAdmin(m_groupId.toStdWString(), oneId(id));
    m_removingAdmins.insert(id);
    return true;
}

bool CGroupSettingsBox::mayRemoveRow(const QString& id) const
{
    if (pageMode() != MemberPage)
        return true;
    // Nobody takes themself out here: the owner dismisses the group, the
    // others quit it.
    if (!m_selfId.empty() && id.toStdWString() == m_selfId)
        return false;
    // An administrator the owner named takes out ordinary members only,
    // as the server allows: not the owner or another administrator.
    if (m_role != CGroupMember::kAdminRole)
        return true;
    return !CGroupMember::managesGroup(m_group->memberRole(id.toStdWString()));
}

int CGroupSettingsBox::adminsStaying() const
{
    int staying = 0;
    for (const CGroupMember* member : m_group->members)
        staying += CGroupMember::managesGroup(member->role) && !m_removingAdmins.contains(q(member->id)) ? 1 : 0;
    return staying;
}

void CGroupSettingsBox::pruneRemovals()
{
    QSet<QString> members;
    QSet<QString> admins;
    for (const CGroupMember* member : m_group->members) {
        members.insert(q(member->id));
        if (CGroupMember::managesGroup(member->role))
            admins.insert(q(member->id));
    }
    m_removingMembers.intersect(members);
    m_removingAdmins.intersect(admins);
}

void CGroupSettingsBox::addMembersClicked()
{
    if (refuseWhileDeleting())
        return;
    // People already in the group show ticked and disabled, so the request
    // holds only the new ones.
    QStringList members;
    for (const CGroupMember* member : m_group->members)
        members.append(q(member->id));
    CCreateGroupBox dialog(this);
    dialog.setWindowTitle(QStringLiteral("添加成员"));
    dialog.setMemberIds(members);
    dialog.showCenter();
    dialog.exec();
    if (!dialog.isConfirmed())
        return;
    std::list<std::wstring> ids;
    for (const QString& id : dialog.selectedIds()) {
        if (!id.isEmpty() && !members.contains(id))
            ids.push_back(id.toStdWString());
    }
    if (!ids.empty())
        groupContacts().addGroupMember(m_groupId.toStdWString(), ids);
}

void CGroupSettingsBox::addAdminsClicked()
{
    if (refuseWhileDeleting())
        return;
    CSelGroupAdminsWin picker(this);
    picker.loadGroup(m_groupId);
    picker.showCenter();
    picker.exec();
    if (!picker.isConfirmed())
        return;
    const std::list<std::wstring> ids = picker.chosenIds();
    if (!ids.empty())
        groupContacts().addGroupAdmin(m_groupId.toStdWString(), ids);
}

void CGroupSettingsBox::showMemberMenu()
{
    CCommonList* list = memberList();
    CCommonListItem* row = list->itemAt(list->viewport()->mapFromGlobal(QCursor::pos()));
    if (!row)
        row = list->contextMenuItem();
    if (!row || row->itemType() == ItemTypeLabel)
        return;
    m_menuRowId = row->id();
    ContactsMenu::run(this, {{QStringLiteral("查看资料"), [this] { onDataAction(false); }}});
}

void CGroupSettingsBox::onDataAction(bool)
{
    if (m_menuRowId.isEmpty())
        return;
    if (IMainWinControl* mainWin = mainWinControl())
        mainWin->showPersonalDataWin(m_menuRowId, this);
}

void CGroupSettingsBox::onQuitGroup()
{
    CBaseGroupSettingsBox::onQuitGroup();
    if (!CMessageBox::showMessage(QStringLiteral("退出群组"), QStringLiteral("是否退出群组?"), this, true, true, true))
        return;
    awaitAnswers({UiNotifyModule::GroupQuit});
    groupContacts().quitGroup(m_groupId.toStdWString());
}

void CGroupSettingsBox::onDismissGroup()
{
    CBaseGroupSettingsBox::onDismissGroup();
    if (!CMessageBox::showMessage(QStringLiteral("解散群组"), QStringLiteral("是否解散群组?"), this, true, true, true))
        return;
    awaitAnswers({UiNotifyModule::GroupRemoved});
    groupContacts().delGroup(m_groupId.toStdWString());
}

void CGroupSettingsBox::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                               CDataBase* payload)
{
    const bool membersChange = module == UiNotifyModule::MembersAdded || module == UiNotifyModule::MembersRemoved
                               || module == UiNotifyModule::AdminsAdded || module == UiNotifyModule::AdminsRemoved;
    if (m_groupId.isEmpty() || q(text) != m_groupId)
        return;
    const bool ownAnswer = module == UiNotifyModule::GroupSettingsChanged || module == UiNotifyModule::GroupModified
                           || module == UiNotifyModule::GroupQuit || module == UiNotifyModule::GroupRemoved;
    if (ownAnswer && m_awaited.contains(module)) {
        answered(module, subCode == UiNotifyResult::Succeeded, text2);
        return;
    }
    if (subCode == UiNotifyResult::Succeeded
        && (module == UiNotifyModule::GroupQuit || module == UiNotifyModule::GroupRemoved)) {
        // Gone by someone else's hand or another device: nothing is left to set.
        close();
        return;
    }
    if (subCode == UiNotifyResult::Failed && membersChange) {
        // The server refused: the rows asked for come back, and the reason shows.
        if (module == UiNotifyModule::MembersRemoved)
            m_removingMembers.clear();
        else if (module == UiNotifyModule::AdminsRemoved)
            m_removingAdmins.clear();
        const QSet<QString>& removing = pageMode() == AdminPage ? m_removingAdmins : m_removingMembers;
        for (CCommonListItem* row : memberList()->items()) {
            if (isRowPending(row) && !removing.contains(row->id())) {
                setRowPending(row, false);
                showRowDelete(row, isDeleteMode() && mayRemoveRow(row->id()));
            }
        }
        // No modal loop here: it would hold this window's later
        // notifications until the box closed.
        if (!text2.empty())
            CMessageBox::showNotice(QStringLiteral("提示"), q(text2), this);
        return;
    }
    if (subCode != UiNotifyResult::Succeeded || (module != UiNotifyModule::GroupChanged && !membersChange))
        return;
    auto* group = uiPayload<CGroup>(module, subCode, payload);
    if (!group || q(group->id) != m_groupId)
        return;
    m_group->copy(*group);
    pruneRemovals();
    // A group that was not stored when the dialog opened is shown from the
    // server's first answer; until then "确定" has nothing to send.
    if (!m_loaded && module == UiNotifyModule::GroupChanged)
        fillSettings();
    else if (m_loaded)
        applyOwnRole(); // made an administrator, or no longer one, meanwhile
    fillMembers();
    // The delete buttons follow the role as it is now; a role without
    // "删除" leaves delete mode.
    if (isDeleteMode())
        setDeleteMode(deleteButton()->isVisibleTo(this));
}
