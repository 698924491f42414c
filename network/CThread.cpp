#include "network/CThread.h"

#include <algorithm>
#include <chrono>

#include <pthread.h>

void setCurrentThreadName(const std::string& name)
{
    // The kernel keeps 15 bytes and a terminator.
    const std::string shortName = name.substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
}

namespace {

void removeRecord(std::list<std::thread::id>& records, std::thread::id id)
{
    const auto it = std::find(records.begin(), records.end(), id);
    if (it != records.end())
        records.erase(it);
}

} // namespace

CThread::CThread(std::string name)
    : m_name(std::move(name))
{
}

CThread::~CThread()
{
    // Derived destructors have stopped their workers already; this only
    // catches a class that forgot, while the base part is still intact.
    stop();
}

void CThread::setThreadCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_desired = std::max(1, count);
}

void CThread::setIdleLinger(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lingerMs = std::max(0, ms);
}

int CThread::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_desired;
}

void CThread::start()
{
    m_stop.store(false, std::memory_order_release);
    launchMissing();
}

void CThread::launchMissing()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_shutDown.load(std::memory_order_acquire)) {
        m_stop.store(true, std::memory_order_release);
        return;
    }
    ++m_startCount;
    int n = static_cast<int>(m_running.size());
    while (n < m_desired) {
        // The record is appended under the lock before the new worker can
        // reach threadMain's removal, so a worker that ends at once still
        // finds it.
        std::thread worker(&CThread::threadMain, this);
        m_running.push_back(worker.get_id());
        worker.detach();
        ++n;
    }
    m_changed.notify_all(); // wakes lingering workers
}

void CThread::stop()
{
    m_stop.store(true, std::memory_order_release);
    interruptWorkers();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.notify_all(); // wakes workers inside waitForStop
    m_changed.wait(lock, [this] { return m_running.empty(); });
}

void CThread::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shutDown.store(true, std::memory_order_release);
    }
    stop();
}

int CThread::runningCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_running.size());
}

void CThread::run()
{
}

bool CThread::waitForStop(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return m_stop.load(std::memory_order_acquire); });
}

bool CThread::waitForStopOr(int ms, const std::function<bool()>& ready)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto done = [this, &ready] { return m_stop.load(std::memory_order_acquire) || ready(); };
    if (ms < 0)
        m_changed.wait(lock, done);
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), done);
    return m_stop.load(std::memory_order_acquire);
}

void CThread::wakeWaiters()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

void CThread::threadMain(CThread* owner)
{
    setCurrentThreadName(owner->m_name);
    unsigned long seen = 0;
    {
        std::lock_guard<std::mutex> lock(owner->m_mutex);
        seen = owner->m_startCount;
    }
    for (;;) {
        owner->run();
        std::unique_lock<std::mutex> lock(owner->m_mutex);
        // A push that came in after run() last found its queue empty called
        // start(), which found this worker still counted and launched none.
        // Its call shows in the count, so run again rather than strand it;
        // and wait a little for one, since pushes tend to come in streams.
        const auto pushedOrStopped = [owner, &seen] {
            return owner->m_startCount != seen || owner->m_stop.load(std::memory_order_acquire);
        };
        if (!pushedOrStopped() && owner->m_lingerMs > 0)
            owner->m_changed.wait_for(lock, std::chrono::milliseconds(owner->m_lingerMs), pushedOrStopped);
        if (owner->m_startCount != seen && !owner->m_stop.load(std::memory_order_acquire)) {
            seen = owner->m_startCount;
            continue;
        }
        removeRecord(owner->m_running, std::this_thread::get_id());
        owner->m_changed.notify_all();
        // The owner may be destroyed as soon as the lock is released.
        return;
    }
}

CTaskThreads::CTaskThreads(std::string name)
    : m_name(std::move(name))
{
}

CTaskThreads::~CTaskThreads() = default;

void CTaskThreads::run(TaskFunction function, void* first, void* second)
{
    m_stop.store(false, std::memory_order_release);
    auto* data = new ThreadData{function, first, second, this};
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        std::thread task(&CTaskThreads::threadMain, data);
        m_running.push_back(task.get_id());
        task.detach();
    } catch (...) {
        delete data;
        throw;
    }
}

void CTaskThreads::stop()
{
    m_stop.store(true, std::memory_order_release);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_running.empty(); });
}

int CTaskThreads::runningCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_running.size());
}

void CTaskThreads::threadMain(ThreadData* data)
{
    CTaskThreads* owner = data->owner;
    setCurrentThreadName(owner->m_name);
    data->function(data->first, data->second);
    delete data;
    std::lock_guard<std::mutex> lock(owner->m_mutex);
    removeRecord(owner->m_running, std::this_thread::get_id());
    owner->m_changed.notify_all();
}
