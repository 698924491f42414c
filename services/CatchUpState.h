#pragma once

#include "foundation/ThreadAnnotations.h"
#include "model/Message.h"
#include "model/MessageContinuity.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CDataCenter;

// What the catch-up knows: where the next pull of each conversation starts,
// which conversations this connection has caught up, the holes failed
// writes left, and when the recent list's last time (where the next login's
// pull after login begins) may move.
//
// Invariants, each kept by one mechanism:
// 1. A gap is never forgotten. A message that may follow messages the store
//    lacks (the first arrivals of a conversation before its pull after this
//    login has run, pushed or our own acknowledged) records the gap durably
//    (CatchUpGaps) in the same store batch as its row, before the row is
//    written: from the newest acknowledged message stored then. A pull that
//    gives up records its gap the same way. A gap is closed only after the
//    pull that fills it has committed every message from its start up
//    (closeGap), never before.
// 2. A pull starts from one committed state: findResume reads the recorded
//    gap, the marks and the holes in one read batch of the store, which no
//    other thread's batch can enter halfway.
// 3. The last time never passes a gap that is not filled nor an
//    acknowledged push not committed: it moves only (a) once the whole pull
//    after a login has ended, every listed conversation pulled or its gap
//    recorded, and no push taken by the dispatcher is waiting for its
//    commit, (b) after that, to the newest server time of a committed batch
//    of arrivals, and (c) never while a hole is open or a push is held for
//    its group or was dropped (lastTimeHeld): the time it would have moved
//    to waits in m_heldTime. Other services' moves are kept out meanwhile
//    through the recent list's catching-up flag (holdLastTime).
// 4. Row order is not arrival order: the gap record names its start by id
//    and time. (The continuity marks older clients wrote are still read,
//    by the store's look-up, which orders rows by rowid; a message stored
//    again keeps its row, so rowids stay in the order rows were first
//    stored. The lower of the record's start and the marks' wins.)
// A push dropped unstored (over the limits of what is held for groups the
// store does not know yet) records its gap too, outside any batch: nothing
// of its conversation is written with it.
//
// Threads: the dispatcher (one thread at a time, the bus's worker) begins
// connections and logins and notes arrivals, holes and held pushes; the
// catch-up and hole-fill workers pull in turn (the message service's pull
// mutex); the history worker, filling a hole as a conversation opens, may
// pull beside them: every state change here is under the mutex, and the
// store's batches keep their writes apart. Everything behind
// the mutex is guarded by it (checked by clang's thread-safety analysis);
// the store is never used while it is held (a store batch takes it inside
// the store's lock: lock order is the store's lock, then this one).
class CCatchUpState
{
public:
    CCatchUpState() = default;
    CCatchUpState(const CCatchUpState&) = delete;
    CCatchUpState& operator=(const CCatchUpState&) = delete;

    // ---- the dispatcher thread ----
    // A connection began or ended: nothing arriving from now on is known to
    // follow what is stored.
    void beginConnection();
    // A login's reply was applied for the account: a new catch-up from
    // fromTime (the recent list's last time). Holes of another account are
    // dropped.
    void beginLogin(const std::wstring& account, std::int64_t fromTime);
    // The continuity mark of a message of the conversation arriving on this
    // connection (time: its own), inside the store batch that writes it and
    // before its row: until the conversation's pull after this login has
    // run, its gap is recorded (whether the message is stored or not) and
    // the first such message that carries a mark (carriesMark: it is
    // stored) gets the gap mark (0); else 1.
    int arrival(CDataCenter* data, const std::wstring& conversationId, int kind, std::int64_t time, bool carriesMark);
    // Pushes taken in by the dispatcher and not yet committed or dropped;
    // the last time does not move past them at the end of a catch-up.
    void noteTaken(std::size_t count);
    void noteSettled(std::size_t count);
    // Arrivals up to the time are committed: the last time moves there once
    // caught up and nothing holds it.
    // (-1: no time of the server's, only what was held may move.)
    void noteArrivalTime(std::int64_t time);
    // Pushes held for their group (count of groups), or one dropped over the
    // limits of what is held: the last time stays until none is held, and
    // until the next login's pull after a drop.
    void setGroupsHeld(std::size_t groups);
    void noteHeldDropped();
    // Our acknowledged message whose row kept its local id.
    void noteUnrenamed(const std::wstring& conversationId, const std::wstring& localId, const std::wstring& serverId);
    // The row (conversation, local id) of such a message; false when none.
    bool unrenamedRow(const std::wstring& serverId, std::pair<std::wstring, std::wstring>& out) const;
    void forgetUnrenamed(const std::wstring& serverId);

    // ---- any thread ----
    bool caughtUp() const { return m_caughtUp.load(); }
    // A write of the conversation's messages failed (any thread that
    // writes them).
    void noteHole(const std::wstring& conversationId, int conversationKind);
    // Its next message is stored, with the hole's mark, at markTime.
    void noteHoleMarked(const std::wstring& conversationId, std::int64_t markTime);
    bool hasHole(const std::wstring& conversationId) const;
    bool holeUnmarked(const std::wstring& conversationId) const;
    std::uint64_t holeSerial() const;
    // Keeps other services' moves of the last time out while catching up or
    // while it is held.
    void holdLastTime();

    // ---- the pulls (catch-up, hole-fill and history workers) ----
    // The current catch-up and the last time it started from.
    std::uint64_t epoch() const;
    std::int64_t since() const;
    bool isCurrent(std::uint64_t epoch) const;

