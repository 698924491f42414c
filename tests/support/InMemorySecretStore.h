/*
 * Keeps secrets in a hash and logs each write, read and delete in calls. One mutex guards the hash
 * and the appending to the log, and the `available` switch decides whether those three operations
 * get as far as the hash.
 */
#pragma once

#include "foundation/SecretStore.h"

#include <QHash>
#include <QStringList>

#include <mutex>

// A secret store in memory, for tests. `available` false behaves like a
// desktop without a Secret Service.
class InMemorySecretStore : public ISecretStore
{
public:
    Result writeSecret(const QString& key, const QString& secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Logged before the availability check, so refused attempts show up too, as "write:token"
        // for the key "token".
        calls << QStringLiteral("write:") + key;
        if (!available)
            return Result::Unavailable;
        m_secrets.insert(key, secret);
        return Result::Ok;
    }

    Result readSecret(const QString& key, QString& secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls << QStringLiteral("read:") + key;
        if (!available)
            return Result::Unavailable;
        // Tells a missing key from one stored with an empty secret; on NotFound the caller's
        // string is left as it was.
        if (!m_secrets.contains(key))
            return Result::NotFound;
        secret = m_secrets.value(key);
        return Result::Ok;
    }

    Result deleteSecret(const QString& key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls << QStringLiteral("delete:") + key;
        if (!available)
            return Result::Unavailable;
        // Deleting a key that is not there also gives Ok.
        m_secrets.remove(key);
        return Result::Ok;
    }

    bool isAvailable() override { return available; }

    // This and secret() look straight into the hash: they ignore `available` and add nothing to
    // calls.
    bool contains(const QString& key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_secrets.contains(key);
    }

    QString secret(const QString& key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_secrets.value(key);
    }

    bool available = true;
    QStringList calls;

private:
    // Mutable so that the const lookups can lock it.
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_secrets;
};
