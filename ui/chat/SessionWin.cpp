#include "ui/chat/SessionWin.h"
#include "foundation/StringUtil.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/SupportConfig.h"
#include "foundation/gui/WindowHelpers.h"
#include "model/FileInfo.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Photo.h"
#include "model/User.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/ChatSettings.h"
#include "ui/chat/FullTextWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/MsgTextEdit.h"
#include "ui/chat/RemoteDesktopSide.h"
#include "ui/chat/SearchGroupMemberWin.h"
#include "ui/chat/SessionOperTip.h"
#include "ui/chat/SessionRichItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionTimeItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowBurnMsgWin.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/CommonList.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/HeadWidget.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/TabWidget.h"
#include "ui/kit/WidgetHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::wstring w(const QString& text)
{
    return text.toStdWString();
}

// An own burn-after-reading message of a kind that counts down once shown.
bool startsOwnBurnCountdown(const CMessage& message)
{
    if (message.callback != 1 || message.des != 0 || !message.attachment)
        return false;
    const int kind = message.attachment->kind;
    return kind == MsgText || kind == MsgImage || kind == MsgPosition || kind == MsgFile || kind == MsgVideo;
}

// A message of a page or a pulled list as the view shows it: one never
// answered (being sent when the program ended) counts as failed.
CMessage shownAs(const CMessage& stored)
{
    CMessage message(stored);
    if (message.status == MessageSending || message.status == -1)
        message.status = MessageFailed;
    return message;
}

} // namespace

CSessionWin::CSessionWin(const QString& sessionId, int kind, QWidget* parent, Qt::WindowFlags flags)
    : CBaseSessionWin(parent, flags), CUIObservable(true)
{
    setSendEnabled(true);
    m_conversation.id = w(sessionId);
    setIdProperty(this, sessionId);
    m_quietAfterBurst = new QTimer(this);
    m_quietAfterBurst->setSingleShot(true);
    m_quietAfterBurst->setInterval(QuietAfterBurstMs);
    connect(m_quietAfterBurst, &QTimer::timeout, this, &CSessionWin::releaseBurstMemory);
    setupConversation(kind);
}

CSessionWin::~CSessionWin() = default;

bool CSessionWin::isGroup() const
{
    return m_conversation.belong == SessionGroup;
}

void CSessionWin::setupConversation(int kind)
{
    IWindowControls& controls = windowControls();
    CSession session;
    bool known = controls.chat().getSession(m_conversation.id, session);
    if (!known && kind == SessionGroup) {
        // A group opened from what is stored whose conversation went on the
        // way here (the server no longer answers for it): still the group's
        // window, which learns what became of the group as an open one does.
        session.id = m_conversation.id;
        session.belong = SessionGroup;
        known = true;
    }
    if (known) {
        m_conversation = session;
        if (isGroup()) {
            CGroup group;
            if (controls.contacts().getGroup(group, session.id, true)) {
                setTitleCount(group.count);
                if (m_conversation.name.empty())
                    m_conversation.name = group.name;
            }
            shakeButton()->hide();
            remoteButton()->hide();
            burnCheckBox()->hide();
            m_memberPicker = new CSearchGroupMemberWin(q(session.id), this);
            m_memberPicker->setTextEdit(msgEdit());
            m_memberPicker->setFocusAnchor(expressionButton());
            topAddButton()->hide();
            setMemberPanelVisible(!group.system);
            setGroupNotice(q(group.intro));
            groupShareButton()->show();
            titleArrow()->show();
            setTitle(q(m_conversation.name));
        } else {
            setTitle(q(session.name));
            groupShareButton()->hide();
            bool remote = false;
            if (CLocalEnvironment* env = controls.account().localEnvironment())
                remote = env->supportConfig().remoteControl;
            remoteButton()->setVisible(remote);
            CUser user;
            if (session.belong == SessionUser && controls.contacts().getUser(user, session.id, false))
                setSendEnabled(controls.contacts().userTalkFlag(&user));
            setTabsVisible(false);
            setMemberPanelVisible(false);
            if (session.belong == SessionUser)
                titleArrow()->show();
        }
    } else {
        setTabsVisible(false);
    }
    m_messages = std::make_unique<CShowMessage>();
    m_messages->init(messageView(), m_conversation);
    if (chatHooks().makeGroupShareWin && isGroup())
        setFilePageWidget(chatHooks().makeGroupShareWin(q(m_conversation.id), q(m_conversation.name), false));
    if (chatHooks().makeTransferSide && m_conversation.belong == SessionUser) {
        m_transferSide = chatHooks().makeTransferSide(q(m_conversation.id), this);
        setTransferSideWidget(m_transferSide);
    }
    if (known && m_conversation.belong == SessionUser) {
        CRemoteDesktopSide* side = chatHooks().makeRemoteDesktopSide
                                       ? chatHooks().makeRemoteDesktopSide(q(m_conversation.id), this)
                                       : nullptr;
        setRemoteSide(side ? side : new CRemoteDesktopBar(this));
    }
    setWindowTitle(q(m_conversation.name));
    if (known)
        showConversationAvatar();
    setEditHeight(chatUserSettings().InputBoxHeight);
    m_fileSendBanned = chatBanSendFile();
    if (m_fileSendBanned) {
        setTabsVisible(false);
        sendFileButton()->hide();
    }
}

