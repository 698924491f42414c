// The message service's history: the recent-contact synchronisation after
// login, history pulls on the side channel and pages when scrolling back.
#include "services/BusMessage.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeUtil.h"
#include "foundation/UserConfig.h"
#include "model/AttachmentJson.h"
#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/Hello.h"
#include "model/JsonRead.h"
#include "model/MessageContinuity.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/Communication.h"
#include "network/UiNotify.h"

#include <QJsonArray>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <set>

namespace {

// Why a pulled page was not kept.
const wchar_t* const kPageNotStoredText = L"消息保存失败";
// A page refused for want of disk space: the store tells the user so itself.
const std::wstring kPageNoRoomError = L"同步消息错误，磁盘空间不足";

std::wstring lowerText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toLower().toStdWString();
}

// Moves the items of older to the front of list, those list has already
// (a page that brought a message again) left out.
void putInFront(CDataList& older, CDataList& list)
{
    std::scoped_lock lock(older.mutex, list.mutex);
    for (auto it = older.items.begin(); it != older.items.end();) {
        if ((*it)->id.empty() || !list.find((*it)->id)) {
            ++it;
            continue;
        }
        deleteData(*it);
        it = older.items.erase(it);
    }
    list.items.splice(list.items.begin(), older.items);
}

} // namespace

void CBusMessage::requestLastContacts(double fromTime)
{
    sendRequest(ActionCode::listLastContact, QJsonObject{{QStringLiteral("fromTime"), fromTime}});
}

void CBusMessage::onLoginReply(const QJsonObject& reply)
{
    // The login service, offered the reply first, has loaded this account's
    // recent list, unless it refused the reply.
    if (!isAppliedLoginReply(reply))
        return;
    CDataCenter* data = dataCenter();
    const std::int64_t fromTime = data ? data->recentSessions().lastTime() : 0;
    // The connection's start began the catch-up already (pushes may come
    // before this reply); a login on the same connection begins it too.
    m_catchUpState.beginLogin(data ? data->currentUserId() : std::wstring(), fromTime);
    writeLog(L"同步最近联系人", std::to_wstring(fromTime));
    requestLastContacts(static_cast<double>(fromTime));
}

void CBusMessage::adoptUnrenamedRow(CDataCenter& data, const CMessage& message, AfterCommit* after)
{
    std::pair<std::wstring, std::wstring> row;
    if (!m_catchUpState.unrenamedRow(message.id, row) || row.first != message.sessionId())
        return;
    if (!data.updateMessageId(row.first, row.second, message.id, message.time, MessageAcked))
        return;
    auto forget = [this, id = message.id] { m_catchUpState.forgetUnrenamed(id); };
    if (after)
        after->push_back(forget);
    else
        forget();
}

bool CBusMessage::fillHole(const std::wstring& conversationId, int conversationKind, bool* unanswered)
{
    if (unanswered)
        *unanswered = false;
    CDataCenter* data = dataCenter();
    if (!data)
        return false;
    const std::uint64_t holesBefore = m_catchUpState.holeSerial();
    const std::uint64_t epoch = m_catchUpState.epoch();
    // From below the oldest gap since the last time (the hole's own mark
    // among them) up to the newest message; without one, from the newest
    // message stored.
    CSession conversation;
    conversation.id = conversationId;
    conversation.belong = conversationKind;
    const CCatchUpState::Resume resume =
        m_catchUpState.findResume(*data, conversationId, conversationKind, data->recentSessions().lastTime());
    CDataList pulled;
    const PullResult result = pullBetween(conversation, resume.from.id, std::wstring(),
        resume.from.id.empty() ? kMostUnreadAsked : kGapPage, pulled, nullptr, resume.floorTime,
        resume.belowFirstGap);
    if (unanswered)
        *unanswered = result.unanswered;
    if (!result.complete()) {
        // A pull that gave up keeps the gap recorded and the hole open.
        if (result.outcome == PullResult::GaveUp)
            CCatchUpState::keepGap(*data, conversationId, conversationKind, resume, currentMSecs());
        writeErrorLog(L"补齐未保存的消息失败",
            conversationId + L"，" + (result.error.empty() ? std::wstring(L"未补齐") : result.error));
        return false;
    }
    m_catchUpState.closeGap(*data, conversationId, resume, epoch);
    m_catchUpState.holeFilled(conversationId, holesBefore);
    writeLog(L"补齐未保存的消息", conversationId);
    return true;
}

