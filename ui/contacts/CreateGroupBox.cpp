/*
 * Fills the create-group dialog and turns a confirmed selection into a chat. Requests go out
 * through contactsControl(); notify() hands successful replies to the functions that fill the
 * friend list, the organisation and partner trees and the search list. Those functions mostly add
 * or update rows instead of rebuilding, so a late or repeated reply keeps existing ticks.
 * createGroupChat() runs the whole sequence: preset ids, modal dialog, plan, then opening a
 * session or asking for a group. Preset ids must be set before the first show, because rows read
 * them when they are created.
 */
#include "ui/contacts/CreateGroupBox.h"
#include "foundation/StringUtil.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/ModuleConfig.h"
#include "model/DataList.h"
#include "model/Department.h"
#include "model/Entrance.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/BaseCreateGroupTreeShowBox.h"
#include "ui/contacts/FriendLetters.h"
#include "ui/contacts/ListSearch.h"
#include "ui/contacts/MainWinCalls.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"

#include <QSet>

namespace {

IContactsControl& contactsControl()
{
    return windowControls().contacts();
}

// Caps only the texts joined into the group's name, not the members: with twelve rows selected,
// nine texts form the name and all twelve ids still join.
constexpr int kNameTexts = 9;

} // namespace

CCreateGroupBox::CCreateGroupBox(QWidget* parent)
    : CBaseCreateGroupBox(parent)
{
    setWindowTitle(QStringLiteral("发起群聊"));
    setRadius(3);
    setResizeDisabled(true);
    applyMenuConfig();
}

CCreateGroupBox::~CCreateGroupBox() = default;

// Replaces the earlier preset ids. Rows that already exist are not updated, since
// createContactRow() and createDepartmentRow() look at the presets only while making a row.
void CCreateGroupBox::setMemberIds(const std::list<std::wstring>& ids)
{
    m_presetIds.clear();
    for (const std::wstring& id : ids)
        m_presetIds.append(q(id));
}

void CCreateGroupBox::applyMenuConfig()
{
    CCommonList* list = getMainList();
    // Both entries start hidden, so one that the configuration does not list, or a missing
    // environment, leaves it out of sight.
    entry(0)->listItem()->setHidden(true);
    entry(1)->listItem()->setHidden(true);
    CLocalEnvironment* environment = windowControls().account().localEnvironment();
    if (!environment)
        return;
    const ModuleConfigInfo config = environment->moduleConfig().get();
    // The index counts configured items, including those without a row here. The target is capped
    // at 1, so an item at index 2 is also moved to 1.
    int index = 0;
    for (const CModuleItem& item : config.addbookMenu) {
        if (CSimpleHeadItem* row = entryByKey(q(item.key))) {
            list->moveItem(row, qMin(index, 1));
            // An empty configured text keeps the entry's built-in caption.
            if (!item.text.empty())
                row->setText(q(item.text));
            list->setItemHidden(row, !item.visible);
        }
        ++index;
    }
}

void CCreateGroupBox::onFirstShow()
{
    CBaseCreateGroupBox::onFirstShow();
    fillFriends();
    buildOrganisationTree(nullptr);
    // Set last on purpose: fillFriends() passes !m_firstShown to getFriends(), so the call above
    // passes true and later ones pass false.
    m_firstShown = true;
}

// Makes the person row shared by friends, departments, partners and search results. The row is
// neither inserted nor styled here; the caller does both, in that order.
CCommonListItem* CCreateGroupBox::createContactRow(const QString& id, const QString& name, bool enabled)
{
    auto* row = new CSimpleHeadItem;
    row->setId(id);
    row->setText(name);
    row->setCheckBoxVisible(true);
    // The tick follows the current selection, so someone picked in one list appears ticked when
    // their row is made in another.
    row->setChecked(isSelected(id), false);
    // Both conditions must hold: a preset person stays locked even when the caller passes enabled
    // as true.
    row->setCheckBoxEnabled(enabled && !isPreset(id));
    row->setAvatar(id, 0);
    return row;
}

