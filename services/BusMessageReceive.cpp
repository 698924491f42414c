// The message service's receiving side: dispatch of replies and pushes,
// storing received messages, read state and recall.
#include "services/BusMessage.h"
#include "model/JsonRead.h"
#include "services/JsonFields.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeUtil.h"

#include "foundation/Log.h"
#include "model/AttachmentJson.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/MessageContinuity.h"
#include "model/MsgAttach.h"
#include "model/RecentSessionList.h"
#include "model/Session.h"
#include "model/store/DataCenter.h"
#include "network/BusinessObserver.h"
#include "network/BusinessObserverManager.h"
#include "network/MessageQueue.h"
#include "network/UiNotify.h"
#include "services/MessageTransfers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <set>


bool CBusMessage::onResponse(const QJsonObject& reply)
{
    switch (actionOf(reply)) {
    case ActionCode::login:
        onLoginReply(reply);
        break;
    case ActionCode::ready:
        onReadyReply(reply);
        break;
    case ActionCode::message:
        onMessageAck(reply);
        break;
    case ActionCode::removeMessage:
        onRecallReply(reply);
        break;
    case ActionCode::listLastContact:
        onLastContactsReply(reply);
        break;
    case ActionCode::queryGroup:
        // The group service handles the reply too (stores the group).
        onGroupAnswer(reply);
        break;
    default:
        break;
    }
    return true;
}

bool CBusMessage::onState(int kind, const QJsonObject& object)
{
    // The reader hands the start and the loss of a connection to the
    // dispatcher before any line read on the next one, so every push of a
    // new connection finds the catch-up begun, even one that overtakes the
    // login's reply.
    if (kind == BusinessNotifyKind::Connected || kind == BusinessNotifyKind::ConnectionLost) {
        m_catchUpState.beginConnection();
        // A late answer comes only on the connection its request went out
        // on; a logout ends that connection too. The next login's pull
        // brings what the server did.
        m_timedOutRecalls.clear();
    }
    return CServiceBase::onState(kind, object);
}

bool CBusMessage::onRequest(const QJsonObject& push)
{
    switch (actionOf(push)) {
    case ActionCode::read:
        onReadPush(push);
        break;
    case ActionCode::message:
        onMessagePush(push);
        break;
    default:
        break;
    }
    return true;
}

void CBusMessage::storeReceived(CMessage& message)
{
    storeReceived(message, nullptr);
}

bool CBusMessage::storeReceived(CMessage& message, AfterCommit* after, bool storedBefore)
{
    message.status = MessageAcked;
    if (!message.attachment)
        return true;
    if (message.belong == SessionAppRemind)
        message.status = MessageUnopened;
    CDataCenter* data = dataCenter();
    const std::wstring conversationId = message.sessionId();
    if (data)
        adoptUnrenamedRow(*data, message, after);
    CMessage stored;
    if (data && storedBefore && data->getMessage(conversationId, message.id, message.belong, stored)
        && stored.attachment)
        message.attachment->attachPath = stored.attachment->attachPath;
    switch (message.attachment->kind) {
    case MsgImage:
    case MsgPosition:
    case MsgVideo:
        if (m_transfers) {
            if (after) {
                // Started once the row is committed, so that the end of the
                // download finds it.
                CMessage copy(message);
                after->push_back([this, copy] {
                    if (m_transfers)
                        m_transfers->downloadAttachment(copy, std::wstring(), 1);
                });
            } else {
                m_transfers->downloadAttachment(message, std::wstring(), 1);
            }
        }
        break;
    case MsgRecall:
        if (auto* recall = dynamic_cast<CMsgTurnback*>(message.attachment)) {
            // Only its sender recalls a message: a recall of another
            // person's message (the user's own, say) is no recall. It
            // removes nothing and is neither kept, counted nor shown.
            CMessage recalled;
            const bool recalledStored = data && !recall->recallId.empty()
                && data->getMessage(conversationId, recall->recallId, message.belong, recalled);
            if (recalledStored && recalled.sourceId != message.sourceId) {
                writeErrorLog(L"撤回他人的消息，丢弃", message.id);
                recall->keep = false;
                return true;
            }
            if (data && !recall->recallId.empty()) {
                // The server keeps no recalled text. A recall of the user's
                // own text keeps it here, as the answer to the recall does,
                // so that it can be edited again: from the notice stored
                // already (the answer came first), else from the text still
                // stored. A text this client never held stays unknown.
                if (recall->recallText.empty() && message.sourceId == data->currentUserId()) {
                    CMessage known;
                    const auto* storedNotice = data->getMessage(conversationId, message.id, message.belong, known)
                        ? dynamic_cast<const CMsgTurnback*>(known.attachment)
                        : nullptr;
                    if (storedNotice && storedNotice->recallId == recall->recallId)
                        recall->recallText = storedNotice->recallText;
                    else if (recalledStored && recalled.attachment && recalled.attachment->kind == MsgText)
                        recall->recallText = recalled.attachment->text;
                }
                data->deleteMessage(conversationId, recall->recallId);
                noteRecallDone(conversationId, recall->recallId);
            }
        }
        break;
    default:
        break;
    }
    if (message.attachment->keep && data)
        return data->saveMessage(message);
    return true;
}

