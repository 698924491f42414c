/*
 * Fills the message, file, picture and search lists of one conversation's history and carries out
 * the actions on their rows. A paging, date or jump request raises its list's generation, reads
 * the store on a one-thread pool and comes back to the GUI thread to build rows. Paging edges,
 * button flags and generations live in dynamic properties of the lists, so the tabs page
 * independently. Search differs: its answer arrives through notify, and its pages are cut from the
 * held hits. Saving, opening and clicking read the message afresh from the store by its id.
 */
#include "ui/chat/MsgHistoryShowBox.h"
#include "foundation/StringUtil.h"

#include "foundation/SafeOpen.h"

#include "foundation/DesktopShell.h"
#include "foundation/FileUtil.h"
#include "foundation/SafeFileName.h"
#include "foundation/TimeUtil.h"
#include "foundation/gui/UserDialogs.h"
#include "foundation/gui/WindowHelpers.h"
#include "model/MsgAttach.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IChatControl.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/ChatHooks.h"
#include "ui/chat/ChatSettings.h"
#include "ui/chat/HistoryHighlight.h"
#include "ui/chat/HistoryView.h"
#include "ui/chat/SessionTextItem.h"
#include "ui/kit/ItemStyle.h"
#include "ui/kit/Menu.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/StyleManager.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace {

// An absent attachment reads as MsgNone, a kind addMessageItem does not list, so callers can
// compare kinds without a null test.
int attachKind(const CMessage& message)
{
    return message.attachment ? message.attachment->kind : MsgNone;
}

QString attachText(const CMessage& message)
{
    return message.attachment ? q(message.attachment->text) : QString();
}

qint64 attachLength(const CMessage& message)
{
    return message.attachment ? static_cast<qint64>(message.attachment->length) : 0;
}

// A received burn-after-reading message stays in the store only until it is
// read in its viewer: here it is never shown, copied, saved or opened.
bool isUnreadBurn(const CMessage& message)
{
    // Both conditions are needed: des marks a received message, so a burn message the user sent
    // has it false and stays readable here.
    return message.callback == 1 && message.des;
}

QString burnPlaceholderText()
{
    return QStringLiteral("[阅后即焚]");
}

// The box is shown by a hook that may not be set; without it the text is dropped and the caller
// goes on as usual.
void tell(QWidget* parent, const QString& title, const QString& text)
{
    if (chatHooks().showMessage)
        chatHooks().showMessage(parent, title, text);
}

} // namespace

CMsgHistoryShowBox::CMsgHistoryShowBox(QWidget* parent) : CBaseMsgHistoryShowBox(parent), CUIObservable(true)
{
    // The page size is a dynamic property read afresh for a request, so a change takes effect from
    // the next page on. hitPageCount and showHitPage guard it against zero by taking at least 1.
    setProperty("entries", PageSize);
    // One thread runs the reads one after another. A newer request therefore waits for an older
    // one, even when the older one's result will be dropped.
    m_pool.setMaxThreadCount(1);
}

CMsgHistoryShowBox::~CMsgHistoryShowBox()
{
    // The reads use the window controls; none outlives the panel.
    m_pool.waitForDone();
}

// ---- conversation and paging marks --------------------------------------------

void CMsgHistoryShowBox::selectConversation(const QString& id, int kind)
{
    // Raising the generations in here makes reads still under way for the former conversation drop
    // their results. Mode 4 below then reads the newest page.
    clearPages();
    m_conversationId = id.toStdWString();
    m_kind = kind;
    selectTab(0);
    loadPage(4);
}

