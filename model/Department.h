#pragma once

#include "model/DataBase.h"

#include <cstdint>
#include <list>

class CUser;

// A node of the organisation tree; owns its child departments and member
// users, so a copy or a free covers the whole subtree.
class CDepartment : public CDataBase {
public:
    CDepartment();
    CDepartment(const CDepartment& other);
    CDepartment& operator=(const CDepartment& other);
    ~CDepartment() override;

    void copy(const CBasicData& other) override;
    // The entity reset, userCount 0, sort 9999, then frees the subtree.
    void reset() override;

    // Windows show a department's online count only for ordinary
    // departments: an id that begins with "v-oa" and holds no "." is a
    // virtual one.
    static bool showsOnlineState(const std::wstring& departmentId);

    // id: department id; name: department name.
    std::wstring parentId;  // empty for a root department (a corporation)
    std::wstring md5;
    std::wstring corpId;
    std::int32_t userCount = 0;
    std::int32_t sort = 9999;
    std::list<CDepartment*> children;
    std::list<CUser*> users;
    std::uint8_t isShowOnlineState = 1;

private:
    void freeLists();
};