bool CBusMessage::nextIsMessagePush() const
{
    CBusinessObserverManager* dispatcher = bus();
    QJsonObject next;
    int kind = 0;
    if (!dispatcher || !dispatcher->peekNext(next, kind) || kind != BusinessNotifyKind::Received)
        return false;
    return actionWordCode(next.value(QStringLiteral("action")).toString()) == EnvelopeAction::request
           && actionOf(next) == ActionCode::message;
}

void CBusMessage::onMessagePush(const QJsonObject& push)
{
    const QJsonValue value = push.value(QStringLiteral("data"));
    if (value.isObject()) {
        CMessage message;
        messageFromJson(value.toObject(), &message);
        if (message.id.empty()) {
            writeErrorLog(L"推送消息缺少id", std::wstring());
        } else {
            const bool caughtUp = m_catchUpState.caughtUp();
            const bool timeFromServer = sentTime(value.toObject(), currentMSecs()) >= 0;
            switch (belongingOf(message)) {
            case Belonging::Users: {
                std::lock_guard<std::mutex> lock(m_receivedMutex);
                if (m_received.empty())
                    m_gatherStart = std::chrono::steady_clock::now();
                m_received.push_back(ReceivedPush{std::move(message), caughtUp, 0, timeFromServer});
                // Acknowledged already: the last time waits for its commit.
                m_catchUpState.noteTaken(1);
                break;
            }
            case Belonging::NotUsers:
                writeErrorLog(L"丢弃不属于本用户会话的推送消息", message.id + L" " + message.sessionId());
                break;
            case Belonging::AskGroup: {
                // What it weighs as the server sent it (its text, its
                // attachment's fields), for the limit of what is held.
                const size_t bytes =
                    static_cast<size_t>(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).size());
                holdForGroup(ReceivedPush{std::move(message), caughtUp, bytes, timeFromServer});
                break;
            }
            }
        }
    }
    // A burst is stored in batches; the batch ends before anything else is
    // handled, so every notification still follows its rows and keeps its
    // place among the others.
    const size_t held = receivedHeld();
    if (held == 0 || (held < static_cast<size_t>(kReceiveBatch) && nextIsMessagePush()))
        return;
    if (held >= static_cast<size_t>(kReceiveBatch) || !gatherMore())
        flushReceived();
}

size_t CBusMessage::receivedHeld()
{
    std::lock_guard<std::mutex> lock(m_receivedMutex);
    return m_received.size();
}

bool CBusMessage::gatherMore()
{
    const int gatherMs = m_receiveGatherMs.load();
    const auto now = std::chrono::steady_clock::now();
    if (gatherMs <= 0 || now - m_receivedFlushed >= std::chrono::milliseconds(kRecentSaveSpacingMs))
        return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        m_gatherStart + std::chrono::milliseconds(gatherMs) - now);
    CBusinessObserverManager* dispatcher = bus();
    // Something else waits already: the batch ends before it.
    if (left.count() <= 0 || !dispatcher || dispatcher->pendingCount() > 0)
        return false;
    return dispatcher->callLater(static_cast<int>(left.count()), true);
}

