#pragma once

#include "services/ServiceBase.h"

#include <mutex>
#include <string>

// Searches the members of one group: the stored member list, or the server
// for a system group. Only the newest search counts.
class CBusSearchGroupMember : public CServiceBase
{
public:
    static constexpr int kLimit = 50;

    CBusSearchGroupMember() = default;
    explicit CBusSearchGroupMember(CBusinessObserverManager* bus);
    ~CBusSearchGroupMember() override;

    // Starts one search and returns at once; the result arrives as module 27.
    void search(const std::wstring& groupId, const std::wstring& keyword);

    bool onResponse(const QJsonObject& reply) override;

private:
    void onSearchReply(const QJsonObject& reply);

    std::mutex m_mutex;
    std::wstring m_groupId;
    std::wstring m_keyword;
};
