#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Keeps the messages of each conversation on their way to the server in the
// order they were written. The server stamps a message when its request
// arrives, and every client shows a conversation in the server's order (the
// receiver at once, the sender once it logs in again); a picture or file is
// sent only once uploaded, so a text written after it would overtake it.
//
// A message added with an upload (a picture of a composition) therefore
// holds back the later messages of its conversation from the moment it is
// added until its request has been answered (acknowledged, refused or timed
// out) or its upload has failed. A message with nothing held before it goes
// at once, as do the texts that follow it: their requests leave in order on
// the one connection.
//
// Any thread. The decision and the sends it allows are made under one lock,
// so that two threads never put a conversation's requests out of order; the
// send function must not call back into this object.
class COutgoingOrder
{
public:
    // Queues the request of the message with that id; false when it could
    // not be queued (the message is then no longer waited for).
    using Send = std::function<bool(const std::wstring& id)>;

    explicit COutgoingOrder(Send send);

    // A message written now (or sent again). Without an upload it is sent at
    // once unless something earlier holds the conversation; with one it
    // holds the conversation until uploaded() and answered().
    void add(const std::wstring& conversationId, const std::wstring& id, bool uploadsFirst);
    // Its upload ended well: it is sent as soon as nothing before it holds
    // the conversation. A message never added (a file, whose upload may take
    // minutes and holds back nothing) takes its place at the end now.
    void uploaded(const std::wstring& conversationId, const std::wstring& id);
    // Its request was answered, or its upload failed: what it held back goes.
    void answered(const std::wstring& conversationId, const std::wstring& id);

    // The messages still held or waited for in that conversation.
    std::size_t heldCount(const std::wstring& conversationId) const;

private:
    enum class State
    {
        Uploading, // its upload has not ended
        Uploaded,  // uploaded, waiting for its turn
        Waiting,   // no upload, waiting for its turn
        Sent,      // its request is out, its answer not yet in
    };
    struct Entry
    {
        std::wstring id;
        State state;
    };
    using Queue = std::deque<Entry>;

    // Sends what may go from the front of the queue (under the lock).
    void sendFront(const std::wstring& conversationId, Queue& queue);

    Send m_send;
    mutable std::mutex m_mutex;
    std::map<std::wstring, Queue> m_queues;
};
