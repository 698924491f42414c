/*
 * Replaces the model's outside sources with in-memory ones, so a test decides what the stored row,
 * the current user, the groups and the account folders answer. ScopedModelContext owns a user, a
 * group and a folder source but registers none by itself; the test does that through installUser
 * or ModelContext. A row store is handed straight to the list under test.
 */
#pragma once

#include "model/Group.h"
#include "model/ModelContext.h"
#include "model/User.h"

#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <string>

// Stands in for the data centre's Sessions row: keeps the last text and
// counts the writes.
class FakeRowStore : public IRecentRowStore {
public:
    QString selectSessions() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++selects;
        return stored;
    }
    bool writeSessions(const QString& json) override
    {
        // Tests write from several threads, so the last text and the history change under one lock
        // and stay in step.
        std::lock_guard<std::mutex> lock(mutex);
        stored = json;
        writes.append(json);
        return true;
    }
    int writeCount() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return writes.size();
    }

    mutable std::mutex mutex;
    QString stored;
    QStringList writes;
    int selects = 0;
};

class FakeCurrentUser : public ICurrentUserSource {
public:
    bool currentUser(CUser& out) override
    {
        // Leaves out untouched when nobody is logged in.
        if (!loggedIn)
            return false;
        out.copy(user);
        return true;
    }
    bool loggedIn = true;
    CUser user;
};

class FakeGroupSource : public IGroupSource {
public:
    bool storedGroup(const std::wstring& groupId, CGroup& out) override
    {
        auto it = groups.find(groupId);
        if (it == groups.end())
            return false;
        out.copy(it->second);
        return true;
    }
    std::map<std::wstring, CGroup> groups;
};

class FakeAccountDirs : public IAccountDirs {
public:
    explicit FakeAccountDirs(const std::wstring& root = L"/data/Users/u1/") : root(root) {}
    // An empty root stays empty instead of becoming img/, which would be a path under the working
    // folder.
    std::wstring imageDir() override { return root.empty() ? root : root + L"img/"; }
    std::wstring thumbnailDir() override { return root.empty() ? root : root + L"img_thumbnail/"; }
    std::wstring audioDir() override { return root.empty() ? root : root + L"audio/"; }
    std::wstring videoDir() override { return root.empty() ? root : root + L"video/"; }
    std::wstring root;
};

// Installs fakes for the length of a test and removes them afterwards, so
// tests never see each other's sources.
class ScopedModelContext {
public:
    ScopedModelContext() = default;
    // The destructor's body runs before the members are destroyed, so the pointers are withdrawn
    // while the fakes still exist.
    ~ScopedModelContext()
    {
        ModelContext::setCurrentUserSource(nullptr);
        ModelContext::setGroupSource(nullptr);
        ModelContext::setAccountDirs(nullptr);
        ModelContext::setRecentSessions(nullptr);
    }
    void installUser(const std::wstring& id, const std::wstring& name = L"我")
    {
        user.user.id = id;
        user.user.name = name;
        ModelContext::setCurrentUserSource(&user);
    }
    FakeCurrentUser user;
    FakeGroupSource groups;
    FakeAccountDirs dirs;
};
