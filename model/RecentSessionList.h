#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

class CSession;
class IRecentRowStore;

// The logged-in user's recent conversations, most recent first. Every change
// is written at once, as one JSON text, through the row store: the text is
// taken under the list's mutex and written after it is let go, so readers
// (the window's unread count, every tick) never wait for the store. The
// writes keep the order of the changes; a change's text is stored, or a
// later one holding it, when its call returns. Lock order: the list's mutex,
// then its write lock, then the store's own lock.
class CRecentSessionList {
public:
    // The row store is not owned; null writes nothing and loads nothing.
    explicit CRecentSessionList(IRecentRowStore* store = nullptr);
    CRecentSessionList(const CRecentSessionList&) = delete;
    CRecentSessionList& operator=(const CRecentSessionList&) = delete;
    ~CRecentSessionList();

    // Only while no other thread uses the list (start-up, tests).
    void setRowStore(IRecentRowStore* store);

    // Puts a copy of the entry at the front, dropping an entry of the same
    // id; saves.
    void addSession(const CSession& session);
    // Puts the entry at the front as addSession does, with the unread count
    // the list holds for it at that moment plus one when counted (a message
    // from another user), or 0 when not, in one locked step: a count set
    // meanwhile on another thread (a read mark) is never written over with
    // an older one. session gets the count stored.
    void addCountedSession(CSession& session, bool counted);
    // Overwrites the entry of the same id in place and saves; nothing when
    // absent.
    void updateSession(const CSession& session);
    // True (and saved) when an entry was removed.
    bool removeSession(const std::wstring& id);
    bool getSession(const std::wstring& id, CSession& out) const;
    // Sets the entry's unread count, saves and copies the entry out.
    bool setUnread(const std::wstring& id, std::int32_t count, CSession& out);
    // Sets top and disturb (1 when the value is not 0) in one locked step,
    // saves and copies the entry out; false (nothing written) when absent.
    bool setTopDisturb(const std::wstring& id, bool top, std::int32_t disturb, CSession& out);
    // Appends a copy of every entry whose name contains the keyword (case
    // matters); the caller owns them. True when out is not empty afterwards.
    bool search(const std::wstring& keyword, std::list<CSession*>& out) const;
    // Sum of the unread counts of the entries with notifications on.
    std::int32_t unreadTotal() const;
    // Appends a copy of every entry in list order; the caller owns them.
    void copySessions(std::list<CSession*>& out) const;
    std::size_t size() const;

    std::int64_t lastTime() const;
    // The message service's own writes (its pull after login, its pushes).
    void setLastTime(std::int64_t time);

    // Catching up: the pull of what was missed since the last time has not
    // ended, so the next login must ask from where this one started. True
    // from the start (before the first pull of a session nothing has caught
    // up) and after clear() and load(); the message service sets it where its pull
    // starts and clears it where the pull ends.
    bool catchingUp() const;
    void setCatchingUp(bool catchingUp);
    // The last time as moved by other events (friend and group events, a
    // sent file's acknowledgement): left alone while catching up, and, when
    // onlyLater, when the time is not later. True (and saved) when moved.
    bool moveLastTime(std::int64_t time, bool onlyLater = false);

    // Replaces the entries by copies of the other list's (read under its
    // mutex). No save.
    void assign(const CRecentSessionList& other);
    // Frees every entry; no save (logout keeps the stored list).
    void clear();

    // Rebuilds the list from the stored row: at most 99 conversations, in
    // stored order (the 100th and later are dropped, as always).
    void load(const std::wstring& path = std::wstring());

    // The stored text of the current list (what save writes).
    std::wstring storedText() const;
    // The same text in UTF-8, as it is written.
    std::string storedUtf8() const;

    // A burst of changes written once: between holdSaves() and the matching
    // releaseSaves() changes stay in memory (readers see them at once), and
    // the release writes the list when anything changed. Holds nest; every
    // thread's changes are held alike, and none is lost.
    void holdSaves();
    void releaseSaves();

    static constexpr int kLoadLimit = 99;

private:
    // The stored text of the list at one change, numbered in change order.
    struct Snapshot
    {
        IRecentRowStore* store = nullptr; // null: nothing to write
        std::uint64_t number = 0;
        std::string text;
    };

    CSession* find(const std::wstring& id) const;
    void clearLocked();
    // Under the mutex: takes the snapshot to write (none while saves are
    // held). write() stores it once the mutex is let go.
    void save(Snapshot& snapshot);
    void write(const Snapshot& snapshot);
    // Under the mutex: no snapshot taken so far is written any more.
    void dropSnapshotsLocked();
    std::wstring storedTextLocked() const;
    std::string storedUtf8Locked() const;

    mutable std::mutex mutex;
    std::list<CSession*> sessions;
    std::int64_t lasttime = 0;
    // Not under the mutex: the message service sets it while holding its own
    // lock, and the list's mutex is held while the store is written.
    std::atomic<bool> catchingUp_{true};
    std::wstring path;
    IRecentRowStore* store_ = nullptr;
    int saveHolds_ = 0;
    bool unsaved_ = false;
    std::uint64_t snapshotsTaken_ = 0; // under mutex
    // Taken after mutex, never the other way round; held while the store
    // writes.
    std::mutex writeMutex_;
    std::uint64_t snapshotsWritten_ = 0; // under writeMutex_
};
