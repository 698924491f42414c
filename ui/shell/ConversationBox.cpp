#include "ui/shell/ConversationBox.h"

#include "foundation/TimeUtil.h"
#include "model/Group.h"
#include "model/Message.h"
#include "model/MsgAttach.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/SessionType.h"
#include "network/UiNotify.h"
#include "network/UiNotifyTable.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/chat/FaceManager.h"
#include "ui/chat/MsgHistoryWin.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/MsgShowWinManager.h"
#include "ui/chat/ShakeAnimation.h"
#include "ui/kit/StyleManager.h"
#include "ui/kit/ComplexHeadItem.h"
#include "ui/kit/HeadButton.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/Menu.h"
#include "ui/kit/SearchBar.h"
#include "ui/kit/UserMenu.h"
#include "ui/kit/VBoxLayout.h"
#include "ui/shell/panes/ConversationList.h"
#include "ui/shell/panes/MainWinControl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>


namespace
{
constexpr int kRowWidth = 220;
const char* const kOldIndex = "OldIndex";
const char* const kBelong = "belong";
const char* const kTimeStamp = "timeStamp";
// The draft summary a row shows for a conversation left with unsent input.
const char* const kDraft = "draft";

int rowKind(const CCommonListItem* row)
{
    return row ? sessionTypeFromName(row->property(kBelong).toString().toStdWString()) : -1;
}

CMsgShowWinManager* winManager()
{
    return CMsgShowWinManager::instance();
}

bool isShake(const CMessage* message)
{
    return message && message->attachment && message->attachment->kind == MsgShake;
}
} // namespace

CConversationBox::CConversationBox(QWidget* parent, Qt::WindowFlags flags)
    : CBaseConversationBox(parent, flags, Placement::MainWindowPage),
      CUIObservable(false)
{
    // It listens to the notifications from when its main window is bound to
    // the user logged in (CZUMainWin::bindAccount), not before.
    setObjectName(QStringLiteral("conversationBox"));
    connect(this, &CConversationBox::createGroup, this, &CConversationBox::onCreateGroup, Qt::QueuedConnection);
    if (CMsgShowWinManager* manager = winManager())
        connect(manager, &CMsgShowWinManager::splitStateChange, this, &CConversationBox::onSplitStateChange);
    connect(getMainList(), &CCommonList::dropItem, this, &CConversationBox::onDropItem);
    m_dayTurn.setSingleShot(true);
    connect(&m_dayTurn, &QTimer::timeout, this, &CConversationBox::checkTimesDay);
    armTimesRefresh();
}

void CConversationBox::armTimesRefresh()
{
    const QDateTime current = msecsToDateTime(currentMSecs());
    m_timesDay = current.date();
    const QDateTime midnight(current.date().addDays(1), QTime(0, 0));
    // A second past midnight, so that the new day is today when it runs.
    m_dayTurn.start(static_cast<int>(qBound<qint64>(1000, current.msecsTo(midnight) + 1000, TimesCheckStepMs)));
}

void CConversationBox::checkTimesDay()
{
    if (msecsToDateTime(currentMSecs()).date() != m_timesDay)
        refreshTimeTexts();
    else
        armTimesRefresh();
}

void CConversationBox::refreshTimeTexts()
{
    for (CCommonListItem* item : getMainList()->items()) {
        auto* row = qobject_cast<CComplexHeadItem*>(item);
        const qint64 stamp = row ? row->property(kTimeStamp).toLongLong() : 0;
        if (stamp != 0)
            row->setTimeText(chatTimeText(stamp));
    }
    armTimesRefresh();
}

int CConversationBox::msUntilTimesRefresh() const
{
    return m_dayTurn.isActive() ? m_dayTurn.remainingTime() : -1;
}

QString CConversationBox::descriptionHtml(const QString& text)
{
    QString html = text;
    if (CFaceManager* faces = CFaceManager::instance())
        faces->faceTextToHtml(html, 16, 16, true);
    else
        CFaceManager::escapeHtml(html);
    return html;
}

