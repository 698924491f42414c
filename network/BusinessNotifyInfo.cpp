/*
 * Fills and copies one queued notification. Copying from another kind of CBasicData takes over the
 * base part alone; a tree is shared, not duplicated.
 */
#include "network/BusinessNotifyInfo.h"

#include <utility>

BusinessNotifyInfo::BusinessNotifyInfo(int kind_, QJsonObject object_)
    : kind(kind_)
    , object(std::move(object_))
{
}

void BusinessNotifyInfo::copy(const CBasicData& other)
{
    CBasicData::copy(other);
    if (const auto* info = dynamic_cast<const BusinessNotifyInfo*>(&other)) {
        kind = info->kind;
        object = info->object;
        text = info->text;
        tree = info->tree;
    }
}
