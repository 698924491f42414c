#include "services/CatchUpState.h"

#include "foundation/Log.h"
#include "model/RecentSessionList.h"
#include "model/store/DataCenter.h"

#include <algorithm>
#include <cassert>

// ---- the dispatcher thread ------------------------------------------------------

void CCatchUpState::beginConnection()
{
    {
        CAnnotatedLock lock(m_mutex);
        ++m_epoch;
        m_caughtUp = false;
        m_caughtUpConversations.clear();
        m_behindConversations.clear();
        m_reachedTime = -1;
        m_heldTime = -1;
    }
    holdLastTime();
}

void CCatchUpState::beginLogin(const std::wstring& account, std::int64_t fromTime)
{
    {
        CAnnotatedLock lock(m_mutex);
        ++m_epoch;
        m_caughtUp = false;
        m_caughtUpConversations.clear();
        m_reachedTime = -1;
        m_since = fromTime;
        // Holes belong to the account whose writes failed (those made before
        // the first login's reply, to the account logging in).
        if (!m_holesAccount.empty() && account != m_holesAccount) {
            m_holes.clear();
            m_unrenamed.clear();
        }
        m_holesAccount = account;
        // This login's pull starts below what was dropped while held.
        m_heldDropped = false;
    }
    holdLastTime();
}

int CCatchUpState::arrival(
    CDataCenter* data, const std::wstring& conversationId, int kind, std::int64_t time, bool carriesMark)
{
    // The gap is recorded in the batch that writes the row (invariant 1).
    assert(!data || !data->databaseOpen() || data->inBatch());
    bool first = false;
    {
        CAnnotatedLock lock(m_mutex);
        if (m_caughtUp || m_caughtUpConversations.count(conversationId))
            return ContinuityFollows;
        first = carriesMark && m_behindConversations.insert(conversationId).second;
    }
    // Until the conversation's pull after this login has run, what arrives
    // may follow messages pushed into a connection that was lost: the gap is
    // recorded with the row, in the caller's batch (which also keeps the
    // catch-up from closing it halfway, see closeGap). The first such
    // message carries the gap mark the windows read; the gap itself is the
    // record, opened by whichever message comes first, stored or not.
    if (data && data->databaseOpen() && !data->openCatchUpGap(conversationId, kind, time))
        writeErrorLog(L"记录缺口失败", conversationId);
    if (!first)
        return ContinuityFollows;
    writeLog(L"推送消息前可能有缺口", conversationId);
    return ContinuityGap;
}

void CCatchUpState::noteTaken(std::size_t count)
{
    CAnnotatedLock lock(m_mutex);
    m_taken += count;
}

void CCatchUpState::noteSettled(std::size_t count)
{
    CAnnotatedLock lock(m_mutex);
    m_taken -= std::min(m_taken, count);
}

void CCatchUpState::noteArrivalTime(std::int64_t time)
{
    // Before the end of the pull after login the next login must still list
    // every conversation the pull has not reached.
    if (!m_caughtUp)
        return;
    moveLastTime(time, false);
}

void CCatchUpState::moveLastTime(std::int64_t candidate, bool waiting)
{
    std::int64_t move = -1;
    {
        CAnnotatedLock lock(m_mutex);
        const std::int64_t target = std::max(candidate, m_heldTime);
        if (target < 0)
            return;
        if (lastTimeHeldLocked() || waiting || m_taken > 0) {
            m_heldTime = target;
            return;
        }
        m_heldTime = -1;
        move = target;
    }
    // Outside the mutex: the recent list writes the store, and a batch of
    // the store takes the mutex (arrival).
    if (CDataCenter* data = dataCenter())
        data->recentSessions().setLastTime(move);
    holdLastTime();
}

void CCatchUpState::setGroupsHeld(std::size_t groups)
{
    {
        CAnnotatedLock lock(m_mutex);
        m_groupsHeld = groups;
    }
    if (m_caughtUp)
        moveLastTime(-1, false);
    holdLastTime();
}

