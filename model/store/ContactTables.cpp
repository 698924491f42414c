// The tables of users, friends and the organisation tree.
#include "model/store/ContactTables.h"

#include "model/store/GroupTable.h"
#include "model/store/LocalSchema.h"

#include "model/Department.h"
#include "model/Entrance.h"
#include "model/Group.h"
#include "model/OwnedList.h"
#include "model/Position.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "model/store/DbTransaction.h"
#include "model/store/ListText.h"
#include "model/store/StoreRows.h"

// ---- list texts ----------------------------------------------------------------

std::wstring CContactTables::entrancesText(const std::list<CEntrance*>& entrances)
{
    return joinListEntries(entrances, [](const CEntrance& e) {
        return e.id + L"@" + escapeListText(e.name) + L"@" + e.subUnitId + L"@" + escapeListText(e.subUnitName);
    });
}

std::wstring CContactTables::positionsText(const std::list<CPosition*>& positions)
{
    return joinListEntries(positions, [](const CPosition& p) {
        return p.id + L"@" + escapeListText(p.name) + L"@" + p.corpId + L"@" + escapeListText(p.corpName) + L"@"
            + p.departmentId + L"@" + escapeListText(p.departmentName) + L"@" + escapeListText(p.pathName);
    });
}

void CContactTables::readEntrances(const std::wstring& text, std::list<CEntrance*>& list)
{
    forEachListEntry(text, [&list](const QStringList& fields) {
        if (listField(fields, 0).empty())
            return;
        auto* entrance = new CEntrance;
        entrance->id = listField(fields, 0);
        entrance->name = unescapeListText(listField(fields, 1));
        entrance->subUnitId = listField(fields, 2);
        entrance->subUnitName = unescapeListText(listField(fields, 3));
        list.push_back(entrance);
    });
}

void CContactTables::readPositions(const std::wstring& text, std::list<CPosition*>& list)
{
    // A user stored without positions has an empty text: that is no
    // position, not one whose every field is empty.
    forEachListEntry(text, [&list](const QStringList& fields) {
        auto* position = new CPosition;
        position->id = listField(fields, 0);
        position->name = unescapeListText(listField(fields, 1));
        position->corpId = listField(fields, 2);
        position->corpName = unescapeListText(listField(fields, 3));
        position->departmentId = listField(fields, 4);
        position->departmentName = unescapeListText(listField(fields, 5));
        position->pathName = unescapeListText(listField(fields, 6));
        list.push_back(position);
    });
}

// ---- users ---------------------------------------------------------------------

namespace {

// Every column but headImg2, which only the avatar service writes: a new
// row gets it empty, a stored row keeps the one it has. The row is updated
// in place, so nothing is read back before the write. Values by position,
// in the order bindUser gives them.
const char* const kWriteUser =
    "insert into Users (id,name,headImg,headImg2,mobile,telephone,email,signature,md5,sex,isTop,topTime,"
    "qq,weiXin,idNumber,entrances,positions,talk1,right1,open1,group1,room) values (?1,?2,?3,'',?4,?5,?6,"
    "?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21) on conflict(id) do update set "
    "name=excluded.name,headImg=excluded.headImg,mobile=excluded.mobile,telephone=excluded.telephone,"
    "email=excluded.email,signature=excluded.signature,md5=excluded.md5,sex=excluded.sex,"
    "isTop=excluded.isTop,topTime=excluded.topTime,qq=excluded.qq,weiXin=excluded.weiXin,"
    "idNumber=excluded.idNumber,entrances=excluded.entrances,positions=excluded.positions,"
    "talk1=excluded.talk1,right1=excluded.right1,open1=excluded.open1,group1=excluded.group1,"
    "room=excluded.room";

// departmentId, userId, sort. The table has no key, so a plain insert: no
// row can be in the way.
const char* const kWriteMember = "insert into DepartmentUser (departmentId,userId,sort) values (?1,?2,?3)";

// id, name, corpId, parentId, userCount, sort.
const char* const kWriteChild =
    "replace into Departments (id,name,corpId,parentId,userCount,sort) values (?1,?2,?3,?4,?5,?6)";

// Binds the user to a kWriteUser statement.
void bindUser(CSqlRowStatement& st, const CUser& user)
{
    st.bindText(1, user.id);
    st.bindText(2, user.name);
    st.bindText(3, user.headImg);
    st.bindText(4, user.mobile);
    st.bindText(5, user.telephone);
    st.bindText(6, user.email);
    st.bindText(7, user.signature);
    st.bindText(8, user.md5);
    st.bindInt(9, user.sex);
    st.bindInt(10, user.isTop ? 1 : 0);
    st.bindInt(11, user.topTime);
    st.bindText(12, user.qq);
    st.bindText(13, user.weiXin);
    st.bindText(14, user.idNumber);
    st.bindText(15, CContactTables::entrancesText(user.entrances));
    st.bindText(16, CContactTables::positionsText(user.positions));
    st.bindInt(17, user.talk1 ? 1 : 0);
    st.bindInt(18, user.right1 ? 1 : 0);
    st.bindInt(19, user.open1 ? 1 : 0);
    st.bindInt(20, user.group1 ? 1 : 0);
    st.bindText(21, user.room);
}

} // namespace

