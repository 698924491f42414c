/*
 * Shows contacts or recent conversations in the left tree and passes the clicked row's id and kind
 * to the history panel. The constructor builds three label groups; loadConversations() without a
 * conversation clears them and sets m_conversationMode, which decides how clicks, notifications
 * and day changes are handled. Before that switch, a click on an empty group fills it from the
 * contacts store. After it, rows come from the sorted recent list and are refreshed in place by
 * notify() and the day timer. The openers at the end reuse a window by its name, and a new one for
 * a chat is switched before a row is selected.
 */
#include "ui/chat/MsgHistoryWin.h"
#include "foundation/StringUtil.h"

#include "model/Department.h"
#include "model/Group.h"
#include "model/Session.h"
#include "model/SessionType.h"
#include "model/User.h"
#include "foundation/Clock.h"
#include "foundation/TimeUtil.h"
#include "foundation/gui/WindowHelpers.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IChatControl.h"
#include "network/controller/api/IContactsControl.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/MsgHistoryShowBox.h"
#include "ui/kit/CommonTree.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/FrameHelpers.h"
#include "ui/kit/LabelItem.h"
#include "ui/kit/SimpleHeadItem.h"
#include "ui/kit/SkinManager.h"

#include <QBoxLayout>

#include <algorithm>
#include <memory>

const char* const CMsgHistoryWin::MainWinName = "CMsgHistoryWin";
const char* const CMsgHistoryWin::SessionWinName = "CMsgHistoryWinFromSession";

namespace {

// The row is made without a parent; callers pass it on to the tree with addGroupItem().
CLabelItem* groupRow(const QString& id, const QString& text)
{
    auto* row = new CLabelItem;
    row->setId(id);
    row->setText(text);
    row->setToolTip(text);
    row->setFontColor(Qt::black);
    return row;
}

// Gives the number setAvatar() takes: 0 for a user and 1 for a group, the same values the contact
// rows pass directly. Every other kind of session gets 3.
int avatarKind(int sessionKind)
{
    switch (sessionKind) {
    case SessionUser:
        return 0;
    case SessionGroup:
        return 1;
    default:
        return 3;
    }
}

} // namespace

CMsgHistoryWin::CMsgHistoryWin(QWidget* parent) : CBaseMsgHistoryWin(parent), CUIObservable(true)
{
    setWindowTitle(QStringLiteral("消息管理器"));
    // onItemClicked() recognises these three rows by pointer, not by their ids, so the pointers
    // must be reset when the tree is cleared.
    m_organisation = groupRow(QStringLiteral("0"), QStringLiteral("通讯录"));
    m_groups = groupRow(QStringLiteral("1"), QStringLiteral("群组"));
    m_friends = groupRow(QStringLiteral("2"), QStringLiteral("好友"));
    for (CLabelItem* row : {m_organisation, m_groups, m_friends})
        conversationTree()->addGroupItem(row);
    setShowBox(new CMsgHistoryShowBox);
    // Each wait has its own length, so the timer fires once and checkDay() arms it again.
    m_dayTimer.setSingleShot(true);
    connect(&m_dayTimer, &QTimer::timeout, this, &CMsgHistoryWin::checkDay);
    armDayTimer();
}

// Waits until local midnight or for DayCheckStepMs, whichever comes first. At 23:58 that is 120000
// ms; at 10:00 the 14 hours left are cut to 300000 ms. The lower bound of 1 keeps the interval
// positive, and the upper one makes the cast to int lossless.
void CMsgHistoryWin::armDayTimer()
{
    const QDateTime now = processClock().now().toLocalTime();
    // Taken from the same clock reading as the wait, so checkDay() compares against the day the
    // timer was armed for.
    m_day = now.date();
    const QDateTime midnight(m_day.addDays(1), QTime(0, 0), Qt::LocalTime);
    m_dayTimer.start(static_cast<int>(qBound<qint64>(1, now.msecsTo(midnight), DayCheckStepMs)));
}

