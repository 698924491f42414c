#include "ui/chat/ShowMessage.h"
#include "foundation/StringUtil.h"

#include "foundation/FileUtil.h"
#include "foundation/TimeUtil.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "network/http/IZUHttpTransfer.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatRowControl.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/SessionImageItem.h"
#include "ui/chat/SessionOnlineFileErr.h"
#include "ui/chat/SessionOnlineFileItem.h"
#include "ui/chat/SessionRichLinkItem.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/chat/SessionTipBoxItem.h"
#include "ui/chat/SessionVideoItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/WindowRowControl.h"

#include <QFileInfo>

namespace {

// A bubble row as one line of plain text: who sent it and what it holds,
// as the conversation list sums a message up ("[图片]", "[阅后即焚]" ...),
// with a file's or a place's name after its mark.
QString rowTextOf(const CMessage& message)
{
    CSession digest;
    messageDigest(message, digest);
    QString content = q(digest.desc);
    const int kind = message.attachment ? message.attachment->kind : MsgNone;
    if (message.callback != 1 && (kind == MsgFile || kind == MsgPosition))
        content += q(message.attachment->text);
    const QString sender = q(message.sourceName);
    const QString said = sender + QStringLiteral("\uFF1A");
    if (sender.isEmpty() || content.startsWith(said))
        return content;
    return said + content;
}

int directionOf(const CMessage& message)
{
    return message.des ? 0 : 1;
}

// The kinds shown as bubbles: an own one shows it is being sent until the
// answer comes (other rows stand by their time at once), and a received
// one of them can be burnt after reading.
bool isBubble(const CMessage& message)
{
    switch (message.attachment ? message.attachment->kind : MsgNone) {
    case MsgText:
    case MsgImage:
    case MsgPosition:
    case MsgFile:
    case MsgVideo:
        return true;
    default:
        return false;
    }
}

// A received bubble to be burnt after reading: shown as a placeholder.
bool isBurnPlaceholder(const CMessage& message)
{
    return message.callback == 1 && message.des && isBubble(message);
}

QString localPath(const CMessage& message, bool thumbnail)
{
    return q(message.attachLocalPath(thumbnail));
}

} // namespace

CShowMessage::CShowMessage(IChatRowControl* control)
    : m_control(control ? control : CWindowRowControl::shared())
{
}

CShowMessage::~CShowMessage() = default;

void CShowMessage::init(CSessionView* view, const CSession& session)
{
    m_view = view;
    m_session = session;
}

// Rows are made inside the view they go to, so each part is styled once
// under the view's style sheets as it is made, not made under the plain
// style and restyled when the row moves into the view.
QWidget* CShowMessage::rowParent() const
{
    return m_view ? m_view->viewport() : nullptr;
}

QString CShowMessage::sessionId() const
{
    return q(m_session.id);
}

QString CShowMessage::remoteControlText(int action, bool own)
{
    switch (action) {
    case 0:
        return own ? tr("未知的远程控制请求") : tr("未知的远程协助消息");
    case 1:
        return own ? tr("您向对方发起远程控制请求") : tr("对方向您发起远程协助");
    case 2:
        return own ? tr("您已接受对方的远程控制请求") : tr("对方已接受您的远程协助");
    case 3:
        return own ? tr("您已拒绝对方的远程控制请求") : tr("对方已拒绝您的远程协助");
    case 4:
        return own ? tr("您断开了远程控制请求") : tr("对方断开了远程协助");
    default:
        return QString();
    }
}

CSessionItem* CShowMessage::createItem(const CMessage& message, bool atEnd)
{
    if (!m_view)
        return nullptr;
    const bool wasAtBottom = m_view->isAtBottom();
    bool made = false;
    CSessionItem* row = placeItem(message, atEnd, &made);
    if (!made || !atEnd)
        return row;
    settleLast(message);
    if (showsTipWhenAbove(message) && !wasAtBottom)
        m_view->showNewMsgTip(1);
    else
        m_view->forceToEnd();
    return row;
}

bool CShowMessage::showsTipWhenAbove(const CMessage& message)
{
    // A prompt always takes the person to the end.
    return message.des && !(message.attachment && message.attachment->kind == MsgPrompt);
}

