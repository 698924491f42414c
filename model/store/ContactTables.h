#pragma once

#include "model/store/LocalDatabase.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CDataBase;
class CDepartment;
class CEntrance;
class CGroupTable;
class CPosition;
class CSqlQuery;
class CUser;

// The tables of users ("Users"), friends ("UserRelation") and the
// organisation tree ("Departments", "DepartmentUser") of the account
// database. Each is made when the file is opened (and again by a write that
// finds it gone). Runs on the connection it is
// given; see CLocalDatabase for the threads.
class CContactTables {
public:
    // groups: for nameOf, which tells a group id from a user id.
    CContactTables(CLocalDatabase& db, CGroupTable& groups);

    bool createUsersTable();
    bool createUserRelationTable();
    bool createDepartmentsTable();
    bool createDepartmentUserTable();

    bool insertUser(const CUser& user);
    void readUser(const CSqlQuery& query, CUser& user);
    bool selectUser(const std::wstring& id, CUser& user);
    bool setUserHeadImg(const std::wstring& id, const std::wstring& value);
    bool setUserHeadImg2(const std::wstring& id, const std::wstring& value);
    // Users whose avatar was downloaded and whose announced version has
    // changed since (headImg differs from a non-empty headImg2).
    std::vector<std::wstring> selectUsersWithNewHead();
    void readEntrances(const std::wstring& text, std::list<CEntrance*>& list);
    void readPositions(const std::wstring& text, std::list<CPosition*>& list);

    bool insertFriend(const std::wstring& userId);
    bool removeFriendRow(const std::wstring& userId);
    bool deleteFriends();
    bool selectFriends(std::list<CUser*>& list);

    bool insertDepartment(const CDepartment& department);
    // The department's row alone, with the md5 it was read with.
    bool replaceDepartment(const CDepartment& department);
    bool insertDepartmentUser(const std::wstring& departmentId, const std::wstring& userId, std::int32_t position);
    bool setDepartmentMd5(const std::wstring& departmentId, const std::wstring& md5);
    bool replaceDepartmentTree(const CDepartment& department);
    bool replaceRootDepartments(const std::list<CDataBase*>& corporations);
    void readDepartment(const CSqlQuery& query, CDepartment& department);
    bool selectDepartment(const std::wstring& id, CDepartment& department);
    bool selectRootDepartments(std::list<CDepartment*>& list);

    // The stored name of a user, else of a group; kind says which.
    std::wstring nameOf(const std::wstring& id, std::int32_t& kind);

    static std::wstring entrancesText(const std::list<CEntrance*>& entrances);
    static std::wstring positionsText(const std::list<CPosition*>& positions);

private:
    CLocalDatabase& m_db;
    CGroupTable& m_groups;
    // The last answer of nameOf and the file's state it was read in
    // (guarded by the connection lock).
    struct LastName {
        CLocalDatabase::ContentStamp stamp;
        std::wstring id;
        std::wstring name;
        std::int32_t kind = 0;
    };
    LastName m_lastName;
    // The connection (generation) on which the tables of a tree were made.
    std::uint64_t m_treeTablesGeneration = 0;
};
