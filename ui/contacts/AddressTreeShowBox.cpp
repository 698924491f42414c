#include "ui/contacts/AddressTreeShowBox.h"
#include "foundation/StringUtil.h"

#include "model/Department.h"
#include "model/State.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ContactsMenu.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/contacts/OrgPersonItem.h"
#include "ui/contacts/UserPreViewWinEx.h"
#include "ui/kit/BoxLayout.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SkinManager.h"

#include <QHash>
#include <QSet>

namespace {

IContactsControl& contacts()
{
    return windowControls().contacts();
}

// The names of the departments above a row, outermost first, each followed
// by a backslash (as the card writes a post's department path): a deep
// department's tooltip names where it is.
QString pathAbove(const CCommonTree& tree, CCommonListItem* row)
{
    QString path;
    for (CCommonListItem* up = tree.parentItem(row); up; up = tree.parentItem(up))
        path.prepend(up->property("DeptName").toString() + QLatin1Char('\\'));
    return path;
}

// A department's tooltip: its text, after the way down to it when it is
// not at the top. A deep department's way is longer than a screen is wide:
// as rich text the tooltip wraps it, after any of its backslashes.
QString departmentToolTip(const QString& above, const QString& text)
{
    if (above.isEmpty())
        return plainToolTip(text);
    QString html = (above + text).toHtmlEscaped();
    html.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
    return QStringLiteral("<p>") + html + QStringLiteral("</p>");
}

} // namespace

CAddressTreeShowBox::CAddressTreeShowBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseAddressTreeShowBox(parent, flags)
{
}

QString CAddressTreeShowBox::departmentText(const QString& name, int online, int count, bool showOnline)
{
    if (showOnline)
        return QStringLiteral("%1(%2/%3)").arg(name).arg(online).arg(count);
    return QStringLiteral("%1(%2)").arg(name).arg(count);
}

void CAddressTreeShowBox::onFirstShow()
{
    fillDepartment(nullptr, nullptr);
    m_card = new CUserPreViewWinEx;
    m_card->hide();
    cardColumn()->addWidget(m_card, 1);
}

void CAddressTreeShowBox::setDepartmentProperties(CCommonListItem* row, const CDepartment& department)
{
    row->setProperty("DeptName", q(department.name));
    row->setProperty("UserCount", static_cast<int>(department.userCount));
    row->setProperty("isShowOnlineState", department.isShowOnlineState != 0);
}

CCommonListItem* CAddressTreeShowBox::createDepartmentRow(const CDepartment& department)
{
    auto* row = new CLabelItem;
    row->setId(q(department.id));
    setDepartmentProperties(row, department);
    return row;
}

void CAddressTreeShowBox::fillDepartment(const CDepartment* department, CCommonListItem* parent)
{
    if (!department) {
        CDepartment root;
        if (!contacts().getDepartment(root, std::wstring(), true))
            return;
        for (const CDepartment* child : root.children)
            fillDepartment(child, nullptr);
        return;
    }
    if (department->id.empty()) {
        for (const CDepartment* child : department->children)
            fillDepartment(child, nullptr);
        return;
    }
    const QString id = q(department->id);
    if (!parent && !department->parentId.empty()) {
        parent = m_tree->itemById(q(department->parentId));
        if (!parent)
            return;
    }
    QList<CCommonListItem*> rows = m_tree->itemsById(id);
    if (rows.isEmpty()) {
        CCommonListItem* row = createDepartmentRow(*department);
        m_tree->addGroupItem(row, parent);
        styleItem(row);
        rows.append(row);
    } else {
        // A department filled before keeps the rows of the people and
        // sub-departments it still has (opening a department of thousands
        // again builds nothing anew, and the user's place and selection in
        // it stay); only the rows of those gone are taken out.
        QSet<QString> still;
        for (const CUser* user : department->users)
            still.insert(q(user->id));
        for (const CDepartment* child : department->children)
            still.insert(q(child->id));
        bool removed = false;
        for (CCommonListItem* row : rows) {
            for (CCommonListItem* child : m_tree->childItems(row)) {
                if (!still.contains(child->id())) {
                    m_tree->removeRow(child->listItem());
                    removed = true;
                }
            }
        }
        if (removed)
            dropCardOfGonePerson();
    }
    // The department's rows are laid out once, after they are all in.
    const CListWidget::RowBatch batch(m_tree);
    for (CCommonListItem* row : rows) {
        setDepartmentProperties(row, *department);
        writeDepartmentText(id, row);
        // The rows under this row by id, so a department of thousands is
        // filled without looking through its rows for each person.
        QHash<QString, CCommonListItem*> children;
        for (CCommonListItem* child : m_tree->childItems(row)) {
            if (!children.contains(child->id()))
                children.insert(child->id(), child);
        }
        for (const CUser* user : department->users) {
            const QString userId = q(user->id);
            CCommonListItem*& person = children[userId];
            if (!person) {
                auto* created = new COrgPersonItem;
                created->setId(userId);
                created->setText(q(user->name));
                created->setAvatar(userId, 0);
                m_tree->addItem(created, row);
                styleItem(created);
                person = created;
            }
            writePersonState(userId, person);
            person->setText(q(user->name));
        }
        for (const CDepartment* child : department->children) {
            const QString childId = q(child->id);
            // A child row already under this row is kept in place; a new one
            // is created. An existing row elsewhere is never re-parented.
            CCommonListItem*& childRow = children[childId];
            if (!childRow) {
                childRow = createDepartmentRow(*child);
                m_tree->addGroupItem(childRow, row);
                styleItem(childRow);
            }
            setDepartmentProperties(childRow, *child);
            writeDepartmentText(childId, childRow);
        }
    }
    if (department->parentId.empty() && m_tree->count() > 0) {
        if (CCommonListItem* first = m_tree->itemOf(m_tree->item(0)))
            m_tree->setGroupOpenById(first->id(), true);
    }
}