int CShowMessage::appendItems(const std::vector<const CMessage*>& messages)
{
    if (!m_view)
        return 0;
    const bool wasAtBottom = m_view->isAtBottom();
    int made = 0;
    int tip = 0;
    bool toEnd = false;
    for (const CMessage* message : messages) {
        bool one = false;
        if (message)
            placeItem(*message, true, &one, true);
        if (!one)
            continue;
        settleLast(*message);
        ++made;
        // As row by row: the first row that scrolls to the end leaves the
        // view at its end for every later one.
        if (showsTipWhenAbove(*message) && !wasAtBottom && !toEnd)
            ++tip;
        else
            toEnd = true;
    }
    if (toEnd)
        m_view->forceToEnd();
    else if (tip > 0)
        m_view->showNewMsgTip(tip);
    return made;
}

bool CShowMessage::appendScrollingSoon(const CMessage& message)
{
    if (!m_view)
        return false;
    // A person reading further up stays where they are: a received row
    // only counts in the new-message tip, as when added on its own. (While
    // the view is due to go to its end it counts as there already.)
    if (showsTipWhenAbove(message) && !m_view->isAtBottom()) {
        bool made = false;
        placeItem(message, true, &made, true);
        if (made) {
            settleLast(message);
            m_view->showNewMsgTip(1);
        }
        return made;
    }
    // Due first: the row goes in without the view placing its rows again.
    m_view->forceToEndSoon();
    bool made = false;
    placeItem(message, true, &made, true);
    if (made)
        settleLast(message);
    return made;
}

