/*
 * Fills a check box tree of departments and people from the contacts store, and a list of search
 * hits next to it. The first show, a click on an open department and a StructureLoaded notice all
 * end in loadDepartment(), which adds only the rows still lacking and can therefore run again for
 * the same department. A search goes out from onSearchKeyChanged(), its answer comes back through
 * notify(), and showSearchResults() turns it into rows. Tree rows and hits are matched by id.
 */
#include "ui/contacts/SelectTreeWin.h"
#include "foundation/StringUtil.h"

#include "model/Department.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/contacts/ListSearch.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/LineEdit.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"

#include <QHash>


CSelectTreeWin::CSelectTreeWin(QWidget* parent, Qt::WindowFlags flags)
    : CBaseSelectTreeWin(parent, flags)
{
}

void CSelectTreeWin::setSelectGroupEabled(bool enabled)
{
    // The value is stored under this exact string, so whatever reads the property has to use the
    // same spelling.
    setProperty("isSelectGroupEabled", enabled);
}

void CSelectTreeWin::setCheckedIds(const QStringList& ids)
{
    // Rows already in the tree are not gone over here. Whether a row is preset is decided when it
    // is made.
    m_presetIds = ids;
}

QList<CCommonListItem*> CSelectTreeWin::selectedList() const
{
    return selectedListWidget()->items();
}

void CSelectTreeWin::onFirstShow()
{
    loadDepartment(nullptr, nullptr);
    // The keyboard starts in the search box, not on 取消 (the first button
    // Tab reaches), where a Space would drop every tick.
    searchBar()->lineEdit()->setFocus();
}

CCommonListItem* CSelectTreeWin::createDepartmentRow(const CDepartment& department, CCommonListItem* parent)
{
    const QString id = q(department.id);
    auto* row = new CLabelItem;
    row->setId(id);
    row->setText(q(department.name));
    row->setCheckBoxVisible(isSelectGroupEnabled());
    row->setChecked(isIdChecked(id), true);
    // A preset department is locked: its box cannot be changed by hand. The property and the box
    // start from the same answer.
    row->setProperty("baseEnabled", !isPresetId(id));
    row->setCheckBoxEnabled(!isPresetId(id));
    tree()->addGroupItem(row, parent);
    styleItem(row);
    return row;
}

// Has three cases that lead into each other. Null reads the department with the empty id from the
// store; a department with an empty id gets no row, so its children become top rows; one with an
// id gets its row and the rows directly under it. Child departments get only their own row here,
// and their contents follow when they are opened.
void CSelectTreeWin::loadDepartment(const CDepartment* department, CCommonListItem* parent)
{
    IContactsControl& contacts = windowControls().contacts();
    if (!department) {
        CDepartment root;
        if (contacts.getDepartment(root, std::wstring(), true))
            loadDepartment(&root, nullptr);
        return;
    }
    if (department->id.empty()) {
        for (const CDepartment* child : department->children)
            loadDepartment(child, nullptr);
        return;
    }
    // A department that comes alone is hung under its parent's row. If that row is not in the tree
    // yet, nothing is added, since the department would otherwise show up among the top rows.
    if (!parent && !department->parentId.empty()) {
        parent = tree()->itemById(q(department->parentId));
        if (!parent)
            return;
    }
    // One department can have several rows, and each of them is filled. A row is made only when
    // there is none.
    QList<CCommonListItem*> rows = tree()->itemsById(q(department->id));
    if (rows.isEmpty()) {
        CCommonListItem* row = createDepartmentRow(*department, parent);
        inheritGroupCheck(parent, row);
        rows.append(row);
    }
    // The department's rows are laid out once, after they are all in.
    const CListWidget::RowBatch batch(tree());
    for (CCommonListItem* row : rows) {
        row->setText(q(department->name));
        // The rows under this row by id, so a department of thousands is
        // filled without looking through its rows for each person.
        QHash<QString, CCommonListItem*> children;
        for (CCommonListItem* child : tree()->childItems(row)) {
            if (!children.contains(child->id()))
                children.insert(child->id(), child);
        }
        for (const CUser* user : department->users) {
            const QString userId = q(user->id);
            // operator[] puts in a null entry for an unknown id, and the reference lets the new
            // row be stored there. If the users hold id 7 twice, the first pass makes the row and
            // the second finds it.
            CCommonListItem*& person = children[userId];
            if (!person) {
                auto* created = new CSimpleHeadItem;
                created->setId(userId);
                created->setHeadSize(30, 30);
                created->setCheckBoxVisible(true);
                created->setChecked(isIdChecked(userId), true);
                created->setText(q(user->name));
                // A person can be ticked only if groupFlag() allows it and the id is not preset.
                // showSearchResults() takes this answer over from the row.
                const bool enabled = contacts.groupFlag(user) && !isPresetId(userId);
                created->setProperty("baseEnabled", enabled);
                created->setCheckBoxEnabled(enabled);
                created->setAvatar(userId, 0);
                tree()->addItem(created, row);
                styleItem(created);
                person = created;
            }
            inheritGroupCheck(row, person);
        }
        for (const CDepartment* child : department->children) {
            // Only the row under this department counts: a row of the same
            // department elsewhere stays where it is, and one already here
            // is not added a second time.
            CCommonListItem*& childRow = children[q(child->id)];
            if (!childRow)
                childRow = createDepartmentRow(*child, row);
            inheritGroupCheck(row, childRow);
        }
    }
    // Loading a top department opens the tree's first row, which need not be the one just loaded.
    if (department->parentId.empty() && tree()->count() > 0) {
        if (CCommonListItem* first = tree()->itemOf(tree()->item(0)))
            tree()->setGroupOpenById(first->id(), true);
    }
}

