// The data centre's operations on applications, group cloud files, friend
// requests and the recent list.
#include "model/store/DataCenter.h"

#include "model/App.h"
#include "model/CloudFile.h"
#include "model/Hello.h"
#include "model/Session.h"
#include "model/store/AccountStore.h"

#include <algorithm>
#include <limits>

// ---- public operations ------------------------------------------------------------------

bool CDataCenter::saveFile(const CCloudFile& file)
{
    return m_store->records.insertFile(file);
}

bool CDataCenter::getFile(const std::wstring& fileId, CCloudFile& file)
{
    return m_store->records.selectFile(fileId, file);
}

bool CDataCenter::saveApp(const CApp& app)
{
    // The cache is given the application before the row is written, so a failed insert returns
    // false with m_appCache already changed.
    m_appCache.add(&app);
    return m_store->records.insertApp(app);
}

bool CDataCenter::getApp(const std::wstring& id, CApp& app)
{
    return m_store->records.selectApp(id, app);
}

std::int32_t CDataCenter::appUnreadCount()
{
    // Held for the whole walk, so that a thread taking the same mutex cannot change the list under
    // the loop.
    std::lock_guard<std::mutex> lock(m_appCache.mutex);
    // Counters come from the applications' servers: add them wide and clamp.
    std::int64_t total = 0;
    for (const CDataBase* item : m_appCache.items) {
        // The kind is checked before the cast, because the cache holds base pointers and
        // unreadCount belongs to CApp.
        if (item->kind == KindApp)
            total += static_cast<const CApp*>(item)->unreadCount;
    }
    // Two counters of 2000000000 add up to 4000000000, which is returned as 2147483647 instead of
    // wrapping to a negative number.
    total = std::max<std::int64_t>(total, std::numeric_limits<std::int32_t>::min());
    total = std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(total);
}

// Answered from memory, not from the store; the result is true even when there are no sessions.
bool CDataCenter::getSessions(std::list<CSession*>& list)
{
    m_recentSessions.copySessions(list);
    return true;
}

bool CDataCenter::saveHello(const CHello& hello)
{
    return m_store->records.insertHello(hello);
}

bool CDataCenter::updateHelloStatus(const std::wstring& targetId, std::int32_t status)
{
    return m_store->records.setHelloStatus(targetId, status);
}

bool CDataCenter::getHello(const std::wstring& mesSvrId, CHello& hello)
{
    return m_store->records.selectHello(mesSvrId, hello);
}
