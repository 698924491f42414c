#pragma once

#include <QString>

// Where secrets at rest live (the remembered password): the desktop's Secret
// Service in the product (CKeychainSecretStore), an in-memory double in tests.
// Never a settings file. Calls may block briefly; callers hold no lock across
// them.
class ISecretStore
{
public:
    enum class Result {
        Ok,
        NotFound,    // nothing stored under the key
        Unavailable, // no secret service (or it did not answer in time)
        Failed,      // the service refused or failed
    };

    virtual ~ISecretStore() = default;

    virtual Result writeSecret(const QString& key, const QString& secret) = 0;
    virtual Result readSecret(const QString& key, QString& secret) = 0;
    // Removing a key that holds nothing is success.
    virtual Result deleteSecret(const QString& key) = 0;
    // Whether secrets can be kept at all, asked before offering to remember
    // one. A store that cannot tell in advance answers true.
    virtual bool isAvailable() { return true; }
    // The application quits: calls that wait for the desktop's answer on a
    // thread that no longer serves them give up now, later ones at once, as
    // Unavailable.
    virtual void stopWaiting() {}
};

// For log lines: what a result means.
const char* secretResultText(ISecretStore::Result result);