CBusMessage::Belonging CBusMessage::belongingOf(const CMessage& message) const
{
    const std::wstring conversationId = message.sessionId();
    // Without a conversation it would be stored under an empty name.
    if (conversationId.empty())
        return Belonging::NotUsers;
    CDataCenter* data = dataCenter();
    const std::wstring self = data ? data->currentUserId() : std::wstring();
    // Before the login has said who the user is, nothing is stored anyway.
    if (self.empty())
        return Belonging::Users;
    switch (message.belong) {
    case SessionUser:
        // To the user, or sent by the user (from another device too).
        return message.sourceId == self || message.targetId == self ? Belonging::Users : Belonging::NotUsers;
    case SessionGroup: {
        CGroup group;
        if (!data->getGroup(conversationId, group))
            return Belonging::AskGroup; // not listed yet, or no group of the user's
        // Members not loaded yet: the group is listed for the user.
        if (group.members.empty())
            return Belonging::Users;
        for (const CGroupMember* member : group.members) {
            if (member && member->id == self)
                return Belonging::Users;
        }
        // The stored members may predate an invitation.
        return Belonging::AskGroup;
    }
    case SessionUnset:
        // A kind the client does not know, and no group named: stored under
        // its sender it would stand in a one-to-one table not its own.
        return Belonging::NotUsers;
    default:
        return Belonging::Users;
    }
}

void CBusMessage::holdForGroup(ReceivedPush push)
{
    CDataCenter* data = dataCenter();
    const std::wstring account = data ? data->currentUserId() : std::wstring();
    if (account != m_heldAccount) {
        // What was held for an account signed out since goes with it.
        m_heldForGroup.clear();
        m_groupQuestions.clear();
        m_heldPushes = 0;
        m_heldBytes = 0;
        m_heldAccount = account;
    }
    const std::wstring groupId = push.message.sessionId();
    const auto found = m_heldForGroup.find(groupId);
    const bool asked = found != m_heldForGroup.end();
    // A server that sends without end for groups it does not describe
    // gets no more memory than this; the last time stays below what is
    // dropped, so that the next login's pull brings what is the user's.
    if ((!asked && m_heldForGroup.size() >= kMostGroupsHeld) || m_heldPushes >= kMostPushesHeld
        || m_heldBytes + push.bytes > kMostBytesHeld) {
        m_catchUpState.noteHeldDropped();
        // Acknowledged and never stored: the group's next pull starts below
        // it, whatever is stored of the group later.
        if (data && data->databaseOpen() && !data->openCatchUpGap(groupId, push.message.belong, push.message.time))
            writeErrorLog(L"记录缺口失败", groupId);
        if (m_heldDrops++ % 1000 == 0) {
            writeErrorLog(L"待确认群组的推送消息过多，丢弃",
                push.message.id + L" " + groupId + L"，" + std::to_wstring(m_heldDrops));
        }
        return;
    }
    m_heldPushes += 1;
    m_heldBytes += push.bytes;
    std::vector<ReceivedPush>& held = asked ? found->second : m_heldForGroup[groupId];
    held.push_back(std::move(push));
    noteGroupsHeld();
    if (asked)
        return;
    const QJsonObject sent = sendRequest(ActionCode::queryGroup,
        QJsonObject{{QStringLiteral("groupId"), q(groupId)}, {QStringLiteral("md5"), QString()},
            {QStringLiteral("headMd5"), QString()}, {QStringLiteral("memberMd5"), QString()},
            {QStringLiteral("quitRemind"), false}});
    const QString id = sent.value(QStringLiteral("id")).toString();
    if (!id.isEmpty()) {
        m_groupQuestions[id] = groupId;
        return;
    }
    // Nobody to ask: kept as they came.
    std::vector<ReceivedPush> kept;
    kept.swap(held);
    m_heldForGroup.erase(groupId);
    m_heldPushes -= 1;
    m_heldBytes -= kept.front().bytes;
    storeHeld(kept);
}

void CBusMessage::storeHeld(std::vector<ReceivedPush>& held)
{
    {
        std::lock_guard<std::mutex> lock(m_receivedMutex);
        for (ReceivedPush& kept : held)
            m_received.push_back(std::move(kept));
    }
    m_catchUpState.noteTaken(held.size());
    flushReceived();
    noteGroupsHeld();
}

void CBusMessage::noteGroupsHeld()
{
    if (m_heldForGroup.empty()) {
        m_heldPushes = 0;
        m_heldBytes = 0;
    }
    // Nothing held any more: the last time goes where the arrivals
    // meanwhile would have moved it.
    m_catchUpState.setGroupsHeld(m_heldForGroup.size());
}