bool CContactTables::insertUser(const CUser& user)
{
    createUsersTable();
    CSqlRowStatement st(m_db, kWriteUser);
    bindUser(st, user);
    return st.run();
}

void CContactTables::readUser(const CSqlQuery& query, CUser& user)
{
    user.id = query.wtext("id");
    user.name = query.wtext("name");
    user.headImg = query.wtext("headImg");
    user.headImg2 = query.wtext("headImg2");
    user.mobile = query.wtext("mobile");
    user.telephone = query.wtext("telephone");
    user.email = query.wtext("email");
    user.signature = query.wtext("signature");
    user.md5 = query.wtext("md5");
    user.sex = query.int32("sex");
    user.isTop = query.int32("isTop") != 0 ? 1 : 0;
    user.topTime = query.int32("topTime");
    user.qq = query.wtext("qq");
    user.weiXin = query.wtext("weiXin");
    user.idNumber = query.wtext("idNumber");
    // Columns added by the upgrade default to 1 when the row predates them;
    // a column missing altogether (an old file not upgraded) counts as 1 too.
    auto flag = [&query](const char* name) -> std::uint8_t {
        const int column = query.column(name);
        return column < 0 || query.int64(column) != 0 ? 1 : 0;
    };
    user.talk1 = flag("talk1");
    user.right1 = flag("right1");
    user.open1 = flag("open1");
    user.group1 = flag("group1");
    user.room = query.wtext("room");
    readEntrances(query.wtext("entrances"), user.entrances);
    readPositions(query.wtext("positions"), user.positions);
}

bool CContactTables::selectUser(const std::wstring& id, CUser& user)
{
    user.reset();
    return readFirstRow(m_db, keyedStatement("select * from Users where id=:id", "id", id),
        [&](const CSqlQuery& query) { readUser(query, user); });
}

bool CContactTables::setUserHeadImg(const std::wstring& id, const std::wstring& value)
{
    CSqlStatement st("update Users set headImg=:headImg where id=:id");
    st.bindText("headImg", value);
    st.bindText("id", id);
    return m_db.exec(st);
}

bool CContactTables::setUserHeadImg2(const std::wstring& id, const std::wstring& value)
{
    CSqlStatement st("update Users set headImg2=:headImg2 where id=:id");
    st.bindText("headImg2", value);
    st.bindText("id", id);
    return m_db.exec(st);
}

// ---- friends -------------------------------------------------------------------

bool CContactTables::insertFriend(const std::wstring& userId)
{
    createUserRelationTable();
    return m_db.exec(keyedStatement("replace into UserRelation (userId,relation) values (:userId,1)", "userId", userId));
}

bool CContactTables::removeFriendRow(const std::wstring& userId)
{
    // A fresh account has no relation table yet: nothing to delete is no failure.
    createUserRelationTable();
    return m_db.exec(keyedStatement("delete from UserRelation where userId=:userId and relation=1", "userId", userId));
}

bool CContactTables::deleteFriends()
{
    createUserRelationTable();
    return m_db.exec(CSqlStatement("delete from UserRelation where relation=1"));
}