CComplexHeadItem* CConversationBox::rowById(const QString& id) const
{
    return qobject_cast<CComplexHeadItem*>(const_cast<CConversationBox*>(this)->getMainList()->itemById(id));
}

CComplexHeadItem* CConversationBox::updateSessionItem(const CSession* session, CComplexHeadItem* row)
{
    if (!session) {
        // Pinned conversations come first, from the last to the first; a new
        // pinned row goes to the very top, so the pane shows them in
        // recent-list order, followed by the others.
        EntityList<CSession> sessions;
        CMsgHistoryWin::getSortedSessions(sessions);
        takePrefilledRows(sessions);
        for (const auto& each : sessions) {
            if (each)
                updateSessionItem(each.get());
        }
        return nullptr;
    }
    bool created = false;
    if (!row)
        row = rowById(QString::fromStdWString(session->id));
    if (!row)
        row = makeOrFindRow(*session, created);
    fillSessionItem(row, *session, created);
    return row;
}

CComplexHeadItem* CConversationBox::makeOrFindRow(const CSession& session, bool& created)
{
    created = false;
    CComplexHeadItem* row = rowById(QString::fromStdWString(session.id));
    if (row)
        return row;
    row = new CComplexHeadItem;
    row->setFixedWidth(kRowWidth);
    row->setId(QString::fromStdWString(session.id));
    getMainList()->addItem(row);
    if (session.top)
        getMainList()->setItemReserved(row, true);
    created = true;
    return row;
}

void CConversationBox::startPrefill(std::vector<CSession> sessions)
{
    dropPrefill();
    // In the order the first show reads them (CMsgHistoryWin::getSortedSessions).
    m_prefillDue =
        CMsgHistoryWin::topsFirst(std::move(sessions), [](const CSession& session) { return session.top != 0; });
    // Made from the last: prefillNextRows takes them from the back.
    std::reverse(m_prefillDue.begin(), m_prefillDue.end());
}

bool CConversationBox::prefillNextRows(int most)
{
    for (; most > 0 && !m_prefillDue.empty(); --most) {
        CSession session = std::move(m_prefillDue.back());
        m_prefillDue.pop_back();
        bool created = false;
        CComplexHeadItem* row = makeOrFindRow(session, created);
        // The count as the list stored it; the avatar comes with the login.
        fillRow(row, session, false, session.unread);
        m_prefilled.push_back(std::move(session));
    }
    return !m_prefillDue.empty();
}

void CConversationBox::dropPrefill()
{
    m_prefillDue.clear();
    for (const CSession& session : m_prefilled) {
        if (CCommonListItem* row = getMainList()->itemById(QString::fromStdWString(session.id)))
            getMainList()->removeItem(row);
    }
    m_prefilled.clear();
}

void CConversationBox::takePrefilledRows(const EntityList<CSession>& sessions)
{
    m_prefillDue.clear();
    if (m_prefilled.empty())
        return;
    // Rows made in the same order from the same list are the rows the list
    // makes now: the list must begin with them, each in the same place.
    bool matches = m_prefilled.size() <= sessions.size();
    for (std::size_t i = 0; matches && i < m_prefilled.size(); ++i) {
        const CSession* session = sessions[i].get();
        matches = session && session->id == m_prefilled[i].id && session->top == m_prefilled[i].top;
    }
    if (!matches) {
        dropPrefill();
        return;
    }
    for (const CSession& session : m_prefilled) {
        if (auto* row = rowById(QString::fromStdWString(session.id)))
            row->setAvatar(QString::fromStdWString(session.id), session.belong == SessionGroup ? 1 : 0);
    }
    m_prefilled.clear();
}

void CConversationBox::prepareRowLook()
{
    // Its parts as a conversation's row has them: a name, a message, a time
    // and a count, in the scripts the rows are written in.
    CComplexHeadItem sample;
    sample.setFixedWidth(kRowWidth);
    sample.setText(QStringLiteral("同事 Colleague"));
    sample.setSubText(descriptionHtml(QStringLiteral("你好 Hello 123")));
    sample.setTimeText(QStringLiteral("12:00"));
    sample.setUnreadCount(1);
    getMainList()->prepareStamp(sample, QSize(kRowWidth, sample.itemHeight()));
    // The avatars' mask is read once, by the first picture it shapes.
    QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    CHeadWidgetManagerEx::maskImage(picture, false);
}

