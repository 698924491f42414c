#pragma once
// A list of records found by id, guarded by its own mutex. Records are held by
// value and handed out as copies, so no caller ever holds a pointer into the
// list. T is a CBasicData record (or anything with its `id` and `taken`).

#include <list>
#include <mutex>
#include <string>

template <class T>
class CLockedList
{
public:
    // Without append: a listed record with the same id is overwritten, else the
    // record is appended. With append: always appended.
    void add(const T& record, bool append = false)
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!append) {
            if (T* listed = findById(record.id)) {
                *listed = record;
                return;
            }
        }
        m_records.push_back(record);
    }

    // Copies the first record with that id out; with remove it is unlisted.
    bool find(const std::wstring& id, T& out, bool remove = false)
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            if (!id.empty() && it->id == id) {
                out = *it;
                if (remove)
                    m_records.erase(it);
                return true;
            }
        }
        return false;
    }

    bool contains(const std::wstring& id)
    {
        std::lock_guard<std::mutex> g(m_lock);
        return findById(id) != nullptr;
    }

    void remove(const std::wstring& id)
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            if (!id.empty() && it->id == id) {
                m_records.erase(it);
                return;
            }
        }
    }

    // The first record not yet taken is marked taken and copied out.
    bool takeFirst(T& out, bool remove = false)
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            if (!it->taken) {
                it->taken = 1;
                out = *it;
                if (remove)
                    m_records.erase(it);
                return true;
            }
        }
        return false;
    }

    void clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_records.clear();
    }

    // Copies the record over the listed one with that id; nothing when absent.
    void updateById(const std::wstring& id, const T& record)
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (T* listed = findById(id))
            *listed = record;
    }

    // Runs fn on the listed record with that id under the lock (check and change
    // in one step). fn must not call back into this list. False when absent.
    template <class F>
    bool modifyById(const std::wstring& id, F fn)
    {
        std::lock_guard<std::mutex> g(m_lock);
        T* listed = findById(id);
        if (!listed)
            return false;
        fn(*listed);
        return true;
    }

    // Runs fn on the whole list under the lock.
    template <class F>
    void withLock(F fn)
    {
        std::lock_guard<std::mutex> g(m_lock);
        fn(m_records);
    }

    std::list<T> copy()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_records;
    }

    std::size_t size()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_records.size();
    }

private:
    // The first record with that id (never one with an empty id); the
    // caller holds the lock.
    T* findById(const std::wstring& id)
    {
        if (id.empty())
            return nullptr;
        for (T& record : m_records) {
            if (record.id == id)
                return &record;
        }
        return nullptr;
    }

    std::mutex m_lock;
    std::list<T> m_records;
};
