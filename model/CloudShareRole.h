#pragma once

#include "model/DataBase.h"

#include <cstdint>
#include <list>

// A person or department a cloud-disk folder is shared with. Its kind stays
// unset: only its share role creates, copies and frees it.
class CShareMember : public CDataBase {
public:
    CShareMember();
    CShareMember(const CShareMember& other);
    CShareMember& operator=(const CShareMember& other);
    ~CShareMember() override;

    void copy(const CBasicData& other) override;

    // id: the user or department; name: the last segment of its identity name.
    std::int32_t identityType = 0;  // 1 user, 2 department
    std::wstring entryId;
    std::wstring departmentPath;
};

// The sharing description of a cloud-disk folder.
class CCloudShareRole : public CDataBase {
public:
    CCloudShareRole();
    CCloudShareRole(const CCloudShareRole& other);
    CCloudShareRole& operator=(const CCloudShareRole& other);
    ~CCloudShareRole() override;

    void copy(const CBasicData& other) override;
    // The entity reset, then frees every member.
    void reset() override;

    std::wstring creator;
    std::int32_t manager = 0;
    std::int32_t member = 0;
    std::int32_t observer = 0;
    std::list<CShareMember*> members;
};