void CConversationBox::fillSessionItem(CComplexHeadItem* row, const CSession& session, bool created)
{
    // The count as the recent list holds it now. A notification carries the
    // count of when it was posted: the count of a message that arrived as
    // its conversation was opened may be posted by the receiving thread
    // before the read mark is stored here, and delivered after it.
    CSession stored;
    fillRow(row, session, created,
            windowControls().chat().getSession(session.id, stored) ? stored.unread : session.unread);
}

void CConversationBox::fillRow(CComplexHeadItem* row, const CSession& session, bool created, int unread)
{
    // The row is drawn again once for all it is given.
    CComplexHeadItem::Changes changes(row);
    row->setId(QString::fromStdWString(session.id));
    row->setProperty(kBelong, QString::fromStdWString(sessionTypeName(session.belong)));
    if (created) {
        // The row builds its avatar when it first comes into view.
        row->setAvatar(QString::fromStdWString(session.id), session.belong == SessionGroup ? 1 : 0);
    }
    row->setText(QString::fromStdWString(session.name));
    // A draft stays the second line through whatever else is told about the
    // conversation (read marks, members, a page of its history); only a
    // newer message than the row shows takes its place.
    if (session.time > row->property(kTimeStamp).toLongLong())
        row->setProperty(kDraft, QVariant());
    const QString draft = row->property(kDraft).toString();
    row->setSubText(draft.isEmpty() ? descriptionHtml(QString::fromStdWString(session.desc)) : draft);
    row->setNoDisturb(!session.disturb);
    row->setUnreadCount(unread);
    row->setTopVisible(session.top != 0);
    if (session.time != 0) {
        row->setProperty(kTimeStamp, static_cast<qlonglong>(session.time));
        row->setTimeText(chatTimeText(session.time));
    }
}

void CConversationBox::placeSessionItem(CComplexHeadItem* row, const CSession& session)
{
    if (!row)
        return;
    CCommonList* list = getMainList();
    const bool pinned = session.top != 0;
    if (row->property("isReserve").toBool() == pinned)
        list->moveItemToTop(row);
    else
        list->setItemReserved(row, pinned);
    if (session.unread > 0)
        row->setProperty(kOldIndex, -1);
}

void CConversationBox::onFirstShow()
{
    updateSessionItem(nullptr);
    // A row's menu offers "加为好友" to whoever is not a friend; on an account
    // new to this computer no friend is stored until asked for, so ask now
    // rather than when the address book is first opened.
    EntityList<CUser> friends;
    windowControls().contacts().getFriends(friends, false);
    getMainList()->setDragEnabled(true);
    CBaseConversationBox::onFirstShow();
}

void CConversationBox::onItemClicked(CCommonListItem* item)
{
    if (!item)
        return;
    const QString id = item->id();
    windowControls().chat().setUnread(id.toStdWString(), 0);
    if (IMainWinControl* main = mainWinControl()) {
        main->openSessionByKindText(id, item->property(kBelong));
        if (QWidget* window = main->mainWindow()) {
            // Redo the window's layout at once around the new chat window.
            // A resize ends a maximised or full-screen state (the restore
            // button would then maximise again): such a window lays out anew
            // in place.
            if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                if (QLayout* layout = window->layout())
                    layout->activate();
            } else {
                const QSize size = window->size();
                window->resize(size + QSize(2, 2));
                window->resize(size);
            }
        }
    }
    if (m_draftRow) {
        CSession session;
        if (windowControls().chat().getSession(m_draftRow->id().toStdWString(), session))
            placeSessionItem(m_draftRow, session);
        m_draftRow = nullptr;
    }
    if (m_restoreRow) {
        getMainList()->moveItem(m_restoreRow, m_restoreRow->property(kOldIndex).toInt());
        m_restoreRow->setProperty(kOldIndex, -1);
        m_restoreRow = nullptr;
    }
}

