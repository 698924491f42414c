/*
 * Keeps secrets in a map behind a mutex that each method holds from start to end, so calls from
 * several threads take turns and a secret written under a key is there for the next read or query
 * until it is deleted.
 */
#pragma once

// Remembered passwords in memory, so tests never reach the desktop's
// Secret Service.

#include "foundation/SecretStore.h"

#include <QMap>

#include <mutex>

class MemorySecretStore : public ISecretStore
{
public:
    Result writeSecret(const QString& key, const QString& secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_secrets.insert(key, secret);
        return Result::Ok;
    }
    Result readSecret(const QString& key, QString& secret) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked apart from the value, so a stored empty secret still reads as Ok; for an absent
        // key the caller's string stays untouched.
        if (!m_secrets.contains(key))
            return Result::NotFound;
        secret = m_secrets.value(key);
        return Result::Ok;
    }
    Result deleteSecret(const QString& key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removing an absent key does nothing, so deleting twice gives Ok both times.
        m_secrets.remove(key);
        return Result::Ok;
    }
    bool has(const QString& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_secrets.contains(key);
    }

private:
    std::mutex m_mutex;
    QMap<QString, QString> m_secrets;
};
