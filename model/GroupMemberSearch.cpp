#include "model/Group.h"

#include "foundation/Pinyin.h"
#include "model/GroupMember.h"

#include <QString>

namespace {

// What a keyword is matched against: the name, its initials and the full
// pinyin, kept apart by runs of underscores so that a keyword cannot match
// across two of them by accident.
QString memberSearchText(const std::wstring& name)
{
    const QString separator(15, QLatin1Char('_'));
    QString text = QString::fromStdWString(name) + separator;
    text += groupMemberInitials(text);
    text += separator;
    text += groupMemberPinyin(text);
    return text.toLower();
}

}  // namespace

bool CGroup::searchMembers(const std::wstring& keyword, std::int32_t limit,
                           std::list<CGroupMember*>& out) const
{
    const QString key = QString::fromStdWString(keyword).toLower();
    std::int32_t count = 0;
    for (const CGroupMember* member : members) {
        // Tested before each member, so limit + 1 members can come back.
        if (count > limit)
            break;
        if (!key.isEmpty() && !memberSearchText(member->name).contains(key, Qt::CaseSensitive))
            continue;
        out.push_back(new CGroupMember(*member));
        ++count;
    }
    return !out.empty();
}
