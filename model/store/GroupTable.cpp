// The table of the account's chat groups.
#include "model/store/GroupTable.h"

#include "model/store/LocalSchema.h"

#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/store/LikePattern.h"
#include "model/store/ListText.h"
#include "model/store/StoreRows.h"

namespace {

// ":SortName" and ":SortValue" are markers, not parameters: applySortColumn() must replace both
// before the text is run. No comma stands before them, because the replacement brings its own.
const char* const kInsertGroup =
    "replace into Groups (id,name,intro,ownerId,createTime,system,disturb,fixed,top,members,count,md5,"
    "memberMd5,headMd5,heads :SortName) values (:id,:name,:intro,:ownerId,:createTime,:system,:disturb,"
    ":fixed,:top,:members,:count,:md5,:memberMd5,:headMd5,:heads :SortValue)";

constexpr std::int32_t kNoSort = -1;

} // namespace

// Members ("7", "Ann", role 1) and ("8", "Bo", role 0) become "7@Ann@1;8@Bo@0". The id is joined
// unescaped, so it must hold neither ";" nor "@". readGroupMembers() is the reverse and relies on
// this field order.
std::wstring CGroupTable::membersText(const std::list<CGroupMember*>& members)
{
    // Names are escaped like the users' list texts, so a member called
    // "a;b" or "x@y" keeps the list and the roles intact. Rows written
    // before hold no tokens and read the same.
    return joinListEntries(members, [](const CGroupMember& m) {
        return m.id + L"@" + escapeListText(m.name) + L"@" + std::to_wstring(m.role);
    });
}

// Entries have two fields, without a role; readGroupMembers() tells them from members by the field
// count.
std::wstring CGroupTable::headsText(const std::list<CGroupMember*>& heads)
{
    return joinListEntries(heads, [](const CGroupMember& m) { return m.id + L"@" + escapeListText(m.name); });
}

// With sort 5 the column list ends in "heads ,sort" and the values in ":heads ,:sort"; with
// kNoSort both markers vanish and the statement does not name the column.
void CGroupTable::applySortColumn(QString& statement, std::int32_t sort)
{
    if (sort == kNoSort) {
        statement.replace(QLatin1String(":SortName"), QString());
        statement.replace(QLatin1String(":SortValue"), QString());
        return;
    }
    // The value itself is bound (":sort"); only the column name joins the text.
    statement.replace(QLatin1String(":SortName"), QStringLiteral(",sort"));
    statement.replace(QLatin1String(":SortValue"), QStringLiteral(",:sort"));
}

bool CGroupTable::insertGroup(const CGroup& group, std::int32_t sort)
{
    // The result is not looked at: if the table is still missing, the insert below fails and
    // reports it.
    createGroupsTable();
    QString text = QString::fromLatin1(kInsertGroup);
    applySortColumn(text, sort);
    CSqlStatement st(text);
    st.bindText("id", group.id);
    st.bindText("name", group.name);
    st.bindText("intro", group.intro);
    st.bindText("ownerId", group.ownerId);
    st.bindLong("createTime", group.createTime);
    st.bindInt("system", group.system ? 1 : 0);
    st.bindInt("disturb", group.disturb);
    st.bindInt("fixed", group.fixed ? 1 : 0);
    st.bindInt("top", group.top ? 1 : 0);
    st.bindText("members", membersText(group.members));
    // The count is stored as the group carries it, not taken from the length of the member list.
    st.bindInt("count", group.count);
    st.bindText("md5", group.md5);
    st.bindText("memberMd5", group.memberMd5);
    st.bindText("headMd5", group.headMd5);
    st.bindText("heads", headsText(group.heads));
    // The same test as in applySortColumn(), so the value is bound just when the text names
    // ":sort".
    if (sort != kNoSort)
        st.bindInt("sort", sort);
    return m_db.execSql(st);
}

// Appends to list and never clears it. The members are allocated here and pass to the owner of the
// list. From "7@Ann@1;@x@2" only member 7 is made, since the second entry has no id.
void CGroupTable::readGroupMembers(const std::wstring& text, std::list<CGroupMember*>& list)
{
    forEachListEntry(text, [&list](const QStringList& fields) {
        if (listField(fields, 0).empty())
            return;
        auto* member = new CGroupMember;
        member->id = listField(fields, 0);
        // Unescaped only after the split, so that a ";" or "@" inside the name cannot be taken for
        // a separator.
        member->name = unescapeListText(listField(fields, 1));
        // A heads entry stops at the name and keeps the role its constructor gave; a third field
        // that is no number, as in "7@Ann@x", gives role 0.
        if (fields.size() > 2) {
            bool ok = false;
            const int role = fields[2].toInt(&ok);
            member->role = ok ? role : 0;
        }
        list.push_back(member);
    });
}

