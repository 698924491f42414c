#pragma once

#include "model/BasicData.h"

#include <QJsonObject>

#include <string>

// One queued business notification: a JSON object and its kind
// (BusinessNotifyKind). id, name and extra stay empty.
class BusinessNotifyInfo : public CBasicData
{
public:
    BusinessNotifyInfo() = default;
    BusinessNotifyInfo(int kind, QJsonObject object);

    // Copies the CBasicData part and, from another notification, kind and object.
    void copy(const CBasicData& other) override;

    int kind = 0;
    QJsonObject object;
    // A received object not read yet: its JSON text, which the dispatcher
    // reads into object before anybody sees the notification.
    std::string text;
};
