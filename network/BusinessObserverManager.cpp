/*
 * Queues notifications and hands them, one at a time, to the registered observers on its own
 * thread. The post methods append under the queue lock and start the thread; run takes a record,
 * walks the observers with it and then retires the request it answered. Received text is parsed
 * only when it reaches the head of the queue. The queue lock guards the records and the spent
 * objects, while the observer lock is held for a whole walk, during which m_walker lets handlers
 * change the list without locking again.
 */
#include "network/BusinessObserverManager.h"

#include "network/ActionCode.h"
#include "network/BusinessObserver.h"
#include "network/MessageQueue.h"
#include "network/WireCodec.h"

#include "foundation/StringUtil.h"

#include <algorithm>

namespace {

std::atomic<CBusinessObserverManager*> g_current{nullptr};

bool isResponse(const QJsonObject& object)
{
    return actionWordCode(object.value(QLatin1String("action")).toString()) == EnvelopeAction::response;
}

} // namespace

CBusinessObserverManager::CBusinessObserverManager()
    : CThread("velta-dispatch")
{
    CBusinessObserverManager* expected = nullptr;
    // Succeeds only while no bus is current, so the first one built stays the process-wide bus and
    // later ones must be passed to their observers explicitly.
    g_current.compare_exchange_strong(expected, this);
}

CBusinessObserverManager::~CBusinessObserverManager()
{
    // Comes first, since run works on the queue and the observer list that go away with this
    // object.
    shutdown();
    CBusinessObserverManager* expected = this;
    // Clears the pointer only if it names this bus; destroying a second one leaves the current one
    // in place.
    g_current.compare_exchange_strong(expected, nullptr);
}

CBusinessObserverManager* CBusinessObserverManager::current()
{
    return g_current.load();
}

void CBusinessObserverManager::setMessageQueue(CMessageQueue* queue)
{
    m_messageQueue.store(queue);
}

bool CBusinessObserverManager::insideWalk() const
{
    // Outside a walk m_walker holds the default id, which equals that of no running thread. Inside
    // one it is true for the walking thread alone, which must not lock m_observerMutex a second
    // time.
    return m_walker.load() == std::this_thread::get_id();
}

void CBusinessObserverManager::addObserver(CBusinessObserver* observer)
{
    if (!observer)
        return;
    // A handler of the walk in progress already holds the lock; the walk goes
    // by index, so appending is safe and the newcomer joins this walk's end.
    if (insideWalk()) {
        m_observers.push_back(observer);
        return;
    }
    std::lock_guard<std::mutex> lock(m_observerMutex);
    m_observers.push_back(observer);
}

void CBusinessObserverManager::removeObserver(CBusinessObserver* observer)
{
    if (insideWalk()) {
        // Blank the entries; the walk skips them and compacts afterwards.
        std::replace(m_observers.begin(), m_observers.end(), observer, static_cast<CBusinessObserver*>(nullptr));
        return;
    }
    // Another thread waits here until the walk in progress has ended, so once this returns no
    // handler of the observer is being run by the bus. All its registrations go at once.
    std::lock_guard<std::mutex> lock(m_observerMutex);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

int CBusinessObserverManager::observerCount() const
{
    // Entries blanked during this walk are still in the list and must not be counted; outside a
    // walk they have been compacted away.
    if (insideWalk())
        return static_cast<int>(std::count_if(m_observers.begin(), m_observers.end(),
                                              [](CBusinessObserver* o) { return o != nullptr; }));
    std::lock_guard<std::mutex> lock(m_observerMutex);
    return static_cast<int>(m_observers.size());
}

void CBusinessObserverManager::post(const QJsonObject& object, int kind)
{
    BusinessNotifyInfo info(kind, kind == BusinessNotifyKind::TimeOut ? makeTimeOutReply(object) : object);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(info));
    }
    // run returns once the queue is empty and no later call is asked for, so every post has to
    // start the thread after appending.
    start();
}

void CBusinessObserverManager::postAll(std::vector<QJsonObject>& objects, int kind)
{
    if (objects.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        for (QJsonObject& object : objects)
            m_queue.emplace_back(kind,
                kind == BusinessNotifyKind::TimeOut ? makeTimeOutReply(object) : std::move(object));
        // The emptied vector keeps its room for the dispatcher's next spent
        // objects; the spent ones are released here, outside the lock.
        objects.swap(m_spent);
        m_spent.clear();
    }
    start();
    objects.clear();
}

// Queues lines that may still be unread text, leaving the parsing to readFirst. In return the
// posting thread takes over the objects the dispatcher has finished with and frees them. The
// vector comes back empty.
void CBusinessObserverManager::postReceived(std::vector<Received>& received)
{
    if (received.empty())
        return;
    std::vector<QJsonObject> spent; // released here, after the lock
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        for (Received& one : received) {
            BusinessNotifyInfo info(BusinessNotifyKind::Received, std::move(one.object));
            info.text = std::move(one.text);
            m_queue.push_back(std::move(info));
        }
        spent.swap(m_spent);
    }
    start();
    received.clear();
}

