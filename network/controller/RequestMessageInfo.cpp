/*
 * Fills a queued request and copies it out, so popRequest can delete the queued object once
 * copied.
 */
#include "network/controller/RequestMessageInfo.h"

#include <utility>

RequestMessageInfo::RequestMessageInfo(std::wstring conversationId, std::wstring messageId, int kind)
    : conversationId(std::move(conversationId))
    , messageId(std::move(messageId))
    , kind(kind)
{
}

void RequestMessageInfo::copy(const CBasicData& other)
{
    CBasicData::copy(other);
    if (const auto* request = dynamic_cast<const RequestMessageInfo*>(&other)) {
        conversationId = request->conversationId;
        messageId = request->messageId;
        kind = request->kind;
        // Without this flag copied, the worker would run a search as a plain history request.
        search = request->search;
        keyword = request->keyword;
        limit = request->limit;
    }
}
