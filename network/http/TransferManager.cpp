/*
 * Runs queued uploads and downloads on worker threads and passes their events on to each task's
 * owner. An add lists a record and starts the workers; run() takes untaken records, performs each
 * through a transfer object of its own, stores the outcome and then tells the owner. The transfer
 * reports to the manager, which looks the owner up by id. The task list, the running objects and
 * the owner callbacks each have their own lock, and owners are called with neither list locked.
 */
#include "network/http/TransferManager.h"

#include "network/http/ZUHttpTransfer.h"

CZUHttpTransferMamager::CZUHttpTransferMamager(const IFileServerEndpoint* endpoint)
    : CThread("velta-transfer")
    , m_endpoint(endpoint)
{
    setThreadCount(kWorkers);
}

// Stopping has to happen here, not in the base destructor: the workers use the task and running
// lists, which are gone by the time the base is destroyed.
CZUHttpTransferMamager::~CZUHttpTransferMamager()
{
    shutdown();
}

void CZUHttpTransferMamager::shutdown()
{
    {
        // The exclusive side waits for owner callbacks already under way; m_closing then stops
        // later ones. An owner must not call shutdown() from its callback: that thread holds the
        // shared side and would wait for itself.
        std::unique_lock<std::shared_mutex> gate(m_callbackGate);
        m_closing = true;
    }
    {
        // A worker that lists its transfer after this loop finds m_closing already set in run()
        // and cancels it there.
        std::lock_guard<std::mutex> g(m_runningLock);
        for (Running& running : m_running)
            running.transfer->cancel();
    }
    // For good: an add racing with this call must not start a worker again.
    CThread::shutdown();
}

// The shared side lets several workers report at once. Reading m_closing under it keeps shutdown()
// from slipping in between the test and the call.
template <class F>
void CZUHttpTransferMamager::callOwner(F fn)
{
    std::shared_lock<std::shared_mutex> gate(m_callbackGate);
    if (!m_closing)
        fn();
}

bool CZUHttpTransferMamager::addTask(TransferInfo task)
{
    if (m_closing)
        return false;
    task.taken = 0;
    task.state = TransferRunning;
    task.cancelRequested = false;
    bool added = false;
    m_tasks.withLock([&](std::list<TransferInfo>& tasks) {
        for (TransferInfo& listed : tasks) {
            if (listed.id != task.id)
                continue;
            // A second add while the first is queued or running would run two
            // transfers on the same temporary and target files.
            if (listed.state == TransferRunning)
                return;
            // The record keeps its old place in the list, so an id added again can run before
            // tasks that were queued earlier.
            listed = task;
            added = true;
            return;
        }
        tasks.push_back(task);
        added = true;
    });
    if (added)
        start();
    return added;
}

bool CZUHttpTransferMamager::addUpload(IZUHttpTransfer* owner, const std::wstring& id,
    const std::wstring& serverFileId, const std::wstring& targetId, int uploadType, const std::wstring& localPath)
{
    TransferInfo task;
    task.id = id;
    task.isDownload = false;
    task.serverFileId = serverFileId;
    task.targetId = targetId;
    task.uploadType = uploadType;
    task.localPath = localPath;
    task.owner = owner;
    return addTask(task);
}

bool CZUHttpTransferMamager::addDownload(IZUHttpTransfer* owner, const std::wstring& id,
    const std::wstring& serverFileId, const std::wstring& localPath, qint64 expectedSize)
{
    TransferInfo task;
    task.id = id;
    task.isDownload = true;
    task.serverFileId = serverFileId;
    task.localPath = localPath;
    task.expectedSize = expectedSize;
    task.owner = owner;
    return addTask(task);
}

bool CZUHttpTransferMamager::addImageDownload(IZUHttpTransfer* owner, const std::wstring& id,
    const std::wstring& imageUrl, const std::wstring& localPath, bool keepAsSent)
{
    TransferInfo task;
    task.id = id;
    task.isDownload = true;
    task.imageUrl = imageUrl;
    task.keepAsSent = keepAsSent;
    task.localPath = localPath;
    task.owner = owner;
    return addTask(task);
}