// Makes the head of the queue readable, dropping lines that give no object until one does or the
// queue is empty. The caller passes the queue lock held and gets it back held, but it is released
// during parsing so that posters can append meanwhile.
bool CBusinessObserverManager::readFirst(std::unique_lock<std::mutex>& lock) const
{
    for (;;) {
        if (m_queue.empty())
            return false;
        // No text means the object is ready: it was posted as an object, or an earlier look has
        // already read it.
        if (m_queue.front().text.empty())
            return true;
        std::string text = std::move(m_queue.front().text);
        // A moved-from string has no guaranteed content; the empty text is what marks the record
        // as read.
        m_queue.front().text.clear();
        lock.unlock();
        std::shared_ptr<const ReceivedTree> tree;
        // readText moves the text out only together with a tree, and then the object is not empty.
        // After a failure the text is therefore still here for the id and the size in the log.
        QJsonObject object = readText(std::move(text), tree);
        if (object.isEmpty()) {
            // Its acknowledgement may have gone out already: a text that
            // names an id is always an error; the others are summed up once
            // the first of a minute are logged.
            const std::string id = envelopeIdInText(text);
            if (!id.empty() || m_unreadable.count())
                writeErrorLogUtf8("无法读取", "dropped the line of id " + peerLineForLog(id.empty() ? "(none)" : id, 64)
                                                 + " (no JSON object), " + std::to_string(text.size()) + " bytes");
        }
        lock.lock();
        if (!object.isEmpty()) {
            m_queue.front().object = std::move(object);
            m_queue.front().tree = std::move(tree);
            return true;
        }
        // The record goes without reaching any observer, and the loop tries the next one. A line
        // holding just {} ends here too.
        m_queue.pop_front();
    }
}

// Short texts are parsed whole. From m_treeTextBytes on, the span of "data"."children" is located
// first, so that a huge array need not be turned into JSON values; only a listUser object is
// returned without it, with the tree set.
QJsonObject CBusinessObserverManager::readText(std::string&& text, std::shared_ptr<const ReceivedTree>& tree) const
{
    tree.reset();
    if (text.size() < m_treeTextBytes.load())
        return parseJsonObjectUtf8(text);
    // Read like parseJsonObjectUtf8: up to the last "}", no name twice.
    const size_t last = text.rfind('}');
    if (last == std::string::npos || hasDuplicateJsonKeys(text))
        return QJsonObject();
    // Whatever follows the last brace is left out: for {"a":1} and a line break, last is 6 and the
    // view covers 7 bytes.
    const std::string_view view(text.data(), last + 1);
    if (!JsonScan::isObjectText(view))
        return QJsonObject();
    const JsonScan::Span top{0, view.size()};
    const JsonScan::Span data = JsonScan::memberOf(view, top, "data");
    const JsonScan::Span children =
        !data.empty() && view[data.begin] == '{' ? JsonScan::memberOf(view, data, "children") : JsonScan::Span{};
    if (children.empty() || view[children.begin] != '[')
        return JsonScan::readObject(view, top);
    QJsonObject object = JsonScan::readObjectWithout(view, top, children);
    // The type is known only after this first reading. Handlers of other types expect the children
    // in the object, so those are read again in full.
    if (actionFromName(object.value(QLatin1String("type")).toString()) != ActionCode::listUser)
        return JsonScan::readObject(view, top);
    auto received = std::make_shared<ReceivedTree>();
    // The span counts positions from the start of the text, so it still fits after the text moves
    // into the tree; the view must not be used from then on.
    received->children = children;
    received->text = std::move(text);
    tree = std::move(received);
    return object;
}

int CBusinessObserverManager::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_queue.size());
}

int CBusinessObserverManager::spentCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<int>(m_spent.size());
}

// Copies the next record and leaves it in the queue. It may have to parse that record first, so
// unreadable lines ahead of it are dropped even by a look.
bool CBusinessObserverManager::peekNext(QJsonObject& object, int& kind) const
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (!readFirst(lock))
        return false;
    object = m_queue.front().object;
    kind = m_queue.front().kind;
    return true;
}

// Time-out replies take the same way as received ones, so a service handles both in onResponse. An
// action word other than request or response reaches no handler, and the handlers' results are
// ignored: none can keep an object from the next observer.
void CBusinessObserverManager::dispatch(const QJsonObject& object, int kind, CBusinessObserver* observer)
{
    switch (kind) {
    case BusinessNotifyKind::Received:
    case BusinessNotifyKind::TimeOut:
        switch (actionWordCode(object.value(QLatin1String("action")).toString())) {
        case EnvelopeAction::request:
            observer->onRequest(object);
            break;
        case EnvelopeAction::response:
            observer->onResponse(object);
            break;
        case EnvelopeAction::other:
            break;
        }
        break;
    case BusinessNotifyKind::Connected:
    case BusinessNotifyKind::ConnectionLost:
    case BusinessNotifyKind::OtherState:
        observer->onState(kind, object);
        break;
    default:
        break;
    }
}

