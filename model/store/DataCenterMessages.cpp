// The data centre's message operations.
#include "model/store/DataCenter.h"

#include "model/store/AccountStore.h"

// ---- public operations ---------------------------------------------------------------------

bool CDataCenter::saveMessage(const CMessage& message)
{
    // Inside a batch, true means only that the row went in: rollbackTransaction still takes it
    // back.
    return m_store->messages.insertMessage(message);
}

bool CDataCenter::deleteMessage(const std::wstring& conv, const std::wstring& mesSvrId)
{
    return m_store->messages.removeMessageRow(conv, mesSvrId);
}

bool CDataCenter::removeMessageForGood(const std::wstring& conv, const std::wstring& mesSvrId)
{
    // The extra true is the only difference from deleteMessage: it has the id kept. Without it a
    // later pull could bring the message back.
    return m_store->messages.removeMessageRow(conv, mesSvrId, true);
}

// hasMessage is false both for a message never stored and for one removed for good; this call
// tells the two apart.
bool CDataCenter::isRemovedMessage(const std::wstring& conv, const std::wstring& mesSvrId)
{
    return m_store->messages.selectRemovedMessage(conv, mesSvrId);
}

bool CDataCenter::updateMessageId(const std::wstring& conv, const std::wstring& localId, const std::wstring& serverId,
    std::int64_t time, std::int32_t status)
{
    // The conversation and both ids have the same type, so a swapped pair still compiles: the
    // local id goes before the server id.
    return m_store->messages.renameMessage(conv, localId, serverId, time, status);
}

bool CDataCenter::updateMessageStatus(const std::wstring& conv, const std::wstring& msgId, std::int32_t status)
{
    return m_store->messages.setMessageStatus(conv, msgId, status);
}

bool CDataCenter::updateAttachPath(const std::wstring& conv, const std::wstring& mesSvrId, const std::wstring& path)
{
    return m_store->messages.setAttachPath(conv, mesSvrId, path);
}

bool CDataCenter::updateContinuity(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t mark)
{
    // getResumeMessage and getInnerGap look for the gap marks set here, so a changed mark can move
    // the point where the history resumes.
    return m_store->messages.setContinuity(conv, mesSvrId, mark);
}

bool CDataCenter::hasMessage(const std::wstring& conv, const std::wstring& mesSvrId)
{
    return m_store->messages.selectMessageExists(conv, mesSvrId);
}

bool CDataCenter::getMessage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind, CMessage& out)
{
    return m_store->messages.selectMessage(conv, mesSvrId, kind, out);
}

bool CDataCenter::getLastMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    return m_store->messages.selectLastMessage(conv, kind, out);
}

bool CDataCenter::getLastServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    return m_store->messages.selectLastServerMessage(conv, kind, out);
}

bool CDataCenter::getOldestServerMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    return m_store->messages.selectOldestServerMessage(conv, kind, out);
}

bool CDataCenter::getResumeMessage(const std::wstring& conv, std::int32_t kind, CMessage& out)
{
    // The second query runs only when the first gives false. With acknowledged messages at 10, 20,
    // 50 and 60 and a gap mark on 50, the answer is 20; with no mark it is 60.
    return m_store->messages.selectServerMessageBelowGap(conv, kind, out)
           || m_store->messages.selectLastServerMessage(conv, kind, out);
}

bool CDataCenter::getResumeMessage(const std::wstring& conv, std::int32_t kind, std::int64_t since, CMessage& out)
{
    // With messages at 10, 20, 40, 50 and 70, gaps marked on 40 and 70, and since 30, the first
    // query answers 20. The overload without since would answer 50 and leave the hole between 20
    // and 40 unfilled. It serves only when no gap is newer than since.
    return m_store->messages.selectServerMessageBelowGapSince(conv, kind, since, out)
           || getResumeMessage(conv, kind, out);
}