void CBusMessage::scheduleHoleFill()
{
    // After a fill that failed the next one waits a little: every stored
    // batch would otherwise ask again while the server cannot answer. A
    // batch stored meanwhile is not forgotten: its fill waits for the end
    // of the pause. Nothing to fill now: a hole made later asks again once
    // a batch is stored after it.
    int delayMs = 0;
    if (!m_catchUpState.nextHoleFill(delayMs))
        return;
    m_holeFill.schedule(delayMs, [this] { fillHoles(); });
}

void CBusMessage::stopPulls()
{
    m_catchUp.shutdown();
    m_holeFill.shutdown();
}

void CBusMessage::fillHoles()
{
    // One pull on the side channel at a time, and never a fill before the
    // pull after login has ended: both would ask for the same pages and
    // move the same marks. The catch-up schedules a fill when it ends.
    CAnnotatedLock pullLock(m_pullMutex);
    if (!m_catchUpState.caughtUp() || !m_connection || m_connection->sideChannelCancelled())
        return;
    // A hole the server refuses (a colleague it no longer knows) waits its
    // own pause and does not keep the others from being filled; one it
    // does not answer ends the pass, as every further request would wait
    // as long.
    for (const auto& hole : m_catchUpState.dueHoles()) {
        bool unanswered = false;
        if (fillHole(hole.first, hole.second, &unanswered))
            continue;
        const bool stop = unanswered || m_connection->sideChannelCancelled();
        m_catchUpState.holeFillFailed(hole.first, stop);
        if (stop)
            break;
    }
    // What is left (a hole not yet due, one the server refused or did not
    // answer) is tried again when its pause ends, also in a conversation
    // where nothing more comes to ask for it.
    scheduleHoleFill();
}

void CBusMessage::onLastContactsReply(const QJsonObject& reply)
{
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        writeErrorLog(L"最近联系人", error);
        return;
    }
    const QJsonArray list = replyData(reply, QStringLiteral("list")).toArray();
    const std::uint64_t epoch = m_catchUpState.epoch();
    const std::int64_t since = m_catchUpState.since();
    const std::uint64_t generation = m_connection ? m_connection->connectGeneration() : 0;
    // A list not yet taken up gives way to this one.
    m_catchUp.schedule(0, [this, list, epoch, generation, since] { catchUp(list, epoch, generation, since); });
}

int CBusMessage::unreadAfterPull(const std::wstring& conversationId, int pulledUnread, int serverUnread) const
{
    // The pull counts only what it brought; what was held unread before it
    // (texts that came while the program last ran and were never read) is
    // still unread. The server's count caps the sum: a text pushed before
    // the pull and brought again by it counts once, and one read on
    // another device not at all. A server that counts nothing leaves the
    // pull's own count.
    CSession held;
    CDataCenter* data = dataCenter();
    const int heldUnread =
        data && data->recentSessions().getSession(conversationId, held) ? std::max(0, held.unread) : 0;
    return std::max(pulledUnread, std::min(serverUnread, heldUnread + pulledUnread));
}

