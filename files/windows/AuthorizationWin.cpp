/*
 * Lets the user edit who holds each of three roles on a shared folder and sends only the
 * differences on OK. Load requests go out per role and their answers come back through notify,
 * which fills the role's list and remembers the rights the server reported. Adding and deleting
 * rows changes the lists alone; OK compares them with the remembered rights. A commit runs in two
 * steps, adds first and then one delete, and m_committing decides which answers notify accepts
 * meanwhile. Load results are kept per list, because the three tabs share one message area.
 */
#include "files/windows/AuthorizationWin.h"
#include "ui/kit/FrameHelpers.h"

#include "files/windows/AuthorizationList.h"
#include "foundation/gui/UserDialogs.h"
#include "model/CloudShareRole.h"
#include "network/UiNotify.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/SelectTreeWin.h"
#include "ui/kit/CommonListItem.h"
#include "ui/kit/RadioLabel.h"
#include "ui/kit/UserMenu.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <utility>

namespace {

// Load answers name their role by these keys. The constructor ties each key to a list by position,
// so their order must follow the tab order.
const QString kManagerKey = QStringLiteral("pan_category_manager");
const QString kMemberKey = QStringLiteral("pan_category_member");
const QString kObserverKey = QStringLiteral("pan_category_observer");

} // namespace

CAuthorizationWin::CAuthorizationWin(QWidget* parent)
    : CBaseAuthorizationWin(parent)
{
    setWindowKey(this, QStringLiteral("AuthorizationWin"));
    const QStringList keys{kManagerKey, kMemberKey, kObserverKey};
    for (int role = 0; role < keys.size(); ++role) {
        CAuthorizationList* rights = list(role);
        // The lists stay disabled until an answer for role 0 enables all three; an answer for
        // another role enables only its own list.
        rights->setEnabled(false);
        m_roleLists.insert(keys.at(role), rights);
        m_listRole.insert(rights, role);
        m_loaded.insert(rights, false);
        m_listState.insert(rights, qMakePair(int(Message), QString()));
    }
}

IUserDialogs& CAuthorizationWin::dialogs() const
{
    return m_dialogs ? *m_dialogs : userDialogs();
}

// For "X:\Team\共享\Docs" the match starts at index 8, the separator before it is at 7, and the
// label shows "\共享\Docs". The whole path is kept in the SharePath property, which the requests
// use.
void CAuthorizationWin::setSharePath(const QString& diskPath)
{
    setProperty("SharePath", diskPath);
    // The path shown starts at the separator before "共享" (else at the last
    // one), so the share's name with its token digits is never shown. Paths
    // handed over on this desktop may use "/" as well as "\\".
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    // The separator is part of the pattern, so a folder such as "共享资料" does not match.
    static const QRegularExpression shared(QStringLiteral("共享[\\\\/]"));
    const int sharedAt = diskPath.indexOf(shared);
    // A match at index 0 has nothing before it and gives -1, which shows the whole path. Searching
    // from sharedAt - 1 would then mean searching from the end of the string.
    const int from = sharedAt >= 0 ? (sharedAt > 0 ? diskPath.lastIndexOf(separator, sharedAt - 1) : -1)
                                   : diskPath.lastIndexOf(separator);
    pathLabel()->setText(from >= 0 ? diskPath.mid(from) : diskPath);
}

// The tab index is cast straight to ShareRole, so the two numberings must agree. The answer
// arrives later in notify; Loading is shown on the current tab, whichever role is asked for.
void CAuthorizationWin::requestRights(int role)
{
    if (sharePath().isEmpty())
        return;
    setLoadState(Loading);
    windowControls().files().listCloudAuthorization(sharePath().toStdWString(), static_cast<ShareRole>(role));
}

void CAuthorizationWin::onFirstShow()
{
    tab(0)->click();
    requestRights(0);
}

// A loaded tab is not requested again, which keeps rows the user has added or removed but not yet
// committed. Its saved state has to be applied again because the message area may still show
// another tab's text.
void CAuthorizationWin::onTabSelected(int id)
{
    showList(id);
    CAuthorizationList* shown = currentList();
    if (m_loaded.value(shown)) {
        const QPair<int, QString> state = m_listState.value(shown);
        setLoadState(state.first, state.second);
        return;
    }
    loadCurrentTab();
}

void CAuthorizationWin::loadCurrentTab()
{
    requestRights(currentRole());
}

// The state is recorded for any list but displayed only for the visible one, so an answer for a
// hidden tab does not disturb what the user sees.
void CAuthorizationWin::saveState(CAuthorizationList* rights, int state, const QString& text)
{
    m_listState.insert(rights, qMakePair(state, text));
    if (rights == currentList())
        setLoadState(state, text);
}