void CCreateGroupBox::fillFriends()
{
    EntityList<CUser> friends;
    contactsControl().getFriends(friends, !m_firstShown);
    // These are borrowed pointers into friends, which has to outlive the grouping and the loop
    // over its sections.
    QList<const CUser*> users;
    for (const auto& user : friends)
        users.append(user.get());
    CCommonList* list = getMainList();
    // Rows are matched by kind and id, never by where they stood: a row that
    // is kept (with its tick) moves to its place, a new one is made there,
    // and rows of people who are no longer friends go.
    const auto findRow = [list](int type, const QString& id) -> CCommonListItem* {
        // The kind is compared as well as the id, because a letter heading's id, such as "A",
        // could equal a person's. Rows before reserveIndex() are not friend rows and are passed
        // over.
        for (CCommonListItem* row : list->items(id)) {
            if (row->itemType() == type && list->row(row) >= list->reserveIndex())
                return row;
        }
        return nullptr;
    };
    QSet<CCommonListItem*> kept;
    // Counts headings and people together, from the first row after the reserved ones. Anna and
    // Bob give A at 0, Anna at 1, B at 2 and Bob at 3.
    int position = 0;
    const auto place = [&](CCommonListItem* row, bool created) {
        if (created) {
            list->insertItem(position, row);
            styleListItem(row);
        } else {
            // moveItem() gets the absolute row while insertItem() gets the relative one: with
            // three reserved rows, position 2 is passed as 5 here and as 2 above.
            list->moveItem(row, list->reserveIndex() + position);
        }
        kept.insert(row);
        ++position;
    };
    for (const FriendLetterSection& section : groupFriendsByLetter(users)) {
        CCommonListItem* letter = findRow(ItemTypeLabel, section.letter);
        const bool newLetter = letter == nullptr;
        if (newLetter) {
            auto* created = new CLabelItem;
            created->setId(section.letter);
            created->setText(section.letter);
            created->setItemFlags(0);
            letter = created;
        }
        place(letter, newLetter);
        for (const CUser* user : section.friends) {
            const QString id = q(user->id);
            CCommonListItem* row = findRow(ItemTypeSimpleHead, id);
            // A kept row only has its name refreshed; its tick and check box state stay as they
            // were. groupFlag() is consulted for new rows only.
            const bool newRow = row == nullptr;
            if (newRow)
                row = createContactRow(id, q(user->name), contactsControl().groupFlag(user));
            else
                row->setText(q(user->name));
            place(row, newRow);
        }
    }
    // Must follow the placing loop, as kept is complete only then. With no friends at all it is
    // empty, and every heading and person row after the reserved ones goes.
    for (CCommonListItem* row : list->items()) {
        if (list->row(row) >= list->reserveIndex() && !kept.contains(row)
            && (row->itemType() == ItemTypeLabel || row->itemType() == ItemTypeSimpleHead))
            list->removeItem(row);
    }
}

CCommonListItem* CCreateGroupBox::createDepartmentRow(const CDepartment& department, CCommonListItem* parent)
{
    const QString id = q(department.id);
    auto* row = new CLabelItem;
    row->setId(id);
    row->setText(q(department.name));
    row->setProperty("DeptName", q(department.name));
    // An unset property reads as false, so departments show no check box unless the dialog has
    // been given this property.
    row->setCheckBoxVisible(property("isSelectDeptEableed").toBool());
    row->setChecked(isSelected(id), true);
    row->setCheckBoxEnabled(!isPreset(id));
    organisationTree()->addGroupItem(row, parent);
    styleListItem(row);
    return row;
}

// Adds one department's row, people and direct child rows to the tree. Null means start from the
// root held by the contacts control. Existing people are skipped and nothing is removed, so the
// same department can be built repeatedly.
void CCreateGroupBox::buildOrganisationTree(const CDepartment* department)
{
    CCommonTree* tree = organisationTree();
    if (!department) {
        CDepartment root;
        if (contactsControl().getDepartment(root, std::wstring(), false))
            buildOrganisationTree(&root);
        return;
    }
    // A department without an id is only a container: it gets no row, and its children are each
    // built in its place.
    if (department->id.empty()) {
        for (const CDepartment* child : department->children)
            buildOrganisationTree(child);
        return;
    }
    CCommonListItem* parent = nullptr;
    if (!department->parentId.empty()) {
        parent = tree->itemById(q(department->parentId));
        // A department whose parent has no row yet is dropped, not put at the top level. It can be
        // built once the parent's row exists.
        if (!parent)
            return;
    }
    // One id may have several rows; each of them is updated and filled.
    QList<CCommonListItem*> rows = tree->itemsById(q(department->id));
    if (rows.isEmpty())
        rows.append(createDepartmentRow(*department, parent));
    // The department's rows are laid out once, after they are all in.
    const CListWidget::RowBatch batch(tree);
    for (CCommonListItem* row : rows) {
        row->setText(q(department->name));
        row->setProperty("DeptName", q(department->name));
        // The ids under this row, so a department of thousands is filled
        // without looking through its rows for each person.
        QSet<QString> present;
        for (CCommonListItem* child : tree->childItems(row))
            present.insert(child->id());
        for (const CUser* user : department->users) {
            const QString userId = q(user->id);
            // Looks only under this row, so a person may stand in several departments. Adding the
            // id below also stops a user listed twice in one department from getting two rows.
            if (present.contains(userId))
                continue;
            // The cast holds because createContactRow() makes nothing but CSimpleHeadItem rows.
            auto* person = static_cast<CSimpleHeadItem*>(createContactRow(userId, q(user->name),
                                                                          contactsControl().groupFlag(user)));
            person->setHeadSize(30, 30);
            person->setFixedWidth(280);
            tree->addItem(person, row);
            styleListItem(person);
            present.insert(userId);
        }
        for (const CDepartment* child : department->children) {
            const QString childId = q(child->id);
            // Unlike people, a child department is looked for in the whole tree. Only its row is
            // made here; its own people and children come when it is built in turn.
            if (!present.contains(childId) && !tree->itemById(childId)) {
                createDepartmentRow(*child, row);
                present.insert(childId);
            }
        }
    }
    // After a top-level department is built, the tree's first group is opened, whichever
    // department that is.
    if (department->parentId.empty() && tree->count() > 0) {
        if (CCommonListItem* first = tree->itemOf(tree->item(0)))
            tree->setGroupOpenById(first->id(), true);
    }
}