void CBusMessage::catchUp(const QJsonArray& list, std::uint64_t epoch, std::uint64_t generation, std::int64_t since)
{
    // A fill under way ends first (see fillHoles).
    CAnnotatedLock pullLock(m_pullMutex);
    CDataCenter* data = dataCenter();
    // What the pull goes through: the listed conversations, oldest first,
    // then those whose recorded gap the list does not name (a pull that
    // gave up at an earlier login, an arrival after the list was made).
    struct Entry
    {
        CSession conversation;
        bool listed = true;
        bool timeFromServer = false;
        int serverUnread = 0;
    };
    std::vector<Entry> entries;
    std::set<std::wstring> named;
    for (int i = list.size() - 1; i >= 0; --i) {
        if (!list.at(i).isObject())
            continue;
        const QJsonObject item = list.at(i).toObject();
        Entry entry;
        CSession& conversation = entry.conversation;
        lastContactsFromJson(item, &conversation);
        if (conversation.id.empty())
            continue;
        entry.timeFromServer = sentTime(JsonRead::object(item, "lastMessage"), currentMSecs()) >= 0;
        const std::wstring biz = lowerText(item, "biz");
        if (!biz.empty() && biz != L"message" && data) {
            CSession listed;
            if (data->recentSessions().getSession(conversation.id, listed)) {
                conversation.desc = listed.desc;
            } else {
                CUser user;
                conversation.name = data->getUser(conversation.id, user) ? user.name : std::wstring();
                conversation.desc.clear();
            }
        }
        // The server's count is clamped before it is added to.
        entry.serverUnread = std::clamp(conversation.unread, 0, kMostUnreadAsked);
        named.insert(conversation.id);
        entries.push_back(std::move(entry));
    }
    std::vector<CatchUpGap> gaps;
    if (data)
        data->getCatchUpGaps(gaps);
    for (const CatchUpGap& gap : gaps) {
        if (!named.insert(gap.conversation).second)
            continue;
        Entry entry;
        entry.listed = false;
        entry.conversation.id = gap.conversation;
        entry.conversation.belong = gap.kind;
        entries.push_back(std::move(entry));
    }
    // A conversation whose pull failed (a colleague the server no longer
    // knows, a busy server) becomes a hole, which holds the recent list's
    // last time where it was, but does not keep the conversations after
    // it from being brought in meanwhile.
    struct Failed
    {
        std::wstring id;
        int kind = 0;
        std::wstring error;
    };
    std::vector<Failed> failed;
    bool anyPulled = false;
    bool stalled = false;
    for (Entry& entry : entries) {
        // A new connection or login begins its own catch-up.
        if (!m_catchUpState.isCurrent(epoch))
            return;
        CSession& conversation = entry.conversation;
        // Resumes below every gap made since the last time (messages pushed
        // before the pull, on this connection or one lost before it, and
        // those after a failed write), not from the newest message held.
        const std::uint64_t holesBefore = m_catchUpState.holeSerial();
        const CCatchUpState::Resume resume = data
            ? m_catchUpState.findResume(*data, conversation.id, conversation.belong, since)
            : CCatchUpState::Resume();
        // Ids, times and marks only: where the pull resumes, as the store
        // answered it at this moment.
        writeLog(L"同步起点", conversation.id + L" " + (resume.from.id.empty() ? L"-" : resume.from.id) + L" time "
            + std::to_wstring(resume.from.time) + L" mark " + std::to_wstring(resume.from.isContinuity) + L" gap "
            + (resume.gapRecorded ? L"1" : L"0") + L" since " + std::to_wstring(since));
        const int limit = entry.serverUnread + 100;
        bool added = false;
        bool cancelled = false;
        const PullResult result = syncConversation(conversation, resume, limit, added, cancelled);
        // Cancelled by shutdown: nobody is left to tell, nothing to retry.
        if (cancelled)
            return;
        // A conversation pulled only for its recorded gap, which the server
        // refuses (a group the user has left, a colleague who is gone): its
        // gap can never be filled. The row goes, the user is told once, and
        // the catch-up goes on without it.
        if (result.outcome == PullResult::Failed && !entry.listed && !result.unanswered && data) {
            if (m_refusalsTold.insert(conversation.id).second)
                tellPullFailed(conversation.id, conversation.belong, result.error);
            writeErrorLog(L"同步消息被拒绝，放弃缺口", conversation.id);
            data->closeCatchUpGap(conversation.id, std::numeric_limits<std::int64_t>::min());
            continue;
        }
        if (result.outcome == PullResult::Failed) {
            failed.push_back(Failed{conversation.id, conversation.belong, result.error});
            // A request the server did not answer at all (stalled, the side
            // channel lost): each further one would wait as long, so the
            // pull ends here and is tried again over a new login.
            if (result.unanswered) {
                stalled = true;
                break;
            }
            continue;
        }
        anyPulled = true;
        // A pull that gave up leaves its gap recorded, for the next pull to
        // go on from; what arrives in the conversation now follows the rest.
        const bool complete = result.complete();
        if (!complete && data)
            CCatchUpState::keepGap(*data, conversation.id, conversation.belong, resume, conversation.time);
        if (!m_catchUpState.notePulled(conversation.id,
                entry.listed && entry.timeFromServer ? conversation.time : -1, complete ? holesBefore : 0, epoch))
            return;
        if (complete && data)
            m_catchUpState.closeGap(*data, conversation.id, resume, epoch);
        if (added) {
            conversation.unread = entry.listed
                ? unreadAfterPull(conversation.id, conversation.unread, entry.serverUnread)
                : unreadAfterPull(conversation.id, 0, kMostUnreadAsked);
            publishSession(conversation);
        }
    }
    // Nothing came through, or the server stopped answering: the pull is
    // tried again over a new login, from the same last time (it has not
    // moved: it moves only once the whole pull has ended).
    if (stalled || (!failed.empty() && !anyPulled)) {
        if (!m_catchUpState.isCurrent(epoch))
            return;
        const Failed& cause = stalled ? failed.back() : failed.front();
        retryLastContactsLater(cause.id, cause.kind, cause.error, generation);
        return;
    }
    // The server answered for the others and refused these: a new login
    // would only be refused again (a colleague whose account is gone, every
    // minute for good). Each becomes a hole, which holds the last time and
    // is fetched again later, and the user is told once.
    for (const Failed& refused : failed) {
        // A page the store refused for want of space is told by the store's
        // own notice, once for the whole program.
        if (refused.error != kPageNoRoomError && m_refusalsTold.insert(refused.id).second)
            tellPullFailed(refused.id, refused.kind, refused.error);
        writeErrorLog(L"同步消息失败，稍后补齐", refused.id);
        m_catchUpState.noteHole(refused.id, refused.kind);
    }
    // Objects waiting for the dispatcher may be pushes acknowledged already:
    // the last time then moves once the dispatcher has stored them.
    CBusinessObserverManager* dispatcher = bus();
    if (!m_catchUpState.finish(epoch, dispatcher && dispatcher->pendingCount() > 0))
        return;
    // Caught up: the next failure starts again from the shortest pause.
    m_pullFailures = 0;
    m_pullRetry.cancel();
    sendRequest(ActionCode::ready, QJsonObject(), false);
    // Holes the list did not name (their conversations saw nothing newer).
    scheduleHoleFill();
}