void CCatchUpState::noteHeldDropped()
{
    {
        CAnnotatedLock lock(m_mutex);
        m_heldDropped = true;
    }
    holdLastTime();
}

void CCatchUpState::noteUnrenamed(
    const std::wstring& conversationId, const std::wstring& localId, const std::wstring& serverId)
{
    CAnnotatedLock lock(m_mutex);
    m_unrenamed[serverId] = std::make_pair(conversationId, localId);
}

bool CCatchUpState::unrenamedRow(const std::wstring& serverId, std::pair<std::wstring, std::wstring>& out) const
{
    CAnnotatedLock lock(m_mutex);
    const auto found = m_unrenamed.find(serverId);
    if (found == m_unrenamed.end())
        return false;
    out = found->second;
    return true;
}

void CCatchUpState::forgetUnrenamed(const std::wstring& serverId)
{
    CAnnotatedLock lock(m_mutex);
    m_unrenamed.erase(serverId);
}

// ---- holes ------------------------------------------------------------------------

void CCatchUpState::noteHole(const std::wstring& conversationId, int conversationKind)
{
    {
        CAnnotatedLock lock(m_mutex);
        Hole& hole = m_holes[conversationId];
        hole.kind = conversationKind;
        hole.serial = ++m_holeSerial;
        hole.marked = false;
    }
    holdLastTime();
}

void CCatchUpState::noteHoleMarked(const std::wstring& conversationId, std::int64_t markTime)
{
    CAnnotatedLock lock(m_mutex);
    const auto hole = m_holes.find(conversationId);
    if (hole == m_holes.end())
        return;
    hole->second.marked = true;
    if (hole->second.firstMarkTime < 0)
        hole->second.firstMarkTime = markTime;
}

bool CCatchUpState::hasHole(const std::wstring& conversationId) const
{
    {
        CAnnotatedLock lock(m_mutex);
        if (m_holes.count(conversationId) > 0)
            return true;
    }
    CDataCenter* data = dataCenter();
    std::int64_t markTime = 0;
    return data && data->getOldestHoleMark(conversationId, markTime);
}

bool CCatchUpState::holeUnmarked(const std::wstring& conversationId) const
{
    CAnnotatedLock lock(m_mutex);
    const auto hole = m_holes.find(conversationId);
    return hole != m_holes.end() && !hole->second.marked;
}

std::uint64_t CCatchUpState::holeSerial() const
{
    CAnnotatedLock lock(m_mutex);
    return m_holeSerial;
}

void CCatchUpState::holdLastTime()
{
    CDataCenter* data = dataCenter();
    if (!data)
        return;
    // Set under the mutex (the flag is an atomic of the list's, no lock):
    // two threads deciding one after the other set it in that order, so a
    // hold decided later is never overwritten by an older release.
    CAnnotatedLock lock(m_mutex);
    data->recentSessions().setCatchingUp(!m_caughtUp || lastTimeHeldLocked());
}

// ---- the pulls --------------------------------------------------------------------

std::uint64_t CCatchUpState::epoch() const
{
    CAnnotatedLock lock(m_mutex);
    return m_epoch;
}

std::int64_t CCatchUpState::since() const
{
    CAnnotatedLock lock(m_mutex);
    return m_since;
}

bool CCatchUpState::isCurrent(std::uint64_t epoch) const
{
    CAnnotatedLock lock(m_mutex);
    return epoch == m_epoch;
}

