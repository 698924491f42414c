/*
 * Keeps a member's search keys in a block that its copies share, so the work done for one copy
 * serves the others. searchKeys() trusts the block only while the stored name equals the member's
 * current name, which is why a rename needs no explicit invalidation.
 */
#include "model/GroupMember.h"

#include "foundation/PinyinMatch.h"

#include <QString>

#include <mutex>

struct CGroupMember::KeptSearchKeys
{
    // Guards the fields below, not the member's own name, which must not change while searchKeys()
    // runs.
    std::mutex mutex;
    bool known = false;
    std::wstring name; // what the keys were worked out from
    PinyinKeys keys;
};

CGroupMember::CGroupMember() : m_searchKeys(std::make_shared<KeptSearchKeys>())
{
    kind = KindGroupMember;
}

CGroupMember::CGroupMember(const CGroupMember& other) : CDataBase(), m_searchKeys(other.m_searchKeys)
{
    kind = KindGroupMember;
    copy(other);
}

CGroupMember& CGroupMember::operator=(const CGroupMember& other)
{
    copy(other);
    return *this;
}

CGroupMember::~CGroupMember() = default;

void CGroupMember::copy(const CBasicData& other)
{
    const CGroupMember* o = copySource<CGroupMember>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    role = o->role;
    // Joins the source's block and lets go of the old one, which lives on while another copy uses
    // it.
    m_searchKeys = o->m_searchKeys;
}

PinyinKeys CGroupMember::searchKeys() const
{
    KeptSearchKeys& kept = *m_searchKeys;
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.known && kept.name == name)
            return kept.keys;
    }
    // Worked out outside the lock; another thread doing the same meanwhile
    // comes to the same keys.
    const std::wstring current = name;
    PinyinKeys keys = pinyinKeysOf(QString::fromStdWString(current));
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.known = true;
    // Name and keys are replaced under one lock, so a reader never pairs one name with another's
    // keys.
    kept.name = current;
    kept.keys = keys;
    return keys;
}

void CGroupMember::reset()
{
}