void CMsgHistoryShowBox::clearPages()
{
    for (CHistoryView* view : {messageView(), fileView(), imageView()}) {
        bumpGeneration(view);
        view->clearItems();
        view->setProperty("firstRecord", QString());
        view->setProperty("lastRecord", QString());
    }
    // With no keyword awaited, notify ignores a search answer that is still on its way for the
    // former conversation.
    m_searchKeyword.clear();
    clearSearchText();
    setFlags(currentView(), false, false);
    setDateText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

QString CMsgHistoryShowBox::firstRecord() const
{
    CHistoryView* view = currentView();
    return view ? view->property("firstRecord").toString() : QString();
}

QString CMsgHistoryShowBox::lastRecord() const
{
    CHistoryView* view = currentView();
    return view ? view->property("lastRecord").toString() : QString();
}

void CMsgHistoryShowBox::setFirstRecord(const QString& id)
{
    if (CHistoryView* view = currentView())
        view->setProperty("firstRecord", id);
}

void CMsgHistoryShowBox::setLastRecord(const QString& id)
{
    if (CHistoryView* view = currentView())
        view->setProperty("lastRecord", id);
}

// The buttons are shared by the tabs while the flags are kept per list, so a tab switch can put
// them back through followFlags. First and Previous follow one flag, Next and Last the other; a
// null view still sets the buttons.
void CMsgHistoryShowBox::setFlags(CHistoryView* view, bool isFirstPage, bool lastPage)
{
    if (view) {
        view->setProperty("isFirstPage", isFirstPage);
        view->setProperty("lastPage", lastPage);
    }
    setFirstPageEnabled(!isFirstPage);
    setPrevPageEnabled(!isFirstPage);
    setNextPageEnabled(!lastPage);
    setLastPageEnabled(!lastPage);
}

void CMsgHistoryShowBox::followFlags(CHistoryView* view)
{
    // A list whose flags were not set yet reads both as false, which leaves the four buttons
    // enabled.
    if (!view)
        return;
    setFlags(view, view->property("isFirstPage").toBool(), view->property("lastPage").toBool());
}

// Takes the list to run from oldest to newest, so its ends are the edges for Previous and Next: a
// page of messages 21 to 40 gives firstRecord 21 and lastRecord 40. An empty page changes nothing
// here; loadPage settles the edges itself.
void CMsgHistoryShowBox::setRecords(CHistoryView* view, const EntityList<CMessage>& list)
{
    if (list.empty())
        return;
    view->setProperty("firstRecord", q(list.front()->id));
    view->setProperty("lastRecord", q(list.back()->id));
}

// Has to be called before runQuery, which notes the number its result must still match. An unset
// property reads as 0, so the first call gives 1.
void CMsgHistoryShowBox::bumpGeneration(CHistoryView* view)
{
    view->setProperty("queryGen", view->property("queryGen").toInt() + 1);
}

bool CMsgHistoryShowBox::readMessage(CMessage& out, const QString& messageId)
{
    return windowControls().chat().getMessage(out, m_conversationId, messageId.toStdWString(),
        static_cast<SessionType>(m_kind));
}

// ---- reads off the GUI thread -------------------------------------------------

void CMsgHistoryShowBox::runQuery(CHistoryView* view, Query query,
    std::function<void(CHistoryView*, const Page&)> done)
{
    // The controller's address and the query are copied into the worker, which touches no widget.
    // A query must keep to that and work from values copied beforehand.
    IChatControl* chat = &windowControls().chat();
    const int generation = view->property("queryGen").toInt();
    ++m_pending;
    auto* watcher = new QFutureWatcher<Page>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, view, generation, done] {
        // Counted down before the generation test, so a dropped result does not leave the count
        // raised.
        --m_pending;
        const Page page = watcher->result();
        watcher->deleteLater();
        // If a list stood at 5 when a read began and Next is pressed meanwhile, the list stands at
        // 6: the result marked 5 is dropped here, without pageShown, and the one marked 6 fills
        // the list.
        if (view->property("queryGen").toInt() != generation)
            return; // a later read of this list, or another conversation
        done(view, page);
        emit pageShown();
    });
    // The signal is connected before the future is set, so a read that ends at once is still
    // noticed. The page travels as a shared pointer, so the messages are not copied on the way
    // back.
    watcher->setFuture(QtConcurrent::run(&m_pool, [chat, query] {
        auto page = std::make_shared<EntityList<CMessage>>();
        query(*chat, *page);
        return page;
    }));
}

// Mode 0 is the newest page, 1 the next newer one, 2 the next older one, 3 the oldest, and another
// value, such as 4, the opening read of a list. Without a key the direction picks the end: Newer
// gives the newest page and Older the oldest. The button flags are set ahead of the read and
// corrected when the page comes back empty.
void CMsgHistoryShowBox::loadPage(int mode)
{
    CHistoryView* view = currentView();
    if (!view)
        return;
    setShowState(ShowLoading);
    QString key;
    const bool older = mode == 2 || mode == 3;
    // Changes the First and Previous pair alone; setFlags would also overwrite Next and Last,
    // which some modes leave as they were.
    const auto setFirst = [this, view](bool isFirstPage) {
        view->setProperty("isFirstPage", isFirstPage);
        setFirstPageEnabled(!isFirstPage);
        setPrevPageEnabled(!isFirstPage);
    };
    const auto setLast = [this, view](bool lastPage) {
        view->setProperty("lastPage", lastPage);
        setNextPageEnabled(!lastPage);
        setLastPageEnabled(!lastPage);
    };
    switch (mode) {
    case 0:
        setFirst(false);
        setLast(true);
        break;
    case 1:
        key = view->property("lastRecord").toString();
        setFirst(false);
        break;
    case 2:
        key = view->property("firstRecord").toString();
        setLast(false);
        break;
    case 3:
        setFirst(true);
        setLast(false);
        break;
    default:
        setLast(true);
        break;
    }
    // MsgNone filters nothing and serves the message tab. The other two lists page through their
    // own kind, so a page of pictures can span far more of the history than a page of messages.
    MsgType filter = MsgNone;
    if (view == imageView())
        filter = MsgImage;
    else if (view == fileView())
        filter = MsgFile;
    // Copied into locals because the query runs on the pool thread while the GUI thread may
    // already be selecting another conversation.
    const std::wstring conversation = m_conversationId;
    const auto kind = static_cast<SessionType>(m_kind);
    const int count = property("entries").toInt();
    const std::wstring keyId = key.toStdWString();
    bumpGeneration(view);
    runQuery(
        view,
        [=](IChatControl& chat, EntityList<CMessage>& out) {
            chat.getMessagePage(out, conversation, kind, keyId,
                older ? PageDirection::Older : PageDirection::Newer, count, filter);
        },
        [this, mode, older, setFirst, setLast](CHistoryView* target, const Page& page) {
            // Called for an empty page too, so the former rows are gone before the panel says
            // there is nothing.
            showMessages(target, *page);
            if (!page->empty()) {
                setShowState(ShowList);
                // The first page is read from its top; the others show their
                // newest messages.
                if (mode == 3)
                    target->forceToTop();
                else
                    target->forceToEnd();
                setRecords(target, *page);
                return;
            }
            // An empty answer means the move ran past the end. Both edges are set to the one it
            // left from: after a page 41 to 60, a Next that finds nothing makes firstRecord 60, so
            // Previous then asks for messages older than 60 and not older than 41.
            setShowState(ShowNothing);
            if (older) {
                setFirst(true);
                target->setProperty("lastRecord", target->property("firstRecord"));
            } else {
                setLast(true);
                target->setProperty("firstRecord", target->property("lastRecord"));
            }
        });
}