void CAddressTreeShowBox::dropCardOfGonePerson()
{
    // The card shows someone no row of the tree stands for any more (taken
    // out of the organisation, or out of every department shown): the
    // column goes back to what it shows with nobody chosen. Someone moved to
    // a department that is shown keeps the card.
    if (!m_card || m_card->isHidden() || m_card->userId().isEmpty())
        return;
    if (m_tree->itemById(m_card->userId()))
        return;
    cardColumn()->showWidget(logoPlaceholder());
}

void CAddressTreeShowBox::writeDepartmentText(const QString& id, CCommonListItem* row)
{
    QList<CCommonListItem*> rows;
    if (row)
        rows.append(row);
    else
        rows = m_tree->itemsById(id);
    for (CCommonListItem* target : rows) {
        if (target->itemType() != ItemTypeLabel)
            continue;
        const bool showOnline = target->property("isShowOnlineState").toBool();
        const int online = showOnline ? contacts().onlineCount(id.toStdWString()) : 0;
        const QString text = departmentText(target->property("DeptName").toString(), online,
                                            target->property("UserCount").toInt(), showOnline);
        target->setText(text);
        target->setToolTip(departmentToolTip(pathAbove(*m_tree, target), text));
    }
}

void CAddressTreeShowBox::writePersonState(const QString& userId, CCommonListItem* row)
{
    QList<CCommonListItem*> rows;
    if (row)
        rows.append(row);
    else
        rows = m_tree->itemsById(userId);
    if (rows.isEmpty())
        return;
    // The same rule as the department count: online only with status 0.
    const bool online = contacts().getState(userId.toStdWString()) == PresenceOnline;
    for (CCommonListItem* target : rows) {
        if (auto* person = qobject_cast<COrgPersonItem*>(target))
            person->setOnline(online);
    }
}

void CAddressTreeShowBox::updatePresence(const CState* state)
{
    if (!state)
        return;
    writePersonState(q(state->id), nullptr);
    for (const std::wstring& path : state->paths) {
        for (const QString& part : q(path).split(QLatin1Char(',')))
            writeDepartmentText(part, nullptr);
    }
}

void CAddressTreeShowBox::updatePresenceList(const std::vector<CState*>& states)
{
    for (const CState* state : states)
        updatePresence(state);
}

void CAddressTreeShowBox::onItemClicked(CCommonListItem* item)
{
    if (!item)
        return;
    if (item->itemType() == ItemTypeLabel) {
        if (!m_tree->isItemOpen(item))
            return;
        CDepartment department;
        if (contacts().getDepartment(department, item->id().toStdWString(), true))
            fillDepartment(&department, nullptr);
    } else if (qobject_cast<COrgPersonItem*>(item)) {
        CUser user;
        if (!contacts().getUser(user, item->id().toStdWString(), true) || !m_card)
            return;
        cardColumn()->showWidget(m_card);
        m_card->setUser(item->id(), nullptr);
    }
}

void CAddressTreeShowBox::onItemDoubleClicked(CCommonListItem* item)
{
    if (item && qobject_cast<COrgPersonItem*>(item))
        MainWinCalls::openSession(item->id(), 0);
}

void CAddressTreeShowBox::showListMenu()
{
    CCommonListItem* row = m_tree->contextMenuItem();
    if (!row || !ContactsMenu::canOfferAddFriend(row))
        return;
    ContactsMenu::run(this, {{QStringLiteral("添加好友"), [this] { onAddFriend(); }}});
}

void CAddressTreeShowBox::onAddFriend()
{
    if (CCommonListItem* row = m_tree->contextMenuItem())
        MainWinCalls::showAddFriendWin(row->id());
}

void CAddressTreeShowBox::showEvent(QShowEvent* event)
{
    CBaseAddressTreeShowBox::showEvent(event);
    contacts().subscribeState();
}

void CAddressTreeShowBox::hideEvent(QHideEvent* event)
{
    CBaseAddressTreeShowBox::hideEvent(event);
    contacts().cancelSubscribe();
}

void CAddressTreeShowBox::notify(int module, int subCode, const std::wstring& /*text*/,
                                 const std::wstring& /*text2*/, CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    switch (module) {
    case UiNotifyModule::StructureLoaded:
        fillDepartment(uiPayload<CDepartment>(module, subCode, payload), nullptr);
        break;
    case UiNotifyModule::PresenceLoaded:
        updatePresenceList(uiPayloadEntries<CState>(module, subCode, payload));
        break;
    case UiNotifyModule::PresenceChanged:
        updatePresence(uiPayload<CState>(module, subCode, payload));
        break;
    default:
        break;
    }
}