CBusMessage::PullResult CBusMessage::syncConversation(
    CSession& conversation, const CCatchUpState::Resume& resume, int limit, bool& added, bool& cancelled)
{
    CDataList list;
    conversation.unread = 0;
    added = false;
    const PullResult result = pullBetween(
        conversation, resume.from.id, std::wstring(), limit, list, &added, resume.floorTime, resume.belowFirstGap);
    cancelled =
        result.outcome == PullResult::Failed && m_connection && m_connection->sideChannelCancelled();
    if (cancelled)
        return result;
    if (result.outcome == PullResult::Failed) {
        postUi(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Failed, conversation.id, result.error);
        return result;
    }
    // Ids and times only: where the pull began and how much it brought.
    std::size_t pulled = 0;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        pulled = list.items.size();
    }
    writeLog(result.complete() ? L"同步消息" : L"同步消息未完成，缺口保留",
        conversation.id + L" from " + (resume.from.id.empty() ? L"-" : resume.from.id) + L" floor "
            + std::to_wstring(resume.floorTime) + L" pulled " + std::to_wstring(pulled));
    postUi(UiNotifyModule::LastContactsLoaded, UiNotifyResult::Succeeded, conversation.id, std::wstring(), &list);
    return result;
}

CBusMessage::PullResult CBusMessage::pullBetween(CSession& conversation, const std::wstring& fromId,
    std::wstring before, int limit, CDataList& list, bool* added, std::int64_t floorTime, bool countBelowFloor)
{
    // Pages go back until one comes back empty: a server caps its pages, so
    // a short one does not tell that fromId was reached. Without fromId
    // nothing is held: limit messages are enough, older ones come when
    // scrolling back. Not so for a hole, whose lost messages may lie below
    // any number of newer ones: that pull goes on below its floor (or to
    // the end of the server's history).
    CDataCenter* data = dataCenter();
    std::set<std::wstring> seen;
    int pulled = 0;
    // The message marked as following a gap until the page below is stored.
    std::wstring marked = before;
    // Whether the gap being filled is a hole: where the pull gives up, the
    // mark it leaves is a hole's too, so that the next pull goes on from
    // there as far as this one would have.
    bool fillsHole = floorTime >= 0;
    if (!fillsHole && !before.empty() && data) {
        CMessage held;
        fillsHole = data->getMessage(conversation.id, before, conversation.belong, held)
            && held.isContinuity == ContinuityAfterHole;
    }
    // Where the pull gives up, the gap stays: marked on the oldest message
    // it stored, and (see catchUp and fillHole) recorded.
    const auto giveUp = [&] {
        if (fillsHole && !marked.empty() && data)
            data->updateContinuity(conversation.id, marked, ContinuityAfterHole);
        return PullResult{PullResult::GaveUp, std::wstring(), false};
    };
    // A pull from the newest message down to its floor, or down to fromId,
    // holds whatever the server has above that time once it ends: the hole
    // marks there that were known when it began are done with, also one on
    // a message the server no longer gives back (which would otherwise make
    // every open pull again). A mark made meanwhile (a write that failed
    // while the pull ran, on any thread) may lie above what was pulled: it
    // stays.
    std::int64_t coveredFrom = -1;
    HoleMarkSet knownMarks;
    if (before.empty() && data) {
        CMessage from;
        if (floorTime >= 0)
            coveredFrom = floorTime;
        else if (!fromId.empty() && data->getMessage(conversation.id, fromId, conversation.belong, from))
            coveredFrom = from.time;
        if (coveredFrom >= 0 && !data->getHoleMarks(conversation.id, knownMarks))
            coveredFrom = -1;
    }
    const auto complete = [&] {
        if (coveredFrom >= 0)
            data->clearHoleMarks(conversation.id, coveredFrom, knownMarks);
        return PullResult();
    };
    for (int pages = 0;; ++pages) {
        // A server that keeps bringing new messages below each page (or
        // ignores fromId) is not followed for ever: the oldest message of
        // the last page keeps its gap mark, so the next login or the next
        // open of the conversation goes on from there.
        if (pages == kMostPagesPerPull) {
            writeErrorLog(L"同步消息页数过多", conversation.id);
            return giveUp();
        }
        PulledPage page;
        // Each page is older than the ones before it: its messages go in
        // front of theirs, so that the list stays oldest first.
        CDataList pageList;
        const std::wstring error = pullPage(conversation, fromId, before, limit, false, pageList, added, page, &seen);
        if (!error.empty())
            return PullResult::failed(error, page.unanswered);
        int freshBelowFloor = 0;
        if (countBelowFloor) {
            std::lock_guard<std::mutex> lock(pageList.mutex);
            for (const CDataBase* item : pageList.items) {
                const auto* message = dynamic_cast<const CMessage*>(item);
                if (message && message->time < floorTime)
                    ++freshBelowFloor;
            }
        }
        putInFront(pageList, list);
        // A page of nothing but what this pull had already (a server that
        // ignores toId) ends it; its oldest message keeps its gap mark.
        const bool progressed = page.elements == 0 || page.fresh > 0;
        if (!marked.empty() && progressed && data)
            data->updateContinuity(conversation.id, marked, ContinuityFollows);
        marked = page.markedId;
        pulled += countBelowFloor ? freshBelowFloor : page.fresh;
        if (page.elements == 0)
            return complete();
        // Elements without ids: nothing to go on below them from.
        if (page.oldestId.empty())
            return giveUp();
        if (!progressed)
            return giveUp();
        if (fromId.empty() && pulled >= limit && (floorTime < 0 || page.oldestTime < floorTime))
            return complete();
        before = page.oldestId;
    }
}

