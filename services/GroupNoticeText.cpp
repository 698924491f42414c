/*
 * Builds the Chinese notice sentences for changes to a group's members and admins and for its
 * creation. Both public functions pick a wording, collect the values for its brace words in a map
 * and let fill() put them in. They differ in who counts as the actor: member notices are given
 * one, while a creation notice takes the first member of the list. No state is kept between calls.
 */
#include "services/GroupNoticeText.h"

#include <map>

namespace {

// The wording of each notice; {actor}, {names}, {user} and {list} are filled
// in one pass, so a name that holds a brace word stays as it is.
struct NoticeForm
{
    ActionCode code;
    const wchar_t* form;
};

const NoticeForm kForms[] = {
    {ActionCode::addGroupMember, L"\"{user}\" 邀请 \"{list}\" 加入群聊"},
    {ActionCode::removeGroupMember, L"\"{names}\" 已被{actor}请出群聊"},
    {ActionCode::addGroupAdmin, L"{actor}设置 \"{names}\" 为群聊管理员"},
    {ActionCode::removeGroupAdmin, L"{actor}解除 \"{names}\" 管理权限"},
};

const wchar_t* const kCreateBySelf = L"你邀请 \"{list}\" 加入群聊";
const wchar_t* const kCreateByOther = L"{user}邀请 \"{list}\" 加入群聊";

const wchar_t* const kYou = L"你";
const wchar_t* const kSeparator = L"、";

// Copies the form from left to right and looks only at the form for braces, never at text already
// inserted. With user = Li, "{user}邀请" becomes "Li邀请".
std::wstring fill(const std::wstring& form, const std::map<std::wstring, std::wstring>& values)
{
    std::wstring out;
    size_t at = 0;
    while (at < form.size()) {
        const size_t open = form.find(L'{', at);
        if (open == std::wstring::npos) {
            out.append(form, at, std::wstring::npos);
            break;
        }
        const size_t close = form.find(L'}', open);
        const auto value = close == std::wstring::npos ? values.end()
                                                       : values.find(form.substr(open + 1, close - open - 1));
        // An unknown word or a brace without its partner is no error: the text up to and including
        // the brace is copied as it stands, and the search goes on just behind it.
        if (value == values.end()) {
            out.append(form, at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out.append(form, at, open - at);
        out += value->second;
        at = close + 1;
    }
    return out;
}

void appendName(std::wstring& list, const std::wstring& name)
{
    if (!list.empty())
        list += kSeparator;
    list += name;
}

// "你" in front of the other names when the signed-in user is among them.
std::wstring withYou(const std::wstring& list, bool includesSelf)
{
    if (!includesSelf)
        return list;
    return list.empty() ? std::wstring(kYou) : std::wstring(kYou) + kSeparator + list;
}

} // namespace

std::wstring memberNoticeText(ActionCode code, const std::wstring& selfId, const std::wstring& actorId,
    const std::wstring& actorName, const std::wstring& names, const std::vector<GroupNoticeMember>& members)
{
    const wchar_t* form = nullptr;
    for (const NoticeForm& entry : kForms) {
        if (entry.code == code)
            form = entry.form;
    }
    if (!form)
        return std::wstring();

    std::map<std::wstring, std::wstring> values;
    values[L"names"] = names;
    values[L"user"] = actorName;
    // Another actor's name brings its own quotes and outer spaces, which is why the forms have
    // none around {actor}; "你" goes in bare.
    values[L"actor"] = actorId == selfId ? std::wstring(kYou) : L" \"" + actorName + L"\" ";
    if (code == ActionCode::addGroupMember) {
        std::wstring list;
        bool includesSelf = false;
        for (const GroupNoticeMember& member : members) {
            // The actor may be in the pushed list too, but the form already names them as {user}.
            // With actor A, self B and members A, B, C, the list becomes "你、C".
            if (member.userId == actorId)
                continue;
            if (member.userId == selfId) {
                includesSelf = true;
                continue;
            }
            appendName(list, member.name);
        }
        values[L"list"] = withYou(list, includesSelf);
    }
    return fill(form, values);
}

std::wstring createNoticeText(const std::wstring& selfId, const std::vector<GroupNoticeMember>& members)
{
    std::wstring list;
    std::wstring creatorId;
    std::wstring creatorName;
    bool first = true;
    for (const GroupNoticeMember& member : members) {
        if (first) {
            creatorId = member.userId;
            creatorName = member.name;
            first = false;
            continue;
        }
        if (member.userId != selfId)
            appendName(list, member.name);
    }
    // Without members creatorId stays empty and could equal an empty selfId, hence the check for
    // an empty list.
    const bool bySelf = !members.empty() && creatorId == selfId;
    std::map<std::wstring, std::wstring> values;
    values[L"user"] = creatorName;
    // Self was left out of the list above. When someone else created the group, "你" is put in
    // front even if the push did not list the signed-in user: creator A with members A, C gives
    // "你、C".
    values[L"list"] = bySelf ? list : withYou(list, true);
    return fill(bySelf ? kCreateBySelf : kCreateByOther, values);
}
