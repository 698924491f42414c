#pragma once

#include "model/DataBase.h"

#include <cstdint>

// A file that a group shares (id: file id; name: file name).
class CCloudFile : public CDataBase {
public:
    CCloudFile();
    CCloudFile(const CCloudFile& other);
    CCloudFile& operator=(const CCloudFile& other);
    ~CCloudFile() override;

    void copy(const CBasicData& other) override;

    std::wstring md5;
    std::wstring fileType;
    std::wstring ownerId;
    std::wstring ownerName;
    std::wstring description;
    std::int64_t length = 0;
    std::int64_t createTime = 0;
    std::wstring path;  // local path of the downloaded copy
};
