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
// kUserValues per row in the order bindUser gives them; a tree writes its
// users kRowsPerWrite to a statement.
constexpr int kUserValues = 21;
constexpr int kMemberValues = 3;
constexpr int kRowsPerWrite = 8;

const char* const kWriteUserHead =
    "insert into Users (id,name,headImg,headImg2,mobile,telephone,email,signature,md5,sex,isTop,topTime,"
    "qq,weiXin,idNumber,entrances,positions,talk1,right1,open1,group1,room) values ";
const char* const kWriteUserTail =
    " on conflict(id) do update set "
    "name=excluded.name,headImg=excluded.headImg,mobile=excluded.mobile,telephone=excluded.telephone,"
    "email=excluded.email,signature=excluded.signature,md5=excluded.md5,sex=excluded.sex,"
    "isTop=excluded.isTop,topTime=excluded.topTime,qq=excluded.qq,weiXin=excluded.weiXin,"
    "idNumber=excluded.idNumber,entrances=excluded.entrances,positions=excluded.positions,"
    "talk1=excluded.talk1,right1=excluded.right1,open1=excluded.open1,group1=excluded.group1,"
    "room=excluded.room";

// "(?1,?2,...)" for each of rows rows of values values; headImg2 ('') is
// the user row's fourth column.
std::string valueRows(int rows, int values, bool user)
{
    std::string text;
    for (int r = 0; r < rows; ++r) {
        text += r ? ",(" : "(";
        for (int v = 1; v <= values; ++v) {
            if (v > 1)
                text += ',';
            text += '?';
            text += std::to_string(r * values + v);
            if (user && v == 3)
                text += ",''";
        }
        text += ')';
    }
    return text;
}

const std::string& writeUsersSql(int rows)
{
    static const std::string one = kWriteUserHead + valueRows(1, kUserValues, true) + kWriteUserTail;
    static const std::string many = kWriteUserHead + valueRows(kRowsPerWrite, kUserValues, true) + kWriteUserTail;
    return rows == 1 ? one : many;
}

// departmentId, userId, sort. The table has no key, so a plain insert: no
// row can be in the way.
const std::string& writeMembersSql(int rows)
{
    static const std::string head = "insert into DepartmentUser (departmentId,userId,sort) values ";
    static const std::string one = head + valueRows(1, kMemberValues, false);
    static const std::string many = head + valueRows(kRowsPerWrite, kMemberValues, false);
    return rows == 1 ? one : many;
}

// id, name, corpId, parentId, userCount, sort.
const char* const kWriteChild =
    "replace into Departments (id,name,corpId,parentId,userCount,sort) values (?1,?2,?3,?4,?5,?6)";

// id, name, corpId, parentId, md5, userCount, sort.
const char* const kWriteDepartment =
    "replace into Departments (id,name,corpId,parentId,md5,userCount,sort) values (?1,?2,?3,?4,?5,?6,?7)";

// Binds the user to the row of a users statement whose values start after
// position base.
void bindUser(CSqlRowStatement& st, const CUser& user, int base = 0)
{
    st.bindText(base + 1, user.id);
    st.bindText(base + 2, user.name);
    st.bindText(base + 3, user.headImg);
    st.bindText(base + 4, user.mobile);
    st.bindText(base + 5, user.telephone);
    st.bindText(base + 6, user.email);
    st.bindText(base + 7, user.signature);
    st.bindText(base + 8, user.md5);
    st.bindInt(base + 9, user.sex);
    st.bindInt(base + 10, user.isTop ? 1 : 0);
    st.bindInt(base + 11, user.topTime);
    st.bindText(base + 12, user.qq);
    st.bindText(base + 13, user.weiXin);
    st.bindText(base + 14, user.idNumber);
    st.bindText(base + 15, CContactTables::entrancesText(user.entrances));
    st.bindText(base + 16, CContactTables::positionsText(user.positions));
    st.bindInt(base + 17, user.talk1 ? 1 : 0);
    st.bindInt(base + 18, user.right1 ? 1 : 0);
    st.bindInt(base + 19, user.open1 ? 1 : 0);
    st.bindInt(base + 20, user.group1 ? 1 : 0);
    st.bindText(base + 21, user.room);
}

} // namespace

bool CContactTables::insertUser(const CUser& user)
{
    createUsersTable();
    CSqlRowStatement st(m_db, writeUsersSql(1).c_str());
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
    return m_db.execSql(st);
}

std::vector<std::wstring> CContactTables::selectUsersWithNewHead()
{
    std::vector<std::wstring> ids;
    CSqlQuery query(m_db);
    if (!m_db.execSql(CSqlStatement("select id from Users where headImg2<>'' and headImg<>headImg2"), &query))
        return ids;
    while (query.next())
        ids.push_back(query.wtext("id"));
    return ids;
}

bool CContactTables::setUserHeadImg2(const std::wstring& id, const std::wstring& value)
{
    CSqlStatement st("update Users set headImg2=:headImg2 where id=:id");
    st.bindText("headImg2", value);
    st.bindText("id", id);
    return m_db.execSql(st);
}

// ---- friends -------------------------------------------------------------------

bool CContactTables::insertFriend(const std::wstring& userId)
{
    createUserRelationTable();
    return m_db.execSql(keyedStatement("replace into UserRelation (userId,relation) values (:userId,1)", "userId", userId));
}

