#pragma once

#include "foundation/JsonScan.h"
#include "model/BasicData.h"

#include <QJsonObject>

#include <memory>
#include <string>

// A received organisation tree too large to be read as one object: the
// whole text of the line, kept until every observer has seen the object,
// and the span of its "data"."children" array, which the object carries as
// an empty array. The handler of the tree reads it from the text element by
// element.
struct ReceivedTree
{
    std::string text;
    JsonScan::Span children;
};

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
    // Set when the object was read without its tree (see ReceivedTree).
    std::shared_ptr<const ReceivedTree> tree;
};
