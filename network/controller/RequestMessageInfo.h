#pragma once

#include "model/BasicData.h"

#include <string>

// One queued request of the controller's history worker: the messages of a
// conversation older than a given message.
class RequestMessageInfo : public CBasicData
{
public:
    RequestMessageInfo() = default;
    RequestMessageInfo(std::wstring conversationId, std::wstring messageId, int kind);

    // Copies the base part and, from another request, both ids and the kind.
    void copy(const CBasicData& other) override;

    std::wstring conversationId;
    // The oldest message shown; older ones are wanted.
    std::wstring messageId;
    // The conversation's SessionType.
    int kind = 0;
};
