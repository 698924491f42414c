#pragma once

#include "services/ServiceBase.h"

#include <string>

class CUser;

// User details, the own profile, pinning a contact and the user search.
class CBusUser : public CServiceBase
{
public:
    CBusUser() = default;
    explicit CBusUser(CBusinessObserverManager* bus);
    ~CBusUser() override;

    // Sends "getUser" {userId, md5}.
    void getUser(const std::wstring& userId, const std::wstring& md5);
    // Sends "modUser" with the eight profile fields of the user.
    void modUser(const CUser& user);
    // The server-side search over the side channel.
    void searchUser(const std::wstring& key);
    // Sends "setUser" {userId, top}.
    void setUser(const std::wstring& userId, bool top);
};
