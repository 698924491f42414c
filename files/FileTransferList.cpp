/*
 * Stores heap-allocated copies of transfer records and gives callers copies in return. Lookups
 * scan from the front, so the first entry with an id wins. Entries leaving the list are unlinked
 * under the mutex and deleted after it is released, which keeps their destructors out of the
 * locked section.
 */
#include "files/FileTransferList.h"

#include "model/FileInfo.h"

#include <algorithm>

CFileTransferList::~CFileTransferList()
{
    clear();
}

void CFileTransferList::put(const CFileInfo& record, bool alwaysAppend)
{
    // Copied before locking to keep the lock short; thrown away again when an entry with that id
    // takes the data instead.
    auto* fresh = new CFileInfo(record);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!alwaysAppend) {
        for (CFileInfo* entry : m_entries) {
            if (entry->id == record.id) {
                // The cancel mark belongs to the list: a caller's older copy
                // must not clear it.
                const std::uint8_t mark = entry->taken;
                entry->copy(record);
                entry->taken = mark;
                delete fresh;
                return;
            }
        }
    }
    m_entries.push_back(fresh);
}

bool CFileTransferList::get(const std::wstring& id, CFileInfo& out, bool remove)
{
    CFileInfo* taken = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With several entries under one id, possible through alwaysAppend, this finds the oldest,
        // and a removal leaves the others listed.
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const CFileInfo* e) { return e->id == id; });
        if (it == m_entries.end())
            return false;
        out.copy(**it);
        if (remove) {
            taken = *it;
            m_entries.erase(it);
        }
    }
    delete taken;
    return true;
}

// An id that is not listed is ignored.
void CFileTransferList::remove(const std::wstring& id)
{
    CFileInfo* taken = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const CFileInfo* e) { return e->id == id; });
        if (it == m_entries.end())
            return;
        taken = *it;
        m_entries.erase(it);
    }
    delete taken;
}

void CFileTransferList::clear()
{
    std::list<CFileInfo*> taken;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap empties the list in one step, so other threads see either all of the entries or
        // none.
        taken.swap(m_entries);
    }
    for (CFileInfo* entry : taken)
        delete entry;
}

bool CFileTransferList::empty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.empty();
}

size_t CFileTransferList::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

std::vector<CFileInfo> CFileTransferList::snapshot() const
{
    return select([](const CFileInfo&) { return true; });
}

// The predicate runs with the mutex held. It must not call back into this list, because std::mutex
// is not recursive.
std::vector<CFileInfo> CFileTransferList::select(const std::function<bool(const CFileInfo&)>& accept) const
{
    std::vector<CFileInfo> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CFileInfo* entry : m_entries) {
        if (accept(*entry))
            out.push_back(*entry);
    }
    return out;
}

// The entry stays listed, so repeated calls walk the list: with two unmarked entries, two calls
// return true and the third returns false. The mark is set before the copy, so out carries it too.
bool CFileTransferList::markFirstUnmarked(CFileInfo& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CFileInfo* entry : m_entries) {
        if (entry->taken == 0) {
            entry->taken = 1;
            out.copy(*entry);
            return true;
        }
    }
    return false;
}
