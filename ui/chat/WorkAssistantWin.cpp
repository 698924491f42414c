/*
 * Shows one application-notice conversation and keeps its unread count in step with the store. The
 * first show queues a history request; the answer arrives later through notify(), which hands the
 * page to showPage(). Messages that arrive afterwards are added one by one by the same notify().
 * Clicks and the context menu work on the rows through the message view, and m_conversation is the
 * window's own copy of the session.
 */
#include "ui/chat/WorkAssistantWin.h"
#include "foundation/StringUtil.h"

#include "model/Message.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/NoticeLink.h"
#include "ui/chat/SessionRichLinkItem.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"
#include "ui/kit/Menu.h"

#include <QCursor>
#include <QUrl>


CWorkAssistantWin::CWorkAssistantWin(const QString& id, QWidget* parent, Qt::WindowFlags flags)
    : CBaseWorkAssistantWin(parent, flags), CUIObservable(true)
{
    setIdProperty(this, id);
    m_conversation.id = id.toStdWString();
    m_conversation.belong = SessionAppRemind;
    CSession session;
    // A session the store does not have leaves the id and SessionAppRemind set above, which is
    // what onSeeMore() needs for its request. The record must be settled before init() is given
    // it.
    if (windowControls().chat().getSession(m_conversation.id, session)) {
        m_conversation = session;
        setTitleText(q(session.name));
    }
    m_messages = std::make_unique<CShowMessage>();
    m_messages->init(messageView(), m_conversation);
}

CWorkAssistantWin::~CWorkAssistantWin() = default;

void CWorkAssistantWin::markRead()
{
    // The local count is cleared together with the stored one, because showEvent() and
    // onActivated() test the local one to decide whether to call this again.
    m_conversation.unread = 0;
    windowControls().chat().setUnread(m_conversation.id, 0);
    if (chatHooks().stopFlashWindow)
        chatHooks().stopFlashWindow(window());
}

void CWorkAssistantWin::onFirstShow()
{
    CBaseWorkAssistantWin::onFirstShow();
    onSeeMore();
}

void CWorkAssistantWin::showEvent(QShowEvent* event)
{
    CBaseWorkAssistantWin::showEvent(event);
    if (m_conversation.unread > 0 && isVisible())
        markRead();
}

void CWorkAssistantWin::onActivated()
{
    if (m_conversation.unread > 0 && isVisible())
        markRead();
}

void CWorkAssistantWin::onSeeMore()
{
    // showPage() clears m_initialLoad, so once a page with entries has been shown no further one
    // is asked for. An empty page stops requests through m_hasMore instead, and the loading state
    // keeps a second request from being queued while one is running.
    if (m_messages->seeMoreState() == SeeMoreLoading || !m_hasMore || !m_initialLoad)
        return;
    m_messages->setSeeMoreState(SeeMoreLoading);
    windowControls().chat().queueHistoryRequest(m_conversation.id, std::wstring(),
                                               static_cast<SessionType>(m_conversation.belong));
}

void CWorkAssistantWin::showPage(const std::vector<CMessage*>* page)
{
    // This check also guards page->back() below, which must not be called on an empty vector.
    if (!page || page->empty()) {
        m_hasMore = false;
        m_messages->setSeeMoreState(SeeMoreNothing);
        return;
    }
    m_messages->setSeeMoreState(SeeMoreLoading);
    if (!m_initialLoad)
        m_messages->setLoadState(ViewLoading);
    for (const CMessage* message : *page)
        m_messages->createItem(*message, false);
    m_messages->addTimeItem(*page->back(), false, true);
    m_initialLoad = false;
    m_messages->forceToTop();
    m_messages->setSeeMoreState(SeeMoreNothing);
    // Only a page after the first one sets ViewLoading above, so on the first page this changes
    // the state only if it was already ViewLoading.
    if (m_messages->loadState() == ViewLoading)
        m_messages->setLoadState(ViewLoaded);
}

void CWorkAssistantWin::onItemClicked(const QString& id)
{
    IWindowControls& controls = windowControls();
    // The link is opened only after the store has accepted the read status; on failure the badge
    // stays as well.
    if (!controls.chat().setMessageStatus(m_conversation.id, id.toStdWString(), MessageRead))
        return;
    // Null when the row is gone or is of another kind, which has neither badge nor link.
    auto* row = qobject_cast<CSessionRichLinkItem*>(messageView()->itemById(id));
    if (!row)
        return;
    row->setNewBadgeVisible(false);
    const QUrl appServer(q(controls.account().serverAppUrl()));
    // The application server's host is handed over as the list of hosts, and the lambda lets the
    // resolver ask for an application's address. Only link.url, not the row's raw text, is passed
    // on to be opened.
    const NoticeLink link = resolveNoticeLink(
        row->url(),
        [&controls](const QString& raw) {
            return q(controls.extras().appUrl(raw.toStdWString(), std::wstring()));
        },
        QStringList{appServer.host()});
    if (!link.allowed) {
        messageView()->showTopTip(QStringLiteral("该链接无法打开"), 1500);
        return;
    }
    // Nothing on this desktop opens web addresses: said where the person clicked.
    if (!chatHooks().openUrl || !chatHooks().openUrl(link.url))
        messageView()->showTopTip(QStringLiteral("无法打开此链接：系统中没有可以打开网址的程序"), 3000);
}

void CWorkAssistantWin::onItemContextMenu()
{
    CMenu menu;
    QAction* remove = menu.addAction(QStringLiteral("删除"));
    connect(remove, &QAction::triggered, this, &CWorkAssistantWin::onActionDel);
    // exec() blocks until the menu closes, so the menu can live on the stack and onActionDel()
    // runs while it still exists.
    menu.exec(QCursor::pos());
}

void CWorkAssistantWin::onActionDel(bool)
{
    CSessionItem* row = messageView()->contextItem();
    if (row && row->type() == ItemRichLink)
        m_messages->deleteItem(row);
}

void CWorkAssistantWin::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                               CDataBase* payload)
{
    namespace M = UiNotifyModule;
    switch (module) {
    case M::SessionsChanged: {
        auto* session = uiPayload<CSession>(module, subCode, payload);
        if (subCode == 2 && session && session->id == m_conversation.id) {
            m_conversation = *session;
            setTitleText(q(session->name));
        }
        return;
    }
    case M::HistoryPage:
    case M::LastContactsLoaded: {
        // The request failed: leaving the loading state while m_hasMore and m_initialLoad stay
        // true lets a later onSeeMore() ask again.
        if (subCode == 0) {
            m_messages->setSeeMoreState(SeeMoreNothing);
            return;
        }
        // Pages for other conversations come through the same notification; text carries the
        // conversation id.
        if (subCode != 2 || text != m_conversation.id)
            return;
        const std::vector<CMessage*> page = uiPayloadEntries<CMessage>(module, subCode, payload);
        showPage(&page);
        return;
    }
    case M::MessageReceived: {
        auto* message = uiPayload<CMessage>(module, subCode, payload);
        if (!message || message->sessionId() != m_conversation.id)
            return;
        // A notice seen at once is marked read. Otherwise the count grows, say from 2 to 3, and
        // the window flashes until showEvent() or onActivated() finds the count above zero and
        // calls markRead().
        if (isActiveAndVisible()) {
            markRead();
        } else {
            ++m_conversation.unread;
            if (chatHooks().flashWindow)
                chatHooks().flashWindow(window());
        }
        m_messages->createItem(*message, false);
        m_messages->forceToTop();
        return;
    }
    default:
        return;
    }
}