// ---- life ----

void CSessionWin::onFirstShow()
{
    CBaseSessionWin::onFirstShow();
    updateMembers(nullptr);
    // A peer's request that came before this window did.
    if (remoteSide() && windowControls().extras().isRemoteControlPeer(m_conversation.id))
        showIncomingRemote(false);
}

void CSessionWin::onActivated()
{
    if (isVisible())
        focusShownPage();
}

void CSessionWin::setSplit(bool split)
{
    CBaseSessionWin::setSplit(split);
    if (!split)
        setMinimumSize(0, 0);
    else if (m_conversation.belong == SessionUser)
        setMinimumSize(420, 250);
    else if (isGroup())
        setMinimumSize(590, 250);
}

void CSessionWin::closeEvent(QCloseEvent* event)
{
    // A split window goes back, hidden, into the main window; it is never
    // destroyed while the main window lives.
    event->ignore();
    if (CMsgShowWinManager* manager = CMsgShowWinManager::instance())
        manager->onSessionWinClose(getIdProperty(this));
    else
        hide();
}

bool CSessionWin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == this && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (isSplit()) {
                close();
            } else if (CMsgShowWinManager* manager = CMsgShowWinManager::instance()) {
                manager->closeMainWindow();
            }
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (watched == msgEdit())
            markRead(false);
        break;
    case QEvent::Enter:
        if (watched == sendButton() || watched == catchScreenButton())
            updateHotKeyTips();
        break;
    case QEvent::Show:
        if (watched == this) {
            if (m_loadHistoryOnShow) {
                m_loadHistoryOnShow = false;
                onSeeMore();
            }
            if (!isSendEnabled())
                markRead(false);
        }
        break;
    case QEvent::WindowActivate:
        if (watched == this) {
            if (isSplit())
                stopFlash();
            if (!isSendEnabled())
                markRead(false);
        }
        break;
    default:
        break;
    }
    return CBaseSessionWin::eventFilter(watched, event);
}

void CSessionWin::updateHotKeyTips()
{
    const CUserSettings settings = chatUserSettings();
    const QString enter = QStringLiteral("Enter");
    const QString ctrlEnter = QStringLiteral("Ctrl+Enter");
    sendButton()->setToolTip(QStringLiteral("按%1键发送消息，按%2键换行")
                                 .arg(settings.sendMsgHotKey ? enter : ctrlEnter,
                                      settings.sendMsgHotKey ? ctrlEnter : enter));
    catchScreenButton()->setToolTip(
        QStringLiteral("截图 ")
        + hotKeyText(static_cast<char>(settings.screensHotKey.key), settings.screensHotKey.modifierKey));
}

void CSessionWin::markRead(bool force)
{
    if (!force) {
        CSession fresh;
        if (!windowControls().chat().getSession(m_conversation.id, fresh) || fresh.unread <= 0)
            return;
    }
    m_conversation.unread = 0;
    windowControls().chat().setUnread(m_conversation.id, 0);
    stopFlash();
}

void CSessionWin::settleReceived()
{
    if (m_readDue) {
        m_readDue = false;
        // Those that came after the read stay unread.
        const int after = m_conversation.unread;
        markRead(true);
        m_conversation.unread = after;
    }
    if (m_flashDue) {
        m_flashDue = false;
        flash();
    }
    if (m_receivedSinceQuiet >= BurstMessages)
        m_quietAfterBurst->start();
    CSessionView* view = messageView();
    if (!view || !view->isAtBottom() || view->count() <= MostRowsKeptLive)
        return;
    const QString top = m_messages->dropOldestRows(MostRowsAppendedAtOnce);
    if (top.isEmpty())
        return;
    // See more goes on from the oldest row kept; pages asked for before
    // would go above rows that are gone.
    m_oldestMessageId = top.toStdWString();
    m_hasMoreHistory = true;
    m_pagesToDrop = m_pagesAsked;
    m_messages->setSeeMoreState(SeeMoreLink);
}

