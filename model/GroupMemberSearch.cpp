/*
 * Searches a group's members in list order and hands out copies, so the results outlive changes to
 * the group.
 */
#include "model/Group.h"

#include "foundation/PinyinMatch.h"
#include "model/GroupMember.h"

#include <QString>

bool CGroup::searchMembers(const std::wstring& keyword, std::int32_t limit,
                           std::list<CGroupMember*>& out) const
{
    const QString key = compactSearchKey(QString::fromStdWString(keyword));
    // Counts only this call's matches, not entries already in out. A limit of 0 allows one match,
    // -1 none.
    std::int32_t count = 0;
    for (const CGroupMember* member : members) {
        // Tested before each member, so limit + 1 members can come back.
        if (count > limit)
            break;
        if (!key.isEmpty() && !matchesCompactKey(member->searchKeys(), key))
            continue;
        out.push_back(new CGroupMember(*member));
        ++count;
    }
    return !out.empty();
}
