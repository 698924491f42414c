#pragma once

#include "foundation/SecretStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace QKeychain {
class Job;
}

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through
// QtKeychain. QtKeychain's jobs are asynchronous and not meant to be shared
// between threads, so every job runs on the application's main thread: there
// the call waits in a local event loop; from any other thread it hands the
// job to the main thread and waits for its answer. Either way a call gives up
// after the time-out and reports Unavailable; a call from another thread also
// gives up once the application stops waiting (stopWaiting). Nothing falls
// back to a plain-text store.
class CKeychainSecretStore : public ISecretStore
{
public:
    // service: the name the secrets are filed under in the Secret Service.
    explicit CKeychainSecretStore(const QString& service, int timeoutMs = 30000);

    Result writeSecret(const QString& key, const QString& secret) override;
    Result readSecret(const QString& key, QString& secret) override;
    Result deleteSecret(const QString& key) override;
    // False without a session bus address or a Secret Service on that bus.
    bool isAvailable() override;
    void stopWaiting() override;

    // The answer of one job, shared between the waiting caller and the job's
    // completion, which may come after the caller gave up.
    struct Outcome;

private:
    using JobFactory = std::function<QKeychain::Job*()>;
    Result run(const JobFactory& makeJob, QString* secret);

    QString m_service;
    int m_timeoutMs;
    // Calls from other threads waiting for the main thread's answer (their
    // shared outcomes), and whether the application stopped waiting.
    std::mutex m_waitsMutex;
    std::set<std::shared_ptr<Outcome>> m_waiting;
    bool m_stopped = false;
};