// Paging walks the search hits while they are shown, else the stored pages.
void CMsgHistoryShowBox::turnPage(int mode)
{
    if (showState() == ShowSearch)
        pageHits(mode);
    else
        loadPage(mode);
}

void CMsgHistoryShowBox::goLastPage()
{
    turnPage(0);
}

void CMsgHistoryShowBox::goNextPage()
{
    turnPage(1);
}

void CMsgHistoryShowBox::goPrePage()
{
    turnPage(2);
}

void CMsgHistoryShowBox::goFirstPage()
{
    turnPage(3);
}

void CMsgHistoryShowBox::onClickedDate(const QDate& date)
{
    setDateText(date.toString(QStringLiteral("yyyy-MM-dd")));
    clearSearchText();
    CHistoryView* view = currentView();
    if (!view)
        return;
    MsgType filter = MsgNone;
    if (view == imageView())
        filter = MsgImage;
    else if (view == fileView())
        filter = MsgFile;
    const std::wstring conversation = m_conversationId;
    const auto kind = static_cast<SessionType>(m_kind);
    const int count = property("entries").toInt();
    // Local midnight of the chosen day in seconds, whereas message times are milliseconds: an hour
    // is 3600 in this value and 3600000 in message.time.
    const std::int64_t dayStart = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
    setShowState(ShowLoading);
    bumpGeneration(view);
    runQuery(
        view,
        [=](IChatControl& chat, EntityList<CMessage>& out) {
            chat.getMessagesByDate(out, conversation, kind, dayStart, count, filter);
        },
        [this](CHistoryView* target, const Page& page) {
            showMessages(target, *page);
            if (!page->empty()) {
                // A date read does not tell whether it reached either end of the history, so both
                // directions stay open; when nothing is found both are closed.
                setFlags(target, false, false);
                setShowState(ShowList);
                target->forceToEnd();
                setRecords(target, *page);
            } else {
                setFlags(target, true, true);
                setShowState(ShowNothing);
            }
        });
}

void CMsgHistoryShowBox::onTabSelChanged(int, int)
{
    // The search belongs to the message tab: another tab leaves it.
    if (selectedTab() != 0 && (showState() == ShowSearch || !searchText().isEmpty())) {
        m_searchKeyword.clear();
        clearSearchText();
        if (showState() == ShowSearch)
            setShowState(ShowList);
    }
    CHistoryView* view = currentView();
    if (!view)
        return;
    // A list is read when its tab is first visited, since selectConversation loads a page for the
    // opening tab. followFlags comes after loadPage so that the buttons show the flags the load
    // has just stored.
    if (view->items().isEmpty() && !m_conversationId.empty())
        loadPage(4);
    followFlags(view);
}

// ---- search -------------------------------------------------------------------

void CMsgHistoryShowBox::onSearchBtnClicked()
{
    const QString keyword = searchText();
    if (keyword.isEmpty() || m_conversationId.empty())
        return;
    setFlags(currentView(), true, true);
    setShowState(ShowSearch);
    bumpGeneration(searchView());
    searchView()->clearItems();
    m_hits.clear();
    m_hitPage = 0;
    // Set before the search is started, since notify takes an answer only while the awaited
    // keyword matches. If the search cannot start, it is cleared again and nothing is awaited.
    m_searchKeyword = keyword;
    if (!windowControls().chat().searchMessages(m_conversationId, static_cast<SessionType>(m_kind),
            keyword.toStdWString(), SearchLimit)) {
        m_searchKeyword.clear();
        setShowState(ShowNothing);
    }
}