void CConversationBox::onCurrentItemChanged(const QString& current, const QString& previous)
{
    if (CComplexHeadItem* row = rowById(current)) {
        row->setProperty(kDraft, QVariant());
        CSession session;
        windowControls().chat().getSession(current.toStdWString(), session);
        row->setSubText(descriptionHtml(QString::fromStdWString(session.desc)));
    }
    CComplexHeadItem* row = rowById(previous);
    CMsgShowWinManager* manager = winManager();
    CMsgShowWin* window = manager && !previous.isEmpty() ? manager->findWin(previous) : nullptr;
    if (!row || !window)
        return;
    const QString draft = window->draftText();
    row->setProperty(kDraft, draft.isEmpty() ? QVariant() : QVariant(draft));
    if (!draft.isEmpty()) {
        row->setSubText(draft);
        if (row->property(kOldIndex).toInt() <= 0)
            row->setProperty(kOldIndex, getMainList()->row(row));
        m_draftRow = row;
    } else if (row->property(kOldIndex).toInt() > 0) {
        m_restoreRow = row;
    }
}

bool CConversationBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !m_goneUnseen.isEmpty()) {
        // Shown again, the window says what became of the group: the row
        // goes when it does.
        if (auto* window = qobject_cast<CMsgShowWin*>(watched); window && m_goneUnseen.remove(window->id()))
            m_leaving.insert(window->id());
    }
    if (event->type() == QEvent::Hide && !m_leaving.isEmpty()) {
        // Hidden on purpose (another conversation chosen, the split window
        // closed), not with the main window: its row goes once the change
        // that hid it is over.
        if (auto* window = qobject_cast<CMsgShowWin*>(watched); window && window->isHidden()) {
            const QString id = window->id();
            QMetaObject::invokeMethod(
                this, [this, id, guarded = QPointer<CMsgShowWin>(window)] {
                    if (!guarded || guarded->isHidden())
                        removeLeavingRow(id);
                },
                Qt::QueuedConnection);
        }
    }
    // A right click opens the row's menu and nothing more: the row would
    // otherwise become the chosen one while another conversation stays
    // open, and that one would count as left (its draft shown on its row,
    // closed when the right-clicked row is deleted). The menu still comes,
    // with the context-menu event that follows the press.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease)
        && watched == getMainList()->viewport() && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    if (type == QEvent::ContextMenu && watched == getMainList()->viewport()) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        m_contextRow = getMainList()->itemAt(menuEvent->pos());
    }
    return CBaseConversationBox::eventFilter(watched, event);
}

CMenu* CConversationBox::buildRowMenu(CCommonListItem* row)
{
    auto* menu = new CMenu;
    const int kind = rowKind(row);
    if (row && kind == SessionUser) {
        connect(menu->addAction(QStringLiteral("个人资料")), &QAction::triggered, this,
                &CConversationBox::onUserDataAction);
        IContactsControl& contacts = windowControls().contacts();
        const std::wstring id = row->id().toStdWString();
        if (!contacts.isFriend(id) && contacts.canTalkTo(id))
            connect(menu->addAction(QStringLiteral("加为好友")), &QAction::triggered, this,
                    &CConversationBox::onAddFriendAction);
    }
    if (row && kind == SessionGroup)
        connect(menu->addAction(QStringLiteral("群组设置")), &QAction::triggered, this,
                &CConversationBox::onGroupSetAction);
    connect(menu->addAction(QStringLiteral("删除聊天")), &QAction::triggered, this, &CConversationBox::onDelAction);
    return menu;
}

void CConversationBox::showContextMenu()
{
    CMenu* menu = buildRowMenu(m_contextRow);
    menu->exec(QCursor::pos());
    menu->deleteLater();
}

void CConversationBox::onDelAction(bool)
{
    deleteSession(m_contextRow);
    m_contextRow = nullptr;
}

void CConversationBox::onGroupSetAction(bool)
{
    if (m_contextRow && mainWinControl())
        mainWinControl()->showGroupSettings(m_contextRow->id());
}

