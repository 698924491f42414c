#pragma once

#include <QString>

#include <cstdint>
#include <list>
#include <string>

class CGroup;
class CGroupMember;
class CLocalDatabase;
class CSqlQuery;

// The "Groups" table of the account database: one row per chat group, its
// members and heads as escaped list texts, and the sort value of the group
// list. Made when the file is opened. Runs on the connection it is given; see
// CLocalDatabase for the threads.
class CGroupTable {
public:
    explicit CGroupTable(CLocalDatabase& db);

    bool createGroupsTable();
    // sort -1 leaves the stored sort value alone.
    bool insertGroup(const CGroup& group, std::int32_t sort);
    static void applySortColumn(QString& statement, std::int32_t sort);
    bool readGroup(const CSqlQuery& query, CGroup& group);
    void readGroupMembers(const std::wstring& text, std::list<CGroupMember*>& list);
    bool selectGroup(const std::wstring& id, CGroup& group);
    // all: every group, else the fixed ones; at most count, by sort value.
    bool selectGroups(std::list<CGroup*>& list, bool all, std::int32_t count);
    bool selectGroupsByName(const std::wstring& keyword, std::list<CGroup*>& list, std::int32_t count);
    bool removeGroupRow(const std::wstring& id);
    bool deleteFixedGroups();

    static std::wstring membersText(const std::list<CGroupMember*>& members);
    static std::wstring headsText(const std::list<CGroupMember*>& heads);

private:
    CLocalDatabase& m_db;
};
