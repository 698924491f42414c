// The data centre's group operations and the group cache.
#include "model/store/DataCenter.h"

#include "model/Group.h"
#include "model/store/AccountStore.h"

// ---- public operations and the cache ------------------------------------------------

bool CDataCenter::saveGroup(const CGroup& group, std::int32_t sort)
{
    const bool ok = m_store->groups.insertGroup(group, sort);
    // The cached copy carries the sort value that was stored.
    CGroup cached(group);
    if (sort >= 0)
        cached.sort = sort;
    m_groupCache.add(&cached);
    return ok;
}

bool CDataCenter::getGroup(const std::wstring& id, CGroup& group)
{
    if (m_groupCache.getData(id, &group))
        return true;
    if (!m_store->groups.selectGroup(id, group))
        return false;
    m_groupCache.add(&group);
    return true;
}

bool CDataCenter::getGroups(std::list<CGroup*>& list, bool all)
{
    std::list<CGroup*> read;
    m_store->groups.selectGroups(read, all, 9999);
    for (CGroup* group : read) {
        m_groupCache.add(group);
        list.push_back(group);
    }
    return !list.empty();
}

bool CDataCenter::searchGroups(const std::wstring& keyword, std::list<CGroup*>& list, std::int32_t count)
{
    return m_store->groups.selectGroupsByName(keyword, list, count);
}

bool CDataCenter::deleteGroup(const std::wstring& id)
{
    const bool ok = m_store->groups.removeGroupRow(id);
    m_groupCache.remove(id);
    return ok;
}

bool CDataCenter::clearGroups()
{
    const bool ok = m_store->groups.deleteFixedGroups();
    // The cache answers getGroup first: a fixed group kept there would
    // outlive its row. Dropping an entry is always safe (the next read
    // goes to the table), so it happens even when the delete failed or its
    // batch is rolled back later.
    m_groupCache.removeIf([](const CDataBase& item) {
        const auto* group = dynamic_cast<const CGroup*>(&item);
        return group && group->fixed;
    });
    return ok;
}
