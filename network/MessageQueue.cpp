/*
 * Takes requests from any thread, writes them one at a time through a line sender, and keeps a
 * parsed copy of each for lookup by id. append() fills a send list and an in-flight list, then
 * starts the worker; run() empties the first and ends, while entries of the second stay until
 * removeRequest(). Each list has its own mutex, and where both are needed the send mutex is taken
 * first.
 */
#include "network/MessageQueue.h"

#include "network/LineSender.h"
#include "network/MessageTimeOut.h"

#include "foundation/Log.h"
#include "foundation/StringUtil.h"

namespace {

std::atomic<CMessageQueue*> g_currentQueue{nullptr};

QJsonObject readBack(const std::wstring& text)
{
    return parseJsonObject(text);
}

} // namespace

ILineSender::~ILineSender() = default;

CMessageQueue::CMessageQueue(ILineSender* sender)
    : CThread("velta-sendq")
    , m_sender(sender)
{
    CMessageQueue* expected = nullptr;
    // Only an empty slot is filled: a second queue made while the first lives does not replace it,
    // and does not move up when the first goes.
    g_currentQueue.compare_exchange_strong(expected, this);
}

CMessageQueue::~CMessageQueue()
{
    shutdown();
    CMessageQueue* expected = this;
    g_currentQueue.compare_exchange_strong(expected, nullptr);
}

CMessageQueue* CMessageQueue::current()
{
    return g_currentQueue.load();
}

void CMessageQueue::setSender(ILineSender* sender)
{
    m_sender.store(sender);
}

void CMessageQueue::setTimeOutWatch(CMessageTimeOut* watch)
{
    m_watch.store(watch);
}

void CMessageQueue::push(const QJsonObject& request)
{
    append(jsonToWString(request));
}

void CMessageQueue::append(const std::wstring& text)
{
    {
        std::lock_guard<std::mutex> sendLock(m_sendMutex);
        m_sendList.push_back(text);
        // Taken inside the send lock, so the worker cannot pop the text before its request can be
        // found, and both lists keep the same order.
        std::lock_guard<std::mutex> inFlightLock(m_inFlightMutex);
        m_inFlight.push_back(readBack(text));
    }
    start();
}

QJsonObject CMessageQueue::findRequest(const std::wstring& id) const
{
    const QString wanted = QString::fromStdWString(id);
    std::lock_guard<std::mutex> lock(m_inFlightMutex);
    for (const QJsonObject& request : m_inFlight) {
        if (request.value(QLatin1String("id")).toString() == wanted)
            return request;
    }
    return QJsonObject();
}

void CMessageQueue::removeRequest(const std::wstring& id)
{
    const QString wanted = QString::fromStdWString(id);
    std::lock_guard<std::mutex> lock(m_inFlightMutex);
    for (auto it = m_inFlight.begin(); it != m_inFlight.end(); ++it) {
        if (it->value(QLatin1String("id")).toString() == wanted) {
            // One entry per call: two requests sharing an id need two removals.
            m_inFlight.erase(it);
            return;
        }
    }
}

int CMessageQueue::inFlightCount() const
{
    std::lock_guard<std::mutex> lock(m_inFlightMutex);
    return static_cast<int>(m_inFlight.size());
}

int CMessageQueue::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // The text being written has already left the list and is not counted.
    return static_cast<int>(m_sendList.size());
}

void CMessageQueue::run()
{
    while (!stopRequested()) {
        std::wstring text;
        {
            std::lock_guard<std::mutex> lock(m_sendMutex);
            if (m_sendList.empty())
                return;
            text = std::move(m_sendList.front());
            m_sendList.pop_front();
        }
        // The send lock is not held while writing: a write may wait for the
        // socket, and pushes (some from the GUI thread) must not wait with it.
        // Order is kept because this is the only writer.
        if (CMessageTimeOut* watch = m_watch.load())
            watch->watch(readBack(text));
        ILineSender* sender = m_sender.load();
        if (!sender || !sender->send(text))
            writeErrorLogUtf8("发送失败", "请求未能写出，将按超时处理");
    }
}
