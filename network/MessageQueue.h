#pragma once

#include "network/CThread.h"

#include <QJsonObject>

#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <string>

class ILineSender;
class CMessageTimeOut;

// The one send queue of the messaging connection. Its single worker writes
// the requests in the order they were pushed; the queue also keeps every
// request in flight until its reply (or time-out reply) has been offered to
// every service, so reply handlers can look up the request they answer.
class CMessageQueue : public CThread
{
public:
    // The first queue alive becomes the process-wide one (current()).
    explicit CMessageQueue(ILineSender* sender = nullptr);
    ~CMessageQueue() override;

    static CMessageQueue* current();

    void setSender(ILineSender* sender);
    // The watch that times every request from the moment it is written.
    void setTimeOutWatch(CMessageTimeOut* watch);

    // Queues the request as compact JSON. Any thread; never waits for a write.
    void push(const QJsonObject& request);
    // Queues the text, remembers the request in flight and starts the writer.
    void append(const std::wstring& text);

    // A copy of the in-flight request with that id (exact); empty when none.
    QJsonObject findRequest(const std::wstring& id) const;
    // Forgets the oldest in-flight request with that id.
    void removeRequest(const std::wstring& id);

    int inFlightCount() const;
    int pendingCount() const;

protected:
    void run() override;

private:
    std::atomic<ILineSender*> m_sender{nullptr};
    std::atomic<CMessageTimeOut*> m_watch{nullptr};

    mutable std::mutex m_sendMutex;
    std::deque<std::wstring> m_sendList;

    mutable std::mutex m_inFlightMutex;
    std::list<QJsonObject> m_inFlight;
};
