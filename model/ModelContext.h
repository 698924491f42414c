#pragma once

#include <QString>

#include <string>

class CGroup;
class CRecentSessionList;
class CUser;

// The few things the data model needs from the data centre, as small
// interfaces. The data centre implements them and installs itself at
// start-up; tests install fakes. None of them is owned here.

// Stores and loads the recent-conversation list's one row.
class IRecentRowStore {
public:
    virtual ~IRecentRowStore();
    // The stored JSON text; empty when there is none.
    virtual QString selectSessions() = 0;
    // Replaces the stored text; false when it could not be stored.
    virtual bool writeSessions(const QString& json) = 0;
    // The same for UTF-8 text; stores that can bind it directly do so.
    virtual bool writeSessionsUtf8(const std::string& json);
};

// The logged-in user.
class ICurrentUserSource {
public:
    virtual ~ICurrentUserSource();
    // Fills out with a copy of the logged-in user; false before login.
    virtual bool currentUser(CUser& out) = 0;
    // The logged-in user's id, empty before login. A source that keeps the
    // user answers without copying the whole record (asked for every
    // received message).
    virtual std::wstring currentUserId();
};

// Stored groups, for readers that merge a server group into the stored one.
class IGroupSource {
public:
    virtual ~IGroupSource();
    // Fills out with the stored group of that id; false when none.
    virtual bool storedGroup(const std::wstring& groupId, CGroup& out) = 0;
};

// The logged-in account's media folders, each ending with "/"; empty
// before login.
class IAccountDirs {
public:
    virtual ~IAccountDirs();
    virtual std::wstring imageDir() = 0;
    virtual std::wstring thumbnailDir() = 0;
    virtual std::wstring audioDir() = 0;
    virtual std::wstring videoDir() = 0;
};

// Process-wide installation points. Install before worker threads start and
// uninstall (null) only after they stopped; reads are safe from any thread.
namespace ModelContext {
void setCurrentUserSource(ICurrentUserSource* source);
ICurrentUserSource* currentUserSource();
void setGroupSource(IGroupSource* source);
IGroupSource* groupSource();
void setAccountDirs(IAccountDirs* dirs);
IAccountDirs* accountDirs();
// The data centre's recent list.
void setRecentSessions(CRecentSessionList* list);
CRecentSessionList* recentSessions();

// Helpers over the installed sources: a copy of the logged-in user (false
// and an untouched out when no source is installed), and its id (empty).
bool currentUser(CUser& out);
std::wstring currentUserId();
}  // namespace ModelContext