void CMsgHistoryWin::checkDay()
{
    // A timer may end a little early: the day changed only when the clock
    // says so. The rows are read again as the recent list holds them.
    if (processClock().now().toLocalTime().date() != m_day && m_conversationMode) {
        EntityList<CSession> sessions;
        getSortedSessions(sessions);
        for (const auto& session : sessions) {
            // Passing the found row matters: with a null row loadConversations() would add a
            // session that has no row yet.
            if (CCommonListItem* row = conversationTree()->itemById(q(session->id)))
                loadConversations(session.get(), row);
        }
    }
    // Runs whether or not the day changed, as a single-shot timer would otherwise stop. It also
    // moves m_day on, so one change of date reloads the rows once.
    armDayTimer();
}

CMsgHistoryShowBox* CMsgHistoryWin::historyBox() const
{
    // The cast holds because the constructor installs a CMsgHistoryShowBox; setting another kind
    // of panel would break it.
    return static_cast<CMsgHistoryShowBox*>(showBox());
}

void CMsgHistoryWin::onItemClicked(CCommonListItem* item)
{
    if (!item)
        return;
    CCommonTree* tree = conversationTree();
    const QString id = item->id();
    if (qobject_cast<CLabelItem*>(item)) {
        // A label that is closed when this runs loads nothing.
        if (id.isEmpty() || !tree->isItemOpen(item))
            return;
        if (!m_conversationMode && (item == m_organisation || item == m_groups || item == m_friends)) {
            // Existing children mean the group was filled before. addFriends() depends on this
            // test, because it appends rows without looking for old ones.
            if (!tree->childItems(item).isEmpty())
                return;
            if (item == m_organisation)
                addDepartment(nullptr);
            else if (item == m_groups)
                addGroups();
            else
                addFriends();
            return;
        }
        // Any other label in this mode is a department, and its id is the key to fetch it by. The
        // branch returns even when the fetch fails, so a label never reaches the history panel
        // here.
        if (!m_conversationMode) {
            CDepartment department;
            if (windowControls().contacts().getDepartment(department, id.toStdWString(), true))
                addDepartment(&department);
            return;
        }
    }
    // "belong" holds the kind as a word, written when the row was filled; here it is turned back
    // into the number the panel expects.
    const int kind = sessionTypeFromName(item->property("belong").toString().toStdWString());
    historyBox()->selectConversation(id, kind);
}

// Merges one level of the organisation into the tree: the department's row, its users and its
// direct children. Null asks for the root. Rows already present are reused, and none are removed.
void CMsgHistoryWin::addDepartment(const CDepartment* department)
{
    if (m_conversationMode)
        return; // the organisation rows are gone in conversation mode
    CCommonTree* tree = conversationTree();
    // Declared outside the block because department may point to it until the function ends.
    CDepartment root;
    if (!department) {
        windowControls().contacts().getDepartment(root, std::wstring(), true);
        department = &root;
    }
    QList<CCommonListItem*> rows;
    const QString id = q(department->id);
    // An empty id stands for the organisation label itself. Otherwise the row goes under its
    // parent's row, or directly under the organisation when parentId is empty. If the parent has
    // no row, the department is skipped, so upper levels must be added first.
    if (!id.isEmpty()) {
        CCommonListItem* parent = m_organisation;
        if (!department->parentId.empty()) {
            parent = tree->itemById(q(department->parentId));
            if (!parent)
                return;
        }
        // The same id may have several rows, and each of them is brought up to date; a new row is
        // made only when there is none.
        rows = tree->itemsById(id);
        if (rows.isEmpty()) {
            CLabelItem* row = groupRow(id, q(department->name));
            tree->addGroupItem(row, parent);
            rows << row;
        }
    } else {
        rows << m_organisation;
    }
    const QString name = q(department->name);
    for (CCommonListItem* row : rows) {
        // The organisation label keeps its own caption instead of the root department's name.
        if (row != m_organisation) {
            row->setText(name);
            row->setToolTip(name);
        }
        for (const CUser* user : department->users) {
            const QString userId = q(user->id);
            // Searches under this row only. The same user may already have a row among the friends
            // or in another department and still needs one here.
            CCommonListItem* member = tree->childItemById(row, userId);
            if (!member) {
                auto* head = new CSimpleHeadItem;
                head->setId(userId);
                head->setHeadSize(30, 30);
                if (CSkinManager* skins = CSkinManager::instance())
                    head->setHeadImage(skins->userHeadPath(), true);
                head->setProperty("belong", QStringLiteral("user"));
                head->setToolTip(q(user->name));
                head->setAvatar(userId, 0);
                tree->addItem(head, row);
                member = head;
            }
            // Applies to old and new rows alike, while the tooltip and avatar are set only on
            // creation.
            member->setText(q(user->name));
        }
        for (const CDepartment* child : department->children) {
            const QString childId = q(child->id);
            // Unlike users, child departments are looked up in the whole tree, so one that already
            // has a row elsewhere is neither added again nor renamed. A new one starts empty and
            // is filled when its label is clicked open.
            if (tree->itemById(childId))
                continue;
            CLabelItem* sub = groupRow(childId, q(child->name));
            tree->addGroupItem(sub, row);
            sub->setText(q(child->name));
        }
    }
}