void CShowMessage::clearRows(const QSet<CSessionItem*>& keep)
{
    if (m_view)
        m_view->clearRows(keep);
    m_topTime = 0;
    m_bottomTime = 0;
    QSet<QString> kept;
    for (const CSessionItem* row : keep) {
        if (row)
            kept.insert(row->id());
    }
    for (auto it = m_arrival.begin(); it != m_arrival.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_arrival.erase(it);
    m_sending.intersect(kept);
}

bool CShowMessage::isSendingRow(int at) const
{
    const QString id = m_view->rowId(at);
    return !id.isEmpty() && m_sending.contains(id);
}

bool CShowMessage::goesBefore(int at, int other) const
{
    const qint64 time = m_view->rowTime(at);
    const qint64 otherTime = m_view->rowTime(other);
    if (time != otherTime)
        return time < otherTime;
    // Of one time, the one stored first; a row put on top (no arrival) was
    // stored before any that came to the end since.
    return m_arrival.value(m_view->rowId(at)) < m_arrival.value(m_view->rowId(other));
}

bool CShowMessage::settleRow(int at, bool retime)
{
    if (!m_view || at < 1 || at >= m_view->count() || m_view->rowType(at) == ItemTime)
        return false;
    int to = at;
    if (!isSendingRow(at)) {
        // Up above the rows it goes before and those still being sent ...
        for (int r = at - 1; r >= 1; --r) {
            if (m_view->rowType(r) == ItemTime)
                continue;
            if (!isSendingRow(r) && !goesBefore(at, r))
                break;
            to = r;
        }
        // ... or down below those that go before it, never below one being sent.
        if (to == at) {
            for (int r = at + 1; r < m_view->count(); ++r) {
                if (m_view->rowType(r) == ItemTime)
                    continue;
                if (isSendingRow(r) || !goesBefore(r, at))
                    break;
                to = r;
            }
        }
    }
    if (to != at)
        m_view->moveRow(at, to);
    if (to != at || retime)
        retimeFrom(std::min(at, to));
    return to != at;
}

void CShowMessage::settleLast(const CMessage& message)
{
    const int last = m_view->count() - 1;
    if (last >= 1 && m_view->rowType(last) != ItemTime && m_view->rowId(last) == q(message.id))
        settleRow(last, false);
}

void CShowMessage::retimeFrom(int at)
{
    // From the time rows that head the first row concerned.
    int from = at;
    while (from > 1 && m_view->rowType(from - 1) == ItemTime)
        --from;
    for (int r = m_view->count() - 1; r >= from; --r) {
        if (m_view->rowType(r) == ItemTime)
            m_view->deleteRow(r);
    }
    qint64 heading = lastHeadingTime();
    for (int r = from; r < m_view->count(); ++r) {
        const qint64 t = m_view->rowTime(r);
        // Asked of made rows only: a deferred row is a received text, never
        // burnt after reading.
        const CSessionItem* made = m_view->isRowMade(r) ? m_view->itemAtRow(r) : nullptr;
        const bool burn = made && made->property("isBurn").toBool();
        if (qAbs(secsBetween(heading, t)) > 300 || burn) {
            auto* row = new CSessionTimeItem(rowParent());
            row->setTime(t);
            m_view->insertItemWidget(r, row);
            heading = t;
            ++r;
        }
    }
    m_bottomTime = heading;
    if (from == 1) {
        for (int r = 1; r < m_view->count(); ++r) {
            if (m_view->rowType(r) != ItemTime) {
                m_topTime = m_view->rowTime(r);
                break;
            }
        }
    }
}

void CShowMessage::arrangeRows(const std::vector<ViewRow>& rows)
{
    if (!m_view)
        return;
    QSet<CSessionItem*> keep;
    for (const ViewRow& row : rows) {
        if (row.kept)
            keep.insert(row.kept);
    }
    clearRows(keep);
    for (const ViewRow& row : rows) {
        if (row.message) {
            bool made = false;
            placeItem(*row.message, true, &made, true);
        } else if (row.kept) {
            // Headed as the message it shows would be when added at the end.
            CMessage stamp;
            stamp.time = row.kept->messageTime();
            addTimeItem(stamp, true, row.kept->property("isBurn").toBool());
            m_view->addItemWidget(row.kept, true);
        }
    }
    // A page put on top later is headed against the top row.
    if (!rows.empty())
        m_topTime = rows.front().message ? rows.front().message->time : rows.front().kept->messageTime();
}

QString CShowMessage::dropOldestRows(int keep)
{
    if (!m_view || keep < 1)
        return QString();
    // Read by row, not by widget: rows whose widgets were never made go
    // without making one.
    std::vector<int> rows;
    for (int at = 1; at < m_view->count(); ++at) {
        if (m_view->rowType(at) != ItemTime)
            rows.push_back(at);
    }
    if (rows.size() <= static_cast<std::size_t>(keep))
        return QString();
    const int top = rows[rows.size() - static_cast<std::size_t>(keep)];
    const QString topId = m_view->rowId(top);
    const qint64 topTime = m_view->rowTime(top);
    int end = top;
    // The time row that heads the oldest row kept stays with it.
    if (end - 1 >= 1 && m_view->rowType(end - 1) == ItemTime)
        --end;
    // From the bottom of what goes: no row that goes moves meanwhile.
    for (int at = end - 1; at >= 1; --at)
        m_view->deleteRow(at);
    m_topTime = topTime;
    return topId;
}

QString CShowMessage::shownTextHtml(const CMessage& message, bool* cut)
{
    // A row holds the start of a long text; the whole text stays stored and
    // opens from the row's "more" link.
    const std::wstring& text = message.attachment->text;
    *cut = text.size() > static_cast<std::size_t>(CSessionTextItem::MostShownChars);
    QString html = q(*cut ? text.substr(0, CSessionTextItem::MostShownChars) : text);
    if (CFaceManager* faces = CFaceManager::instance())
        faces->faceTextToHtml(html, 24, 24, true);
    else
        CFaceManager::escapeHtml(html);
    return html;
}

void CShowMessage::addDeferredTextRow(const CMessage& message)
{
    bool cut = false;
    const QString html = shownTextHtml(message, &cut);
    const int direction = directionOf(message);
    const QString senderName = m_session.belong == SessionGroup ? q(message.sourceName) : QString();
    CSessionView::DeferredRow row;
    row.id = q(message.id);
    row.type = ItemText;
    row.time = message.time;
    row.text = rowTextOf(message);
    // Guessed: the row is measured when it comes into view.
    row.size = CSessionTextItem::guessedRowSize(m_view, direction, senderName, html);
    row.exact = false;
    // As createTextItem makes it (fillItemHeader; a received text keeps no
    // send state), from copies: the row may be made after this is gone.
    row.make = [id = row.id, userId = ownerUserId(message), burn = message.callback == 1, direction, senderName,
                html, cut]() -> CSessionItem* {
        auto* made = new CSessionTextItem(direction);
        made->setId(id);
        made->setUserId(userId);
        made->setProperty("isBurn", burn);
        if (!senderName.isEmpty())
            made->setSenderName(senderName);
        made->setHeadUser(userId);
        made->setMessageHtml(html, cut);
        return made;
    };
    m_view->addDeferredRow(std::move(row));
}

CSessionItem* CShowMessage::placeItem(const CMessage& message, bool atEnd, bool* made, bool defer)
{
    *made = false;
    if (CSessionItem* existing = m_view->itemById(q(message.id)))
        return existing;
    if (!message.attachment)
        return nullptr;
    *made = true;
    if (atEnd && !message.id.empty()) {
        const QString id = q(message.id);
        if (!m_arrival.contains(id))
            m_arrival.insert(id, ++m_arrivals);
        if (!message.des && message.status == MessageSending && isBubble(message))
            m_sending.insert(id);
    }
    const bool force = message.callback == 1 && atEnd;
    // The time row goes in first only once there is a row to head; a
    // message that builds no row leaves no stray time row.
    const int countBefore = m_view->count();
    const qint64 bottomTimeBefore = m_bottomTime;
    CSessionTimeItem* timeRow = addTimeItem(message, atEnd, force);
    if (defer && atEnd && message.des && message.attachment->kind == MsgText && !message.attachment->text.empty()
        && !isBurnPlaceholder(message)) {
        addDeferredTextRow(message);
        return nullptr;
    }
    CSessionItem* row = nullptr;
    if (isBurnPlaceholder(message)) {
        row = createImageItem(message, atEnd);
    } else {
        switch (message.attachment->kind) {
        case MsgPrompt:
            row = createPromptItem(message, atEnd);
            break;
        case MsgText:
            row = createTextItem(message, atEnd);
            break;
        case MsgImage:
            row = createImageItem(message, atEnd);
            break;
        case MsgPosition:
            row = createPositionItem(message, atEnd);
            break;
        case MsgFile:
            row = createFileItem(message, atEnd);
            break;
        case MsgRichLink:
            row = createRichLinkItem(message, atEnd);
            break;
        case MsgVideo:
            row = createVideoItem(message, atEnd);
            break;
        case MsgShake:
            row = createShakeItem(message, atEnd);
            break;
        case MsgRecall:
            row = createRecallItem(message, atEnd);
            break;
        case MsgRemoteControl:
            row = createRemoteControlItem(message, atEnd);
            break;
        default:
            row = createUnsupportedItem(message, atEnd);
            break;
        }
    }
    // A time row heads the row made after it. When no row was made, or the
    // row went elsewhere (a recall takes the recalled message's place), a
    // time row made for it would stand alone: it goes again.
    // (At the top a time row heads the newer rows below it, so only a
    // missing row counts there.)
    if (row && row->messageTime() == 0)
        row->setMessageTime(message.time);
    // Tip rows say what they show; the others are summed up.
    if (row && (qobject_cast<CSessionRichItem*>(row) || qobject_cast<CSessionRichLinkItem*>(row)))
        row->setRowText(rowTextOf(message));
    const bool strayAtEnd = atEnd && row && m_view->rowOfItem(row) != m_view->rowOfItem(timeRow) + 1;
    if (timeRow && m_view->count() > countBefore && (!row || strayAtEnd)) {
        m_view->deleteItemWidget(timeRow);
        if (atEnd)
            m_bottomTime = bottomTimeBefore;
    }
    return row;
}

CSessionTimeItem* CShowMessage::addTimeItem(const CMessage& message, bool atEnd, bool force)
{
    if (!m_view)
        return nullptr;
    const qint64 t = message.time;
    if (atEnd) {
        // Nothing added at the bottom yet, but a history page above: its
        // last heading is the one a new message may fall under, or the
        // first message after the page shows the same time again.
        if (m_bottomTime == 0)
            m_bottomTime = lastHeadingTime();
        if (qAbs(secsBetween(m_bottomTime, t)) > 300 || force) {
            // A time row that already ends the list (its message was
            // deleted) takes the new time instead of a second one below it.
            const int lastRow = m_view->count() - 1;
            auto* last = m_view->rowType(lastRow) == ItemTime
                ? qobject_cast<CSessionTimeItem*>(m_view->itemAtRow(lastRow)) : nullptr;
            if (last) {
                last->setTime(t);
                m_bottomTime = t;
                return nullptr;
            }
            auto* row = new CSessionTimeItem(rowParent());
            row->setTime(t);
            m_view->addItemWidget(row, true);
            m_bottomTime = t;
            return row;
        }
        return nullptr;
    }
    if (m_topTime == 0)
        m_topTime = t;
    CSessionTimeItem* made = nullptr;
    if (qAbs(secsBetween(m_topTime, t)) > 300 || force) {
        CSessionItem* below = m_view->itemAtRow(1);
        if (!below || below->type() != ItemTime) {
            made = new CSessionTimeItem(rowParent());
            made->setTime(m_topTime);
            m_view->addItemWidget(made, false);
        }
    }
    m_topTime = t;
    return made;
}

qint64 CShowMessage::lastHeadingTime() const
{
    // By kind first: asking for a row's widget makes it.
    for (int row = m_view->count() - 1; row > 0; --row) {
        if (m_view->rowType(row) != ItemTime)
            continue;
        if (auto* heading = qobject_cast<CSessionTimeItem*>(m_view->itemAtRow(row)))
            return heading->time();
    }
    return 0;
}

QString CShowMessage::ownerUserId(const CMessage& message) const
{
    if (message.des)
        return q(message.sourceId);
    return m_control ? m_control->currentUserId() : QString();
}

void CShowMessage::fillItemHeader(CSessionRichItem* row, const CMessage& message, bool burnFlag)
{
    row->setId(q(message.id));
    row->setUserId(ownerUserId(message));
    if (burnFlag)
        row->setProperty("isBurn", message.callback == 1);
    if (message.des && m_session.belong == SessionGroup)
        row->setSenderName(q(message.sourceName));
    row->setHeadUser(row->userId());
}

void CShowMessage::applySendState(CSessionRichItem* row, int status)
{
    if (status == MessageFailed) {
        row->setSendState(SendStateFailed);
    } else if (status == MessageSending) {
        row->setSendState(SendStateSending);
    } else {
        const bool wasSending = row->sendState() == SendStateSending;
        row->setSendState(SendStateNone);
        if (row->property("isBurn").toBool() && wasSending)
            row->startBurnCountdown();
    }
}

CSessionItem* CShowMessage::createPromptItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionOnlineFileErr(rowParent());
    row->setId(q(message.id));
    row->setUserId(ownerUserId(message));
    row->setText(q(message.attachment->text));
    m_view->addItemWidget(row, atEnd);
    return row;
}