bool CBusMessage::onGroupAnswer(const QJsonObject& reply)
{
    const auto question = m_groupQuestions.find(reply.value(QStringLiteral("id")).toString());
    if (question == m_groupQuestions.end())
        return false;
    const std::wstring groupId = question->second;
    m_groupQuestions.erase(question);
    std::vector<ReceivedPush> held;
    if (const auto found = m_heldForGroup.find(groupId); found != m_heldForGroup.end()) {
        held.swap(found->second);
        m_heldForGroup.erase(found);
    }
    for (const ReceivedPush& push : held) {
        m_heldPushes -= std::min<size_t>(m_heldPushes, 1);
        m_heldBytes -= std::min(m_heldBytes, push.bytes);
    }
    CDataCenter* data = dataCenter();
    if (held.empty() || !data || data->currentUserId() != m_heldAccount) {
        noteGroupsHeld();
        return true;
    }
    // A failure that says nothing of the group (a time-out) keeps them.
    bool users = true;
    const ResultCode code = resultCodeFromText(reply.value(QStringLiteral("code")).toString());
    if (code == ResultCode::Code0401 || code == ResultCode::Code0402) {
        users = false; // no such group
    } else if (checkReply(reply).empty()) {
        const QJsonArray members =
            reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("members")).toArray();
        users = members.isEmpty();
        for (const QJsonValue& member : members)
            users = users || textOf(member.toObject(), "userId") == m_heldAccount;
    }
    if (!users) {
        writeErrorLog(L"丢弃不属于本用户会话的推送消息", std::to_wstring(held.size()) + L" " + groupId);
        noteGroupsHeld();
        return true;
    }
    storeHeld(held);
    return true;
}

void CBusMessage::flushReceived()
{
    std::vector<ReceivedPush> held;
    {
        std::lock_guard<std::mutex> lock(m_receivedMutex);
        held.swap(m_received);
    }
    std::vector<CMessage> batch;
    batch.reserve(held.size());
    std::int64_t caughtUpTime = -1;
    for (ReceivedPush& push : held) {
        if (push.caughtUp && push.timeFromServer)
            caughtUpTime = push.message.time;
        batch.push_back(std::move(push.message));
    }
    if (batch.empty())
        return;
    m_receivedFlushed = std::chrono::steady_clock::now();
    m_storedSinceCacheRelease += batch.size();
    CDataCenter* data = dataCenter();
    // The first new message of a conversation whose messages a failed write
    // dropped carries the gap mark for them (looked up before the batch
    // holds the store).
    std::set<std::wstring> unmarked;
    for (const CMessage& message : batch) {
        if (m_catchUpState.holeUnmarked(message.sessionId()))
            unmarked.insert(message.sessionId());
    }
    // Conversation -> the time of the message stored with its gap mark.
    std::map<std::wstring, std::int64_t> marked;
    // A server delivers again what it holds as not acknowledged (after a
    // connection loss): a message stored before (or earlier in this batch)
    // is stored again but neither counted nor announced twice.
    std::vector<char> again(batch.size(), 0);
    AfterCommit after;
    const bool batched = data && data->beginTransaction();
    bool stored = true;
    for (size_t i = 0; i < batch.size(); ++i) {
        CMessage& message = batch[i];
        const std::wstring conversationId = message.sessionId();
        if (data)
            adoptUnrenamedRow(*data, message, &after);
        again[i] = data && data->hasMessage(conversationId, message.id) ? 1 : 0;
        // Only a message that is stored can carry a gap mark: a receipt
        // or notice that is not kept leaves it to the next message.
        // Delivered again, a message keeps the mark it is held with.
        // Every arrival before its conversation's pull after this login
        // records the gap, stored or not; delivered again, a message keeps
        // the mark it is held with.
        const bool carriesMark = !again[i] && message.attachment && message.attachment->keep;
        const int arrival = m_catchUpState.arrival(data, conversationId, message.belong, message.time, carriesMark);
        CMessage held;
        if (again[i] && data->getMessage(conversationId, message.id, message.belong, held)) {
            message.isContinuity = held.isContinuity;
        } else if (carriesMark) {
            message.isContinuity = arrival;
            if (unmarked.count(conversationId) && marked.emplace(conversationId, message.time).second)
                message.isContinuity = ContinuityAfterHole;
        }
        if (!storeReceived(message, &after, again[i] != 0)) {
            // A full disk may have ended the batch already: what follows
            // would be written on its own, above the messages lost.
            stored = false;
            break;
        }
    }
    if (batched && !stored)
        data->rollbackTransaction();
    // Without an account database this session keeps no messages (the login
    // said so); they still get their pictures. Before the login has opened
    // it (pushes that overtake the login's reply) they are not stored.
    const bool keeping = data && data->databaseOpen();
    if (!stored && data && data->keepsNoHistory())
        stored = true;
    if (!stored || (batched && !data->commitTransaction())) {
        // The messages are still shown, but nothing of them counts as
        // stored: their conversations keep a hole until a pull has filled
        // it, and the last time stays where it was.
        stored = false;
        writeErrorLog(L"保存推送消息失败", std::to_wstring(batch.size()));
        for (const CMessage& message : batch)
            m_catchUpState.noteHole(message.sessionId(), message.belong);
        if (data)
            data->noteMessageWrite(false);
    } else {
        for (const auto& step : after)
            step();
        for (const auto& mark : marked)
            m_catchUpState.noteHoleMarked(mark.first, mark.second);
        if (keeping)
            data->noteMessageWrite(true);
    }
    // The recent list is written once for the whole batch, outside it, and
    // while a burst goes on not after every batch (releaseRecentSavesSoon).
    CRecentSessionList* recent = data ? &data->recentSessions() : nullptr;
    if (recent)
        holdRecentSaves(*recent);
    // Pushes before the end of the pull after login leave the last time
    // alone: the next login must list what the pull has not reached. Once
    // committed (or dropped into a hole), the batch no longer holds the
    // last time where the end of the catch-up left it.
    m_catchUpState.noteSettled(batch.size());
    if (stored)
        m_catchUpState.noteArrivalTime(caughtUpTime);
    for (size_t i = 0; i < batch.size(); ++i) {
        const CMessage& message = batch[i];
        if (!message.attachment || !message.attachment->keep || again[i])
            continue;
        // Counted in one step of the recent list: the read mark of the
        // conversation opened meanwhile on the window's thread stays.
        CSession conversation;
        makeSession(message, conversation);
        if (recent)
            recent->addCountedSession(conversation, message.des != 0);
        else
            conversation.unread = message.des ? conversation.unread + 1 : 0;
        announceSession(conversation);
        postUi(UiNotifyModule::MessageReceived, UiNotifyResult::Succeeded, message.id, std::wstring(), &message);
    }
    releaseRecentSavesSoon();
    releaseStoreCacheSoon();
    // The store takes writes again: what it lacks is fetched now, not only
    // at the next login or when the conversation opens.
    if (stored && keeping && m_catchUpState.caughtUp())
        scheduleHoleFill();
}