void CCreateGroupBox::onBooksTreeGroupClick(CCommonListItem* item)
{
    CBaseCreateGroupBox::onBooksTreeGroupClick(item);
    // The open state is read after the base handler has run, so only a department left open by the
    // click is fetched.
    if (!item || item->itemType() != ItemTypeLabel || !organisationTree()->isItemOpen(item))
        return;
    CDepartment department;
    if (contactsControl().getDepartment(department, item->id().toStdWString(), true))
        buildOrganisationTree(&department);
}

void CCreateGroupBox::onPartnerEntryShown()
{
    // Asks again on each showing until at least one row has arrived.
    if (partnerTree()->count() == 0)
        contactsControl().getPartners();
}

void CCreateGroupBox::onGroupTreeGroupClick(CCommonListItem* item)
{
    CBaseCreateGroupBox::onGroupTreeGroupClick(item);
    // Sent on every click of a company row, whether it opens or closes; addPartnerRows() drops the
    // people already listed.
    if (item && item->itemType() == ItemTypeLabel)
        contactsControl().getPartnerUsers(item->id().toStdWString());
}

// Accepts companies and people mixed, but a company must come before its people: a person whose
// companies have no row yet is skipped. Null entries fail both casts and are skipped too.
void CCreateGroupBox::addPartnerRows(const std::vector<CDataBase*>& entries)
{
    CCommonTree* tree = partnerTree();
    for (CDataBase* entity : entries) {
        if (auto* company = dynamic_cast<CEntrance*>(entity)) {
            const QString id = q(company->id);
            if (id.isEmpty() || tree->itemById(id))
                continue;
            auto* row = new CLabelItem;
            row->setId(id);
            row->setText(q(company->name));
            row->setEnabled(!isPreset(id));
            tree->addGroupItem(row, nullptr);
            styleListItem(row);
            continue;
        }
        auto* user = dynamic_cast<CUser*>(entity);
        if (!user)
            continue;
        const QString userId = q(user->id);
        if (userId.isEmpty() || tree->itemById(userId))
            continue;
        // Takes the first company that has a row: with companies X, Y and Z of which only Y and Z
        // are shown, the person goes under Y alone. The type check keeps a person's row with the
        // same id from serving as a company.
        for (const CEntrance* unit : user->entrances) {
            CCommonListItem* company = tree->itemById(q(unit->id));
            if (!company || company->itemType() != ItemTypeLabel)
                continue;
            CCommonListItem* row = createContactRow(userId, q(user->name), true);
            tree->addItem(row, company);
            styleListItem(row);
            break;
        }
    }
}

void CCreateGroupBox::onSearchItemClicked(const QString& /*id*/, const QVariant& /*params*/) {}

void CCreateGroupBox::onSearKeyChanged(const QString& key)
{
    CBaseCreateGroupBox::onSearKeyChanged(key);
    if (key.isEmpty())
        return;
    // Set before the request, so a result handled during the call would not be overwritten by the
    // running state.
    setSearchState(SearchRunning);
    contactsControl().searchUser(key.toStdWString());
}

void CCreateGroupBox::showSearchResults(const std::vector<CSession*>& sessions, const QString& key)
{
    // A reply for "li" that arrives when the box already reads "lin" is ignored, otherwise it
    // would fill the list with hits for the wrong text.
    if (key != searchBar()->text())
        return;
    ListSearch::HitRows rows;
    rows.firstHit = [this] { setSearchState(SearchResults); };
    // Preset ids are checked here too, so no one is added twice.
    rows.makeRow = [this](const CSession& hit) {
        const QString id = q(hit.id);
        return createContactRow(id, q(hit.name), contactsControl().canTalkTo(hit.id));
    };
    rows.added = [this](CCommonListItem* row) { styleListItem(row); };
    if (!ListSearch::fillPersonHits(searchList(), sessions, rows))
        setSearchState(SearchNoResult);
}