void CShowMessage::applyTextState(CSessionTextItem* row, const CMessage& message)
{
    if (row && !message.des)
        applySendState(row, message.status);
}

CSessionItem* CShowMessage::createTextItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    // Nothing to show would be an empty bubble.
    if (message.attachment->text.empty())
        return createUnsupportedItem(message, atEnd);
    auto* row = new CSessionTextItem(directionOf(message), rowParent());
    fillItemHeader(row, message);
    bool cut = false;
    const QString html = shownTextHtml(message, &cut);
    row->setMessageHtml(html, cut);
    applyTextState(row, message);
    m_view->addItemWidget(row, atEnd);
    return row;
}

CSessionItem* CShowMessage::createUnsupportedItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionTextItem(directionOf(message), rowParent());
    fillItemHeader(row, message, false);
    row->setMessageHtml(tr("[暂不支持该类型的信息！]"));
    m_view->addItemWidget(row, atEnd);
    return row;
}

CSessionItem* CShowMessage::createImageItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionImageItem(directionOf(message), rowParent());
    fillItemHeader(row, message);
    m_view->addItemWidget(row, atEnd);
    fillImageItem(message, row);
    return row;
}

void CShowMessage::fillImageItem(const CMessage& message, CSessionItem* row)
{
    auto* image = qobject_cast<CSessionImageItem*>(row ? row : (m_view ? m_view->itemById(q(message.id)) : nullptr));
    if (!image)
        return;
    const QString root = ChatLook::imageRoot();
    QString path;
    if (message.callback == 1 && message.des) {
        path = root + QStringLiteral("/SessionView/default_burn.png");
    } else {
        path = localPath(message, true);
        if (path.isEmpty() || !QFileInfo::exists(path))
            path = root + QStringLiteral("/SessionView/defualt_img.png");
    }
    image->setImage(path);
    applySendState(image, message.status);
}

