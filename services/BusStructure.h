#pragma once

#include "services/ServiceBase.h"

#include <list>
#include <string>

class CBusUserIndex;
class CEntrance;

// The organisation tree.
class CBusStructure : public CServiceBase
{
public:
    // The md5 that makes the server answer with the whole tree.
    static constexpr const wchar_t* kPlaceholderMd5 = L"_0101010101_buffer_md5";

    CBusStructure() = default;
    explicit CBusStructure(CBusinessObserverManager* bus);
    ~CBusStructure() override;

    // Rewrites the root departments from the user's organisations and asks
    // for the tree of each with the placeholder md5 (level 1 for the first,
    // 0 for the others).
    void refreshAllCorps(const std::list<CEntrance*>& corporations);
    // Sends "listUser" {md5, corpId, departmentId, level} for one part of the tree.
    void listUser(const std::wstring& corpId, const std::wstring& departmentId, int level, const std::wstring& md5);

    bool onResponse(const QJsonObject& reply) override;
    bool onRequest(const QJsonObject& push) override;

    // The search index that learns the members of every stored tree.
    void setUserIndex(CBusUserIndex* index) { m_userIndex = index; }

    // Stores the department the reply carries (unless its md5 is the one
    // asked with) and posts module 3 with it.
    void onListUserReply(const QJsonObject& reply);

private:
    CBusUserIndex* m_userIndex = nullptr;
};