void CBusMessage::tellPullFailed(const std::wstring& conversationId, int conversationKind, const std::wstring& error)
{
    const std::wstring name = conversationName(conversationId, conversationKind);
    postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"同步消息失败",
        (name.empty() ? conversationId : name) + L"：" + error);
}

void CBusMessage::retryLastContactsLater(
    const std::wstring& conversationId, int conversationKind, const std::wstring& error, std::uint64_t generation)
{
    // Told once for failures in a row, not at every new try; a full disk
    // is told by the store's own notice, once for the whole program.
    if (m_pullFailures == 0 && error != kPageNoRoomError)
        tellPullFailed(conversationId, conversationKind, error);
    const int first = std::max(1, m_firstRetryMs.load());
    const int longest = std::max(first, m_longestRetryMs.load());
    int pause = first;
    for (int i = 0; i < m_pullFailures && pause < longest; ++i)
        pause = std::min(longest, pause * 2);
    m_pullFailures = std::min(m_pullFailures + 1, 64);
    writeErrorLog(L"同步消息失败，稍后重试", conversationId + L"，" + std::to_wstring(pause) + L"ms");
    if (!m_connection)
        return;
    // The next login asks again from the last time reached so far. Nothing
    // is dropped when that connection has gone meanwhile (its successor
    // has asked already) or the program is ending.
    CCommunication* connection = m_connection;
    m_pullRetry.schedule(pause, [connection, generation, conversationId] {
        if (connection->sideChannelCancelled() || connection->connectGeneration() != generation)
            return;
        writeErrorLog(L"同步消息失败，断开连接", conversationId);
        connection->disconnect();
    });
}

