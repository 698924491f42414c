#pragma once

#include "model/DataBase.h"

#include <cstdint>
#include <list>

class CEntrance;
class CPosition;

// The most people one search of the organisation asks the server for: a
// search that found so many may have found more, which the server does not
// say.
constexpr int kUserSearchLimit = 20;

// A user of the organisation, a friend or a search result. Owns its
// entrances and positions; copies are deep.
class CUser : public CDataBase {
public:
    CUser();
    CUser(const CUser& other);
    CUser& operator=(const CUser& other);
    ~CUser() override;

    void copy(const CBasicData& other) override;
    // The entity reset, then frees every entrance and position.
    void reset() override;

    // id: user id; name: display name.
    std::wstring headImg;
    // Set only by the avatar service once it has fetched the avatar.
    std::wstring headImg2;
    std::wstring mobile;
    std::wstring telephone;
    std::wstring email;
    std::wstring signature;
    std::wstring md5;
    std::int32_t sex = 0;
    std::int32_t isTop = 0;
    std::int32_t topTime = 0;
    std::wstring qq;
    std::wstring weiXin;
    std::wstring idNumber;
    std::list<CEntrance*> entrances;
    std::list<CPosition*> positions;
    // The logged-in user may chat with this user.
    std::uint8_t talk1 = 1;
    std::uint8_t right1 = 1;
    std::uint8_t open1 = 1;
    // Consulted by the member pickers before offering the user for a group.
    std::uint8_t group1 = 1;
    std::wstring room;

private:
    void freeLists();
};