void CMsgHistoryShowBox::notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
    CDataBase* payload)
{
    // A successful recall, acknowledged or received, drops the withdrawn message's row. Other
    // acknowledgements carry in text the id the message had before and go to followSendState. A
    // search answer carries the conversation in text and the keyword in text2.
    if (module == UiNotifyModule::MessageAcked || module == UiNotifyModule::MessageReceived) {
        const CMessage* message = uiPayload<CMessage>(module, subCode, payload);
        if (message && subCode == UiNotifyResult::Succeeded && attachKind(*message) == MsgRecall)
            dropRecalled(*message);
        else if (message && module == UiNotifyModule::MessageAcked)
            followSendState(q(text), *message);
        return;
    }
    // Searching for "ab" and then "abc" can bring two answers: the one for "ab" no longer matches
    // the awaited keyword and is ignored.
    if (module != UiNotifyModule::MessageSearch || m_searchKeyword.isEmpty() || text != m_conversationId
        || q(text2) != m_searchKeyword)
        return;
    // The keyword moves to m_hitKeyword, which addMessageItem uses to mark the hits as they are
    // paged. Clearing the awaited one makes a repeated answer fail the test above.
    m_hitKeyword = m_searchKeyword;
    m_searchKeyword.clear();
    m_hits.clear();
    if (subCode == UiNotifyResult::Succeeded) {
        const std::vector<CMessage*> entries = uiPayloadEntries<CMessage>(module, subCode, payload);
        m_hits.reserve(entries.size());
        for (const CMessage* message : entries) {
            // A hit would tell what an unread burn message says.
            if (!isUnreadBurn(*message))
                m_hits.push_back(*message);
        }
        // Oldest first, like the stored pages, so page 0 holds the oldest hits. The stable sort
        // keeps hits of equal time in the order they came.
        std::stable_sort(m_hits.begin(), m_hits.end(),
            [](const CMessage& a, const CMessage& b) { return a.time < b.time; });
    }
    if (showState() != ShowSearch)
        return; // the search was left meanwhile
    if (m_hits.empty()) {
        setShowState(ShowNothing);
        emit pageShown();
        return;
    }
    // Opens at the newest hits: 45 hits at 20 a page open on page index 2, the third.
    showHitPage(hitPageCount() - 1);
}

// Moves a message from the id it was listed under to the one the acknowledgement brought, in the
// lists, their paging edges and the held hits.
void CMsgHistoryShowBox::followSendState(const QString& formerId, const CMessage& message)
{
    // A recall's answer names the request, not a listed message.
    if (formerId.isEmpty() || message.id.empty() || message.sessionId() != m_conversationId
        || attachKind(message) == MsgRecall)
        return;
    const QString id = q(message.id);
    const bool failed = !message.des && message.status == MessageFailed;
    for (CHistoryView* view : {messageView(), searchView(), fileView(), imageView()}) {
        // The edges are renamed even if the row is not found, since a page asked for beside an id
        // the store no longer holds comes back empty.
        for (const char* record : {"firstRecord", "lastRecord"}) {
            if (view->property(record).toString() == formerId)
                view->setProperty(record, id);
        }
        CHistoryItem* row = view->itemById(formerId);
        if (!row || !view->renameItem(formerId, id))
            continue;
        // The file and picture lists hold other row classes: they take the new id but have no
        // failed mark or clock time to refresh, so the cast ends their turn.
        auto* messageRow = qobject_cast<CHistoryMsgItem*>(row);
        if (!messageRow)
            continue;
        messageRow->setSendFailed(failed);
        // The row keeps its place under its day, and shows the time it now
        // has (the server's, for a message sent again) while that is still
        // the same day.
        const qint64 shown = messageRow->property("messageTime").toLongLong();
        // A row shown at 23:59 and acknowledged at 00:01 keeps 23:59, because it still stands
        // under the earlier day's heading. A time of 0 is taken as no time given.
        if (message.time != 0 && isSameDay(shown, message.time)) {
            messageRow->setTimeText(msecsToDateTime(message.time).toString(QStringLiteral("hh:mm:ss")));
            messageRow->setProperty("messageTime", qint64(message.time));
        }
    }
    // showHitPage builds its rows from the held hits, so paging away and back would otherwise
    // bring the former id and status back.
    for (CMessage& hit : m_hits) {
        if (q(hit.id) == formerId) {
            hit.id = message.id;
            hit.status = message.status;
        }
    }
}

void CMsgHistoryShowBox::dropRecalled(const CMessage& notice)
{
    // A missing attachment or one of another class gives null here. The notice has an id of its
    // own; recallId names the message to take out.
    const auto* recall = dynamic_cast<const CMsgTurnback*>(notice.attachment);
    if (!recall || recall->recallId.empty() || notice.sessionId() != m_conversationId)
        return;
    // Gone from the store as from the chat: its rows go, and a day left
    // without a message its date row.
    const QString id = q(recall->recallId);
    for (CHistoryView* view : {messageView(), searchView(), fileView(), imageView()}) {
        if (view->removeItemById(id) < 0)
            continue;
        view->removeEmptyDateRows();
        // Paging goes on from the rows still listed.
        QStringList left;
        // If 11, 12 and 13 are listed and 11 is recalled, firstRecord becomes 12 while lastRecord
        // stays 13. If the recalled message was the last one listed, the edge that named it is
        // emptied.
        for (CHistoryItem* row : view->rowItems()) {
            if (row->kind() != HistoryNone)
                left << row->itemId();
        }
        if (view->property("firstRecord").toString() == id)
            view->setProperty("firstRecord", left.isEmpty() ? QString() : left.first());
        if (view->property("lastRecord").toString() == id)
            view->setProperty("lastRecord", left.isEmpty() ? QString() : left.last());
    }
    // Hits on pages not shown have to go too, or paging would list the recalled message again.
    m_hits.erase(
        std::remove_if(m_hits.begin(), m_hits.end(), [&](const CMessage& hit) { return hit.id == recall->recallId; }),
        m_hits.end());
}