void CMsgHistoryWin::addGroups()
{
    EntityList<CGroup> groups;
    if (!windowControls().contacts().getGroups(groups, true) || groups.empty())
        return;
    CCommonTree* tree = conversationTree();
    for (const auto& group : groups) {
        const QString id = q(group->id);
        // A group that already has a row only gets its name refreshed.
        CCommonListItem* row = tree->itemById(id);
        if (!row) {
            auto* head = new CSimpleHeadItem;
            head->setId(id);
            head->setProperty("belong", QStringLiteral("group"));
            head->setHeadSize(30, 30);
            if (CSkinManager* skins = CSkinManager::instance())
                head->setHeadImage(skins->groupHeadPath(), true);
            head->setToolTip(q(group->name));
            head->setAvatar(id, 1);
            tree->addItem(head, m_groups);
            row = head;
        }
        row->setText(q(group->name));
    }
}

// Appends a row for each friend without checking for existing ones, so m_friends must be empty
// when this is called.
void CMsgHistoryWin::addFriends()
{
    EntityList<CUser> friends;
    if (!windowControls().contacts().getFriends(friends, true) || friends.empty())
        return;
    // Ids are compared as text, so "10" comes before "9".
    std::stable_sort(friends.begin(), friends.end(),
        [](const std::unique_ptr<CUser>& a, const std::unique_ptr<CUser>& b) { return a->id < b->id; });
    for (const auto& user : friends) {
        auto* head = new CSimpleHeadItem;
        const QString id = q(user->id);
        head->setId(id);
        head->setProperty("belong", QStringLiteral("user"));
        head->setHeadSize(30, 30);
        if (CSkinManager* skins = CSkinManager::instance())
            head->setHeadImage(skins->userHeadPath(), true);
        head->setText(q(user->name));
        head->setToolTip(q(user->name));
        head->setAvatar(id, 0);
        conversationTree()->addItem(head, m_friends);
    }
}

void CMsgHistoryWin::getSortedSessions(EntityList<CSession>& sessions)
{
    EntityList<CSession> recent;
    windowControls().chat().getSessions(recent);
    // Null entries must go first: the test below reads each session, and loadConversations() would
    // take a null for the request to switch modes and clear the tree.
    recent.erase(std::remove(recent.begin(), recent.end(), nullptr), recent.end());
    // With A, B (pinned), C, D (pinned) in the recent list the result is D, B, A, C.
    sessions = topsFirst(std::move(recent), [](const std::unique_ptr<CSession>& session) { return session->top != 0; });
}