void CSessionWin::releaseBurstMemory()
{
    m_receivedSinceQuiet = 0;
    // The burst's rows far from what is read give back their widgets; the
    // heap is trimmed once those are freed (later, by the event loop).
    if (CSessionView* view = messageView())
        view->releaseFarRows();
#ifdef __GLIBC__
    QTimer::singleShot(0, this, [] { malloc_trim(0); });
#endif
}

void CSessionWin::flash()
{
    if (chatHooks().flashWindow)
        chatHooks().flashWindow(window());
}

void CSessionWin::stopFlash()
{
    if (chatHooks().stopFlashWindow)
        chatHooks().stopFlashWindow(window());
}

// ---- history ----

void CSessionWin::onSeeMore()
{
    if (!m_hasMoreHistory) {
        messageView()->showTopTip(QStringLiteral("没有更早的消息记录!"), SendTipMs);
        return;
    }
    m_messages->setSeeMoreState(SeeMoreLoading);
    if (windowControls().chat().queueHistoryRequest(m_conversation.id, m_oldestMessageId,
                                                   static_cast<SessionType>(m_conversation.belong)))
        ++m_pagesAsked;
}

bool CSessionWin::pageDropped()
{
    m_pagesAsked = std::max(0, m_pagesAsked - 1);
    if (m_pagesToDrop == 0)
        return false;
    --m_pagesToDrop;
    m_messages->setSeeMoreState(m_hasMoreHistory ? SeeMoreLink : SeeMoreNothing);
    return true;
}

bool CSessionWin::isShown(const CMessage& message) const
{
    const CSessionView* view = m_messages->view();
    return view && view->itemById(q(message.id));
}

std::vector<CSessionItem*> CSessionWin::messageRows() const
{
    std::vector<CSessionItem*> rows;
    const CSessionView* view = m_messages->view();
    for (int at = 1; view && at < view->count(); ++at) {
        CSessionItem* row = view->itemAtRow(at);
        if (row && row->type() != ItemTime)
            rows.push_back(row);
    }
    return rows;
}

void CSessionWin::arrangeInTimeOrder(std::vector<TimedRow>& order)
{
    std::stable_sort(order.begin(), order.end(), [](const TimedRow& a, const TimedRow& b) {
        return a.time != b.time ? a.time < b.time : a.rank < b.rank;
    });
    std::vector<CShowMessage::ViewRow> rows;
    rows.reserve(order.size());
    for (const TimedRow& entry : order)
        rows.push_back(entry.row);
    m_messages->arrangeRows(rows);
}

void CSessionWin::onHistoryPage(const std::vector<CMessage*>* page)
{
    if (pageDropped())
        return;
    if (!page || page->empty()) {
        m_hasMoreHistory = false;
        m_messages->setSeeMoreState(SeeMoreNothing);
        return;
    }
    // The newest page the first show asked for may come after the list the
    // pull after login brought, which the view shows already: what it holds
    // then adds nothing, and the view goes back further than the page.
    std::vector<CMessage> fresh;
    fresh.reserve(page->size());
    for (const CMessage* message : *page) {
        if (!isShown(*message))
            fresh.push_back(shownAs(*message));
    }
    if (!fresh.empty()) {
        if (!m_scrollToEndOnPage)
            m_messages->setLoadState(ViewLoading);
        if (!isShown(*page->front()))
            m_oldestMessageId = page->front()->id;
        // Rows of the page newer than the top row shown (a message pushed
        // before the first page came) go among the rows in time order, not
        // above them all.
        const std::vector<CSessionItem*> shown = messageRows();
        const bool above = shown.empty() || std::all_of(fresh.begin(), fresh.end(), [&shown](const CMessage& m) {
            return m.time <= shown.front()->messageTime();
        });
        if (above) {
            for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
                m_messages->createItem(*it, false);
            m_messages->addTimeItem(fresh.front(), false, true);
        } else {
            std::vector<TimedRow> order;
            order.reserve(fresh.size() + shown.size());
            for (const CMessage& message : fresh)
                order.push_back({message.time, 0, {nullptr, &message}});
            for (CSessionItem* row : shown)
                order.push_back({row->messageTime(), 1, {row, nullptr}});
            arrangeInTimeOrder(order);
        }
        for (const CMessage& message : fresh) {
            if (!startsOwnBurnCountdown(message))
                continue;
            if (auto* rich = qobject_cast<CSessionRichItem*>(messageView()->itemById(q(message.id))))
                rich->startBurnCountdown();
        }
        if (m_messages->loadState() == ViewLoading)
            m_messages->setLoadState(ViewLoaded);
    }
    // A page the view held whole still tells where see more goes on from
    // when nothing did yet (its rows came as pushes).
    if (m_oldestMessageId.empty())
        m_oldestMessageId = page->front()->id;
    m_messages->setSeeMoreState(page->size() < 10 ? SeeMoreNothing : SeeMoreLink);
    if (m_scrollToEndOnPage) {
        m_scrollToEndOnPage = false;
        m_messages->forceToEnd();
    }
}