int CMsgHistoryShowBox::hitPageCount() const
{
    const int size = std::max(1, property("entries").toInt());
    // Rounds up: with 20 a page, 45 hits give 64 / 20 = 3 pages, 40 give 59 / 20 = 2 and none
    // gives 19 / 20 = 0. The lower bound of 1 on the size prevents a division by zero.
    return (static_cast<int>(m_hits.size()) + size - 1) / size;
}

void CMsgHistoryShowBox::showHitPage(int page, bool fromTop)
{
    const int pages = hitPageCount();
    if (pages == 0)
        return;
    // A caller may ask for a page before the first or past the last and lands on the nearest one.
    // The return above has to come first: with no pages the upper bound would be -1, below the
    // lower one, which std::clamp does not allow.
    m_hitPage = std::clamp(page, 0, pages - 1);
    const int size = std::max(1, property("entries").toInt());
    const size_t from = static_cast<size_t>(m_hitPage) * static_cast<size_t>(size);
    // With 45 hits at 20 a page, page 2 runs from 40 to min(45, 60) = 45 and shows five rows. The
    // pointers gathered below lead into m_hits and serve for this call alone.
    const size_t to = std::min(m_hits.size(), from + static_cast<size_t>(size));
    std::vector<const CMessage*> shown;
    for (size_t i = from; i < to; ++i)
        shown.push_back(&m_hits[i]);
    showMessages(searchView(), shown);
    if (fromTop)
        searchView()->forceToTop();
    else
        searchView()->forceToEnd();
    setFlags(searchView(), m_hitPage == 0, m_hitPage == pages - 1);
    emit pageShown();
}

void CMsgHistoryShowBox::pageHits(int mode)
{
    // Takes the same mode numbers as loadPage. Next and Previous rely on showHitPage to hold the
    // page in range.
    switch (mode) {
    case 0:
        showHitPage(hitPageCount() - 1);
        break;
    case 1:
        showHitPage(m_hitPage + 1);
        break;
    case 2:
        showHitPage(m_hitPage - 1);
        break;
    default:
        showHitPage(0, true);
        break;
    }
}

void CMsgHistoryShowBox::onSearchKeyChanged(const QString& text)
{
    // Typing alone does nothing here. Emptying the box gives up an awaited answer and leaves the
    // search, or its empty result, for the stored list.
    if (!text.isEmpty())
        return;
    m_searchKeyword.clear();
    if (showState() == ShowSearch || showState() == ShowNothing)
        setShowState(ShowList);
    followFlags(currentView());
}

void CMsgHistoryShowBox::onItemDoubleClicked(const QString& id)
{
    if (id.isEmpty())
        return;
    clearSearchText();
    // Names the message list directly, because the current view can be the search list while hits
    // are shown.
    CHistoryView* view = messageView();
    setShowState(ShowList);
    setFlags(view, false, false);
    const std::wstring conversation = m_conversationId;
    const auto kind = static_cast<SessionType>(m_kind);
    const int count = property("entries").toInt();
    const std::wstring messageId = id.toStdWString();
    bumpGeneration(view);
    runQuery(
        view,
        [=](IChatControl& chat, EntityList<CMessage>& out) {
            // The hit with up to count older and up to count newer messages.
            chat.getMessagePage(out, conversation, kind, messageId, PageDirection::Older, count, MsgNone);
            // The hit is read on its own and placed between the two halves, which keeps the
            // oldest-first order setRecords needs. With a count of 20 the page holds at most 20 +
            // 1 + 20 = 41 messages; a hit that has left the store is skipped.
            auto self = std::make_unique<CMessage>();
            if (chat.getMessage(*self, conversation, messageId, kind))
                out.push_back(std::move(self));
            EntityList<CMessage> newer;
            chat.getMessagePage(newer, conversation, kind, messageId, PageDirection::Newer, count, MsgNone);
            for (auto& message : newer)
                out.push_back(std::move(message));
        },
        [this, id](CHistoryView* target, const Page& page) {
            showMessages(target, *page);
            target->setCurrentItemById(id);
            setRecords(target, *page);
            setShowState(ShowList);
        });
}

// ---- rows ---------------------------------------------------------------------

void CMsgHistoryShowBox::showMessages(CHistoryView* view, const EntityList<CMessage>& list)
{
    std::vector<const CMessage*> messages;
    messages.reserve(list.size());
    for (const auto& message : list)
        messages.push_back(message.get());
    showMessages(view, messages);
}

void CMsgHistoryShowBox::showMessages(CHistoryView* view, const std::vector<const CMessage*>& list)
{
    // Painting is held back until the rows are in, so a half-built page is not drawn.
    view->setUpdatesEnabled(false);
    view->clearItems();
    // Makes the first message of the page bring its own date row, even if the former page ended on
    // the same day.
    view->setProperty("lastTime", qint64(0));
    for (const CMessage* message : list) {
        if (view == imageView())
            addImageItem(view, *message);
        else if (view == fileView())
            addFileItem(view, *message);
        else
            addMessageItem(view, *message);
    }
    view->setUpdatesEnabled(true);
}