void CBusMessage::holdRecentSaves(CRecentSessionList& recent)
{
    if (m_recentHeld == &recent)
        return;
    releaseRecentSaves();
    recent.holdSaves();
    m_recentHeld = &recent;
}

void CBusMessage::releaseRecentSavesSoon()
{
    if (!m_recentHeld)
        return;
    const auto spacing = std::chrono::milliseconds(kRecentSaveSpacingMs);
    const auto since = std::chrono::steady_clock::now() - m_recentReleased;
    if (since >= spacing)
        releaseRecentSaves();
    else if (CBusinessObserverManager* dispatcher = bus(); !dispatcher
             || !dispatcher->callLater(
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(spacing - since).count())))
        releaseRecentSaves(); // not on the dispatcher: nobody would release it later
}

void CBusMessage::releaseRecentSaves()
{
    if (!m_recentHeld)
        return;
    CRecentSessionList* recent = m_recentHeld;
    m_recentHeld = nullptr;
    recent->releaseSaves();
    m_recentReleased = std::chrono::steady_clock::now();
}

void CBusMessage::onLater()
{
    // Pushes held for more: their time is up or another object comes. A
    // push next takes them on (onMessagePush ends the batch or waits on).
    if (receivedHeld() > 0 && !nextIsMessagePush())
        flushReceived();
    // Asked for early (another object came): the recent list waits for its
    // time still.
    releaseRecentSavesSoon();
    releaseStoreCacheSoon();
}