CCatchUpState::Resume CCatchUpState::findResume(
    CDataCenter& data, const std::wstring& conversationId, int conversationKind, std::int64_t since) const
{
    // Every read in one batch: no push batch commits between two of them,
    // so the gap, the marks and the newest message are those of one moment.
    const bool batched = data.beginTransaction();
    CatchUpGap gap;
    const bool recorded = data.getCatchUpGap(conversationId, gap);
    CMessage marked;
    const bool foundMarked = data.getResumeMessage(conversationId, conversationKind, since, marked);
    CMessage oldest;
    const bool foundOldest = data.getOldestServerMessage(conversationId, conversationKind, oldest);
    std::int64_t storedMarkTime = -1;
    const bool holeStored = data.getOldestHoleMark(conversationId, storedMarkTime);
    // The holes of this run, at the same moment (the mutex is taken inside
    // the store's lock, as a batch of arrivals does).
    std::int64_t firstMarkTime = -1;
    {
        CAnnotatedLock lock(m_mutex);
        const auto hole = m_holes.find(conversationId);
        if (hole != m_holes.end())
            firstMarkTime = hole->second.firstMarkTime;
    }
    if (batched)
        data.commitTransaction();

    Resume resume;
    resume.gapRecorded = recorded;
    if (foundMarked)
        resume.from = marked;
    // A recorded gap starts where the store stood when it was revealed:
    // below anything the marks give, the lower of the two wins.
    if (recorded && !gap.fromId.empty() && (resume.from.id.empty() || gap.fromTime < resume.from.time)) {
        resume.from = CMessage();
        resume.from.id = gap.fromId;
        resume.from.time = gap.fromTime;
        resume.from.isContinuity = ContinuityFollows;
    }
    // The stored history begins with a gap: pushes stored before the
    // conversation's first pull went through. The pull goes down past them,
    // as far below them as a first pull would go (any hole lies above).
    std::int64_t firstGapFloor = -1;
    if (recorded && gap.fromId.empty())
        firstGapFloor = gap.openedTime;
    if (foundOldest && oldest.isContinuity == ContinuityGap && oldest.time > since)
        firstGapFloor = firstGapFloor < 0 ? oldest.time : std::min(firstGapFloor, oldest.time);
    if (firstGapFloor >= 0) {
        resume.from = CMessage();
        resume.floorTime = firstGapFloor;
        resume.belowFirstGap = true;
        resume.coveredFrom = -1;
        return resume;
    }
    // A hole of an earlier run (closed or killed before it was filled) is
    // known only by its mark in the store.
    if (holeStored)
        firstMarkTime = firstMarkTime < 0 ? storedMarkTime : std::min(firstMarkTime, storedMarkTime);
    // The mark is judged by its time, not looked up: the message may be
    // recalled or deleted since, or (an own message acknowledged after a
    // failed write) never have had a row.
    if (firstMarkTime < 0 || (!resume.from.id.empty() && resume.from.time < firstMarkTime)) {
        resume.coveredFrom = resume.from.id.empty() ? -1 : resume.from.time;
        return resume;
    }
    // What the hole lost came after the last time (held since the hole
    // began) and before the mark; more than the pull's count may have. A
    // recorded gap below that is reached too.
    std::int64_t floor = std::max<std::int64_t>(0, std::min(since, firstMarkTime));
    if (recorded && gap.fromTime >= 0)
        floor = std::min(floor, gap.fromTime);
    resume.from = CMessage();
    resume.floorTime = floor;
    resume.coveredFrom = floor;
    return resume;
}

void CCatchUpState::closeGap(
    CDataCenter& data, const std::wstring& conversationId, const Resume& resume, std::uint64_t epoch)
{
    // Inside the store's batch no arrival is halfway (they record gaps in
    // their own batches), and the epoch seen here is the one the next
    // arrival will see until the batch ends, or a later one.
    const bool batched = data.beginTransaction();
    if (isCurrent(epoch) && !data.closeCatchUpGap(conversationId, resume.coveredFrom))
        writeErrorLog(L"清除缺口失败", conversationId);
    if (batched)
        data.commitTransaction();
}

void CCatchUpState::keepGap(CDataCenter& data, const std::wstring& conversationId, int conversationKind,
    const Resume& resume, std::int64_t openedTime)
{
    // A gap recorded already starts at or below where the pull began.
    if (resume.gapRecorded)
        return;
    CatchUpGap gap;
    gap.conversation = conversationId;
    gap.kind = conversationKind;
    gap.fromId = resume.from.id;
    gap.fromTime = resume.from.time;
    gap.openedTime = resume.from.id.empty() ? std::max<std::int64_t>(0, resume.floorTime) : openedTime;
    if (!data.openCatchUpGapFrom(gap))
        writeErrorLog(L"记录缺口失败", conversationId);
}

