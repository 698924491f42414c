/*
 * Fills the message view one page at a time. Opening the conversation and the view's seeMore
 * signal both end in the same insert step, which uses the id of the oldest message shown as the
 * key for the next request. That step also decides from the page's length whether the see-more row
 * still offers a link.
 */
#include "ui/chat/SessionPager.h"

#include "network/controller/api/IWindowControls.h"
#include "ui/chat/SessionSeeMoreItem.h"
#include "ui/chat/SessionView.h"
#include "ui/chat/ShowMessage.h"

CSessionPager::CSessionPager(CShowMessage* show, IChatControl* chat, QObject* parent)
    : QObject(parent)
    , m_show(show)
    , m_chat(chat)
{
    if (m_show && m_show->view())
        connect(m_show->view(), &CSessionView::seeMore, this, &CSessionPager::onSeeMore);
}

IChatControl& CSessionPager::chat() const
{
    return m_chat ? *m_chat : windowControls().chat();
}

int CSessionPager::showNewestPage()
{
    m_oldestId.clear();
    m_hasOlder = true;
    const int shown = insertPage(true);
    if (m_show)
        m_show->forceToEnd();
    return shown;
}

int CSessionPager::onSeeMore()
{
    // While a page is going in, m_oldestId still holds the old key, so a second request would
    // fetch the same messages again; m_loading turns it away.
    if (!m_show || !m_show->view() || m_loading)
        return 0;
    if (!m_hasOlder) {
        m_show->view()->showTopTip(QCoreApplication::translate("CSessionPager", "没有更早的消息记录!"), 1500);
        return 0;
    }
    m_show->setLoadState(ViewLoading);
    m_show->setSeeMoreState(SeeMoreLoading);
    const int added = insertPage(false);
    m_show->setLoadState(ViewLoaded);
    m_show->view()->viewport()->update();
    return added;
}

int CSessionPager::insertPage(bool newest)
{
    if (!m_show || !m_show->view())
        return 0;
    m_loading = true;
    EntityList<CMessage> page;
    const CSession& session = m_show->session();
    // Without a key, "newer" gives the newest page; older pages run back
    // from the oldest message shown.
    chat().getMessagePage(page, session.id, static_cast<SessionType>(session.belong), newest ? std::wstring() : m_oldestId,
                          newest ? PageDirection::Newer : PageDirection::Older, PageSize, MsgNone);
    // The page comes oldest first; each row goes in just below the see-more
    // row, so the newest goes first.
    for (auto it = page.rbegin(); it != page.rend(); ++it)
        m_show->createItem(**it, false);
    // An empty page leaves the key where it was.
    if (!page.empty()) {
        m_show->addTimeItem(*page.front(), false, true);
        m_oldestId = page.front()->id;
    }
    // With 12 messages in all, the first page returns 12, which is at least 10, so the link stays;
    // the next request returns 0 and the link goes.
    m_hasOlder = static_cast<int>(page.size()) >= SeeMoreThreshold;
    m_show->setSeeMoreState(m_hasOlder ? SeeMoreLink : SeeMoreNothing);
    m_loading = false;
    return static_cast<int>(page.size());
}