void CConversationBox::onUserDataAction(bool)
{
    if (m_contextRow && mainWinControl())
        mainWinControl()->showPersonalDataWin(m_contextRow->id(), nullptr);
}

void CConversationBox::onAddFriendAction(bool)
{
    if (m_contextRow && mainWinControl())
        mainWinControl()->showAddFriendWin(m_contextRow->id());
}

void CConversationBox::deleteSession(CCommonListItem* row)
{
    if (!row)
        return;
    const QString id = row->id();
    m_leaving.remove(id);
    m_goneUnseen.remove(id);
    if (CMsgShowWinManager* manager = winManager())
        manager->hideWin(id);
    CCommonList* list = getMainList();
    if (list->currentItem() == row) {
        detailArea()->showWidgetById(QStringLiteral("logo"));
        list->setCurrentRow(-1);
    }
    if (row == m_draftRow)
        m_draftRow = nullptr;
    if (row == m_restoreRow)
        m_restoreRow = nullptr;
    if (row == m_contextRow)
        m_contextRow = nullptr;
    list->removeItem(row);
    windowControls().chat().removeSession(id.toStdWString());
}

void CConversationBox::removeSessionById(const QString& id)
{
    if (CCommonListItem* row = getMainList()->itemById(id))
        deleteSession(row);
}

void CConversationBox::removeWhenWindowGoes(const QString& id)
{
    // A group that is gone leaves the list, but not from under the person's
    // eyes: the window tells what became of the group.
    CMsgShowWinManager* manager = winManager();
    CMsgShowWin* window = manager ? manager->findWin(id) : nullptr;
    if (!window || !window->isVisible()) {
        removeSessionById(id);
        return;
    }
    m_leaving.insert(id);
    window->installEventFilter(this);
}

void CConversationBox::groupGone(const QString& id)
{
    CMsgShowWinManager* manager = winManager();
    CMsgShowWin* window = manager ? manager->findWin(id) : nullptr;
    if (window && window->isVisible()) {
        removeWhenWindowGoes(id);
    } else if (window) {
        m_goneUnseen.insert(id);
        window->installEventFilter(this);
    }
}

void CConversationBox::removeLeavingRow(const QString& id)
{
    if (m_leaving.remove(id))
        removeSessionById(id);
}

void CConversationBox::onDropItem(const QString& id)
{
    CCommonListItem* row = getMainList()->itemById(id);
    const int kind = rowKind(row);
    if ((kind == SessionUser || kind == SessionGroup) && mainWinControl())
        mainWinControl()->openSession(id, kind, true);
}

void CConversationBox::onSplitStateChange(const QString& id, bool split)
{
    getMainList()->setItemHiddenById(id, split);
    getMainList()->setCurrentRow(-1);
}

void CConversationBox::onCreateGroup(const QString& id)
{
    if (mainWinControl())
        mainWinControl()->openSession(id, SessionGroup, false);
}

void CConversationBox::onSearchItemClicked(const QString& id, const QVariant& params)
{
    if (id.isEmpty())
        return;
    CBaseConversationBox::onSearchItemClicked(id, params);
    if (mainWinControl())
        mainWinControl()->openSessionByKindText(id, params);
}

void CConversationBox::onAddGroupBtnClicked(bool)
{
    clearSearchKey();
    if (mainWinControl())
        mainWinControl()->createGroupChatWithSelf();
}

void CConversationBox::onSearchItemContextMenu()
{
    CCommonListItem* row = searchList()->contextMenuItem();
    if (row && CUserMenu::instance())
        CUserMenu::instance()->showMenu(row->id(), true, true, true);
}