// Expects a fresh group, as the member lists are appended to. On false the id and name have
// already been overwritten, so the caller should drop the object.
bool CGroupTable::readGroup(const CSqlQuery& query, CGroup& group)
{
    group.id = query.wtext("id");
    group.name = query.wtext("name");
    if (group.id.empty() || group.name.empty())
        return false;
    group.intro = query.wtext("intro");
    group.ownerId = query.wtext("ownerId");
    group.createTime = query.int32("createTime");
    // The insert statement has no such column, so a fixed value is set here.
    group.joinTime = 0;
    // Any non-zero value counts as 1. The test is made on 64 bits because narrowing first would
    // turn 4294967296 into 0.
    group.system = query.int64("system") != 0 ? 1 : 0;
    group.disturb = query.int32("disturb");
    group.fixed = query.int64("fixed") != 0 ? 1 : 0;
    group.top = query.int64("top") != 0 ? 1 : 0;
    group.count = query.int32("count");
    group.md5 = query.wtext("md5");
    group.memberMd5 = query.wtext("memberMd5");
    group.headMd5 = query.wtext("headMd5");
    group.sort = query.int32("sort");
    readGroupMembers(query.wtext("members"), group.members);
    readGroupMembers(query.wtext("heads"), group.heads);
    return true;
}

bool CGroupTable::selectGroup(const std::wstring& id, CGroup& group)
{
    // Read into a fresh group: the member lists are appended by the reader,
    // and a caller's group must neither gain duplicates nor change when
    // nothing is found.
    CGroup read;
    // Set from readGroup(), so a row that exists but lacks a name counts as not found.
    bool found = false;
    readFirstRow(m_db, keyedStatement("select * from Groups where id=:id", "id", id),
        [&](const CSqlQuery& query) { found = readGroup(query, read); });
    if (!found)
        return false;
    group.copy(read);
    return true;
}

namespace {

bool readGroupList(CGroupTable& center, CLocalDatabase& db, const CSqlStatement& st, std::list<CGroup*>& list)
{
    return appendRows(db, st, list,
        [&center](const CSqlQuery& query, CGroup& group) { return center.readGroup(query, group); });
}

} // namespace

// SQLite reads a negative count as no limit, while 0 gives no rows. Rows whose sort is NULL come
// first in ascending order.
bool CGroupTable::selectGroups(std::list<CGroup*>& list, bool all, std::int32_t count)
{
    QString text = QStringLiteral("select * from Groups");
    if (!all)
        text += QStringLiteral(" where fixed=1");
    text += QStringLiteral(" ORDER BY sort asc LIMIT :count");
    CSqlStatement st(text);
    st.bindInt("count", count);
    return readGroupList(*this, m_db, st, list);
}

bool CGroupTable::selectGroupsByName(const std::wstring& keyword, std::list<CGroup*>& list, std::int32_t count)
{
    CSqlStatement st("select * from Groups where fixed=1 and name LIKE :expression ESCAPE '\\' "
                     "ORDER BY sort asc LIMIT :count");
    // The keyword "50%" is bound as "%50\%%" and finds names containing "50%"; an empty keyword
    // becomes "%%" and matches every fixed group that has a name.
    st.bindText("expression",
        QStringLiteral("%") + escapeLikeKeyword(QString::fromStdWString(keyword)) + QStringLiteral("%"));
    st.bindInt("count", count);
    return readGroupList(*this, m_db, st, list);
}

// True means that the statement ran, not that a row was there: an unknown id also succeeds.
bool CGroupTable::removeGroupRow(const std::wstring& id)
{
    return m_db.execSql(keyedStatement("DELETE from Groups where id=:id", "id", id));
}

bool CGroupTable::deleteFixedGroups()
{
    return m_db.execSql(CSqlStatement("delete from Groups where fixed=1"));
}


// Keeps a reference only, so the database object must outlive the table.
CGroupTable::CGroupTable(CLocalDatabase& db)
    : m_db(db)
{
}

// Also called before every insert, so the statement has to accept a table that already exists.
bool CGroupTable::createGroupsTable()
{
    return m_db.execSql(CSqlStatement(LocalSchema::kCreateGroups));
}
