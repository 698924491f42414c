#include "services/BusUserIndex.h"

#include "foundation/Pinyin.h"
#include "model/Department.h"
#include "model/User.h"

namespace {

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
    addLocked(user);
}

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

void CBusUserIndex::addLocked(const CUser& user)
{
    if (user.id.empty())
        return;
    const QString name = QString::fromStdWString(user.name);
    Entry entry{user.id, name.toLower(), std::string(), std::string()};
    for (const QChar ch : name) {
        const Reading& reading = readingOf(ch);
        entry.pinyin += reading.pinyin;
        if (reading.initial)
            entry.initials += reading.initial;
    }
    const auto found = m_byId.find(user.id);
    if (found != m_byId.end()) {
        m_entries[found->second] = std::move(entry);
        return;
    }
    m_byId.emplace(user.id, m_entries.size());
    m_entries.push_back(std::move(entry));
}

void CBusUserIndex::addTree(const CDepartment& department)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<const CDepartment*> pending{&department};
    while (!pending.empty()) {
        const CDepartment* current = pending.back();
        pending.pop_back();
        for (const CUser* user : current->users) {
            if (user)
                addLocked(*user);
        }
        for (const CDepartment* child : current->children) {
            if (child)
                pending.push_back(child);
        }
    }
}

void CBusUserIndex::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_byId.clear();
}

std::size_t CBusUserIndex::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

std::vector<std::wstring> CBusUserIndex::search(const std::wstring& key, std::size_t limit) const
{
    std::vector<std::wstring> found;
    if (key.empty() || limit == 0)
        return found;
    const QString lowered = QString::fromStdWString(key).toLower();
    const std::string latin = lowered.toStdString();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (startsWith(entry.pinyin, latin) || startsWith(entry.initials, latin) || entry.name.contains(lowered)) {
            found.push_back(entry.id);
            if (found.size() >= limit)
                break;
        }
    }
    return found;
}