void CSessionWin::onRecentPage(const std::vector<CMessage*>* page)
{
    if (!page || page->empty()) {
        m_messages->setSeeMoreState(SeeMoreNothing);
        return;
    }
    m_messages->setSeeMoreState(SeeMoreLoading);
    const std::vector<CMessage*>& list = *page;
    const std::vector<CSessionItem*> shown = messageRows();
    // What the list holds and the view does not. Older than the top row,
    // when see more goes on from there (the newest page of the store, shown
    // when the window opened while the pull ran), it comes through see more
    // as any stored message does; the rest is shown.
    const bool fromTop = !m_oldestMessageId.empty() && !shown.empty();
    const qint64 floor = fromTop ? shown.front()->messageTime() : std::numeric_limits<qint64>::min();
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!isShown(*list[i])) {
            if (list[i]->time >= floor)
                fresh.push_back(i);
            continue;
        }
        // A message of ours shown as failed (its answer timed out) or still
        // being sent that the server holds after all: shown as sent, with
        // the server's time, so that nobody sends it twice.
        auto* own = qobject_cast<CSessionRichItem*>(m_messages->view()->itemById(q(list[i]->id)));
        if (own && own->sendState() != SendStateNone && list[i]->des == 0 && list[i]->status >= MessageAcked)
            m_messages->refreshItem(*list[i]);
    }
    // A backlog (a day away) is not put into the view whole: the view starts
    // again from the list's newest messages, and the older ones come from
    // the store page by page, as when the window opens. The rows only this
    // client has (a notice, a message that failed or is being sent, a line
    // of its own) stay when newer than the oldest of those.
    const bool restart = fresh.size() > static_cast<std::size_t>(MostRowsAppendedAtOnce);
    const std::size_t cut = restart ? list.size() - MostRowsAppendedAtOnce : 0;
    std::vector<CMessage> made;
    made.reserve(fresh.size());
    for (std::size_t i : fresh) {
        if (i >= cut)
            made.push_back(shownAs(*list[i]));
    }
    qint64 newestShown = std::numeric_limits<qint64>::min();
    for (const CSessionItem* row : shown)
        newestShown = std::max(newestShown, row->messageTime());
    const bool belowAll = std::all_of(made.begin(), made.end(), [newestShown](const CMessage& m) {
        return m.time >= newestShown;
    });
    if (!restart && belowAll) {
        // Newer than every row shown: it follows them, and a reader further
        // up stays where they are.
        std::vector<const CMessage*> rows;
        rows.reserve(made.size());
        for (const CMessage& message : made)
            rows.push_back(&message);
        m_messages->appendItems(rows);
    } else {
        // Among the rows shown (a message pushed before the list came is
        // its newest entry), or a backlog: the view is laid out again in time
        // order, each list entry where the list has it; rows shown keep
        // their widgets. Whatever the person was reading has moved: the view
        // goes to its end.
        QHash<QString, std::size_t> rankOf;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]->id.empty())
                rankOf.insert(q(list[i]->id), i);
        }
        const std::size_t notListed = std::numeric_limits<std::size_t>::max();
        const qint64 cutTime = list[cut]->time;
        std::vector<TimedRow> order;
        order.reserve(shown.size() + made.size());
        for (CSessionItem* row : shown) {
            const std::size_t rank = row->id().isEmpty() ? notListed : rankOf.value(row->id(), notListed);
            const qint64 time = rank != notListed ? list[rank]->time : row->messageTime();
            if (restart && (time < cutTime || (time == cutTime && rank < cut)))
                continue;
            order.push_back({time, rank, {row, nullptr}});
        }
        std::size_t next = 0;
        for (std::size_t i : fresh) {
            if (i >= cut) {
                order.push_back({made[next].time, i, {nullptr, &made[next]}});
                ++next;
            }
        }
        arrangeInTimeOrder(order);
        m_messages->forceToEnd();
        m_scrollToEndOnPage = false;
    }
    if (restart) {
        // Pages asked for before would go above rows they no longer join.
        m_pagesToDrop = m_pagesAsked;
        m_hasMoreHistory = true;
        m_oldestMessageId = list[cut]->id;
    } else if (m_oldestMessageId.empty()) {
        // Rows shown before stay above the list: see more goes on from them.
        m_oldestMessageId = list.front()->id;
    }
    m_messages->setSeeMoreState(list.size() < 10 && !restart ? SeeMoreNothing : SeeMoreLink);
    if (m_scrollToEndOnPage) {
        m_scrollToEndOnPage = false;
        m_messages->forceToEnd();
    }
}