bool CCatchUpState::notePulled(const std::wstring& conversationId, std::int64_t reachedTime,
    std::uint64_t holesBefore, std::uint64_t epoch)
{
    CAnnotatedLock lock(m_mutex);
    if (epoch != m_epoch)
        return false;
    m_caughtUpConversations.insert(conversationId);
    m_behindConversations.erase(conversationId);
    const auto hole = m_holes.find(conversationId);
    if (hole != m_holes.end() && hole->second.serial <= holesBefore)
        m_holes.erase(hole);
    if (reachedTime >= 0)
        m_reachedTime = std::max(m_reachedTime, reachedTime);
    return true;
}

bool CCatchUpState::finish(std::uint64_t epoch, bool dispatcherBusy)
{
    std::int64_t reached = -1;
    {
        CAnnotatedLock lock(m_mutex);
        if (epoch != m_epoch)
            return false;
        m_caughtUp = true;
        reached = m_reachedTime;
    }
    // Pushes waiting for the dispatcher (acknowledged already) or for their
    // batch's commit: the dispatcher moves the last time after that commit.
    moveLastTime(reached, dispatcherBusy);
    holdLastTime();
    return true;
}

void CCatchUpState::holeFilled(const std::wstring& conversationId, std::uint64_t holesBefore)
{
    {
        CAnnotatedLock lock(m_mutex);
        const auto hole = m_holes.find(conversationId);
        if (hole != m_holes.end() && hole->second.serial <= holesBefore) {
            m_holes.erase(hole);
        } else if (hole != m_holes.end()) {
            // A hole a new failure kept open starts again from its next
            // mark: what lay below this one is filled now.
            hole->second.firstMarkTime = -1;
            hole->second.failures = 0;
            hole->second.nextTry = {};
        }
    }
    // Every hole filled: the last time goes where the arrivals held
    // meanwhile would have moved it.
    if (m_caughtUp)
        moveLastTime(-1, false);
    holdLastTime();
}

std::vector<std::pair<std::wstring, int>> CCatchUpState::dueHoles() const
{
    std::vector<std::pair<std::wstring, int>> due;
    const auto now = std::chrono::steady_clock::now();
    CAnnotatedLock lock(m_mutex);
    for (const auto& hole : m_holes) {
        if (hole.second.nextTry <= now)
            due.emplace_back(hole.first, hole.second.kind);
    }
    return due;
}

void CCatchUpState::holeFillFailed(const std::wstring& conversationId, bool unanswered)
{
    const auto now = std::chrono::steady_clock::now();
    CAnnotatedLock lock(m_mutex);
    const auto found = m_holes.find(conversationId);
    if (found != m_holes.end()) {
        int pause = kHoleFillPauseMs;
        for (int i = 0; i < found->second.failures && pause < kLongestHoleFillPauseMs; ++i)
            pause = std::min(kLongestHoleFillPauseMs, pause * 2);
        found->second.failures = std::min(found->second.failures + 1, 64);
        found->second.nextTry = now + std::chrono::milliseconds(pause);
    }
    if (unanswered)
        m_nextHoleFill = now + std::chrono::milliseconds(kHoleFillPauseMs);
}

bool CCatchUpState::nextHoleFill(int& delayMs) const
{
    delayMs = 0;
    CAnnotatedLock lock(m_mutex);
    if (m_holes.empty())
        return false;
    auto due = m_holes.begin()->second.nextTry;
    for (const auto& hole : m_holes)
        due = std::min(due, hole.second.nextTry);
    due = std::max(due, m_nextHoleFill);
    const auto now = std::chrono::steady_clock::now();
    if (now < due)
        delayMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1);
    return true;
}