// Load answers are dropped during a commit, since refilling a list would discard the edits being
// sent. Add and remove answers count only during a commit.
void CAuthorizationWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
    CDataBase* payload)
{
    if (module != UiNotifyModule::CloudRightsLoaded && module != UiNotifyModule::CloudRightsAdded
        && module != UiNotifyModule::CloudRightsRemoved)
        return;
    const bool ok = subCode == UiNotifyResult::Succeeded;
    if (ok && module == UiNotifyModule::CloudRightsLoaded) {
        if (!m_committing)
            onRightsLoaded(text, payload);
        return;
    }
    if (module != UiNotifyModule::CloudRightsLoaded) {
        // Only answers to this window's own requests count.
        if (m_committing)
            onCommitAnswer(ok, text2);
        return;
    }
    // A failed load leaves m_loaded alone, so a tab that has not loaded yet asks again when it is
    // next selected.
    if (!m_committing)
        saveState(currentList(), Message, QString::fromStdWString(text2));
}

// Replaces the list's rows with the server's, so uncommitted edits in that list are lost. The
// payload is cast unchecked: a successful load under a role key must carry a CCloudShareRole.
void CAuthorizationWin::onRightsLoaded(const std::wstring& roleKey, CDataBase* payload)
{
    if (roleKey == L"001") {
        if (m_refusalTold)
            return;
        m_refusalTold = true;
        // Told without a modal loop (this comes in a notification handler),
        // once the window is closed: a box owned by it would go with it.
        close();
        dialogs().showNotice(tr("提示"), tr("您没有对该文件夹的授权权限"), nullptr);
        return;
    }
    CAuthorizationList* rights = m_roleLists.value(QString::fromStdWString(roleKey));
    if (roleKey.empty() || !payload || !rights)
        return;
    rights->setEnabled(true);
    if (m_listRole.value(rights) == 0) {
        list(1)->setEnabled(true);
        list(2)->setEnabled(true);
    }
    rights->clearMembers();
    const auto* role = static_cast<const CCloudShareRole*>(payload);
    QList<QPair<QString, QString>> loaded;
    for (const CShareMember* member : role->members) {
        const QString id = QString::fromStdWString(member->id);
        const QString rightId = QString::fromStdWString(member->entryId);
        // Every right is remembered, even when its identity already has a row. If identity 7 comes
        // with rights 12 and 13, the row carries 12, and the next OK finds 13 different from the
        // row's right and deletes it.
        loaded.append(qMakePair(id, rightId));
        if (!rights->row(id)) {
            rights->addRow(id, QString::fromStdWString(member->name), QString::fromStdWString(member->departmentPath),
                member->identityType != 1, rightId);
        }
    }
    m_loadedRights.insert(rights, loaded);
    m_loaded.insert(rights, true);
    if (role->members.empty())
        saveState(rights, Message, tr("没有符合条件人员!"));
    else
        saveState(rights, Lists, QString());
}

// Runs the picker modally. On cancel, picked is left untouched; otherwise the entries are appended
// to it.
bool CAuthorizationWin::pickMembers(const QStringList& checkedIds, QList<PickedMember>& picked)
{
    CSelectTreeWin picker(this);
    picker.setSelectGroupEabled(true);
    picker.setCheckedIds(checkedIds);
    picker.exec();
    if (!picker.isConfirmed())
        return false;
    for (CCommonListItem* item : picker.selectedList())
        picked.append({item->id(), item->text(), item->subText(), item->isGroup()});
    return true;
}

// The picker only adds: unticking a listed member does not remove the row. Existing rows are
// skipped, so they keep their right id.
void CAuthorizationWin::onAddBtnClicked()
{
    CAuthorizationList* rights = currentList();
    QList<PickedMember> picked;
    if (!pickMembers(rights->memberIds(), picked))
        return;
    for (const PickedMember& member : picked) {
        if (member.id.isEmpty() || rights->row(member.id))
            continue;
        // The empty right id marks the row as new, which is how OK finds what to add.
        rights->addRow(member.id, member.name, member.subText, member.department, QString());
        // One identity holds one role at a time.
        removeFromOtherLists(member.id, rights);
    }
    saveState(rights, Lists, QString());
}

// Only the rows go. The old right stays in m_loadedRights, and that is what makes OK delete it.
void CAuthorizationWin::removeFromOtherLists(const QString& id, CAuthorizationList* keep)
{
    for (int role = 0; role < 3; ++role) {
        if (list(role) != keep)
            list(role)->removeItemById(id);
    }
}

void CAuthorizationWin::onWinDelBtnClick()
{
    CAuthorizationList* rights = currentList();
    CCommonListItem* current = rights->currentItem();
    if (!current) {
        dialogs().showMessage(tr("提示"), tr("请先选择要删除的人员"), this, false, false, true, QString(), QString());
        return;
    }
    // Role 0 must keep at least one member, so its last row cannot be deleted here.
    if (currentRole() == 0 && rights->memberCount() < 2) {
        dialogs().showMessage(tr("提示"), tr("不能删除唯一的管理员"), this, false, false, true, QString(), QString());
        return;
    }
    // Nothing is sent yet. A loaded row's right is deleted on OK, while a row added since loading
    // just disappears.
    if (dialogs().showMessage(tr("提示"), tr("是否确认删除%1的权限？").arg(current->text()), this, false, true, true,
            QString(), QString()))
        rights->removeItemById(current->id());
}