// ---- group members ----

void CSessionWin::updateMembers(const CGroupMember* member)
{
    if (!isGroup())
        return;
    CGroup group;
    if (!windowControls().contacts().getGroup(group, m_conversation.id, false) || group.members.empty())
        return;
    CCommonList* list = memberList();
    const QString icon = ChatLook::imageRoot() + QStringLiteral("/sessionWin/groupMember.png");
    // The row of a member at a place of the list (-1: at its end), made when
    // missing; its name follows the member's.
    const auto addOrName = [list, &icon](const CGroupMember& entry, int position) {
        const QString id = q(entry.id);
        CCommonListItem* row = list->itemById(id);
        if (!row) {
            auto* head = new CSimpleHeadItem;
            head->setId(id);
            head->setHeadSize(13, 14);
            head->setItemHeight(24);
            head->setTextFontSize(12);
            head->setHeadImage(icon, false);
            if (position < 0)
                list->addItem(head);
            else
                list->insertItem(position, head);
            row = head;
        } else if (position >= 0 && list->row(row) > position) {
            list->moveItem(row, position);
        } else if (position >= 0 && list->row(row) < position) {
            return false; // listed twice: the first place holds
        }
        if (row->text() != q(entry.name))
            row->setText(q(entry.name));
        return true;
    };
    if (member) {
        addOrName(*member, -1);
    } else {
        // A change of the group touches only the rows of the members
        // concerned: in a group of hundreds the list keeps its rows, its
        // scroll position and its search, and is laid out once.
        const CListWidget::RowBatch batch(list);
        QSet<QString> listed;
        for (const CGroupMember* entry : group.members) {
            if (entry)
                listed.insert(q(entry->id));
        }
        for (CCommonListItem* row : list->items()) {
            if (!listed.contains(row->id()))
                list->removeItem(row);
        }
        int position = 0;
        for (const CGroupMember* entry : group.members) {
            if (entry && addOrName(*entry, position))
                ++position;
        }
        if (!memberSearchBar()->text().isEmpty())
            list->filterBySearchKey(memberSearchBar()->text());
    }
    memberCountLabel()->setText(QStringLiteral("群成员(%1)").arg(group.count));
}

// The window's icon and the picture of the title's drop panel are the
// conversation's avatar; the panel's picture follows later downloads through
// the avatar registry, the icon through the head-image notification.
void CSessionWin::showConversationAvatar()
{
    CPhoto photo;
    loadHeadPhoto(q(m_conversation.id), isGroup() ? 1 : 0, &photo);
    setAvatarIcon(qvariant_cast<QImage>(photo.image));
    if (CHeadWidgetManagerEx* heads = CHeadWidgetManagerEx::instanceEx())
        heads->setSessionHead(titleHeadWidget(), &m_conversation);
}