void CSelectTreeWin::onTreeItemClicked(CCommonListItem* item, bool checked)
{
    CBaseSelectTreeWin::onTreeItemClicked(item, checked);
    if (!item || item->itemType() != ItemTypeLabel || !tree()->isItemOpen(item))
        return;
    CDepartment department;
    if (windowControls().contacts().getDepartment(department, item->id().toStdWString(), true))
        loadDepartment(&department, nullptr);
}

void CSelectTreeWin::onTreeGroupItemCheckClicked(const QString& id, bool checked)
{
    CBaseSelectTreeWin::onTreeGroupItemCheckClicked(id, checked);
}

void CSelectTreeWin::onSearchKeyChanged(const QString& text)
{
    CBaseSelectTreeWin::onSearchKeyChanged(text);
    if (text.isEmpty())
        return;
    // Set before the request goes out, so that an answer coming during the call would not be
    // overwritten by the running state.
    setSearchState(SelectSearchRunning);
    windowControls().contacts().searchUser(text.toStdWString());
}

void CSelectTreeWin::showSearchResults(const std::vector<CSession*>& sessions, const QString& key)
{
    if (key != searchText())
        return;
    ListSearch::HitRows rows;
    rows.firstHit = [this] { setSearchState(SelectSearchResults); };
    rows.makeRow = [this](const CSession& hit) {
        const QString id = q(hit.id);
        auto* row = new CSimpleHeadItem;
        row->setId(id);
        row->setCheckBoxVisible(true);
        row->setChecked(isIdChecked(id), true);
        row->setCheckBoxEnabled(!isPresetId(id));
        row->setSubText(q(hit.desc));
        row->setSubTextVisible(true);
        // A hit who also has a row in the tree follows that row: a tick there is taken over, and
        // so is the lock, which covers groupFlag() as well as the preset ids. A tick the hit
        // already has stays, even if the tree row has none.
        if (CCommonListItem* twin = tree()->itemById(id)) {
            if (twin->isChecked() && !row->isChecked())
                row->setChecked(true, true);
            row->setCheckBoxEnabled(twin->isCheckBoxEnabled());
        }
        row->setText(q(hit.name));
        row->setAvatar(id, 0);
        return static_cast<CCommonListItem*>(row);
    };
    rows.added = [this](CCommonListItem* row) { styleItem(row); };
    if (!ListSearch::fillPersonHits(searchList(), sessions, rows))
        setSearchState(SelectSearchNoResult);
}

void CSelectTreeWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& /*text2*/,
                            CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    if (module == UiNotifyModule::StructureLoaded) {
        // The null test matters: loadDepartment() takes null as the order to read the roots from
        // the store.
        if (CDepartment* department = uiPayload<CDepartment>(module, subCode, payload))
            loadDepartment(department, nullptr);
    } else if (module == UiNotifyModule::UserSearch) {
        showSearchResults(uiPayloadEntries<CSession>(module, subCode, payload), q(text));
    }
}
