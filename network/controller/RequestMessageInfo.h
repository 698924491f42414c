#pragma once

#include "model/BasicData.h"

#include <string>

// One queued request of the controller's history worker: the messages of a
// conversation older than a given message, or, with a keyword, a search of
// the conversation's stored messages.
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
    // Set for a search: the text looked for and the most hits wanted.
    bool search = false;
    std::wstring keyword;
    int limit = 0;
};
