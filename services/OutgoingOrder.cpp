#include "services/OutgoingOrder.h"

#include <algorithm>
#include <utility>

COutgoingOrder::COutgoingOrder(Send send)
    : m_send(std::move(send))
{
}

void COutgoingOrder::add(const std::wstring& conversationId, const std::wstring& id, bool uploadsFirst)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Queue& queue = m_queues[conversationId];
    // A message sent again takes its new place: an entry left from its
    // last attempt would otherwise wait for an answer that never comes.
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const Entry& e) { return e.id == id; }), queue.end());
    queue.push_back(Entry{id, uploadsFirst ? State::Uploading : State::Waiting});
    sendFront(conversationId, queue);
}

void COutgoingOrder::uploaded(const std::wstring& conversationId, const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Queue& queue = m_queues[conversationId];
    const auto entry = std::find_if(queue.begin(), queue.end(), [&](const Entry& e) { return e.id == id; });
    if (entry == queue.end()) {
        // No longer waited for (an answer to an earlier attempt came
        // meanwhile): it takes its turn from now, never none.
        queue.push_back(Entry{id, State::Uploaded});
    } else if (entry->state == State::Uploading) {
        entry->state = State::Uploaded;
    }
    sendFront(conversationId, queue);
}

void COutgoingOrder::answered(const std::wstring& conversationId, const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_queues.find(conversationId);
    if (found == m_queues.end())
        return;
    Queue& queue = found->second;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const Entry& e) { return e.id == id; }), queue.end());
    sendFront(conversationId, queue);
}

std::size_t COutgoingOrder::heldCount(const std::wstring& conversationId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_queues.find(conversationId);
    return found == m_queues.end() ? 0 : found->second.size();
}

void COutgoingOrder::sendFront(const std::wstring& conversationId, Queue& queue)
{
    while (!queue.empty()) {
        Entry& front = queue.front();
        if (front.state == State::Uploading || front.state == State::Sent)
            break;
        const bool hasUpload = front.state == State::Uploaded;
        const bool queued = m_send(front.id);
        if (hasUpload && queued) {
            // Its answer lets the rest go.
            front.state = State::Sent;
            break;
        }
        queue.pop_front();
    }
    if (queue.empty())
        m_queues.erase(conversationId);
}