CCommonListItem* CMsgHistoryWin::loadConversations(const CSession* conversation, CCommonListItem* row)
{
    CCommonTree* tree = conversationTree();
    if (!conversation) {
        // Clearing removes the three group labels, so their pointers are dropped with them. The
        // mode is set before the rows are added and is not set back.
        tree->clear();
        m_organisation = m_groups = m_friends = nullptr;
        m_conversationMode = true;
        EntityList<CSession> sessions;
        getSortedSessions(sessions);
        for (const auto& session : sessions)
            loadConversations(session.get(), nullptr);
        return nullptr;
    }
    const QString id = q(conversation->id);
    bool isNew = false;
    // A caller that has already found the row passes it in; otherwise it is looked up, and only a
    // miss creates one.
    if (!row)
        row = tree->itemById(id);
    if (!row) {
        auto* complex = new CComplexHeadItem;
        // As wide as the column: a wider row would hide its time and the
        // end of its summary past the column's edge.
        complex->setFixedWidth(treeRowWidth());
        tree->addGroupItem(complex);
        row = complex;
        isNew = true;
    }
    row->setId(id);
    row->setProperty("belong", q(sessionTypeName(conversation->belong)));
    // The cast relies on isNew, which means the row is the CComplexHeadItem made above. An
    // existing row keeps its avatar.
    if (isNew)
        static_cast<CListHeadItem*>(row)->setAvatar(id, avatarKind(conversation->belong));
    row->setText(q(conversation->name));
    // The summary is set as markup, so without a face manager it has to be escaped: "a<b" becomes
    // "a&lt;b".
    QString summary = q(conversation->desc);
    if (CFaceManager* faces = CFaceManager::instance())
        faces->faceTextToHtml(summary, 16, 16, true);
    else
        summary = summary.toHtmlEscaped();
    row->setSubText(summary);
    if (auto* complex = qobject_cast<CComplexHeadItem*>(row)) {
        // The field is inverted: disturb 0 turns the no-disturb mark on.
        complex->setNoDisturb(conversation->disturb == 0);
        complex->setUnreadCount(conversation->unread);
        complex->setTopVisible(conversation->top != 0);
        // A time of 0 leaves the row's present time text alone.
        if (conversation->time != 0)
            complex->setTimeText(chatTimeText(conversation->time));
    }
    return row;
}

bool CMsgHistoryWin::selectConversation(const QString& id)
{
    CCommonListItem* row = conversationTree()->itemById(id);
    if (!row)
        return false;
    conversationTree()->setCurrentItem(row);
    // Runs the click handling directly, so the history loads without relying on a signal from
    // setCurrentItem().
    onItemClicked(row);
    return true;
}

void CMsgHistoryWin::notify(int module, int subCode, const std::wstring&, const std::wstring&, CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    if (module == UiNotifyModule::StructureLoaded) {
        // Does nothing in conversation mode, where addDepartment() returns at once.
        if (const CDepartment* department = uiPayload<CDepartment>(module, subCode, payload))
            addDepartment(department);
        return;
    }
    // A conversation's row reads what the main window's recent list reads:
    // a message that arrives or is sent, and after a delete here (or
    // anywhere) the message now last, its count and its name. A
    // conversation without a row stays out; the list is the recent one of
    // when the window opened.
    if ((module == UiNotifyModule::SessionsChanged || module == UiNotifyModule::SessionAdded) && m_conversationMode) {
        // The row is updated where it stands: a conversation pinned now gets its mark, but no step
        // here moves it to the front.
        if (const CSession* session = uiPayload<CSession>(module, subCode, payload)) {
            if (CCommonListItem* row = conversationTree()->itemById(q(session->id)))
                loadConversations(session, row);
        }
    }
}

// ---- openers ------------------------------------------------------------------

namespace {

// Reports through made whether the window is new, so that a caller fills a fresh tree but leaves
// an open window's tree as it is.
CMsgHistoryWin* findOrMake(const QString& name, QWidget* opener, bool& made)
{
    made = false;
    if (auto* existing = qobject_cast<CMsgHistoryWin*>(findChildWindow(name)))
        return existing;
    auto* win = new CMsgHistoryWin;
    // Closing deletes the window, so the next opening starts with a new tree.
    win->setAttribute(Qt::WA_DeleteOnClose);
    setWindowKey(win, name);
    win->resize(860, 600);
    centerWindow(win, opener);
    made = true;
    return win;
}

} // namespace

CMsgHistoryWin* showMsgHistoryWin(QWidget* opener)
{
    bool made = false;
    CMsgHistoryWin* win = findOrMake(QLatin1String(CMsgHistoryWin::MainWinName), opener, made);
    win->showAndActive();
    return win;
}

CMsgHistoryWin* showMsgHistoryWinFromSession(const QString& sessionId, int kind, QWidget* opener)
{
    bool made = false;
    CMsgHistoryWin* win = findOrMake(QLatin1String(CMsgHistoryWin::SessionWinName), opener, made);
    // An existing window keeps its rows; loading again would clear the tree.
    if (made)
        win->loadConversations();
    win->showAndActive();
    // A row brings its own kind in "belong", so the kind argument counts only when there is no
    // row.
    if (!win->selectConversation(sessionId)) {
        // A conversation that left the recent list still shows its history.
        win->historyBox()->selectConversation(sessionId, kind);
    }
    return win;
}
