#pragma once

#include "model/DataBase.h"

#include <functional>
#include <list>
#include <mutex>
#include <string>

// A mutex-guarded list of entities keyed by id, owning its items. The data
// centre keeps its group and application caches in it.
class CDataList : public CDataBase {
public:
    CDataList();
    CDataList(const CDataList&) = delete;
    CDataList& operator=(const CDataList&) = delete;
    ~CDataList() override;

    // Base fields and kind only; the items are not copied (copyItems does).
    void copy(const CBasicData& other) override;
    // In the reset slot: frees every item.
    void reset() override;

    // Add-or-merge: an item with a non-empty id that is already listed
    // overwrites the stored item in place; anything else is appended as a
    // clone. The caller keeps the item it passes.
    void add(const CDataBase* item);
    // Appends the item itself and takes ownership of it, without looking
    // for its id among the listed ones: for callers whose items are already
    // known to have distinct ids (the rows of one table keyed by id), where
    // add() would cost a pass over the list per item.
    void append(CDataBase* owned);
    // Frees every item and empties the list.
    void clear();
    // Replaces this list's items by clones of the other list's, in order,
    // and takes its kind. Reads the other list under its mutex.
    void copyItems(const CDataList& other);
    // Frees and unlinks the first item with this id.
    void remove(const std::wstring& id);
    // Frees and unlinks every item the test picks; takes the mutex, so the
    // test must not use the list.
    void removeIf(const std::function<bool(const CDataBase&)>& test);
    // The first item with this id, still owned by the list. Takes no lock:
    // call it with the mutex held or on a list no other thread sees.
    CDataBase* find(const std::wstring& id) const;
    // Copies the item with this id into out; false when absent.
    bool getData(const std::wstring& id, CDataBase* out);
    // Copies the first item into out, then frees and unlinks it; false when
    // the list is empty (out untouched).
    bool takeFirst(CDataBase* out);

    // A snapshot of the number of items.
    std::size_t size() const;

    mutable std::mutex mutex;
    std::list<CDataBase*> items;

private:
    void clearLocked();
};
