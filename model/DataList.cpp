#include "model/DataList.h"

#include "model/OwnedList.h"

#include <typeinfo>

namespace {

// Items were made by cloneData; the virtual destructor frees each one as
// what it is, whatever its kind says by now.
void freeItem(CDataBase* item)
{
    delete item;
}

bool sameClass(const CDataBase& a, const CDataBase& b)
{
    return a.kind == b.kind && typeid(a) == typeid(b);
}

}  // namespace

CDataList::CDataList()
{
    kind = KindDataList;
}

CDataList::~CDataList()
{
    clearLocked();
}

void CDataList::copy(const CBasicData& other)
{
    CDataBase::copy(other);
}

void CDataList::reset()
{
    clear();
}

void CDataList::add(const CDataBase* item)
{
    if (!item || item == this)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!item->id.empty()) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if ((*it)->id != item->id)
                continue;
            if (sameClass(**it, *item)) {
                (*it)->copy(*item);
                return;
            }
            // An entity of another kind under the same id: copying across
            // classes would mix two layouts, so the new entity replaces the
            // old one at its place.
            CDataBase* replacement = cloneData(item);
            if (!replacement)
                return;
            freeItem(*it);
            *it = replacement;
            return;
        }
    }
    if (CDataBase* clone = cloneData(item))
        items.push_back(clone);
}

void CDataList::append(CDataBase* owned)
{
    if (!owned || owned == this)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    items.push_back(owned);
}

void CDataList::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    clearLocked();
}

void CDataList::clearLocked()
{
    freeOwned(items);
}

void CDataList::copyItems(const CDataList& other)
{
    if (&other == this)
        return;
    // The source may be a shared cache: read it under its own lock, and fill
    // this list afterwards so that the two locks are never held together.
    std::list<CDataBase*> clones;
    int otherKind;
    {
        std::lock_guard<std::mutex> lock(other.mutex);
        otherKind = other.kind;
        for (const CDataBase* item : other.items) {
            if (CDataBase* clone = cloneData(item))
                clones.push_back(clone);
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    clearLocked();
    kind = otherKind;
    items.splice(items.end(), clones);
}

void CDataList::remove(const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)->id == id) {
            freeItem(*it);
            items.erase(it);
            return;
        }
    }
}

void CDataList::removeIf(const std::function<bool(const CDataBase&)>& test)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = items.begin(); it != items.end();) {
        if (test(**it)) {
            freeItem(*it);
            it = items.erase(it);
        } else {
            ++it;
        }
    }
}

CDataBase* CDataList::find(const std::wstring& id) const
{
    for (CDataBase* item : items) {
        if (item->id == id)
            return item;
    }
    return nullptr;
}

bool CDataList::getData(const std::wstring& id, CDataBase* out)
{
    std::lock_guard<std::mutex> lock(mutex);
    CDataBase* item = find(id);
    if (!item)
        return false;
    if (out && out != item)
        out->copy(*item);
    return true;
}

bool CDataList::takeFirst(CDataBase* out)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (items.empty())
        return false;
    CDataBase* first = items.front();
    items.pop_front();
    if (out)
        out->copy(*first);
    freeItem(first);
    return true;
}

std::size_t CDataList::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return items.size();
}
