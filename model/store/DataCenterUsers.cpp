// The data centre's operations on users, friends and the organisation tree.
#include "model/store/DataCenter.h"

#include "model/Department.h"
#include "model/store/AccountStore.h"

// ---- public operations -------------------------------------------------------------

bool CDataCenter::saveUser(const CUser& user)
{
    {
        // The lock covers only the in-memory user and is released before the database write, so
        // readers of the login state do not wait for it.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // An empty id never matches: otherwise a user without an id would overwrite a current user
        // whose id is still empty.
        if (!user.id.empty() && user.id == m_currentUser.id)
            m_currentUser.copy(user);
    }
    return m_store->contacts.insertUser(user);
}

bool CDataCenter::getUser(const std::wstring& id, CUser& user)
{
    return m_store->contacts.selectUser(id, user);
}

// Goes to the contacts store only; unlike saveUser(), it leaves m_currentUser as it is.
bool CDataCenter::updateUserHeadImg(const std::wstring& id, const std::wstring& value)
{
    return m_store->contacts.setUserHeadImg(id, value);
}

bool CDataCenter::updateUserHeadImg2(const std::wstring& id, const std::wstring& value)
{
    return m_store->contacts.setUserHeadImg2(id, value);
}

std::vector<std::wstring> CDataCenter::usersWithNewHead()
{
    return m_store->contacts.selectUsersWithNewHead();
}

bool CDataCenter::saveDepartment(const CDepartment& department)
{
    return m_store->contacts.replaceDepartment(department);
}

bool CDataCenter::saveDepartmentTree(const CDepartment& department)
{
    return m_store->contacts.replaceDepartmentTree(department);
}

bool CDataCenter::clearDepartments(const std::list<CDataBase*>& corporations)
{
    return m_store->contacts.replaceRootDepartments(corporations);
}

// An empty id asks for the top of the tree: the roots are appended to department.children, and the
// department's own fields stay as passed in.
bool CDataCenter::getDepartment(const std::wstring& id, CDepartment& department)
{
    if (!id.empty())
        return m_store->contacts.selectDepartment(id, department);
    std::list<CDepartment*> roots;
    const bool found = m_store->contacts.selectRootDepartments(roots);
    // The pointers themselves go into the children, before the result is looked at, so entries
    // delivered along with a false result are not lost.
    for (CDepartment* root : roots)
        department.children.push_back(root);
    return found;
}

bool CDataCenter::saveFriend(const std::wstring& userId)
{
    return m_store->contacts.insertFriend(userId);
}

bool CDataCenter::deleteFriend(const std::wstring& userId)
{
    return m_store->contacts.removeFriendRow(userId);
}

bool CDataCenter::clearFriends()
{
    return m_store->contacts.deleteFriends();
}

bool CDataCenter::getFriends(std::list<CUser*>& list)
{
    return m_store->contacts.selectFriends(list);
}