CSessionItem* CShowMessage::createPositionItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionImageItem(directionOf(message), rowParent());
    fillItemHeader(row, message);
    m_view->addItemWidget(row, atEnd);
    fillPositionItem(message, row);
    return row;
}

void CShowMessage::fillPositionItem(const CMessage& message, CSessionItem* row)
{
    auto* image = qobject_cast<CSessionImageItem*>(row ? row : (m_view ? m_view->itemById(q(message.id)) : nullptr));
    if (!image || !message.attachment)
        return;
    QString path = localPath(message, false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = ChatLook::imageRoot() + QStringLiteral("/SessionView/defualt_map.png");
    image->setImage(path);
    image->setMapText(q(message.attachment->text));
    applySendState(image, message.status);
}

CSessionItem* CShowMessage::createVideoItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionVideoItem(directionOf(message), rowParent());
    fillItemHeader(row, message);
    m_view->addItemWidget(row, atEnd);
    fillVideoItem(message, row);
    return row;
}

void CShowMessage::fillVideoItem(const CMessage& message, CSessionItem* row)
{
    auto* video = qobject_cast<CSessionVideoItem*>(row ? row : (m_view ? m_view->itemById(q(message.id)) : nullptr));
    if (!video)
        return;
    QString path = localPath(message, true);
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = ChatLook::imageRoot() + QStringLiteral("/SessionView/defualt_video.png");
    video->setImage(path);
    applySendState(video, message.status);
}