void CCreateGroupBox::onCreateResultsItem(CCommonListItem* item)
{
    auto* row = qobject_cast<CSimpleHeadItem*>(item);
    if (!row)
        return;
    const QString department = row->property("deptName").toString();
    if (department.isEmpty()) {
        row->setAvatar(row->id(), 0);
        // When no record is found, the row keeps the text it came with.
        CUser user;
        if (contactsControl().getUser(user, row->id().toStdWString(), false))
            row->setText(q(user.name));
    } else {
        row->setText(department);
        row->setAvatar(row->id(), 1);
    }
}

void CCreateGroupBox::notify(int module, int subCode, const std::wstring& text, const std::wstring& /*text2*/,
                             CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    switch (module) {
    case UiNotifyModule::StructureLoaded:
        // The null check matters: buildOrganisationTree(nullptr) would load the root instead of
        // doing nothing.
        if (CDepartment* department = uiPayload<CDepartment>(module, subCode, payload))
            buildOrganisationTree(department);
        break;
    case UiNotifyModule::FriendsLoaded:
        fillFriends();
        break;
    case UiNotifyModule::PartnerCorpsLoaded: {
        // Copied one by one because a vector of CEntrance pointers does not convert to a vector of
        // CDataBase pointers, even though the pointers do.
        std::vector<CDataBase*> entries;
        for (CEntrance* company : uiPayloadEntries<CEntrance>(module, subCode, payload))
            entries.push_back(company);
        addPartnerRows(entries);
        break;
    }
    case UiNotifyModule::PartnerUsersLoaded: {
        std::vector<CDataBase*> entries;
        for (CUser* user : uiPayloadEntries<CUser>(module, subCode, payload))
            entries.push_back(user);
        addPartnerRows(entries);
        break;
    }
    case UiNotifyModule::UserSearch:
        showSearchResults(uiPayloadEntries<CSession>(module, subCode, payload), q(text));
        break;
    default:
        break;
    }
}

// Works on its arguments alone, without a dialog or the contacts control. With preset "me",
// selected ("a", "Ann") and selfId "me", the ids are "me" and "a", and the plan is one-to-one with
// peer "a". If selfId is empty, the same two ids make a group.
GroupChatPlan CCreateGroupBox::planGroupChat(const QStringList& presetIds, const QString& prefix,
                                             const QList<QPair<QString, QString>>& selected, const QString& selfId)
{
    GroupChatPlan plan;
    QStringList texts;
    for (const QString& id : presetIds) {
        if (!id.isEmpty() && !plan.ids.contains(id))
            plan.ids.append(id);
    }
    for (const auto& row : selected) {
        // Texts are taken per row, before the id is checked, so a selected row whose id is empty
        // or already present still adds to the name.
        if (texts.size() < kNameTexts)
            texts.append(row.second);
        if (!row.first.isEmpty() && !plan.ids.contains(row.first))
            plan.ids.append(row.first);
    }
    // Two people are a one-to-one chat only when one of them is the
    // signed-in user; two others make a group.
    if (plan.ids.size() == 2 && !selfId.isEmpty() && plan.ids.contains(selfId)) {
        plan.oneToOne = true;
        plan.peerId = plan.ids.at(0) == selfId ? plan.ids.at(1) : plan.ids.at(0);
        // The name stays empty here; only a group plan gets one.
        return plan;
    }
    // Texts "Ann" and "Bob" with prefix "Me" give "Me,Ann,Bob".
    plan.name = texts.join(QLatin1Char(','));
    if (!prefix.isEmpty())
        plan.name = prefix + QLatin1Char(',') + plan.name;
    return plan;
}

bool CCreateGroupBox::createGroupChat(const QStringList& presetIds, const QString& prefix, QWidget* parent)
{
    CCreateGroupBox dialog(parent);
    // Has to come before the dialog is shown, since the first show creates the rows and they check
    // the presets.
    dialog.setMemberIds(presetIds);
    dialog.showCenter();
    dialog.exec();
    if (!dialog.isConfirmed())
        return false;
    // Ids and texts are copied out of the rows, so the plan does not depend on the dialog's
    // widgets.
    QList<QPair<QString, QString>> selected;
    for (CCommonListItem* row : dialog.selectedItems())
        selected.append({row->id(), row->text()});
    CUser self;
    windowControls().account().getCurrentUser(self);
    const GroupChatPlan plan = planGroupChat(presetIds, prefix, selected, q(self.id));
    if (plan.oneToOne) {
        MainWinCalls::openSession(plan.peerId, 0);
        return true;
    }
    std::list<std::wstring> ids;
    for (const QString& id : plan.ids)
        ids.push_back(id.toStdWString());
    contactsControl().createGroup(plan.name.toStdWString(), ids);
    // True means the group was asked for, not that it already exists.
    return true;
}
