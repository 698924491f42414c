#pragma once

#include "model/DataBase.h"

// A corporation or sub-unit through which a user belongs to the organisation.
class CEntrance : public CDataBase {
public:
    CEntrance();
    CEntrance(const CEntrance& other);
    CEntrance& operator=(const CEntrance& other);
    ~CEntrance() override;

    void copy(const CBasicData& other) override;

    // id: corporation id; name: corporation name.
    std::wstring subUnitId;
    std::wstring subUnitName;
};