CSessionItem* CShowMessage::createFileItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionOnlineFileItem(directionOf(message), rowParent());
    const auto* file = dynamic_cast<const CMsgFile*>(message.attachment);
    if (file && file->isGroupFile)
        row->setStripText(tr("群文件"));
    fillItemHeader(row, message);
    fillFileItem(message, row);
    m_view->addItemWidget(row, atEnd);
    return row;
}

void CShowMessage::fillFileItem(const CMessage& message, CSessionItem* row)
{
    auto* card = qobject_cast<CSessionOnlineFileItem*>(row ? row : (m_view ? m_view->itemById(q(message.id)) : nullptr));
    if (!card || !message.attachment)
        return;
    const auto* file = dynamic_cast<const CMsgFile*>(message.attachment);
    const bool online = file && file->isOnline;
    const QString name = q(message.attachment->text);
    card->setFileIcon(name);
    card->setFileText(name + QLatin1Char('(') + readableFileSize(static_cast<qint64>(message.attachment->length)) +
                      QLatin1Char(')'));
    card->setReceive(message.des);
    const QString path = localPath(message, false);
    card->setFilePath(path);
    const int transfer = m_control ? m_control->transferState(q(message.id)) : TransferNone;
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    if (message.des) {
        if (exists) {
            card->showProgress(false);
            card->setStatusText(tr("成功存至:%1").arg(path));
            card->setFileState(FileAvailable);
        } else if (online) {
            card->setStatusText(tr("无效的在线文件"));
            card->setFileState(FileAvailable);
        } else if (transfer == TransferRunning) {
            card->setStatusText(tr("下载中..."));
        } else {
            card->showProgress(false);
            card->setStatusText(tr("未下载"));
            card->setFileState(FileNotLocal);
        }
        return;
    }
    const QString prefix = online ? tr("在线文件%1") : tr("离线文件%1");
    switch (message.status) {
    case MessageFailed:
    case MessageSending:
        if (transfer == TransferRunning) {
            card->setStatusText(tr("发送中..."));
            card->setFileState(FileTransferring);
        } else {
            card->setStatusText(prefix.arg(tr("发送失败")));
            card->setFileState(FileFailed);
        }
        break;
    case MessageAcked:
        card->setStatusText(prefix.arg(tr("发送成功")));
        if (exists)
            card->setFileState(FileAvailable);
        break;
    default:
        break;
    }
}