void CAuthorizationWin::onItemContextMenu()
{
    auto* row = qobject_cast<CAuthorizationListItem*>(currentList()->currentItem());
    if (!row || row->isDepartment())
        return;
    if (CUserMenu* menu = CUserMenu::instance())
        menu->showMenu(row->id(), true, false, false);
}

// Suppose person 7 held right 12 under role 0 and was moved to role 1. Role 0 has no row for 7, so
// 12 is marked for removal; the row under role 1 has no right id, so an add for role 1 with
// persons "7" is queued. That makes two expected requests.
void CAuthorizationWin::onOkBtnClicked()
{
    // A right goes when its identity is no longer listed under that role;
    // a person moved to another role loses the old right.
    QStringList removed;
    for (int role = 0; role < 3; ++role) {
        CAuthorizationList* rights = list(role);
        for (const QPair<QString, QString>& right : m_loadedRights.value(rights)) {
            CAuthorizationListItem* row = rights->row(right.first);
            if ((!row || row->rightId() != right.second) && !right.second.isEmpty())
                removed.append(right.second);
        }
    }
    struct Add
    {
        int role;
        QString persons;
        QString departments;
    };
    QList<Add> adds;
    for (int role = 0; role < 3; ++role) {
        QStringList persons;
        QStringList departments;
        CAuthorizationList* rights = list(role);
        for (const QString& id : rights->memberIds()) {
            CAuthorizationListItem* row = rights->row(id);
            if (!row || !row->rightId().isEmpty())
                continue;
            (row->isDepartment() ? departments : persons).append(id);
        }
        if (!persons.isEmpty() || !departments.isEmpty())
            adds.append({role, persons.join(QLatin1Char(',')), departments.join(QLatin1Char(','))});
    }
    // One request per role with new rows, plus a single one for all deletions together.
    m_expected = adds.size() + (removed.isEmpty() ? 0 : 1);
    m_done = 0;
    m_sent = 0;
    m_answered = 0;
    m_commitFailed = false;
    m_commitError.clear();
    m_pendingDelete = removed.join(QLatin1Char(','));
    if (m_expected == 0) {
        close();
        return;
    }
    setLoadState(Busy);
    // Must be set before anything is sent, because notify ignores add and remove answers while it
    // is false.
    m_committing = true;
    IFilesControl& files = windowControls().files();
    for (const Add& add : adds) {
        ++m_sent;
        files.addCloudAuthorization(sharePath().toStdWString(), add.persons.toStdWString(),
            add.departments.toStdWString(), static_cast<ShareRole>(add.role));
    }
    // A moved person's old right goes only once the new one is in: a failed
    // add must not leave them with no right at all.
    if (adds.isEmpty())
        sendPendingDelete();
}

void CAuthorizationWin::sendPendingDelete()
{
    if (m_pendingDelete.isEmpty())
        return;
    // Emptying the string as it is taken makes the deletion go out once; onCommitAnswer reads a
    // non-empty string as a deletion still to be sent.
    const QString ids = std::exchange(m_pendingDelete, QString());
    ++m_sent;
    windowControls().files().deleteCloudAuthorization(ids.toStdWString());
}

// With two adds and a deletion, m_expected is 3 and m_sent starts at 2. The second good answer
// sends the deletion, raising m_sent to 3, and the third closes the window. If an add fails, the
// deletion is not sent, and the first error is the one shown.
void CAuthorizationWin::onCommitAnswer(bool ok, const std::wstring& error)
{
    ++m_answered;
    if (ok) {
        ++m_done;
    } else if (!m_commitFailed) {
        m_commitFailed = true;
        m_commitError = QString::fromStdWString(error);
    }
    // The outcome is known once every request sent has its answer.
    if (m_answered < m_sent)
        return;
    if (!m_commitFailed && !m_pendingDelete.isEmpty()) {
        sendPendingDelete();
        return;
    }
    // Has to be cleared before the roles are read again below, or notify would drop the load
    // answers.
    m_committing = false;
    if (!m_commitFailed && m_done == m_expected) {
        close();
        return;
    }
    // The window stays; every role is read again, so rows whose add went
    // through carry their rights and are not added twice by the next OK.
    m_pendingDelete.clear();
    if (!m_commitError.isEmpty())
        dialogs().showNotice(tr("提示"), m_commitError, this);
    setLoadState(Idle);
    for (int role = 0; role < 3; ++role)
        m_loaded.insert(list(role), false);
    for (int role = 0; role < 3; ++role) {
        if (role != currentRole())
            requestRights(role);
    }
    requestRights(currentRole());
}