QJsonObject CBusMessage::requestHistoryPage(const std::wstring& conversationId, int conversationKind,
    const std::wstring& fromId, const std::wstring& toId, int limit)
{
    QJsonObject envelope = makeEnvelope(ActionCode::listMessage);
    envelope.insert(QStringLiteral("data"),
        QJsonObject{{QStringLiteral("id"), q(conversationId)},
            {QStringLiteral("type"), q(sessionTypeName(conversationKind))}, {QStringLiteral("fromId"), q(fromId)},
            {QStringLiteral("toId"), q(toId)}, {QStringLiteral("order"), QStringLiteral("desc")},
            {QStringLiteral("both"), true}, {QStringLiteral("limit"), QString::number(limit)}});
    std::wstring text;
    if (!m_connection || !m_connection->ask(jsonToWString(envelope), text))
        return QJsonObject();
    return parseJsonObject(text);
}

std::wstring CBusMessage::syncHistory(CSession& conversation, const std::wstring& fromId, const std::wstring& toId,
    int limit, CDataList& list, bool* added)
{
    conversation.unread = 0;
    if (added)
        *added = false;
    PulledPage page;
    CDataCenter* data = dataCenter();
    // Below the mark of a hole the page's own gap mark is a hole's too: the
    // next pull after login goes down past it.
    CMessage anchor;
    const bool belowHole = !toId.empty() && data && data->getMessage(conversation.id, toId, conversation.belong, anchor)
        && anchor.isContinuity == ContinuityAfterHole;
    // A page of ten shorter than asked reached the first message.
    const std::wstring error = pullPage(conversation, fromId, toId, limit, true, list, added, page, nullptr);
    if (error.empty() && !toId.empty() && data) {
        data->updateContinuity(conversation.id, toId, ContinuityFollows);
        if (belowHole && !page.markedId.empty())
            data->updateContinuity(conversation.id, page.markedId, ContinuityAfterHole);
    }
    return error;
}