void CMsgHistoryShowBox::addDateItem(CHistoryView* view, const CMessage& message)
{
    // lastTime holds the time of the message that opened the current day, and 0 means no day yet.
    // Messages at 09:00 and 17:00 share one date row, and one at 08:00 the next morning adds
    // another; this relies on the page being in time order.
    const qint64 last = view->property("lastTime").toLongLong();
    if (last != 0 && isSameDay(last, message.time))
        return;
    auto* row = new CHistoryTimeItem;
    // The client speaks Chinese: the day's name too, whatever the locale.
    row->setDateText(QLocale(QLocale::Chinese, QLocale::China)
                         .toString(msecsToDateTime(message.time), QStringLiteral("yyyy-MM-dd dddd")));
    view->addItem(row);
    view->setProperty("lastTime", qint64(message.time));
}

void CMsgHistoryShowBox::addMessageItem(CHistoryView* view, const CMessage& message)
{
    int kind = attachKind(message);
    // A text with nothing to show is a message this client cannot show:
    // like an unknown kind, it is not listed (nor its day).
    if (kind == MsgText && attachText(message).isEmpty())
        kind = MsgNone;
    if (kind != MsgText && kind != MsgImage && kind != MsgPosition && kind != MsgFile)
        return;
    addDateItem(view, message);
    CHistoryMsgItem* row = nullptr;
    // Tested before the kind, so a burn text, picture or file becomes the same placeholder row and
    // its content does not reach a widget.
    if (isUnreadBurn(message)) {
        row = new CHistoryMsgItem(HistoryText);
        row->setContent(historyTextHtml(burnPlaceholderText(), QString(), 24));
    } else if (kind == MsgText) {
        row = new CHistoryMsgItem(HistoryText);
        const QString keyword = view == searchView() ? m_hitKeyword : QString();
        // A very long text shows its start, as in the chat: a row taller
        // than a widget can be draws nothing, and the page opened at its end
        // would look empty. Copying the whole row still copies it all.
        QString text = attachText(message);
        if (text.size() > CSessionTextItem::MostShownChars) {
            // The ellipsis makes the shown text one character longer than the limit; onActionCopy
            // uses that to tell a selection of the whole row from a part of it.
            text = text.left(CSessionTextItem::MostShownChars) + QChar(0x2026);
            row->setProperty("cut", true);
        }
        row->setContent(historyTextHtml(text, keyword, 24));
    } else if (kind == MsgImage || kind == MsgPosition) {
        row = new CHistoryMsgItem(HistoryPicture);
        // True asks for the thumbnail, false for the full file. A path can be known while its file
        // is gone, so both are tested before a default picture is used.
        QString path = q(message.attachLocalPath(true));
        if (path.isEmpty() || !fileExists(path))
            path = skinImageRoot() + (kind == MsgImage ? QStringLiteral("/SessionView/defualt_img.png")
                                                       : QStringLiteral("/SessionView/defualt_map.png"));
        if (kind == MsgPosition)
            row->setCaption(attachText(message));
        row->setImage(path);
    } else {
        row = new CHistoryMsgItem(HistoryFile);
        row->setFileName(attachText(message));
        row->setFileSize(readableFileSize(attachLength(message)));
    }
    row->setTimeText(msecsToDateTime(message.time).toString(QStringLiteral("hh:mm:ss")));
    // The label shows hours, minutes and seconds alone, so the full time is kept here for the
    // same-day test in followSendState.
    row->setProperty("messageTime", qint64(message.time));
    // A sender the store knows no name for shows the id rather than nothing.
    row->setSenderName(q(message.sourceName.empty() ? message.sourceId : message.sourceName));
    row->setItemId(q(message.id));
    // As the chat marks it; a received message has no sending of the user's.
    row->setSendFailed(!message.des && message.status == MessageFailed);
    view->addItem(row);
}

void CMsgHistoryShowBox::addFileItem(CHistoryView* view, const CMessage& message)
{
    auto* row = new CHistoryFileItem;
    row->setPublisher(q(message.sourceName));
    row->setItemId(q(message.id));
    // A burn file shows neither its name nor its size, nor whether it is on disk.
    if (isUnreadBurn(message)) {
        row->setTitle(burnPlaceholderText());
        row->setMissingMarkVisible(false);
    } else {
        row->setTitle(attachText(message));
        row->setFileSize(readableFileSize(attachLength(message)));
        const QString path = q(message.attachLocalPath(false));
        row->setMissingMarkVisible(path.isEmpty() || !fileExists(path));
    }
    row->setPublishTime(msecsToDateTime(message.time).toString(QStringLiteral("yyyy-MM-dd")));
    view->addItem(row);
}