CSessionItem* CShowMessage::createRichLinkItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    const auto* link = dynamic_cast<const CMsgRichTextLink*>(message.attachment);
    if (!link || link->items.empty() || !link->items.front())
        return nullptr;
    const RichLinkItem* first = link->items.front();
    auto* row = new CSessionRichLinkItem(rowParent());
    row->setId(q(message.id));
    row->setUrl(q(first->url));
    row->setTitle(q(first->title));
    row->setDescription(q(first->desc));
    row->setNewBadgeVisible(message.status == MessageUnopened);
    m_view->addItemWidget(row, atEnd);
    return row;
}

CSessionItem* CShowMessage::createShakeItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    auto* row = new CSessionTipBoxItem(rowParent());
    row->setId(q(message.id));
    row->setUserId(ownerUserId(message));
    row->setText(message.des ? tr("对方给您发送了一个抖动窗口") : tr("您发送了一个窗口抖动"));
    m_view->addItemWidget(row, atEnd);
    return row;
}

CSessionItem* CShowMessage::createRemoteControlItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    const auto* remote = dynamic_cast<const CMsgRemoteControl*>(message.attachment);
    auto* row = new CSessionTipBoxItem(rowParent());
    row->setId(q(message.id));
    row->setUserId(ownerUserId(message));
    row->setText(remoteControlText(remote ? remote->action : 0, !message.des));
    m_view->addItemWidget(row, atEnd);
    return row;
}

CSessionItem* CShowMessage::createRecallItem(const CMessage& message, bool atEnd)
{
    if (!m_view || !message.attachment)
        return nullptr;
    const auto* recall = dynamic_cast<const CMsgTurnback*>(message.attachment);
    const CSessionItem* recalled = recall ? m_view->itemById(q(recall->recallId)) : nullptr;
    // The tip stands where the recalled message stood, in time too.
    const qint64 recalledTime = recalled ? recalled->messageTime() : 0;
    const int at = recall ? m_view->deleteItemById(q(recall->recallId)) : -1;
    auto* row = new CSessionTipBoxItem(rowParent());
    row->setId(q(message.id));
    row->setMessageTime(recalledTime);
    row->setUserId(ownerUserId(message));
    QString who;
    if (message.des) {
        who = QLatin1Char('"') + q(message.sourceName) + QStringLiteral("\" ");
    } else {
        who = tr("您");
        row->setReeditVisible(recall && !recall->recallText.empty());
    }
    row->setText(tr("%1已撤回一条消息").arg(who));
    if (at > 0)
        m_view->insertItemWidget(at, row);
    else
        m_view->addItemWidget(row, atEnd);
    return row;
}

CSessionItem* CShowMessage::refreshItem(const CMessage& message)
{
    if (!m_view || !message.attachment)
        return nullptr;
    CSessionItem* row = m_view->itemById(q(message.id));
    if (row && row->type() != ItemTime) {
        // An acknowledged message takes the time the server gave it, as
        // stored, and with it its place among the rows.
        const bool answered = message.status != MessageSending && m_sending.remove(q(message.id));
        const bool retimed = message.time > 0 && row->messageTime() != message.time;
        if (retimed)
            row->setMessageTime(message.time);
        if (answered || retimed) {
            const bool wasAtBottom = m_view->isAtBottom();
            settleRow(m_view->rowOfItem(row), retimed);
            if (wasAtBottom)
                m_view->forceToEnd();
        }
    }
    switch (message.attachment->kind) {
    case MsgText:
        if (auto* text = qobject_cast<CSessionRichItem*>(row))
            applySendState(text, message.status);
        return row;
    case MsgImage:
        fillImageItem(message, row);
        return row;
    case MsgPosition:
        fillPositionItem(message, row);
        return row;
    case MsgFile:
        fillFileItem(message, row);
        return row;
    case MsgVideo:
        fillVideoItem(message, row);
        return row;
    default:
        return nullptr;
    }
}

bool CShowMessage::getMessage(CMessage& out, const QString& id)
{
    if (!m_control)
        return false;
    return m_control->getMessage(out, sessionId(), id, m_session.belong);
}

