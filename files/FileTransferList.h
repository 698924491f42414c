#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

class CFileInfo;

// The file transfers in progress, one owned record each, keyed by transfer
// id. Callers never hold a pointer into the list: every operation copies
// under the list's mutex and releases it before returning, and nothing else
// is locked while the mutex is held.
class CFileTransferList
{
public:
    CFileTransferList() = default;
    ~CFileTransferList();
    CFileTransferList(const CFileTransferList&) = delete;
    CFileTransferList& operator=(const CFileTransferList&) = delete;

    // Copies the record into the entry with its id, or appends a copy when
    // there is none (or always when alwaysAppend is set).
    void put(const CFileInfo& record, bool alwaysAppend = false);
    // Copies the entry with that id into out; with remove set the entry
    // leaves the list. False when none is listed.
    bool get(const std::wstring& id, CFileInfo& out, bool remove = false);
    void remove(const std::wstring& id);
    void clear();

    bool empty() const;
    size_t size() const;
    // Copies of every entry, in list order.
    std::vector<CFileInfo> snapshot() const;
    // Copies of the entries the predicate accepts, in list order.
    std::vector<CFileInfo> select(const std::function<bool(const CFileInfo&)>& accept) const;
    // Finds the first entry whose cancel mark is clear, sets the mark and
    // copies it into out. False when every entry is marked.
    bool markFirstUnmarked(CFileInfo& out);

private:
    mutable std::mutex m_mutex;
    std::list<CFileInfo*> m_entries;
};
