/*
 * Runs one asynchronous keyring job per secret operation and makes the caller wait for its answer.
 * Write, read and delete differ in the job factory they pass to run, which looks for a Secret
 * Service on the session bus and then waits, in an event loop on the main thread or on a condition
 * variable elsewhere. The answer travels in a reference-counted Outcome, so one that comes after
 * the caller left still has valid memory. stopWaiting wakes the waiting threads and turns away
 * later calls from other threads.
 */
#include "platform/KeychainSecretStore.h"

#include "foundation/Log.h"
#include "platform/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using Result = ISecretStore::Result;

Result resultOf(QKeychain::Error error)
{
    // NotFound stays apart from Failed because run does not log it and deleteSecret counts it as
    // success.
    switch (error) {
    case QKeychain::NoError:
        return Result::Ok;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Result::Unavailable;
    default:
        return Result::Failed;
    }
}

// Whether a Secret Service runs on (or can be started by) the session bus.
// Without one, QtKeychain's backends fail with assorted errors; asking first
// lets every such desktop answer the same: Unavailable.
// Without a session bus address nothing is asked: a bus launched for us
// would start a keyring daemon on it, and both would outlive the client.
bool secretServiceReachable()
{
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    // A service that is not running still counts when the bus can start it on demand; an invalid
    // reply counts as none.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

void record(CKeychainSecretStore::Outcome& outcome, QKeychain::Job* job);

} // namespace

// Once shared between threads, the fields are read and written under mutex. A waiting thread wakes
// for finished or abandoned, and run tells the two apart afterwards.
struct CKeychainSecretStore::Outcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // The application quits: nobody will answer on the main thread any more.
    bool abandoned = false;
    Result result = Result::Unavailable;
    QString secret;
    QString errorText;
};

namespace {

void record(CKeychainSecretStore::Outcome& outcome, QKeychain::Job* job)
{
    std::lock_guard<std::mutex> lock(outcome.mutex);
    outcome.result = resultOf(job->error());
    if (outcome.result == Result::Ok) {
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            outcome.secret = read->textData();
    } else {
        outcome.errorText = job->errorString();
    }
    outcome.finished = true;
    outcome.done.notify_all();
}

} // namespace

CKeychainSecretStore::CKeychainSecretStore(const QString& service, int timeoutMs)
    : m_service(service)
    , m_timeoutMs(timeoutMs)
{
}

void CKeychainSecretStore::stopWaiting()
{
    std::lock_guard<std::mutex> lock(m_waitsMutex);
    m_stopped = true;
    for (const std::shared_ptr<Outcome>& outcome : m_waiting) {
        // Locks nest in this order only: m_waitsMutex, then an outcome's mutex. run lets go of the
        // outcome before it takes m_waitsMutex, so the two cannot block each other.
        std::lock_guard<std::mutex> outcomeLock(outcome->mutex);
        outcome->abandoned = true;
        outcome->done.notify_all();
    }
}

ISecretStore::Result CKeychainSecretStore::writeSecret(const QString& key, const QString& secret)
{
    // The local copy keeps "this" out of the lambda: on the main thread the factory may run after
    // the calling thread has given up.
    const QString service = m_service;
    return run([=] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(secret);
        return job;
    }, nullptr);
}

ISecretStore::Result CKeychainSecretStore::readSecret(const QString& key, QString& secret)
{
    const QString service = m_service;
    return run([=] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        return job;
    }, &secret);
}

ISecretStore::Result CKeychainSecretStore::deleteSecret(const QString& key)
{
    const QString service = m_service;
    const Result result = run([=] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setInsecureFallback(false);
        job->setKey(key);
        return job;
    }, nullptr);
    // Deleting a secret that is not there reaches the wanted state, so it counts as success.
    return result == Result::NotFound ? Result::Ok : result;
}

bool CKeychainSecretStore::isAvailable()
{
    return QCoreApplication::instance() && secretServiceReachable();
}

ISecretStore::Result CKeychainSecretStore::run(const JobFactory& makeJob, QString* secret)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !secretServiceReachable())
        return Result::Unavailable;

    auto outcome = std::make_shared<Outcome>();
    if (QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QPointer<QKeychain::Job> job = makeJob();
        // A finished job would otherwise delete itself; here the code after the loop decides who
        // deletes it.
        job->setAutoDelete(false);
        // The loop is the connection's context: a job that answers after the
        // time-out finds nobody listening.
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&loop, outcome](QKeychain::Job* j) {
            record(*outcome, j);
            loop.quit();
        });
        QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
        job->start();
        // Clicks and key presses are held back while waiting, so the user cannot start another
        // action from inside this call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The QPointer is null if the job was destroyed while the loop ran. A job still unanswered
        // must not be deleted here, so it gets its self-deletion back.
        if (job) {
            std::lock_guard<std::mutex> lock(outcome->mutex);
            if (outcome->finished)
                delete job;
            else
                job->setAutoDelete(true); // it deletes itself once it answers
        }
    } else {
        {
            // The check and the insertion share one lock with stopWaiting: a call either sees
            // m_stopped or is in the set when stopWaiting walks it, so none is left waiting for
            // the full time-out.
            std::lock_guard<std::mutex> lock(m_waitsMutex);
            if (m_stopped) {
                writeErrorLogQ(QStringLiteral("secret store"), QStringLiteral("not asked: the application is quitting"));
                return Result::Unavailable;
            }
            m_waiting.insert(outcome);
        }
        // Both captures are copies, because this may run after the caller timed out and returned.
        // The job keeps its default self-deletion.
        QMetaObject::invokeMethod(app, [makeJob, outcome] {
            QKeychain::Job* job = makeJob();
            QObject::connect(job, &QKeychain::Job::finished, job,
                             [outcome](QKeychain::Job* j) { record(*outcome, j); });
            job->start();
        }, Qt::QueuedConnection);
        {
            std::unique_lock<std::mutex> lock(outcome->mutex);
            // The predicate is checked before sleeping, so an answer or a stop that came earlier
            // is not missed.
            outcome->done.wait_for(lock, std::chrono::milliseconds(m_timeoutMs),
                                   [&] { return outcome->finished || outcome->abandoned; });
        }
        std::lock_guard<std::mutex> lock(m_waitsMutex);
        m_waiting.erase(outcome);
    }

    std::lock_guard<std::mutex> lock(outcome->mutex);
    // An answer that did arrive wins over abandoned and is returned even while the application
    // quits.
    if (!outcome->finished && outcome->abandoned) {
        writeErrorLogQ(QStringLiteral("secret store"),
                       QStringLiteral("no answer from the secret service before the application quit"));
        return Result::Unavailable;
    }
    if (!outcome->finished) {
        writeErrorLogQ(QStringLiteral("secret store"),
                       QStringLiteral("no answer from the secret service within %1 ms").arg(m_timeoutMs));
        return Result::Unavailable;
    }
    // The caller's string is left untouched unless the read succeeded; write and delete pass null.
    if (outcome->result == Result::Ok && secret)
        *secret = outcome->secret;
    if (outcome->result != Result::Ok && outcome->result != Result::NotFound)
        writeErrorLogQ(QStringLiteral("secret store"), outcome->errorText);
    return outcome->result;
}