void CZUHttpTransferMamager::cancelTask(const std::wstring& id)
{
    bool wasQueued = false;
    IZUHttpTransfer* owner = nullptr;
    // This runs under the same lock as takeFirst(), so a queued task goes either to a worker or to
    // this cancel, never to both.
    m_tasks.modifyById(id, [&](TransferInfo& task) {
        if (task.state != TransferRunning)
            return;
        if (!task.taken) {
            task.taken = 1;
            task.state = TransferFailed;
            wasQueued = true;
            owner = task.owner;
        } else {
            task.cancelRequested = true;
        }
    });
    if (wasQueued) {
        if (owner)
            callOwner([&] { owner->onFinished(id, kTransferCancelled, std::wstring()); });
        return;
    }
    // The worker looks at cancelRequested after listing its transfer object, so
    // a cancel between taking the task and listing the object is not lost. The
    // object of a run that has just ended may still be listed beside the one
    // of a new run of the same id: cancel both.
    std::lock_guard<std::mutex> g(m_runningLock);
    for (Running& running : m_running) {
        if (running.id == id)
            running.transfer->cancel();
    }
}

int CZUHttpTransferMamager::taskState(const std::wstring& id)
{
    TransferInfo task;
    return m_tasks.find(id, task) ? task.state : TransferNone;
}

int CZUHttpTransferMamager::runTask(CZUHttpTransfer& transfer, const TransferInfo& task, std::wstring& text)
{
    // A picture URL takes precedence over the server file id. Only an upload is given the text to
    // fill, so downloads finish with an empty one.
    if (task.isDownload && !task.imageUrl.empty())
        return transfer.downloadImage(this, task.id, task.imageUrl, task.localPath, task.keepAsSent);
    if (task.isDownload)
        return transfer.downloadRetry(this, task.id, task.serverFileId, task.localPath, 0, task.expectedSize);
    return transfer.upload(this, task.id, task.serverFileId, task.targetId, task.localPath, task.uploadType, text);
}

void CZUHttpTransferMamager::run()
{
    while (!stopRequested()) {
        TransferInfo task;
        // With no untaken task left this worker's run ends; addTask() calls start() again for the
        // next one.
        if (!m_tasks.takeFirst(task))
            return;
        auto owned = std::make_unique<CZUHttpTransfer>(m_endpoint);
        CZUHttpTransfer* transfer = owned.get();
        transfer->setRetryPauseMs(m_retryPauseMs);
        {
            std::lock_guard<std::mutex> g(m_runningLock);
            m_running.push_back(Running{task.id, std::move(owned)});
        }
        bool cancelled = m_closing;
        m_tasks.modifyById(task.id, [&](TransferInfo& listed) { cancelled = cancelled || listed.cancelRequested; });
        if (cancelled)
            transfer->cancel();

        std::wstring text;
        int status = runTask(*transfer, task, text);
        // A cancel outranks the result: if it arrives just as the transfer returns 200, the owner
        // still gets 101 and the task is listed as failed.
        if (transfer->isCancelled())
            status = kTransferCancelled;

        // The outcome is listed before the owner hears of it, so the owner may
        // ask for the state or add the id again from its handler.
        m_tasks.modifyById(task.id, [&](TransferInfo& listed) {
            listed.state = isTransferSuccess(status) ? TransferSucceeded : TransferFailed;
            listed.taken = 1;
            listed.cancelRequested = false;
        });
        {
            std::lock_guard<std::mutex> g(m_runningLock);
            for (auto it = m_running.begin(); it != m_running.end(); ++it) {
                // Matched by object because two runs of one id may be listed together. Erasing
                // destroys the transfer, so it happens under the lock that cancelTask() and
                // shutdown() hold while they use it.
                if (it->transfer.get() == transfer) {
                    m_running.erase(it);
                    break;
                }
            }
        }
        if (task.owner)
            callOwner([&] { task.owner->onFinished(task.id, status, text); });
    }
}

// Copies the pointer out, so the list is unlocked again before the owner is called. The manager
// does not own it: an owner must live until its onFinished() or shutdown() has returned.
IZUHttpTransfer* CZUHttpTransferMamager::ownerOf(const std::wstring& id)
{
    TransferInfo task;
    return m_tasks.find(id, task) ? task.owner : nullptr;
}

void CZUHttpTransferMamager::onImageSize(const std::wstring& id, int width, int height)
{
    if (IZUHttpTransfer* owner = ownerOf(id))
        callOwner([&] { owner->onImageSize(id, width, height); });
}

void CZUHttpTransferMamager::onProgress(const std::wstring& id, int percent)
{
    if (IZUHttpTransfer* owner = ownerOf(id))
        callOwner([&] { owner->onProgress(id, percent); });
}

void CZUHttpTransferMamager::onText(const std::wstring& id, const std::wstring& text)
{
    if (IZUHttpTransfer* owner = ownerOf(id))
        callOwner([&] { owner->onText(id, text); });
}