bool CDataCenter::getInnerGap(const std::wstring& conv, std::int32_t kind, CMessage& gap, CMessage& below)
{
    // Looking for the message below first rules out a gap with nothing held under it. Use neither
    // output on false: below may be filled already when the second query fails.
    return m_store->messages.selectServerMessageBelowGap(conv, kind, below)
           && m_store->messages.selectNewestGap(conv, kind, gap);
}

bool CDataCenter::openCatchUpGap(const std::wstring& conv, std::int32_t kind, std::int64_t openedTime)
{
    // Call it before saveMessage for the revealing message. With 100 the newest stored and 150
    // arriving, the gap starts at 100; after the insert it would start at 150 and cover nothing.
    return m_store->messages.openCatchUpGap(conv, kind, openedTime);
}

bool CDataCenter::openCatchUpGapFrom(const CatchUpGap& gap)
{
    return m_store->messages.openCatchUpGapFrom(gap);
}

bool CDataCenter::getCatchUpGap(const std::wstring& conv, CatchUpGap& out)
{
    return m_store->messages.selectCatchUpGap(conv, out);
}

bool CDataCenter::getCatchUpGaps(std::vector<CatchUpGap>& out)
{
    return m_store->messages.selectCatchUpGaps(out);
}

bool CDataCenter::closeCatchUpGap(const std::wstring& conv, std::int64_t coveredFrom)
{
    // A gap that starts at 100 is covered by a pull from 100 or 90, but not by one from 110, which
    // leaves out what lies between.
    return m_store->messages.closeCatchUpGap(conv, coveredFrom);
}

bool CDataCenter::getOldestHoleMark(const std::wstring& conv, std::int64_t& time)
{
    return m_store->messages.selectOldestHoleMark(conv, time);
}

bool CDataCenter::getHoleMarks(const std::wstring& conv, HoleMarkSet& out)
{
    // Read the set before the pull starts: one read afterwards would include marks made meanwhile,
    // and clearHoleMarks would drop them unfilled.
    return m_store->messages.selectHoleMarks(conv, out);
}

bool CDataCenter::clearHoleMarks(const std::wstring& conv, std::int64_t floorTime, const HoleMarkSet& known)
{
    // With floorTime 100, known marks at 80 and 120, and one made at 150 during the pull, only the
    // mark at 120 goes.
    return m_store->messages.clearHoleMarks(conv, floorTime, known);
}

bool CDataCenter::getMessagePage(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    const std::wstring& mesSvrId, bool before, std::int32_t count, std::int32_t typeFilter)
{
    return m_store->messages.selectMessagePage(list, conv, kind, mesSvrId, before, count, typeFilter);
}

bool CDataCenter::getMessagesBefore(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
    std::int32_t limit, std::list<CMessage*>& list)
{
    // Here the list comes last and kind stands before limit; both are plain integers, so the
    // compiler does not catch a swap.
    return m_store->messages.selectMessagesOlder(conv, mesSvrId, kind, limit, list);
}

bool CDataCenter::getMessagesAround(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    const std::wstring& mesSvrId, std::int32_t count)
{
    return m_store->messages.selectMessagesAround(list, conv, kind, mesSvrId, count);
}

bool CDataCenter::getMessagesByDate(std::list<CMessage*>& list, const std::wstring& conv, std::int32_t kind,
    std::int64_t dayStart, std::int32_t limit, std::int32_t typeFilter)
{
    return m_store->messages.selectMessagesByDate(list, conv, kind, dayStart, limit, typeFilter);
}

bool CDataCenter::getNeighbourImage(const std::wstring& conv, const std::wstring& mesSvrId, std::int32_t kind,
    bool previous, CMessage& out)
{
    return m_store->messages.selectNeighbourImage(conv, mesSvrId, kind, previous, out);
}

bool CDataCenter::searchMessages(std::list<CMessage*>& list, const std::wstring& conv, const std::wstring& keyword,
    std::int32_t limit)
{
    return m_store->messages.selectMessagesByText(list, conv, keyword, limit);
}