std::wstring CBusMessage::pullPage(CSession& conversation, const std::wstring& fromId, const std::wstring& toId,
    int limit, bool shortPageEnds, CDataList& list, bool* added, PulledPage& page, std::set<std::wstring>* seen)
{
    const QJsonObject reply = requestHistoryPage(conversation.id, conversation.belong, fromId, toId, limit);
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        page.unanswered = reply.isEmpty();
        return L"同步消息错误，" + error;
    }
    CDataCenter* data = dataCenter();
    if (!data)
        return std::wstring();
    const QJsonArray elements = replyData(reply, QStringLiteral("list")).toArray();
    page.elements = elements.size();
    for (int i = elements.size() - 1; i >= 0 && page.oldestId.empty(); --i) {
        const QJsonObject element = elements.at(i).toObject();
        page.oldestId = element.value(QStringLiteral("id")).toString().toStdWString();
        // As the message is stored: without a time of the server's, the
        // time it came (never below a floor: the pull goes on).
        const std::int64_t now = currentMSecs();
        const std::int64_t sent = sentTime(element, now);
        page.oldestTime = sent >= 0 ? sent : now;
    }
    // The newest page (no toId) gives the conversation its last message.
    const bool digestPage = toId.empty();
    // Whether the oldest message of the page is known to follow what
    // precedes it: only when the page reached the first message.
    const bool reachedFirst = shortPageEnds && elements.size() < limit;
    bool oldestDone = false;
    // The page is stored in one batch; what windows are told of it, and what
    // starts from it, waits until the batch is committed.
    AfterCommit after;
    // Every write of the page must succeed: a page reported as pulled moves
    // the recent list's last time past it, and it is never asked for again.
    bool stored = true;
    const bool batched = data->beginTransaction();
    for (int i = elements.size() - 1; i >= 0; --i) {
        if (!elements.at(i).isObject())
            continue;
        const QJsonObject element = elements.at(i).toObject();
        // A message a page before brought again counts once.
        const QString elementId = element.value(QStringLiteral("id")).toString();
        const bool fresh = !seen || (!elementId.isEmpty() && seen->insert(elementId.toStdWString()).second);
        if (fresh && seen)
            ++page.fresh;
        if (handleBusinessNotice(element, after, stored))
            continue;
        CMessage message;
        messageFromJson(element, &message);
        if (message.id.empty())
            continue;
        // A message without a conversation, or between two other people, is
        // none of this conversation's.
        if (belongingOf(message) == Belonging::NotUsers) {
            writeErrorLog(L"丢弃不属于本用户会话的历史消息", message.id + L" " + conversation.id);
            continue;
        }
        if (handleBurnReceipt(message, list, after))
            continue;
        // Deleted or burnt here: the server's copy is not stored again.
        if (data->isRemovedMessage(message.sessionId(), message.id))
            continue;
        if (added)
            *added = true;
        if (fresh && message.status != MessageRead && message.des)
            ++conversation.unread;
        message.isContinuity = ContinuityFollows;
        if (!oldestDone) {
            // What precedes the oldest message is not in the page: it
            // follows without a gap only when that was known before, and
            // keeps the mark of a hole it was held with.
            oldestDone = true;
            CMessage held;
            const bool wasHeld = data->getMessage(message.sessionId(), message.id, message.belong, held);
            if (reachedFirst || (wasHeld && held.isContinuity == ContinuityFollows))
                message.isContinuity = ContinuityFollows;
            else
                message.isContinuity =
                    wasHeld && held.isContinuity == ContinuityAfterHole ? ContinuityAfterHole : ContinuityGap;
            if (message.isContinuity != ContinuityFollows)
                page.markedId = message.id;
        }
        if (!storeReceived(message, &after)) {
            // A full disk may have ended the batch already: what follows
            // would be written on its own.
            stored = false;
            break;
        }
        if (digestPage) {
            CSession digest;
            messageDigest(message, digest);
            conversation.id = digest.id.empty() ? conversation.id : digest.id;
            conversation.name = digest.name.empty() ? conversation.name : digest.name;
            conversation.belong = digest.belong;
            // The time it came stands in only for a conversation without
            // a time of the server's.
            if (sentTime(element, currentMSecs()) >= 0 || conversation.time <= 0)
                conversation.time = digest.time;
            conversation.desc = digest.desc;
        }
        list.add(&message);
    }
    // Without an account database this session keeps no history (the login
    // said so); failing the pull would only end every login in a disconnect.
    if (!stored && data->keepsNoHistory())
        stored = true;
    if (!stored || (batched && !data->commitTransaction())) {
        // Nothing of the page is kept or announced: the pull failed, and the
        // next one asks again from the same place.
        if (batched && !stored)
            data->rollbackTransaction();
        writeErrorLog(L"保存历史消息失败", conversation.id);
        if (data->noteMessageWrite(false))
            return kPageNoRoomError;
        return L"同步消息错误，" + std::wstring(kPageNotStoredText);
    }
    if (data->databaseOpen())
        data->noteMessageWrite(true);
    for (const auto& step : after)
        step();
    return std::wstring();
}

bool CBusMessage::handleBusinessNotice(const QJsonObject& element, AfterCommit& after, bool& stored)
{
    const std::wstring biz = lowerText(element, "biz");
    if (biz.empty() || biz == L"message")
        return false;
    if (biz != L"addfriend" && biz != L"acceptfriend")
        return true;
    CDataCenter* data = dataCenter();
    if (!data)
        return true;
    if (element.value(QStringLiteral("userId")).toString().toStdWString() == data->currentUserId())
        return true;
    CMessage prompt;
    friendEventFromJson(element, &prompt);
    prompt.isContinuity = 1;
    prompt.status = MessageAcked;
    if (!prompt.id.empty() && !data->saveMessage(prompt))
        stored = false;
    CHello hello;
    helloFromJson(element, &hello);
    if (!data->saveHello(hello))
        stored = false;
    if (hello.status == 0) {
        after.push_back([data, hello] {
            data->localEnvironment().userConfig().update(
                [](CUserSettings& settings) { settings.existNewFriend = true; });
            postUi(UiNotifyModule::FriendRequest, UiNotifyResult::Succeeded, hello.mesSvrId, std::wstring(), &hello);
        });
    }
    return true;
}