// out comes in with the record handled last and leaves with the next one. The first call brings a
// default record, whose kind 0 is Received but whose object is empty, so nothing is kept as spent.
bool CBusinessObserverManager::takeNext(BusinessNotifyInfo& out)
{
    std::vector<QJsonObject> release; // released after the lock
    // Declared after release, so on return the lock is given up before the old objects are freed.
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // The record handled last: a received object waits for its poster to
    // release it (see m_spent). A change of the connection ends what its
    // reader would release: the dispatcher releases the rest itself.
    const bool connectionChanged =
        out.kind == BusinessNotifyKind::Connected || out.kind == BusinessNotifyKind::ConnectionLost;
    if (out.kind == BusinessNotifyKind::Received && m_spent.size() < kMaxSpent && !out.object.isEmpty())
        m_spent.push_back(std::move(out.object));
    else if (m_spent.size() >= kMaxSpent || connectionChanged)
        release.swap(m_spent);
    out.object = QJsonObject();
    out.tree.reset();
    if (!readFirst(lock))
        return false;
    BusinessNotifyInfo& first = m_queue.front();
    first.taken = 1;
    out = std::move(first);
    m_queue.pop_front();
    return true;
}

// Runs after the walk, because handlers may still look up the request by the reply's id. A
// time-out reply retires its request in the same way.
void CBusinessObserverManager::retireRequest(const QJsonObject& object)
{
    CMessageQueue* queue = m_messageQueue.load();
    if (!queue)
        queue = CMessageQueue::current();
    if (queue)
        queue->removeRequest(object.value(QLatin1String("id")).toString().toStdWString());
}

// Answers false outside a handler: m_later and m_laterBeforeNext have no lock and belong to the
// dispatcher thread. All wishes share one call at the earliest time: 500 ms and then 200 ms gives
// one call after 200 ms. A single beforeNext holds for that shared call, and a negative time
// counts as 0.
bool CBusinessObserverManager::callLater(int ms, bool beforeNext)
{
    if (!insideWalk())
        return false;
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
    if (m_later == std::chrono::steady_clock::time_point{} || at < m_later)
        m_later = at;
    m_laterBeforeNext = m_laterBeforeNext || beforeNext;
    return true;
}

template <typename Call> bool CBusinessObserverManager::walk(Call&& call)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    // Set after the lock is taken and reset before it is released, so the id never names a thread
    // that does not hold the lock.
    m_walker.store(std::this_thread::get_id());
    bool completed = true;
    for (size_t i = 0; i < m_observers.size(); ++i) {
        // Checked before each observer, so a stop waits for one handler at most and the caller
        // learns that the rest were not reached.
        if (stopRequested()) {
            completed = false;
            break;
        }
        if (CBusinessObserver* observer = m_observers[i])
            call(observer);
    }
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), nullptr), m_observers.end());
    m_walker.store(std::thread::id());
    return completed;
}

bool CBusinessObserverManager::callIfDue()
{
    if (m_later == std::chrono::steady_clock::time_point{})
        return false;
    // Due when the time has come, or earlier if beforeNext was asked for and something is queued:
    // with 500 ms wanted and an object arriving after 100 ms, the call runs at once, ahead of that
    // object.
    if (std::chrono::steady_clock::now() < m_later && !(m_laterBeforeNext && pendingCount() > 0))
        return false;
    // Cleared before the walk, so that an onLater handler can ask for its next call; clearing
    // afterwards would lose that wish.
    m_later = {};
    m_laterBeforeNext = false;
    walk([](CBusinessObserver* observer) { observer->onLater(); });
    return true;
}

void CBusinessObserverManager::run()
{
    BusinessNotifyInfo record;
    while (!stopRequested()) {
        if (callIfDue())
            continue;
        if (!takeNext(record)) {
            if (m_later == std::chrono::steady_clock::time_point{})
                return;
            // A call is asked for: wait for it here, unless an object comes first.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_later - std::chrono::steady_clock::now());
            // The cast cuts off fractions, so 4.7 ms left gives 4, and the added 1 keeps the wait
            // from ending early and looping. A time already past gives 0.
            waitForStopOr(
                static_cast<int>(std::max<long long>(0, left.count() + 1)), [this] { return pendingCount() > 0; });
            continue;
        }
        // Valid for this walk only: a plain pointer into the tree the record owns.
        m_currentTree = record.tree.get();
        // The record is dropped for the observers not reached before a
        // stop, and its request stays in flight.
        const bool completed =
            walk([&](CBusinessObserver* observer) { dispatch(record.object, record.kind, observer); });
        if (completed && (record.kind == BusinessNotifyKind::Received || record.kind == BusinessNotifyKind::TimeOut)
            && isResponse(record.object))
            retireRequest(record.object);
        // The tree's text goes as soon as everybody has seen it.
        m_currentTree = nullptr;
        record.tree.reset();
    }
}