void CConversationBox::shakeSession(const QString& id)
{
    CMsgShowWinManager* manager = winManager();
    CMsgShowWin* window = manager ? manager->findWin(id) : nullptr;
    if (window && manager->isWinSplit(id)) {
        window->showAndActive();
        auto* shake = new CShakeAnimation(window);
        connect(shake, &CShakeAnimation::finished, shake, &QObject::deleteLater);
        shake->start();
        return;
    }
    if (IMainWinControl* main = mainWinControl()) {
        if (auto* frame = qobject_cast<CFrame*>(main->mainWindow()))
            frame->showAndActive();
    }
    CCommonListItem* row = getMainList()->itemById(id);
    if (!row)
        return;
    auto* shake = new CShakeAnimation(row);
    QPointer<CCommonListItem> guarded(row);
    QPointer<CCommonList> list(getMainList());
    connect(shake, &CShakeAnimation::finished, this, [shake, guarded, list] {
        if (guarded && list) {
            if (QListWidgetItem* item = list->findListItem(guarded))
                guarded->move(list->visualItemRect(item).topLeft());
        }
        shake->deleteLater();
    });
    shake->start();
}

void CConversationBox::placeSoon(const CSession& session)
{
    m_placeDue.erase(std::remove_if(m_placeDue.begin(), m_placeDue.end(),
                                    [&session](const CSession& due) { return due.id == session.id; }),
                     m_placeDue.end());
    m_placeDue.push_back(session);
    m_placeAfterRun.ask();
}

void CConversationBox::placeDue()
{
    const std::vector<CSession> due = std::move(m_placeDue);
    m_placeDue.clear();
    for (const CSession& session : due) {
        m_leaving.remove(QString::fromStdWString(session.id)); // back in the recent list
        placeSessionItem(updateSessionItem(&session), session);
    }
}

void CConversationBox::notify(int module, int subCode, const std::wstring& text, const std::wstring&,
                              CDataBase* payload)
{
    if (subCode != UiNotifyResult::Succeeded)
        return;
    // A message of a burst comes with its conversation's change and leaves
    // the rows alone: the run's rows are still placed once, after it. A
    // nudge shakes its row, which must be in place by then.
    const bool rowsUntouched = module == UiNotifyModule::SessionAdded
                               || ((module == UiNotifyModule::MessageReceived || module == UiNotifyModule::MessageAcked)
                                   && !isShake(uiPayload<CMessage>(module, subCode, payload)));
    if (!rowsUntouched)
        m_placeAfterRun.runNow();
    switch (module) {
    case UiNotifyModule::SessionAdded:
        if (CSession* session = uiPayload<CSession>(module, subCode, payload))
            placeSoon(*session);
        break;
    case UiNotifyModule::SessionsChanged:
        if (CSession* session = uiPayload<CSession>(module, subCode, payload)) {
            if (CComplexHeadItem* row = updateSessionItem(session))
                getMainList()->setItemReserved(row, session->top != 0);
        }
        break;
    case UiNotifyModule::SessionRemoved:
        // Out of the recent list, what it held unread is no longer counted:
        // a row that stays while its window is on screen shows none either.
        if (CComplexHeadItem* row = rowById(QString::fromStdWString(text)))
            row->setUnreadCount(0);
        removeWhenWindowGoes(QString::fromStdWString(text));
        break;
    case UiNotifyModule::GroupRemoved:
    case UiNotifyModule::GroupQuit:
        // The answer to the user's own disband or quit carries the group
        // record; the user asked for it to go.
        if (uiPayload<CGroup>(module, subCode, payload))
            removeLeavingRow(QString::fromStdWString(text));
        else if (!text.empty())
            groupGone(QString::fromStdWString(text));
        break;
    case UiNotifyModule::GroupChanged:
        // Listed in it again (invited back while its window showed it gone):
        // the conversation stays.
        if (CGroup* group = uiPayload<CGroup>(module, subCode, payload)) {
            m_leaving.remove(QString::fromStdWString(group->id));
            m_goneUnseen.remove(QString::fromStdWString(group->id));
        }
        break;
    case UiNotifyModule::MessageReceived:
    case UiNotifyModule::MessageAcked:
        if (CMessage* message = uiPayload<CMessage>(module, subCode, payload); isShake(message))
            shakeSession(QString::fromStdWString(message->sessionId()));
        break;
    case UiNotifyModule::GroupCreated:
        emit createGroup(QString::fromStdWString(text));
        break;
    default:
        break;
    }
}