void CSessionWin::setAvatarIcon(const QImage& image)
{
    if (!image.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

// ---- notifications ----

void CSessionWin::appendMessage(const CMessage& message)
{
    m_messages->createItem(message, true);
    m_messages->forceToEnd();
}

void CSessionWin::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                         CDataBase* payload)
{
    namespace M = UiNotifyModule;
    const std::wstring& id = m_conversation.id;
    switch (module) {
    case M::HeadImage:
        if (subCode == UiNotifyResult::Succeeded && text == id && payload && payload->kind == KindPhoto)
            setAvatarIcon(qvariant_cast<QImage>(static_cast<const CPhoto*>(payload)->image));
        return;
    case M::UserChanged:
    case M::GroupChanged: {
        if (subCode != 2)
            return;
        if (module == M::GroupChanged) {
            auto* group = uiPayload<CGroup>(module, subCode, payload);
            if (!group || group->id != id || !isGroup())
                return;
            // Listed as a member again (invited back after being taken
            // out): the window may send again.
            if (m_groupGone && listsCurrentUser(*group)) {
                m_groupGone = false;
                CSessionOperTip* tip = messageView()->bottomTip();
                if (tip && tip->text() == goneTipText())
                    tip->hide();
            }
            if (m_groupGone)
                return;
            m_conversation.name = group->name;
            setTitle(q(group->name));
            setTitleCount(group->count);
            updateMembers(nullptr);
            setGroupNotice(q(group->intro));
        } else {
            auto* user = uiPayload<CUser>(module, subCode, payload);
            if (!user || user->id != id || isGroup())
                return;
            m_conversation.name = user->name;
            setTitle(q(user->name));
            setSendEnabled(windowControls().contacts().canTalkTo(id));
        }
        return;
    }
    case M::HistoryPage:
    case M::LastContactsLoaded: {
        if (subCode == 0) {
            if (module == M::HistoryPage && text == id && pageDropped())
                return;
            m_messages->setSeeMoreState(SeeMoreNothing);
            return;
        }
        if (subCode != 2 || text != id)
            return;
        const std::vector<CMessage*> page = uiPayloadEntries<CMessage>(module, subCode, payload);
        if (module == M::HistoryPage) {
            onHistoryPage(&page);
            return;
        }
        onRecentPage(&page);
        if (isActiveAndVisible()) {
            markRead(true);
        } else {
            CSession fresh;
            if (windowControls().chat().getSession(id, fresh) && fresh.unread > 0)
                flash();
        }
        return;
    }
    case M::MessageReceived: {
        auto* message = uiPayload<CMessage>(module, subCode, payload);
        if (!message || message->sessionId() != id)
            return;
        const bool active = isActiveAndVisible();
        if ((active && isEditFocused()) || (active && !isSendEnabled())) {
            // Read here: whatever came before in the run is read too.
            m_readDue = true;
            m_flashDue = false;
            m_conversation.unread = 0;
        } else {
            ++m_conversation.unread;
            m_flashDue = true;
        }
        // A burst comes a tick of the bus at a time: the view goes to its
        // end once for the tick, not once a message.
        m_messages->appendScrollingSoon(*message);
        ++m_receivedSinceQuiet;
        m_settleAfterRun.ask();
        return;
    }
    case M::SessionsChanged:
        // A burn-after-reading message burnt (read here, or on another
        // device of this account) is gone from the store: its row and its
        // viewer go too.
        if (subCode == UiNotifyResult::Succeeded && text == id && !text2.empty()) {
            if (auto* viewer = qobject_cast<CBaseShowBurnMsgWin*>(findChildWindow(q(text2))))
                viewer->close();
            // As when its countdown ends here: the time row it was given
            // goes with it.
            CSessionView* view = messageView();
            if (CSessionItem* row = view->itemById(q(text2))) {
                if (auto* above = qobject_cast<CSessionTimeItem*>(view->itemAtRow(view->rowOfItem(row) - 1)))
                    view->deleteItemWidget(above);
            }
            m_messages->deleteItemById(q(text2));
        }
        return;
    case M::MessageAcked: {
        auto* message = uiPayload<CMessage>(module, subCode, payload);
        if (!message || message->sessionId() != id)
            return;
        if (subCode == 0) {
            m_messages->refreshItem(*message);
            if (!text2.empty())
                messageView()->showBottomTip(q(text2), FailTipMs);
        } else if (subCode == 2) {
            if (message->attachment && message->attachment->kind == MsgRecall) {
                m_messages->createItem(*message, true);
            } else {
                m_messages->renameItem(q(text), q(message->id));
                m_messages->refreshItem(*message);
            }
        }
        return;
    }
    case M::MessageAdded: {
        auto* message = uiPayload<CMessage>(module, subCode, payload);
        if (isActiveAndVisible())
            markRead(true);
        if (!message || message->sessionId() != id)
            return;
        appendMessage(*message);
        if (message->attachment && message->attachment->kind == MsgFile && message->des == 0
            && message->status == MessageAcked && message->callback == 1) {
            if (auto* rich = qobject_cast<CSessionRichItem*>(messageView()->itemById(q(message->id))))
                rich->startBurnCountdown();
        }
        return;
    }
    case M::FileOffered:
    case M::FileAccepted:
    case M::FileCancelled:
    case M::FileGoesOffline: {
        // The rows themselves follow these on the transfer side; an offer
        // that comes while the person looks at this window counts as read.
        auto* record = uiPayload<CFileInfo>(module, subCode, payload);
        if (record && record->des && isActiveAndVisible())
            markRead(true);
        return;
    }
    case M::MembersAdded:
    case M::MembersRemoved:
        if (subCode == 2 && text == id && !m_groupGone)
            updateMembers(nullptr);
        return;
    case M::GroupRemoved:
    case M::GroupQuit:
        if (subCode == UiNotifyResult::Succeeded && text == id && isGroup())
            showGroupGone(module);
        return;
    case M::RemoteMessage:
    case M::RemoteRequested:
    case M::RemoteAccepted:
    case M::RemoteRefused:
    case M::RemoteCancelled:
    case M::RemoteEnded:
        onRemoteNotify(module, text, text2);
        return;
    default:
        return;
    }
}

// ---- window tools ----

void CSessionWin::showGroupGone(int module)
{
    if (m_groupGone)
        return;
    m_groupGone = true;
    // The members are no longer the user's to see.
    memberList()->clear();
    memberCountLabel()->setText(QStringLiteral("群成员(0)"));
    setTitleCount(0);
    CMessage line;
    line.time = QDateTime::currentMSecsSinceEpoch();
    line.targetId = m_conversation.id;
    line.belong = m_conversation.belong;
    line.des = 1;
    auto* prompt = new CMsgPrompt;
    prompt->text = module == UiNotifyModule::GroupQuit ? L"你已退出该群聊" : L"该群聊已解散，或你已被移出该群聊";
    line.setAttachment(prompt);
    appendMessage(line);
}

QString CSessionWin::goneTipText()
{
    return QStringLiteral("你已不在该群聊中，无法发送消息");
}

bool CSessionWin::listsCurrentUser(const CGroup& group)
{
    CUser me;
    if (!windowControls().account().getCurrentUser(me) || me.id.empty())
        return false;
    for (const CGroupMember* member : group.members) {
        if (member && member->id == me.id)
            return true;
    }
    return false;
}

bool CSessionWin::refuseWhileGroupGone()
{
    if (!m_groupGone)
        return false;
    messageView()->showBottomTip(goneTipText(), FailTipMs);
    return true;
}

void CSessionWin::showUnavailable()
{
    messageView()->showTopTip(chatNotAvailableText(), SendTipMs);
}

void CSessionWin::onTitleClicked(int)
{
    if (m_conversation.belong == SessionUser) {
        if (chatHooks().showPersonalDataWin)
            chatHooks().showPersonalDataWin(q(m_conversation.id));
        else
            showUnavailable();
    } else if (isGroup() && !refuseWhileGroupGone()) {
        openGroupSettings();
    }
}

void CSessionWin::onTiTileCBxSChanged(int state)
{
    if (m_conversation.belong == SessionUser) {
        CBaseSessionWin::onTiTileCBxSChanged(state);
        return;
    }
    if (state == Qt::Checked)
        openGroupSettings();
}

void CSessionWin::openGroupSettings()
{
    if (!m_groupSettingsWin) {
        if (!chatHooks().showGroupSettings) {
            setTitleArrowChecked(false);
            showUnavailable();
            return;
        }
        m_groupSettingsWin = chatHooks().showGroupSettings(q(m_conversation.id));
        if (!m_groupSettingsWin)
            return;
        connect(m_groupSettingsWin, SIGNAL(winClose(QWidget*)), this, SLOT(onCloseGroupSet(QWidget*)));
        connect(m_groupSettingsWin, &QObject::destroyed, this, [this]() { onCloseGroupSet(nullptr); });
    }
    m_groupSettingsWin->show();
    m_groupSettingsWin->activateWindow();
    setTitleArrowEnabled(false);
    // Over the window it was asked from: the chat window when split, the
    // main window when embedded.
    centerWindow(m_groupSettingsWin, window());
}

void CSessionWin::onCloseGroupSet(QWidget*)
{
    m_groupSettingsWin = nullptr;
    setTitleArrowEnabled(true);
    setTitleArrowChecked(false);
}

void CSessionWin::onAddMemberBtnClicked(bool)
{
    if (!chatHooks().createGroupChat) {
        showUnavailable();
        return;
    }
    CUser me;
    windowControls().account().getCurrentUser(me);
    const QStringList members = {q(me.id), q(m_conversation.id)};
    chatHooks().createGroupChat(members, q(me.name) + QLatin1Char(',') + q(m_conversation.name), this);
}

void CSessionWin::onBtnGroupShareClicked(bool)
{
    const QString name = QStringLiteral("CGroupShareWin") + q(m_conversation.id);
    if (!chatHooks().makeGroupShareWin) {
        showUnavailable();
        return;
    }
    QWidget* win = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (windowKey(top) == name) {
            win = top;
            break;
        }
    }
    if (!win) {
        win = chatHooks().makeGroupShareWin(q(m_conversation.id), q(m_conversation.name), true);
        if (!win)
            return;
        setWindowKey(win, name);
        win->setAttribute(Qt::WA_DeleteOnClose);
        centerWindow(win, this);
    }
    win->show();
    win->raise();
    win->activateWindow();
}

