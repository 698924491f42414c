#pragma once
// The signed-in user the data model's readers compare peer ids with, for the
// fuzz targets (every reader that tells own messages from others' asks it).

#include "model/Entities.h"
#include "model/ModelContext.h"

class FuzzUser : public ICurrentUserSource
{
public:
    bool currentUser(CUser& out) override
    {
        out.id = L"u-self";
        return true;
    }
};
