#pragma once

#include "model/BasicData.h"

// Kinds of picture the avatar service supplies.
enum PhotoTaskKind : int {
    PhotoUser = 0,
    PhotoGroup = 1,
    PhotoApp = 3,
};

// One entry of the avatar worker's queue: the id (a user, group or
// application id) and what to do for it.
class CPhotoTask : public CBasicData
{
public:
    CPhotoTask() = default;
    CPhotoTask(const std::wstring& taskId, int taskKind)
        : kind(taskKind)
    {
        id = taskId;
    }

    void copy(const CBasicData& other) override
    {
        CBasicData::copy(other);
        if (const auto* task = dynamic_cast<const CPhotoTask*>(&other))
            kind = task->kind;
    }

    int kind = PhotoUser;
};