void CMsgHistoryShowBox::addImageItem(CHistoryView* view, const CMessage& message)
{
    QString path = q(message.attachLocalPath(true));
    // The burn test comes first, since a thumbnail of the unread picture may already be on disk
    // and would otherwise be shown.
    if (isUnreadBurn(message))
        path = skinImageRoot() + QStringLiteral("/SessionView/default_burn.png");
    else if (path.isEmpty() || !fileExists(path))
        path = skinImageRoot() + QStringLiteral("/SessionView/defualt_img.png");
    auto* row = new CHistoryImageItem;
    row->setImage(path);
    row->setCaption(msecsToDateTime(message.time).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    row->setItemId(q(message.id));
    view->addItem(row);
}

// ---- row actions --------------------------------------------------------------

CMenu* CMsgHistoryShowBox::makeItemMenu()
{
    // The result is null when there is no context row, when it is a date row or when the store
    // gives no message for it. The menu has no parent, so the caller owns and deletes it.
    CHistoryView* view = currentView();
    CHistoryItem* item = view ? view->contextItem() : nullptr;
    if (!item || item->kind() == HistoryNone)
        return nullptr;
    CMessage message;
    if (!readMessage(message, item->itemId()))
        return nullptr;
    auto* menu = new CMenu;
    CStyleManager look(menu);
    CItemStyle items = look.itemStyle();
    items.padding() = CPadding(20, 8, 20, 8);
    look.setItemStyle(items);
    QAction* copy = menu->addAction(QStringLiteral("复制"));
    QAction* save = menu->addAction(QStringLiteral("另存为"));
    QAction* remove = menu->addAction(QStringLiteral("删除"));
    QAction* folder = menu->addAction(QStringLiteral("打开文件夹"));
    connect(copy, &QAction::triggered, this, &CMsgHistoryShowBox::onActionCopy);
    connect(save, &QAction::triggered, this, &CMsgHistoryShowBox::onActionSave);
    connect(remove, &QAction::triggered, this, &CMsgHistoryShowBox::onActionDel);
    connect(folder, &QAction::triggered, this, &CMsgHistoryShowBox::onActionOpenFolder);
    const bool fullExists = pathExistsW(message.attachLocalPath(false));
    if (isUnreadBurn(message)) {
        copy->setVisible(false);
        save->setVisible(false);
        folder->setVisible(false);
        return menu;
    }
    switch (item->kind()) {
    case HistoryText:
        // With nothing selected the whole text is selected, so that Copy has something to take; an
        // existing selection is kept and limits the copy.
        if (auto* text = qobject_cast<CHistoryMsgItem*>(item); text && text->selectedText().isEmpty())
            text->selectAll();
        save->setVisible(false);
        folder->setVisible(false);
        break;
    case HistoryFile:
        copy->setVisible(false);
        save->setVisible(fullExists);
        folder->setVisible(fullExists);
        break;
    case HistoryPicture:
        folder->setVisible(false);
        // A position keeps only the delete entry. An image keeps Copy even before its full file is
        // on disk, and onActionCopy then says it is not downloaded.
        if (attachKind(message) == MsgPosition) {
            copy->setVisible(false);
            save->setVisible(false);
        } else {
            save->setVisible(fullExists);
        }
        break;
    default:
        break;
    }
    return menu;
}

void CMsgHistoryShowBox::onItemContextMenu()
{
    CMenu* menu = makeItemMenu();
    if (!menu)
        return;
    // exec returns once the menu has closed, and the chosen action's slot has run by then, so the
    // menu can be deleted at once.
    menu->exec(QCursor::pos());
    delete menu;
}

void CMsgHistoryShowBox::onActionCopy(bool)
{
    CHistoryView* view = currentView();
    CHistoryItem* item = view ? view->contextItem() : nullptr;
    if (!item || item->kind() == HistoryNone)
        return;
    if (item->kind() == HistoryText) {
        auto* text = qobject_cast<CHistoryMsgItem*>(item);
        if (!text)
            return;
        CMessage message;
        // A selection longer than the limit means the whole cut row: were the limit 100, selecting
        // 101 characters would copy the full stored text and selecting 60 just those 60. If the
        // message cannot be read, the shown text is copied.
        if (text->property("cut").toBool() && text->selectedText().size() > CSessionTextItem::MostShownChars
            && readMessage(message, item->itemId()) && !isUnreadBurn(message)) {
            QGuiApplication::clipboard()->setText(attachText(message));
            return;
        }
        text->copy();
        return;
    }
    if (item->kind() != HistoryPicture)
        return;
    CMessage message;
    if (!readMessage(message, item->itemId()) || isUnreadBurn(message))
        return;
    const QString path = q(message.attachLocalPath(false));
    if (!path.isEmpty() && fileExists(path))
        copyImageToClipboard(path);
    else
        tell(nullptr, QStringLiteral("提示:"), QStringLiteral("图片尚未下载!"));
}

void CMsgHistoryShowBox::onActionSave(bool)
{
    CHistoryView* view = currentView();
    CHistoryItem* item = view ? view->contextItem() : nullptr;
    CMessage message;
    if (!item || !readMessage(message, item->itemId()) || isUnreadBurn(message))
        return;
    const QString source = q(message.attachLocalPath(false));
    const int kind = attachKind(message);
    // A file's name is the sender's: only a plain name inside the folder is
    // proposed, never a path that climbs out of it.
    QString name = kind == MsgFile ? safeFileName(attachText(message)) : QFileInfo(source).fileName();
    // Hyphens are dropped from a picture's name, so a1-b2.png is proposed as a1b2.png.
    if (kind == MsgImage)
        name.remove(QLatin1Char('-'));
    const std::wstring lastFolder = chatUserSettings().defaultFileSaves;
    // The remembered folder ends in the slash added at the end of this method, so it can stand
    // straight before the name: D:/docs/ and plan.txt give D:/docs/plan.txt.
    if (!lastFolder.empty())
        name = q(lastFolder) + name;
    const QString chosen =
        userDialogs().getSaveFileName(nullptr, QStringLiteral("另存为"), name, QFileInfo(name).suffix());
    if (chosen.isEmpty())
        return;
    // The tests run from left to right, so copyFile is reached only for a picture or file whose
    // source exists; another kind ends in the failure message.
    const bool copied =
        (kind == MsgImage || kind == MsgFile) && !source.isEmpty() && fileExists(source) && copyFile(source, chosen, true);
    if (!copied) {
        // The folder is remembered only for a save that worked.
        tell(this, QStringLiteral("提示"), QStringLiteral("另存为失败"));
        return;
    }
    const std::wstring folder = (QFileInfo(chosen).absolutePath() + QLatin1Char('/')).toStdWString();
    updateChatUserSettings([&folder](CUserSettings& settings) { settings.defaultFileSaves = folder; });
}

void CMsgHistoryShowBox::onActionDel(bool)
{
    CHistoryView* view = currentView();
    if (!view)
        return;
    QList<CHistoryItem*> rows = view->selectedItems();
    // The row under the menu is used only when nothing is selected; otherwise the selection
    // decides what goes.
    if (rows.isEmpty() && view->contextItem())
        rows << view->contextItem();
    // The ids are collected first because removeItemById takes rows out of the list, and the row
    // pointers are not used after that.
    QStringList ids;
    for (CHistoryItem* row : rows) {
        if (row->kind() != HistoryNone && !row->itemId().isEmpty())
            ids << row->itemId();
    }
    IChatControl& chat = windowControls().chat();
    QStringList gone;
    for (const QString& id : ids) {
        // A row goes only when its message left the store.
        if (chat.deleteMessage(m_conversationId, id.toStdWString())) {
            view->removeItemById(id);
            gone << id;
        }
    }
    if (gone.isEmpty())
        return;
    // A day whose messages all went keeps no heading.
    view->removeEmptyDateRows();
    if (view == searchView()) {
        // The held hits page again later: a deleted one must not come back.
        m_hits.erase(std::remove_if(m_hits.begin(), m_hits.end(),
                         [&gone](const CMessage& hit) { return gone.contains(q(hit.id)); }),
            m_hits.end());
        return;
    }
    // The pages move from the first and last rows shown; a deleted message
    // can no longer be a page's edge (the store finds nothing beside an
    // absent message). With no row left, the next move starts from the
    // oldest or newest page.
    QString first;
    QString last;
    // If 11 and 12 stand under one date and 13 under the next, deleting 11 and 13 leaves one date
    // row and 12, and both edges become 12.
    for (CHistoryItem* row : view->rowItems()) {
        if (row->kind() == HistoryNone || row->itemId().isEmpty())
            continue;
        if (first.isEmpty())
            first = row->itemId();
        last = row->itemId();
    }
    view->setProperty("firstRecord", first);
    view->setProperty("lastRecord", last);
}

void CMsgHistoryShowBox::onActionOpenFolder(bool)
{
    CHistoryView* view = currentView();
    CHistoryItem* item = view ? view->contextItem() : nullptr;
    CMessage message;
    if (!item || !readMessage(message, item->itemId()) || isUnreadBurn(message))
        return;
    const QString path = q(message.attachLocalPath(false));
    // The second argument asks for the file to be shown in its folder instead of opened, as
    // onItemClicked does for files that may run code.
    if (!openFile(path, true))
        tell(this, QStringLiteral("提示"), QStringLiteral("无法打开：%1").arg(path));
}

void CMsgHistoryShowBox::onItemClicked(const QString& id)
{
    CMessage message;
    if (!readMessage(message, id) || isUnreadBurn(message))
        return;
    IChatControl& chat = windowControls().chat();
    switch (attachKind(message)) {
    case MsgImage: {
        const QString thumb = q(message.attachLocalPath(true));
        // A missing thumbnail is requested, and the viewer is opened whether or not it was there.
        if (thumb.isEmpty() || !fileExists(thumb))
            chat.downloadAttachment(message, std::wstring(), AttachmentPart::Thumbnail);
        if (chatHooks().showPhotoBrowser)
            chatHooks().showPhotoBrowser(message);
        else
            tell(this, QStringLiteral("提示"), chatNotAvailableText());
        break;
    }
    case MsgPosition: {
        // As in the chat window: a position that cannot be opened says so.
        const QString url = q(chat.locationUrl(message));
        // No link, no hook to open it and a hook that reports failure end in the same message; the
        // order of the tests keeps an unset hook from being called.
        if (url.isEmpty() || !chatHooks().openUrl || !chatHooks().openUrl(url))
            tell(this, QStringLiteral("提示"), QStringLiteral("无法打开此位置"));
        break;
    }
    case MsgFile: {
        const QString path = q(message.attachLocalPath(false));
        // As in the chat window: a document opens with its program; a
        // program, script or launcher is only shown in its folder.
        if (path.isEmpty() || !fileExists(path))
            tell(this, QStringLiteral("提示"), QStringLiteral("文件尚未下载！"));
        else if (!openFile(path, fileMayRunCode(path)))
            tell(this, QStringLiteral("提示"), QStringLiteral("无法打开：%1").arg(path));
        break;
    }
    default:
        break;
    }
}
