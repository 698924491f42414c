#pragma once

#include "model/DataBase.h"

#include <cstdint>

// A shared cloud-disk folder (id, name; extra holds its hint text).
class CCloudData : public CDataBase {
public:
    CCloudData();
    CCloudData(const CCloudData& other);
    CCloudData& operator=(const CCloudData& other);
    ~CCloudData() override;

    void copy(const CBasicData& other) override;

    std::uint8_t type = 0;  // 1 when the server's type is "01"
    std::wstring path;
    std::wstring creator;
    std::wstring creatorId;
    std::int64_t createTime = 0;
};