void CBusMessage::releaseStoreCacheSoon()
{
    if (m_storedSinceCacheRelease < static_cast<size_t>(kBurstTexts))
        return;
    const auto quiet = std::chrono::milliseconds(kBurstQuietMs);
    const auto since = std::chrono::steady_clock::now() - m_receivedFlushed;
    if (since < quiet || m_recentHeld || receivedHeld() > 0) {
        // Quiet, but the last batch's pushes or recent list still wait:
        // asked again once theirs are due.
        const auto left = since < quiet ? std::chrono::ceil<std::chrono::milliseconds>(quiet - since)
                                        : std::chrono::milliseconds(kReceiveGatherMs);
        // Not on the dispatcher (shutdown): nothing is let go, nor needed.
        if (CBusinessObserverManager* dispatcher = bus())
            dispatcher->callLater(static_cast<int>(left.count()));
        return;
    }
    CDataCenter* data = dataCenter();
    if (!data || !data->databaseOpen() || data->releaseStoreCache())
        m_storedSinceCacheRelease = 0;
}

void CBusMessage::onReadPush(const QJsonObject& push)
{
    const QJsonValue value = push.value(QStringLiteral("data"));
    CDataCenter* data = dataCenter();
    if (!value.isObject() || !data)
        return;
    const std::wstring id = value.toObject().value(QStringLiteral("id")).toString().toStdWString();
    CSession conversation;
    if (id.empty() || !data->recentSessions().getSession(id, conversation))
        return;
    conversation.unread = 0;
    data->recentSessions().updateSession(conversation);
    postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, id, std::wstring(), &conversation);
}

void CBusMessage::sendReadMark(const std::wstring& conversationId, int conversationKind)
{
    sendRequest(ActionCode::read,
        QJsonObject{{QStringLiteral("id"), q(conversationId)},
            {QStringLiteral("type"), q(sessionTypeName(conversationKind))}});
}

void CBusMessage::sendRead(const std::wstring& conversationId, int conversationKind)
{
    sendReadMark(conversationId, conversationKind);
    CSession conversation;
    if (CDataCenter* data = dataCenter())
        data->recentSessions().setUnread(conversationId, 0, conversation);
    postUi(UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, conversationId, std::wstring(), &conversation);
}

void CBusMessage::recallMessage(const std::wstring& conversationId, int conversationKind,
    const std::wstring& recalledId, CMessage* message)
{
    CMessage local;
    CMessage& target = message ? *message : local;
    prepareMessage(conversationId, conversationKind, 0, target);
    auto* attach = new CMsgTurnback();
    attach->recallId = recalledId;
    target.setAttachment(attach);
    sendRequest(ActionCode::removeMessage,
        QJsonObject{{QStringLiteral("id"), q(recalledId)}, {QStringLiteral("withdraw"), true},
            {QStringLiteral("chatId"), q(conversationId)},
            {QStringLiteral("belong"), q(sessionTypeName(conversationKind))}});
}

void CBusMessage::onRecallReply(const QJsonObject& reply)
{
    const std::wstring envelopeId = reply.value(QStringLiteral("id")).toString().toStdWString();
    CMessageQueue* queue = messageQueue();
    const QJsonObject request = queue ? queue->findRequest(envelopeId) : QJsonObject();
    const bool late = request.isEmpty();
    RecallAsked asked;
    if (late) {
        if (!takeTimedOutRecall(envelopeId, asked)) {
            // No recall of this connection waits for it.
            writeErrorLog(L"撤回回复找不到请求", envelopeId);
            return;
        }
    } else {
        const QJsonObject data = request.value(QStringLiteral("data")).toObject();
        asked.recalledId = data.value(QStringLiteral("id")).toString().toStdWString();
        asked.conversationId = data.value(QStringLiteral("chatId")).toString().toStdWString();
        asked.kind = sessionTypeFromName(data.value(QStringLiteral("belong")).toString().toStdWString());
    }
    const std::wstring error = checkReply(reply);
    if (!error.empty()) {
        // The message was recalled meanwhile (by another request for it,
        // answered first, or from another device): the server refuses what
        // it has done already, and nothing failed.
        if (!asked.recalledId.empty() && recallDone(asked.conversationId, asked.recalledId)) {
            writeErrorLog(L"撤回已完成，不再提示失败", envelopeId);
            return;
        }
        if (late) {
            // Refused after all: the message stays, as the user was told
            // when the request timed out.
            writeErrorLog(L"超时的撤回被服务器拒绝", envelopeId);
            return;
        }
        if (resultCodeFromText(reply.value(QStringLiteral("code")).toString()) == ResultCode::TimeOut
            && !asked.recalledId.empty() && !asked.conversationId.empty())
            holdTimedOutRecall(envelopeId, asked);
        postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"撤回消息失败", L"撤回消息失败," + error);
        return;
    }
    if (asked.recalledId.empty() || asked.conversationId.empty()) {
        writeErrorLog(L"撤回请求缺少消息或会话", envelopeId);
        return;
    }
    applyRecall(reply, envelopeId, asked);
}