bool CContactTables::selectFriends(std::list<CUser*>& list)
{
    return appendRows(m_db,
        CSqlStatement("select * from Users where id in (select userId from UserRelation where relation=1)"), list,
        [this](const CSqlQuery& query, CUser& user) {
            readUser(query, user);
            return true;
        });
}

// ---- departments -----------------------------------------------------------------

bool CContactTables::insertDepartment(const CDepartment& department)
{
    CSqlStatement st("replace into Departments (id,name,corpId,parentId,md5,userCount,sort) values "
                     "(:id,:name,:corpId,:parentId,:md5,:userCount,:sort)");
    st.bindText("id", department.id);
    st.bindText("name", department.name);
    st.bindText("corpId", department.corpId);
    st.bindText("parentId", department.parentId);
    st.bindText("md5", std::wstring());
    st.bindInt("userCount", department.userCount);
    st.bindInt("sort", department.sort);
    return m_db.exec(st);
}

bool CContactTables::replaceDepartment(const CDepartment& department)
{
    // insertDepartment leaves the md5 empty for the tree, which sets it once
    // its content is written; a row saved alone keeps the one it was read with.
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    createDepartmentsTable();
    return insertDepartment(department) && setDepartmentMd5(department.id, department.md5);
}

bool CContactTables::insertDepartmentUser(const std::wstring& departmentId, const std::wstring& userId,
    std::int32_t position)
{
    createDepartmentUserTable();
    CSqlRowStatement st(m_db, kWriteMember);
    st.bindText(1, departmentId);
    st.bindText(2, userId);
    st.bindInt(3, position);
    return st.run();
}

bool CContactTables::setDepartmentMd5(const std::wstring& departmentId, const std::wstring& md5)
{
    CSqlStatement st("update Departments set md5=:md5 where id=:id");
    st.bindText("md5", md5);
    st.bindText("id", departmentId);
    return m_db.exec(st);
}

bool CContactTables::replaceDepartmentTree(const CDepartment& department)
{
    bool ok = true;
    // One batch for the whole tree; its tables are made once, and each kind
    // of row goes through one statement bound again for every row.
    CDbTransaction transaction(m_db);
    // The members' table is made here too: a department whose members were
    // never stored must not count as a failure of its tree. Made once per
    // connection: an organisation stores thousands of trees in a row.
    if (m_treeTablesGeneration != m_db.generation()) {
        if (createDepartmentsTable() && createDepartmentUserTable() && createUsersTable())
            m_treeTablesGeneration = m_db.generation();
    }

    CSqlStatement deleteChildren("delete from Departments where parentId=:parentId");
    deleteChildren.bindText("parentId", department.id);
    ok = m_db.exec(deleteChildren) && ok;

    CSqlStatement deleteMembers("delete from DepartmentUser where departmentId=:departmentId");
    deleteMembers.bindText("departmentId", department.id);
    ok = m_db.exec(deleteMembers) && ok;

    // Written with an empty marker; set below once the content is stored.
    ok = insertDepartment(department) && ok;

    CSqlRowStatement childRow(m_db, kWriteChild);
    for (const CDepartment* child : department.children) {
        childRow.bindText(1, child->id);
        childRow.bindText(2, child->name);
        childRow.bindText(3, child->corpId);
        childRow.bindText(4, child->parentId);
        childRow.bindInt(5, child->userCount);
        childRow.bindInt(6, child->sort);
        ok = childRow.run() && ok;
    }

    CSqlRowStatement memberRow(m_db, kWriteMember);
    CSqlRowStatement userRow(m_db, kWriteUser);
    std::int32_t position = 0;
    for (const CUser* member : department.users) {
        memberRow.bindText(1, department.id);
        memberRow.bindText(2, member->id);
        memberRow.bindInt(3, position++);
        ok = memberRow.run() && ok;
        bindUser(userRow, *member);
        ok = userRow.run() && ok;
    }

    // The marker says "children and members are stored": only when they are.
    if (ok)
        setDepartmentMd5(department.id, department.md5);
    // Kept whatever failed: the marker stays empty, so the next request for
    // the department stores it again.
    if (transaction.isActive() && !transaction.commit())
        ok = false;
    // A batch that was taken back may have taken the tables with it: the
    // next tree makes sure of them again.
    if (!ok)
        m_treeTablesGeneration = 0;
    return ok;
}