    // Where a pull of the conversation starts, read from one committed state.
    struct Resume
    {
        // The message to pull from (empty: from nothing).
        CMessage from;
        // When pulling from nothing: the time the pull must go down past
        // (a hole's mark, a recorded gap's opening), else -1.
        std::int64_t floorTime = -1;
        // The floor is that of a stored history beginning with a gap newer
        // than since: only messages below it count towards the pull's limit.
        bool belowFirstGap = false;
        // The pull fills a recorded gap (closed once it has ended).
        bool gapRecorded = false;
        // The time from which the pull, once ended, holds everything up to
        // the newest message (for closing the gap; -1 from nothing).
        std::int64_t coveredFrom = -1;
    };
    // since: the last time to judge marks against (the catch-up's, or the
    // recent list's for a hole fill).
    Resume findResume(
        CDataCenter& data, const std::wstring& conversationId, int conversationKind, std::int64_t since) const;
    // A pull that began at resume, in the catch-up of epoch, has committed
    // everything from there up to the newest message: the recorded gap is
    // closed, unless a new connection began meanwhile (its arrivals may have
    // found the gap recorded and left it as it was: it stays for the new
    // catch-up). Takes the store's batch, so that no arrival comes between
    // the look at the epoch and the delete.
    void closeGap(CDataCenter& data, const std::wstring& conversationId, const Resume& resume, std::uint64_t epoch);
    // A pull that began at resume gave up before it reached its start: the
    // gap stays recorded (recorded now when it was not).
    static void keepGap(CDataCenter& data, const std::wstring& conversationId, int conversationKind,
        const Resume& resume, std::int64_t openedTime);

    // The catch-up of epoch pulled the conversation (or recorded its gap):
    // what arrives in it now follows what is stored, and a hole it had
    // before the pull began (holesBefore) is filled. reachedTime (-1: not
    // the server's) is where the last time may go once the whole pull has
    // ended. False when that catch-up is no longer the current one.
    bool notePulled(const std::wstring& conversationId, std::int64_t reachedTime, std::uint64_t holesBefore,
        std::uint64_t epoch);
    // The whole pull of epoch ended: caught up, and the last time moves to
    // the newest time reached unless something holds it (invariant 3;
    // dispatcherBusy: objects wait for the dispatcher, which may be pushes
    // already acknowledged). False when no longer current.
    bool finish(std::uint64_t epoch, bool dispatcherBusy);
    // A hole fill of the conversation ended well (began at holesBefore).
    void holeFilled(const std::wstring& conversationId, std::uint64_t holesBefore);
    // The holes due for a fill now.
    std::vector<std::pair<std::wstring, int>> dueHoles() const;
    // A fill failed: the hole waits a growing pause; unanswered: every fill
    // waits the short pause.
    void holeFillFailed(const std::wstring& conversationId, bool unanswered);
    // Whether any hole is left, and in how many ms the first is due.
    bool nextHoleFill(int& delayMs) const;

    static constexpr int kHoleFillPauseMs = 2000;
    static constexpr int kLongestHoleFillPauseMs = 60000;

private:
    bool lastTimeHeldLocked() const VELTA_REQUIRES(m_mutex)
    {
        return !m_holes.empty() || m_groupsHeld > 0 || m_heldDropped;
    }
    // Moves the last time to candidate (with what was held), or holds it
    // there when something holds the last time or pushes wait for their
    // commit (waiting). Outside the mutex.
    void moveLastTime(std::int64_t candidate, bool waiting);


    mutable CAnnotatedMutex m_mutex;
    // Moves on with every catch-up begun (a connection, a login).
    std::uint64_t m_epoch VELTA_GUARDED_BY(m_mutex) = 0;
    // Written under the mutex, read without it.
    std::atomic<bool> m_caughtUp{false};
    // Conversations this catch-up pulled; those that had an arrival before.
    std::set<std::wstring> m_caughtUpConversations VELTA_GUARDED_BY(m_mutex);
    std::set<std::wstring> m_behindConversations VELTA_GUARDED_BY(m_mutex);
    // The last time this login's pull started from, and the newest server
    // time it reached.
    std::int64_t m_since VELTA_GUARDED_BY(m_mutex) = 0;
    std::int64_t m_reachedTime VELTA_GUARDED_BY(m_mutex) = -1;
    // Where the last time would be but for what holds it (-1: nowhere).
    std::int64_t m_heldTime VELTA_GUARDED_BY(m_mutex) = -1;
    std::size_t m_taken VELTA_GUARDED_BY(m_mutex) = 0;
    std::size_t m_groupsHeld VELTA_GUARDED_BY(m_mutex) = 0;
    bool m_heldDropped VELTA_GUARDED_BY(m_mutex) = false;

    struct Hole
    {
        int kind = 0;
        // The write failure that made it, and whether a later message of
        // the conversation is stored with its mark.
        std::uint64_t serial = 0;
        bool marked = false;
        // The time of the first message stored with the hole's mark (-1
        // before): what the failed writes dropped is older than it.
        std::int64_t firstMarkTime = -1;
        // Fills that failed in a row, and when it is tried again.
        int failures = 0;
        std::chrono::steady_clock::time_point nextTry;
    };
    std::map<std::wstring, Hole> m_holes VELTA_GUARDED_BY(m_mutex);
    std::uint64_t m_holeSerial VELTA_GUARDED_BY(m_mutex) = 0;
    std::wstring m_holesAccount VELTA_GUARDED_BY(m_mutex);
    std::chrono::steady_clock::time_point m_nextHoleFill VELTA_GUARDED_BY(m_mutex);
    // Rows of our acknowledged messages under their local ids, by server id.
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> m_unrenamed VELTA_GUARDED_BY(m_mutex);
};
