#pragma once

#include "model/DataBase.h"

#include <cstdint>

// A friend request, one per other user (id and name: the other user).
class CHello : public CDataBase {
public:
    CHello();
    CHello(const CHello& other);
    CHello& operator=(const CHello& other);
    ~CHello() override;

    void copy(const CBasicData& other) override;

    std::wstring targetId;  // a second copy of the other user's id
    std::wstring mesSvrId;  // the request's id on the server
    std::int32_t fromType = 0;
    std::int32_t sourceType = 0;
    std::int32_t status = 0;  // 1 once accepted
    std::int64_t time = 0;
    std::wstring message;  // the greeting
    std::uint8_t des = 1;  // the request came from the other user
    std::uint8_t read = 0;
};