bool CContactTables::removeFriendRow(const std::wstring& userId)
{
    // A fresh account has no relation table yet: nothing to delete is no failure.
    createUserRelationTable();
    return m_db.execSql(keyedStatement("delete from UserRelation where userId=:userId and relation=1", "userId", userId));
}

bool CContactTables::deleteFriends()
{
    createUserRelationTable();
    return m_db.execSql(CSqlStatement("delete from UserRelation where relation=1"));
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
    return m_db.execSql(st);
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
    CSqlRowStatement st(m_db, writeMembersSql(1).c_str());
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
    return m_db.execSql(st);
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
    ok = m_db.execSql(deleteChildren) && ok;

    CSqlStatement deleteMembers("delete from DepartmentUser where departmentId=:departmentId");
    deleteMembers.bindText("departmentId", department.id);
    ok = m_db.execSql(deleteMembers) && ok;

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

    // Members and their users kRowsPerWrite to a statement, the rest one
    // by one. A statement of several rows that fails is taken back whole
    // and its rows are written one by one, so one bad row costs no other.
    CSqlRowStatement memberRows(m_db, writeMembersSql(kRowsPerWrite).c_str());
    CSqlRowStatement userRows(m_db, writeUsersSql(kRowsPerWrite).c_str());
    CSqlRowStatement memberRow(m_db, writeMembersSql(1).c_str());
    CSqlRowStatement userRow(m_db, writeUsersSql(1).c_str());
    const std::vector<const CUser*> members(department.users.begin(), department.users.end());
    const auto bindMember = [&department, &members](CSqlRowStatement& st, std::size_t index, int base) {
        st.bindText(base + 1, department.id);
        st.bindText(base + 2, members[index]->id);
        st.bindInt(base + 3, static_cast<std::int64_t>(index));
    };
    const auto writeOne = [&](std::size_t index) {
        bindMember(memberRow, index, 0);
        bool written = memberRow.run();
        bindUser(userRow, *members[index]);
        return userRow.run() && written;
    };
    std::size_t next = 0;
    for (; next + kRowsPerWrite <= members.size(); next += kRowsPerWrite) {
        for (int r = 0; r < kRowsPerWrite; ++r) {
            bindMember(memberRows, next + r, r * kMemberValues);
            bindUser(userRows, *members[next + r], r * kUserValues);
        }
        // Both statements run, then whatever failed is written row by row.
        const bool membersWritten = memberRows.run();
        const bool usersWritten = userRows.run();
        if (membersWritten && usersWritten)
            continue;
        for (int r = 0; r < kRowsPerWrite; ++r) {
            if (!membersWritten) {
                bindMember(memberRow, next + r, 0);
                ok = memberRow.run() && ok;
            }
            if (!usersWritten) {
                bindUser(userRow, *members[next + r]);
                ok = userRow.run() && ok;
            }
        }
    }
    for (; next < members.size(); ++next)
        ok = writeOne(next) && ok;

    // The department's own row last: its marker says "children and members
    // are stored", so it carries the md5 only when they are.
    CSqlRowStatement ownRow(m_db, kWriteDepartment);
    ownRow.bindText(1, department.id);
    ownRow.bindText(2, department.name);
    ownRow.bindText(3, department.corpId);
    ownRow.bindText(4, department.parentId);
    ownRow.bindText(5, ok ? department.md5 : std::wstring());
    ownRow.bindInt(6, department.userCount);
    ownRow.bindInt(7, department.sort);
    ok = ownRow.run() && ok;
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

    m_db.execSql(CSqlStatement("delete from Departments where parentId=''"));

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
    // Every history page asks, mostly for the same conversation: the last
    // answer stands while the file's rows are as they were.
    std::lock_guard<std::recursive_mutex> lock(m_db.mutex());
    const CLocalDatabase::ContentStamp stamp = m_db.contentStamp();
    if (m_lastName.stamp == stamp && m_lastName.id == id) {
        kind = m_lastName.kind;
        return m_lastName.name;
    }
    // Only the name column is read, not the user.
    std::wstring name;
    if (readFirstRow(m_db, keyedStatement("select name from Users where id=:id", "id", id),
            [&](const CSqlQuery& query) { name = query.wtext(0); })) {
        kind = SessionUser;
    } else {
        CGroup group;
        m_groups.selectGroup(id, group);
        kind = SessionGroup;
        name = std::move(group.name);
    }
    // Reading writes nothing, so the stamp taken before still holds.
    m_lastName = LastName{stamp, id, name, kind};
    return name;
}

// ---- tables ------------------------------------------------------------------

CContactTables::CContactTables(CLocalDatabase& db, CGroupTable& groups)
    : m_db(db)
    , m_groups(groups)
{
}

bool CContactTables::createUsersTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateUsers));
}

bool CContactTables::createUserRelationTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateUserRelation));
}

bool CContactTables::createDepartmentsTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateDepartments))
        && m_db.execSql(CSqlStatement(LocalSchema::kCreateDepartmentsParentIndex));
}

bool CContactTables::createDepartmentUserTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateDepartmentUser))
        && m_db.execSql(CSqlStatement(LocalSchema::kCreateDepartmentUserIndex));
}