void CShowMessage::refreshItemById(const QString& id)
{
    CMessage message;
    if (getMessage(message, id))
        refreshItem(message);
}

bool CShowMessage::deleteItem(CSessionItem* item)
{
    if (!item || !m_view)
        return false;
    const bool deleted = m_control && m_control->deleteMessage(sessionId(), item->id());
    dropItem(item);
    return deleted;
}

bool CShowMessage::dropItemById(const QString& id)
{
    CSessionItem* item = m_view ? m_view->itemById(id) : nullptr;
    if (!item)
        return false;
    dropItem(item);
    return true;
}

void CShowMessage::dropItem(CSessionItem* item)
{
    // The time row above goes too when it headed only this row.
    m_sending.remove(item->id());
    m_arrival.remove(item->id());
    const int at = m_view->rowOfItem(item);
    auto* above = qobject_cast<CSessionTimeItem*>(m_view->itemAtRow(at - 1));
    CSessionItem* below = m_view->itemAtRow(at + 1);
    m_view->deleteItemById(item->id());
    if (above && (!below || qobject_cast<CSessionTimeItem*>(below))) {
        if (m_view->rowOfItem(above) == m_view->count() - 1)
            m_bottomTime = 0;
        m_view->deleteItemWidget(above);
    }
}

bool CShowMessage::deleteItemById(const QString& id)
{
    return m_view && deleteItem(m_view->itemById(id));
}

void CShowMessage::renameItem(const QString& oldId, const QString& newId)
{
    if (!m_view)
        return;
    const bool renamed = !newId.isEmpty() && newId != oldId && m_view->itemById(oldId);
    m_view->renameItem(oldId, newId);
    if (!renamed)
        return;
    if (m_sending.remove(oldId))
        m_sending.insert(newId);
    if (m_arrival.contains(oldId))
        m_arrival.insert(newId, m_arrival.take(oldId));
}

void CShowMessage::forceToEnd()
{
    if (m_view)
        m_view->forceToEnd();
}

void CShowMessage::forceToTop()
{
    if (m_view)
        m_view->forceToTop();
}

void CShowMessage::setLoadState(int state)
{
    if (m_view)
        m_view->setLoadState(state);
}

int CShowMessage::loadState() const
{
    return m_view ? m_view->loadState() : ViewIdle;
}

void CShowMessage::setSeeMoreState(int state)
{
    if (m_view)
        m_view->setSeeMoreState(state);
}

int CShowMessage::seeMoreState() const
{
    return m_view ? m_view->seeMoreState() : 1;
}

void CShowMessage::onProgress(const std::wstring& id, int percent)
{
    if (!m_view)
        return;
    if (auto* card = qobject_cast<CSessionOnlineFileItem*>(m_view->itemById(q(id)))) {
        card->setFileState(FileTransferring);
        card->setProgress(percent);
    }
}

QString CShowMessage::receivedFileFailureText(int status)
{
    // This computer failed the file, not the server: saying the file expired
    // would send the user to the sender for nothing.
    if (status == kTransferDiskFull)
        return tr("磁盘空间不足，文件未保存");
    if (status == kTransferSaveFailed)
        return tr("文件无法写入保存路径");
    return tr("文件已失效或者网络错误");
}

void CShowMessage::onFinished(const std::wstring& id, int status)
{
    QString messageId = q(id);
    messageId.remove(QStringLiteral("thumbnail_"));
    CMessage message;
    if (!getMessage(message, messageId) || message.sessionId() != m_session.id)
        return;
    if (message.callback == 1)
        return;
    refreshItem(message);
    // A download the user cancelled did not fail: its row, refreshed above,
    // offers the file again.
    const bool cancelledDownload = message.des && status == kTransferCancelled;
    if (message.attachment && message.attachment->kind == MsgFile && !isTransferSuccess(status) && !cancelledDownload) {
        if (auto* card = qobject_cast<CSessionOnlineFileItem*>(m_view ? m_view->itemById(messageId) : nullptr)) {
            card->setFileState(FileFailed);
            card->setStatusText(message.des ? receivedFileFailureText(status) : tr("发送失败"));
        }
    }
}