void CBusMessage::holdTimedOutRecall(const std::wstring& envelopeId, const RecallAsked& asked)
{
    m_timedOutRecalls.emplace_back(envelopeId, asked);
    while (m_timedOutRecalls.size() > kTimedOutRecalls)
        m_timedOutRecalls.pop_front();
}

bool CBusMessage::takeTimedOutRecall(const std::wstring& envelopeId, RecallAsked& out)
{
    for (auto it = m_timedOutRecalls.begin(); it != m_timedOutRecalls.end(); ++it) {
        if (it->first == envelopeId) {
            out = it->second;
            m_timedOutRecalls.erase(it);
            return true;
        }
    }
    return false;
}

void CBusMessage::noteRecallDone(const std::wstring& conversationId, const std::wstring& recalledId)
{
    std::lock_guard<std::mutex> lock(m_doneRecallsMutex);
    m_doneRecalls.emplace_back(conversationId, recalledId);
    while (m_doneRecalls.size() > kDoneRecalls)
        m_doneRecalls.pop_front();
}

bool CBusMessage::recallDone(const std::wstring& conversationId, const std::wstring& recalledId) const
{
    std::lock_guard<std::mutex> lock(m_doneRecallsMutex);
    return std::find(m_doneRecalls.begin(), m_doneRecalls.end(), std::make_pair(conversationId, recalledId))
        != m_doneRecalls.end();
}

void CBusMessage::applyRecall(const QJsonObject& reply, const std::wstring& envelopeId, const RecallAsked& asked)
{
    const std::wstring& conversationId = asked.conversationId;
    const std::wstring& recalledId = asked.recalledId;
    const int kind = asked.kind;
    const std::wstring noticeId = replyData(reply, QStringLiteral("id")).toString().toStdWString();
    if (noticeId.empty()) {
        writeErrorLog(L"撤回回复缺少id", envelopeId);
        return;
    }
    CDataCenter* data = dataCenter();
    CMessage recalled;
    const bool recalledStored = data && data->getMessage(conversationId, recalledId, kind, recalled);
    // The answer is the server's word: it never takes away a message of
    // someone else's, nor puts its notice over another message.
    if (recalledStored && recalled.sourceId != data->currentUserId()) {
        writeErrorLog(L"撤回回复所指的消息不是本人的", envelopeId);
        return;
    }
    CMessage existing;
    if (data && data->getMessage(conversationId, noticeId, kind, existing)) {
        // The notice is stored already (a pull brought it), or the id is
        // another message's.
        const auto* stored = dynamic_cast<const CMsgTurnback*>(existing.attachment);
        if (!stored || stored->recallId != recalledId)
            writeErrorLog(L"撤回回复的id已是另一条消息", envelopeId);
        return;
    }
    CMessage notice;
    prepareMessage(conversationId, kind, 0, notice);
    notice.id = noticeId;
    // Without a time of the server's the notice keeps the time it came, and
    // the last time stays.
    const std::int64_t sent = sentTime(reply.value(QStringLiteral("data")).toObject(), notice.time);
    if (sent >= 0)
        notice.time = sent;
    notice.status = MessageAcked;
    auto* attach = new CMsgTurnback();
    attach->recallId = recalledId;
    if (recalledStored && recalled.attachment && recalled.attachment->kind == MsgText)
        attach->recallText = recalled.attachment->text;
    notice.setAttachment(attach);
    bool written = true;
    if (data) {
        data->deleteMessage(conversationId, recalledId);
        written = data->saveMessage(notice) || data->keepsNoHistory();
    }
    noteRecallDone(conversationId, recalledId);
    CSession conversation;
    makeSession(notice, conversation);
    if (data)
        data->recentSessions().addSession(conversation);
    postUi(UiNotifyModule::MessageAcked, UiNotifyResult::Succeeded, envelopeId, std::wstring(), &notice);
    postUi(UiNotifyModule::SessionAdded, UiNotifyResult::Succeeded, conversationId, std::wstring(), &conversation);
    if (!written)
        m_catchUpState.noteHole(conversationId, kind);
    else if (sent >= 0)
        m_catchUpState.noteArrivalTime(notice.time);
}