bool CContactTables::replaceRootDepartments(const std::list<CDataBase*>& corporations)
{
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    createDepartmentsTable();
    std::list<CDepartment*> stored;
    selectRootDepartments(stored);

    m_db.exec(CSqlStatement("delete from Departments where parentId=''"));

    std::int32_t sort = 0;
    for (const CDataBase* entry : corporations) {
        CDepartment root;
        for (const CDepartment* old : stored) {
            if (old->id == entry->id) {
                root.copy(*old);
                break;
            }
        }
        root.id = entry->id;
        root.name = entry->name;
        root.sort = ++sort;
        insertDepartment(root);
    }
    freeOwned(stored);
    return true;
}

void CContactTables::readDepartment(const CSqlQuery& query, CDepartment& department)
{
    department.id = query.wtext("id");
    department.name = query.wtext("name");
    department.corpId = query.wtext("corpId");
    department.parentId = query.wtext("parentId");
    department.md5 = query.wtext("md5");
    department.userCount = query.int32("userCount");
    if (!CDepartment::showsOnlineState(department.id))
        department.isShowOnlineState = 0;
}

namespace {

void loadDepartmentContent(CContactTables& center, CLocalDatabase& db, CDepartment& department)
{
    appendRows(db,
        keyedStatement("select * from Users,DepartmentUser as d where d.departmentId=:departmentId "
                       "and id==d.userId ORDER BY d.sort asc",
            "departmentId", department.id),
        department.users, [&center](const CSqlQuery& query, CUser& user) {
            center.readUser(query, user);
            return true;
        });
    appendRows(db,
        keyedStatement("select * from Departments where parentId=:parentId ORDER BY sort asc", "parentId",
            department.id),
        department.children, [&center](const CSqlQuery& query, CDepartment& child) {
            center.readDepartment(query, child);
            return true;
        });
}

} // namespace

bool CContactTables::selectDepartment(const std::wstring& id, CDepartment& department)
{
    department.reset();
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    if (!readFirstRow(m_db, keyedStatement("select * from Departments where id=:id", "id", id),
            [&](const CSqlQuery& query) { readDepartment(query, department); }))
        return false;
    loadDepartmentContent(*this, m_db, department);
    return true;
}

bool CContactTables::selectRootDepartments(std::list<CDepartment*>& list)
{
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    std::list<CDepartment*> roots;
    appendRows(m_db, CSqlStatement("select * from Departments where parentId='' ORDER BY sort asc"), roots,
        [this](const CSqlQuery& query, CDepartment& root) {
            readDepartment(query, root);
            return true;
        });
    for (CDepartment* root : roots) {
        loadDepartmentContent(*this, m_db, *root);
        list.push_back(root);
    }
    return !list.empty();
}

std::wstring CContactTables::nameOf(const std::wstring& id, std::int32_t& kind)
{
    // Every history page asks: only the name column is read, not the user.
    std::wstring name;
    if (readFirstRow(m_db, keyedStatement("select name from Users where id=:id", "id", id),
            [&](const CSqlQuery& query) { name = query.wtext(0); })) {
        kind = SessionUser;
        return name;
    }
    CGroup group;
    m_groups.selectGroup(id, group);
    kind = SessionGroup;
    return group.name;
}

// ---- tables ------------------------------------------------------------------

CContactTables::CContactTables(CLocalDatabase& db, CGroupTable& groups)
    : m_db(db)
    , m_groups(groups)
{
}

bool CContactTables::createUsersTable()
{
    return m_db.exec(CSqlStatement(LocalSchema::kCreateUsers));
}

bool CContactTables::createUserRelationTable()
{
    return m_db.exec(CSqlStatement(LocalSchema::kCreateUserRelation));
}

bool CContactTables::createDepartmentsTable()
{
    return m_db.exec(CSqlStatement(LocalSchema::kCreateDepartments))
        && m_db.exec(CSqlStatement(LocalSchema::kCreateDepartmentsParentIndex));
}

bool CContactTables::createDepartmentUserTable()
{
    return m_db.exec(CSqlStatement(LocalSchema::kCreateDepartmentUser))
        && m_db.exec(CSqlStatement(LocalSchema::kCreateDepartmentUserIndex));
}