bool CBusMessage::handleBurnReceipt(const CMessage& message, CDataList& list, AfterCommit& after)
{
    if (!message.attachment || message.attachment->kind != MsgBurn)
        return false;
    CDataCenter* data = dataCenter();
    if (!data || message.sourceId != data->currentUserId())
        return true;
    const std::wstring burnedId = message.attachment->attachId;
    CMessage burned;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        for (const CDataBase* item : list.items) {
            const auto* listed = dynamic_cast<const CMessage*>(item);
            if (listed && listed->attachment && listed->id == burnedId) {
                burned.copy(*listed);
                found = true;
                break;
            }
        }
    }
    if (found) {
        deleteWithFiles(burned.sessionId(), burned, &after);
        list.remove(burnedId);
    } else if (!burnedId.empty() && data->getMessage(message.sessionId(), burnedId, message.belong, burned)) {
        // Stored before this page (pushed, or pulled with an earlier one):
        // viewed on another device, it goes here too, and from the windows
        // that show it.
        const std::wstring conversationId = message.sessionId();
        deleteWithFiles(conversationId, burned, &after);
        after.push_back([conversationId, burned] { announceBurnt(conversationId, burned); });
    } else if (!burnedId.empty()) {
        // Burnt on another device before this one stored it: the message
        // itself, on a page still to come, is not stored.
        data->removeMessageForGood(message.sessionId(), burnedId);
    }
    return true;
}

const CMessage* CBusMessage::loadLocalPage(const std::wstring& conversationId, int conversationKind,
    const std::wstring& fromMessageId, int limit, std::list<CMessage*>& list)
{
    std::list<CMessage*> page;
    if (CDataCenter* data = dataCenter())
        data->getMessagesBefore(conversationId, fromMessageId, conversationKind, limit, page);
    const CMessage* marked = nullptr;
    for (CMessage* message : page) {
        list.push_back(message);
        // The first message not marked as following its predecessor without
        // a gap: the server holds messages the store lacks before it.
        if (!marked && message->isContinuity != 1)
            marked = message;
    }
    return marked;
}

void CBusMessage::loadHistory(
    const std::wstring& conversationId, int conversationKind, const std::wstring& fromMessageId)
{
    CSession conversation;
    conversation.id = conversationId;
    conversation.belong = conversationKind;
    CDataCenter* data = dataCenter();
    // Opening the conversation fills the gap a pull after login could not:
    // from the newest message below it up to the message above it. The page
    // shown follows whether that worked or not (a gap left is filled when
    // scrolling back, or at the next login).
    // Messages a failed write dropped are fetched first.
    if (fromMessageId.empty() && m_catchUpState.hasHole(conversationId))
        fillHole(conversationId, conversationKind);
    CMessage gap;
    CMessage below;
    if (fromMessageId.empty() && data && data->getInnerGap(conversationId, conversationKind, gap, below)) {
        CDataList filled;
        const PullResult result = pullBetween(conversation, below.id, gap.id, kGapPage, filled, nullptr);
        if (!result.complete())
            writeErrorLog(L"补齐历史消息失败",
                conversationId + L"，" + (result.error.empty() ? std::wstring(L"未补齐") : result.error));
    }
    std::list<CMessage*> local;
    const CMessage* marked = loadLocalPage(conversationId, conversationKind, fromMessageId, kHistoryPage, local);
    CDataList list;
    if (!marked && !local.empty()) {
        for (const CMessage* message : local)
            list.add(message);
        freeMessageList(local);
        postUi(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, conversationId, std::wstring(), &list);
        return;
    }
    const std::wstring anchor = marked ? marked->id : fromMessageId;
    const std::wstring error = syncHistory(conversation, std::wstring(), anchor, kHistoryPage, list);
    bool reached = false;
    for (const CMessage* message : local) {
        reached = reached || (!anchor.empty() && message->id == anchor);
        if (reached)
            list.add(message);
    }
    freeMessageList(local);
    if (!error.empty()) {
        postUi(UiNotifyModule::HistoryPage, UiNotifyResult::Failed, conversationId, error);
        return;
    }
    postUi(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, conversationId, std::wstring(), &list);
}
