#pragma once

#include "model/DataBase.h"

// One post that a user holds in a department.
class CPosition : public CDataBase {
public:
    CPosition();
    CPosition(const CPosition& other);
    CPosition& operator=(const CPosition& other);
    ~CPosition() override;

    void copy(const CBasicData& other) override;

    // id: id of the post; name: its title.
    std::wstring corpId;
    std::wstring corpName;
    std::wstring departmentId;
    std::wstring departmentName;
    // The department's path of names from the root.
    std::wstring pathName;
};
