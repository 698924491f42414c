/*
 * Keeps an in-memory index of users that a search scans in one pass. Adding a user or a department
 * tree goes through addLocked, which makes or refreshes the entry and builds its search texts from
 * per-character readings. Entries are addressed by position and are not removed singly, so the
 * positions kept in department records hold until clear(). Whether a user can be found follows
 * from its membership count, and m_found is adjusted at each change of that state. The helpers
 * ending in Locked expect the caller to hold m_mutex.
 */
#include "services/BusUserIndex.h"

#include "foundation/Pinyin.h"
#include "foundation/PinyinMatch.h"
#include "model/Department.h"
#include "model/User.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string lowerLatin(const QString& text)
{
    return text.toLower().toStdString();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void CBusUserIndex::add(const CUser& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t at = addLocked(user);
    if (at == kNone)
        return;
    Entry& entry = m_entries[at];
    // Asked before alone is set: afterwards found() is true in any case and a newly findable user
    // would go uncounted.
    if (!entry.found())
        ++m_found;
    entry.alone = true;
}

// The returned reference outlives later insertions, since an unordered map does not move its
// nodes. A surrogate pair is read as two separate halves.
const CBusUserIndex::Reading& CBusUserIndex::readingOf(QChar ch)
{
    const auto found = m_readings.find(ch.unicode());
    if (found != m_readings.end())
        return found->second;
    const QString text(ch);
    Reading reading;
    reading.pinyin = lowerLatin(toPinyin(text));
    const std::string initials = lowerLatin(pinyinInitials(text));
    if (!initials.empty())
        reading.initial = initials.front();
    return m_readings.emplace(ch.unicode(), std::move(reading)).first->second;
}

std::size_t CBusUserIndex::addLocked(const CUser& user)
{
    if (user.id.empty())
        return kNone;
    // Most users are new: the entry is made first, so one look-up both
    // finds a known id and files a new one under the entry's own text.
    m_entries.emplace_back();
    m_entries.back().id = user.id;
    // For a known id nothing is inserted, so no view of the spare entry's text stays behind when
    // that entry is popped.
    const auto filed = m_byId.try_emplace(std::wstring_view(m_entries.back().id), m_entries.size() - 1);
    if (!filed.second)
        m_entries.pop_back();
    const std::size_t at = filed.first->second;
    Entry& entry = m_entries[at];
    // A refresh rewrites only the search texts; memberships and alone keep their values, so
    // m_found stays right.
    const QString name = QString::fromStdWString(user.name);
    entry.name = name.toLower();
    entry.pinyin.clear();
    entry.initials.clear();

    for (const QChar ch : name) {
        const Reading& reading = readingOf(ch);
        entry.pinyin += reading.pinyin;
        if (reading.initial)
            entry.initials += reading.initial;
    }
    return at;
}

void CBusUserIndex::listLocked(std::size_t at)
{
    Entry& entry = m_entries[at];
    if (!entry.found())
        ++m_found;
    ++entry.memberships;
}

// Counts the user out only when the last membership goes: from 2 to 1 m_found stays, from 1 to 0
// it drops unless the user was also added alone.
void CBusUserIndex::releaseLocked(std::size_t at)
{
    Entry& entry = m_entries[at];
    if (entry.memberships == 0)
        return;
    --entry.memberships;
    if (!entry.found())
        --m_found;
}

// Walks the subtree with a work list instead of recursion. Each record is erased before its
// children are looked at, so even a circular tree comes to an end.
void CBusUserIndex::dropDepartmentLocked(const std::wstring& id, const std::wstring& parentId)
{
    std::vector<std::pair<std::wstring, std::wstring>> pending{{id, parentId}};
    while (!pending.empty()) {
        const std::pair<std::wstring, std::wstring> next = std::move(pending.back());
        pending.pop_back();
        const auto it = m_departments.find(next.first);
        // Taken in by another department since: it stays with everyone in it.
        if (it == m_departments.end() || it->second.parentId != next.second)
            continue;
        for (const std::size_t member : it->second.members)
            releaseLocked(member);
        for (std::wstring& child : it->second.children)
            pending.emplace_back(std::move(child), next.first);
        m_departments.erase(it);
    }
}

void CBusUserIndex::addTree(const CDepartment& department)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (department.id.empty())
        return;
    Department& record = m_departments[department.id];
    record.parentId = department.parentId;

    // The new members are counted before the old ones are let go, so a user
    // who stays never drops out on the way.
    std::vector<std::size_t> members;
    members.reserve(department.users.size());
    // Grown in large steps: an organisation comes in thousands of small trees.
    const std::size_t wanted = m_byId.size() + department.users.size();
    // The product is how many ids fit before a rehash. With 1000 buckets and a load factor of 1,
    // 990 known ids and 20 listed users give 1010, so room for 2020 is reserved.
    if (wanted > m_byId.bucket_count() * m_byId.max_load_factor())
        m_byId.reserve(wanted * 2);
    for (const CUser* user : department.users) {
        if (!user)
            continue;
        const std::size_t at = addLocked(*user);
        if (at == kNone)
            continue;
        // A user listed twice is counted twice and its position kept twice, so a later release
        // takes back exactly as much.
        listLocked(at);
        members.push_back(at);
    }
    std::vector<std::size_t> former = std::move(record.members);
    record.members = std::move(members);
    // A user in both lists goes from 1 to 2 and back to 1 here, and m_found does not move.
    for (const std::size_t at : former)
        releaseLocked(at);

    std::vector<std::wstring> children;
    children.reserve(department.children.size());
    for (const CDepartment* child : department.children) {
        if (!child || child->id.empty() || child->id == department.id)
            continue;
        // Overwriting the child's parentId is what marks a move: when the former parent later
        // drops the child, the ids differ and the child stays.
        children.push_back(child->id);
        // A node of an unordered map stays where it is when others are added.
        m_departments[child->id].parentId = department.id;
    }
    std::vector<std::wstring> formerChildren = std::move(record.children);
    record.children = children;
    // Only the local copy is sorted, for the binary search; the record keeps the order given.
    std::sort(children.begin(), children.end());
    for (const std::wstring& child : formerChildren) {
        if (!std::binary_search(children.begin(), children.end(), child))
            dropDepartmentLocked(child, department.id);
    }
}

void CBusUserIndex::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_byId.clear();
    // m_readings is kept, as a character's reading does not depend on the users.
    m_departments.clear();
    m_found = 0;
}

std::size_t CBusUserIndex::size() const
{
    return m_found.load();
}

std::vector<std::wstring> CBusUserIndex::search(const std::wstring& key, std::size_t limit) const
{
    std::vector<std::wstring> found;
    if (key.empty() || limit == 0)
        return found;
    const QString lowered = QString::fromStdWString(key).trimmed().toLower();
    // Syllables may be typed with blanks between them ("wang wei").
    const std::string latin = compactSearchKey(lowered).toStdString();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (!entry.found())
            continue;
        // Names match anywhere, pinyin only from the start: for an entry with pinyin "wangwei" and
        // initials "ww", "wangw" and "ww" match but "wei" does not.
        if (startsWith(entry.pinyin, latin) || startsWith(entry.initials, latin) || entry.name.contains(lowered)) {
            found.push_back(entry.id);
            if (found.size() >= limit)
                break;
        }
    }
    return found;
}