void CSessionWin::onBtnShowHistoryClicked(bool)
{
    if (chatHooks().showMessageHistory)
        chatHooks().showMessageHistory(q(m_conversation.id), m_conversation.belong, this);
    else
        showUnavailable();
}

void CSessionWin::onHeadClicked(const QString& id)
{
    if (id.isEmpty() || !chatHooks().showPersonalDataWin) {
        if (!id.isEmpty())
            showUnavailable();
        return;
    }
    chatHooks().showPersonalDataWin(id);
}

void CSessionWin::onReceiveFileBtnClicked(const QString& id)
{
    // The received file goes to the download folder under a safe free name
    // (the core chooses it); its row follows the transfer reports.
    CMessage message;
    if (!m_messages->getMessage(message, id))
        return;
    windowControls().chat().downloadAttachment(message, std::wstring(), AttachmentPart::Full);
    m_messages->refreshItem(message);
}

void CSessionWin::onItemClicked(const QString& id)
{
    CMessage message;
    if (!m_messages->getMessage(message, id) || !message.attachment)
        return;
    const bool receivedBurn = message.callback == 1 && message.des;
    switch (message.attachment->kind) {
    case MsgVideo:
        // A burning video counts down once the player starts it.
        openVideo(message);
        return;
    case MsgPosition:
        openLocation(message);
        if (receivedBurn)
            startItemCountdown(id);
        return;
    case MsgImage:
        openImage(message);
        return;
    case MsgText:
    case MsgFile:
        if (receivedBurn)
            openBurnViewer(message);
        return;
    default:
        return;
    }
}

void CSessionWin::onFullTextAsked(const QString& id)
{
    const QString key = QStringLiteral("fulltext:") + id;
    auto* viewer = qobject_cast<CFullTextWin*>(findChildWindow(key));
    if (!viewer) {
        CMessage message;
        if (!m_messages->getMessage(message, id) || !message.attachment) {
            messageView()->showBottomTip(QStringLiteral("该消息已不在本机"), FailTipMs);
            return;
        }
        viewer = new CFullTextWin;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        setWindowKey(viewer, key);
        const QString from = message.des ? q(message.sourceName) : QStringLiteral("我");
        viewer->showText(q(message.attachment->text), from.isEmpty() ? q(m_conversation.name) : from);
    }
    viewer->showAndActive();
}

void CSessionWin::openBurnViewer(const CMessage& message)
{
    const QString id = q(message.id);
    auto* viewer = qobject_cast<CBaseShowBurnMsgWin*>(findChildWindow(id));
    if (!viewer) {
        const bool text = message.attachment->kind == MsgText;
        CShowBurnMsgWin* made = new CShowBurnMsgWin;
        made->setAttribute(Qt::WA_DeleteOnClose);
        setWindowKey(made, id);
        if (text) {
            made->showText(message.attachment->text);
            made->setTipText(QStringLiteral("%1悄悄对你说").arg(q(m_conversation.name)));
            startItemCountdown(id);
            // The text is shown no longer than its row: it goes when the row
            // is deleted or this window is, before the countdown's end too.
            if (QWidget* row = messageView()->itemById(id))
                connect(row, &QObject::destroyed, made, &QWidget::close);
        } else {
            made->setConversation(m_conversation);
            made->setMessageId(message.id);
            made->setSessionView(messageView());
            made->setTipText(QStringLiteral("%1悄悄向你发送文件").arg(q(m_conversation.name)));
            windowControls().chat().downloadAttachment(message, std::wstring(), AttachmentPart::Full);
        }
        viewer = made;
    }
    viewer->showAndActive();
}

void CSessionWin::openImage(const CMessage& message)
{
    const QString thumbnail = q(message.attachLocalPath(true));
    if (!thumbnail.isEmpty() && !QFileInfo(thumbnail).isFile())
        windowControls().chat().downloadAttachment(message, std::wstring(), AttachmentPart::Thumbnail);
    if (!chatHooks().showPhotoBrowser) {
        showUnavailable();
        return;
    }
    chatHooks().showPhotoBrowser(message);
}

void CSessionWin::openLocation(const CMessage& message)
{
    // Only a checked http(s) address is opened in the browser.
    const QString url = q(windowControls().chat().locationUrl(message));
    if (url.isEmpty() || !chatHooks().openUrl || !chatHooks().openUrl(url))
        messageView()->showTopTip(QStringLiteral("无法打开此位置"), SendTipMs);
}

void CSessionWin::openVideo(const CMessage& message)
{
    const QString thumbnail = q(message.attachLocalPath(true));
    if (!thumbnail.isEmpty() && !QFileInfo(thumbnail).isFile())
        windowControls().chat().downloadAttachment(message, std::wstring(), AttachmentPart::Thumbnail);
    if (!chatHooks().showVideoPlayer) {
        showUnavailable();
        return;
    }
    chatHooks().showVideoPlayer(message);
}

void CSessionWin::startItemCountdown(const QString& messageId)
{
    CMessage message;
    if (!m_messages->getMessage(message, messageId) || message.callback != 1)
        return;
    if (auto* item = qobject_cast<CSessionRichItem*>(messageView()->itemById(messageId)))
        item->startBurnCountdown();
}
