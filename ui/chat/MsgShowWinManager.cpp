/*
 * Keeps the conversation windows, found by id, and moves them between a pane of the main window
 * and a window of their own. showWin() reuses a recorded window or has a factory make one, then
 * embeds it or splits it out and tells the host what the pane shows. m_windows and m_containers
 * describe the same windows and have to change together; a window's going signal leads to
 * forget(), which clears it from both. A host with a pane must be set before any window can be
 * made, and reset() lets go of the host and all windows.
 */
#include "ui/chat/MsgShowWinManager.h"

#include "ui/chat/BoxLayoutWinHost.h"
#include "ui/chat/MsgShowWin.h"
#include "ui/chat/SessionWin.h"
#include "ui/chat/WorkAssistantWin.h"

#include "ui/chat/ChatSettings.h"
#include "model/SessionType.h"

#include <QCursor>
#include <algorithm>
#include <QScreen>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QVariant>

namespace {

CMsgShowWinManager* g_manager = nullptr;

// Clears a flag on every way out of a scope.
class FlagGuard
{
public:
    // The destructor writes false instead of restoring the earlier value, so a nested guard would
    // clear the outer one's flag. showWin() therefore tests m_busy before it makes one.
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

CMsgShowWinManager::CMsgShowWinManager(QObject* parent) : QObject(parent)
{
    m_sessionFactory = [](const QString& id, int kind) -> CMsgShowWin* { return new CSessionWin(id, kind); };
    m_assistantFactory = [](const QString& id, int) -> CMsgShowWin* { return new CWorkAssistantWin(id); };
}

CMsgShowWinManager::~CMsgShowWinManager()
{
    // Only the registered manager clears the pointer; destroying another one leaves the registered
    // one reachable.
    if (g_manager == this)
        g_manager = nullptr;
}

CMsgShowWinManager* CMsgShowWinManager::instance()
{
    return g_manager;
}

void CMsgShowWinManager::setInstance(CMsgShowWinManager* manager)
{
    g_manager = manager;
}

void CMsgShowWinManager::setHost(IMsgShowWinHost* host)
{
    m_host = host;
}

void CMsgShowWinManager::setSessionContainer(CBoxLayout* container)
{
    // Both container setters share this host and may be called in either order. Each also makes it
    // the current host, in place of one given to setHost().
    if (!m_ownHost)
        m_ownHost = std::make_unique<CBoxLayoutWinHost>(nullptr, nullptr);
    m_ownHost->setChatPane(container);
    m_host = m_ownHost.get();
}

void CMsgShowWinManager::setAssistantContainer(CBoxLayout* container)
{
    if (!m_ownHost)
        m_ownHost = std::make_unique<CBoxLayoutWinHost>(nullptr, nullptr);
    m_ownHost->setAssistantPane(container);
    m_host = m_ownHost.get();
}

// Returns null for an empty id, and also when called from a handler while another showWin() is
// still running.
CMsgShowWin* CMsgShowWinManager::showWin(const QString& id, int kind, bool split)
{
    if (id.isEmpty() || m_busy)
        return nullptr;
    // Busy is cleared on every way out, also when no window can be made:
    // a flag left set would keep every later conversation from opening.
    FlagGuard busy(m_busy);

    if (CMsgShowWin* win = findWin(id)) {
        // The work assistant stays in its pane: it has no title bar of its
        // own to move or close it by as a window.
        if (containerOf(win) == IMsgShowWinHost::AssistantPane)
            split = false;
        // Read before setWinSplit(), which changes the very state it asks about.
        const bool wasEmbedded = isWinShownEmbedded(id);
        setWinSplit(win, split);
        if (split) {
            win->showAndActive();
            // Its layout may have grown it when it showed.
            keepOnScreen(win, win->frameGeometry().topLeft());
            // An empty id tells the host that its pane lost the conversation. It is sent only if
            // the window was visible there, not when a window already split is merely raised.
            if (wasEmbedded)
                sessionShown(QString(), SessionUnset, nullptr);
        } else {
            // -1 means the window has no recorded pane, and it must not be cast to Pane.
            const int pane = containerOf(win);
            if (m_host && pane >= 0)
                m_host->showWin(static_cast<IMsgShowWinHost::Pane>(pane), win);
            win->updateGeometry();
            win->hide();
            win->show();
            sessionShown(id, kind, win);
        }
        return win;
    }

    CMsgShowWin* win = kind == SessionAppRemind ? createWorkAssistantWin(id) : createSessionWin(id, kind, split);
    if (!win)
        return nullptr;
    // Set before sessionShown(), so the host can already read the kind from the window.
    setWinBelong(win, kind);
    // The work assistant is embedded even when split was asked for, so it is reported as shown in
    // the pane either way.
    if (!split || kind == SessionAppRemind)
        sessionShown(id, kind, win);
    // Only a new window gets the stored input height; a window found above keeps the height it
    // has.
    win->setEditHeight(chatUserSettings().InputBoxHeight);
    return win;
}

CMsgShowWin* CMsgShowWinManager::createSessionWin(const QString& id, int kind, bool split)
{
    if (!m_host || !m_host->hasPane(IMsgShowWinHost::ChatPane) || !m_sessionFactory)
        return nullptr;
    // One window per conversation, also when asked again while its window
    // is still being made (from a handler of the signals below).
    if (CMsgShowWin* known = findWin(id))
        return known;
    CMsgShowWin* win = m_sessionFactory(id, kind);
    if (!win)
        return nullptr;
    // findWin() and the host's showWinById() go by this property, so a window whose factory left
    // it empty would never be found again.
    if (CMsgShowWin::getIdProperty(win).isEmpty())
        CMsgShowWin::setIdProperty(win, id);
    {
        // Held only while the window is recorded: moving and showing it
        // below emits signals and calls the host, whose handlers may open
        // another conversation, which would wait on this lock for ever.
        QMutexLocker lock(&m_mutex);
        m_windows.append(win);
        // Recorded for a split window too, so that setWinSplit() knows which pane to return it to.
        m_containers.insert(win, IMsgShowWinHost::ChatPane);
    }
    connect(win, &CMsgShowWin::going, this, &CMsgShowWinManager::forget);
    if (split) {
        // Moving the window out leaves it hidden, so it is shown next. The position is corrected
        // again afterwards, when the shown size is known.
        setWinSplit(win, true);
        win->showAndActive();
        win->updateViewGeometry();
        keepOnScreen(win, win->frameGeometry().topLeft());
    } else {
        // The host adds the window hidden; the next call shows it and hides the pane's other
        // children.
        m_host->embedWin(IMsgShowWinHost::ChatPane, win);
        m_host->showWinById(IMsgShowWinHost::ChatPane, id);
    }
    return win;
}

// Makes the assistant embedded, with no split form. It does not look for an existing window;
// showWin() has done that before calling.
CMsgShowWin* CMsgShowWinManager::createWorkAssistantWin(const QString& id)
{
    if (!m_host || !m_host->hasPane(IMsgShowWinHost::AssistantPane) || !m_assistantFactory)
        return nullptr;
    CMsgShowWin* win = m_assistantFactory(id, SessionAppRemind);
    if (!win)
        return nullptr;
    if (CMsgShowWin::getIdProperty(win).isEmpty())
        CMsgShowWin::setIdProperty(win, id);
    m_windows.append(win);
    m_containers.insert(win, IMsgShowWinHost::AssistantPane);
    connect(win, &CMsgShowWin::going, this, &CMsgShowWinManager::forget);
    m_host->embedWin(IMsgShowWinHost::AssistantPane, win);
    m_host->showWinById(IMsgShowWinHost::AssistantPane, id);
    return win;
}

CMsgShowWin* CMsgShowWinManager::findWin(const QString& id) const
{
    for (const QPointer<CMsgShowWin>& win : m_windows) {
        // Entries whose window is gone read as null and are passed over.
        if (win && CMsgShowWin::getIdProperty(win) == id)
            return win;
    }
    return nullptr;
}

void CMsgShowWinManager::hideWin(const QString& id)
{
    if (CMsgShowWin* win = findWin(id))
        win->hide();
}

bool CMsgShowWinManager::isWinSplit(const QString& id) const
{
    const CMsgShowWin* win = findWin(id);
    return win && win->isSplit();
}

bool CMsgShowWinManager::isWinShownEmbedded(const QString& id) const
{
    const CMsgShowWin* win = findWin(id);
    return win && win->isVisible() && !win->isSplit();
}

CMsgShowWin* CMsgShowWinManager::currentEmbeddedWin() const
{
    // If more than one embedded window is visible, the one recorded first is returned.
    for (const QPointer<CMsgShowWin>& win : m_windows) {
        if (win && win->isVisible() && !win->isSplit())
            return win;
    }
    return nullptr;
}

CMsgShowWin* CMsgShowWinManager::focusedSessionWin() const
{
    for (const QPointer<CMsgShowWin>& win : m_windows) {
        if (win && win->isEditFocused())
            return win;
    }
    return nullptr;
}

// Moves the window into the usable area of the screen that holds the given point; if no screen
// holds it, the window stays put.
void CMsgShowWinManager::keepOnScreen(QWidget* win, const QPoint& on)
{
    QScreen* screen = QGuiApplication::screenAt(on);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect placed = win->frameGeometry();
    // Right and bottom are limited first, left and top last, so a window larger than the screen
    // keeps its top left corner visible. On an area from 0 to 1919, a frame 800 wide at 1500 ends
    // at 2299; it is moved to end at 1919 and starts at 1120.
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    win->move(placed.topLeft());
}

// Changes the window's parent, position and flag, but leaves showing it to the caller. Returns
// false, without a signal, when the window is already in the wanted state.
bool CMsgShowWinManager::setWinSplit(CMsgShowWin* win, bool split)
{
    if (!win || win->isSplit() == split)
        return false;
    const int pane = containerOf(win);
    if (split) {
        // Puts the pane's placeholder in the window's place. This has to come before setParent(),
        // which hides the window and would make the visibility test fail.
        if (win->isVisible() && m_host && pane >= 0)
            m_host->showWinById(static_cast<IMsgShowWinHost::Pane>(pane), QStringLiteral("logo"));
        win->setParent(nullptr, Qt::WindowFlags(CFrame::kFrameFlags));
        // Comes before the move, because the width is used to centre the window on the cursor:
        // with the cursor at 1000 and a width of 800 the left edge is 600.
        win->resetSize();
        // At the cursor, but wholly on the cursor's screen.
        const QPoint cursor = QCursor::pos();
        win->move(cursor.x() - win->width() / 2, cursor.y());
        keepOnScreen(win, cursor);
        win->setSplit(true);
    } else {
        win->setSplit(false);
        if (m_host && pane >= 0) {
            win->hide();
            m_host->embedWin(static_cast<IMsgShowWinHost::Pane>(pane), win);
        }
    }
    // Sent after the change, so a slot already sees the new isSplit().
    emit splitStateChange(CMsgShowWin::getIdProperty(win), split);
    return true;
}

int CMsgShowWinManager::containerOf(CMsgShowWin* win) const
{
    return m_containers.value(win, -1);
}

void CMsgShowWinManager::setWinBelong(CMsgShowWin* win, int kind)
{
    if (win)
        win->setProperty("WinBelong", QString::fromStdWString(sessionTypeName(kind)));
}

void CMsgShowWinManager::updateWinGeometry()
{
    // Only the windows on screen: a hidden window's layout runs when it
    // shows again, and sizing it to its hint now would squeeze its parts
    // to their default sizes meanwhile.
    for (const QPointer<CMsgShowWin>& win : m_windows) {
        if (win && win->isVisible())
            win->updateViewGeometry();
    }
}

// Drops all windows and the host. New windows can be made only after a host or a container has
// been set again.
void CMsgShowWinManager::reset()
{
    for (const QPointer<CMsgShowWin>& win : m_windows) {
        if (!win)
            continue;
        // Embedded windows are destroyed later with their pane and should not call back into the
        // emptied records.
        disconnect(win, &CMsgShowWin::going, this, &CMsgShowWinManager::forget);
        // Embedded windows go with their pane; a split one has no parent and
        // would outlive the main window.
        if (!win->parentWidget()) {
            // Hidden at once, since deleteLater() acts only when control returns to the event
            // loop.
            win->hide();
            win->deleteLater();
        }
    }
    m_windows.clear();
    m_containers.clear();
    m_host = nullptr;
    if (m_ownHost) {
        // The manager's own host is kept for reuse, but it must not hold on to the old containers.
        m_ownHost->setChatPane(nullptr);
        m_ownHost->setAssistantPane(nullptr);
    }
    m_busy = false;
}

QList<CMsgShowWin*> CMsgShowWinManager::windows() const
{
    // A separate list, so a caller can go through it while windows are added or forgotten. Its
    // plain pointers do not turn null when a window is destroyed.
    QList<CMsgShowWin*> out;
    for (const QPointer<CMsgShowWin>& win : m_windows) {
        if (win)
            out.append(win);
    }
    return out;
}

void CMsgShowWinManager::closeMainWindow()
{
    if (m_host)
        m_host->closeMainWindow();
}

bool CMsgShowWinManager::isMainWindowActive() const
{
    return m_host && m_host->isMainWindowActive();
}

// Closing a split window does not destroy it: it goes back hidden into the chat pane, where the
// next showWin() with its id finds it.
void CMsgShowWinManager::onSessionWinClose(const QString& id)
{
    CMsgShowWin* win = findWin(id);
    if (!win)
        return;
    // Sent before setSplit(false), so a slot still sees isSplit() as true here, unlike with
    // setWinSplit().
    emit splitStateChange(id, false);
    win->setSplit(false);
    win->hide();
    if (m_host && m_host->hasPane(IMsgShowWinHost::ChatPane))
        m_host->embedWin(IMsgShowWinHost::ChatPane, win);
}

// Runs from the window's destructor, so the object serves only as an address to compare and as a
// key.
void CMsgShowWinManager::forget(QObject* object)
{
    // Goes backwards so that a removal does not shift entries still to be visited. Entries that
    // have become null are cleared out as well.
    for (int i = m_windows.size() - 1; i >= 0; --i) {
        if (!m_windows.at(i) || m_windows.at(i).data() == object)
            m_windows.removeAt(i);
    }
    m_containers.remove(object);
}

void CMsgShowWinManager::sessionShown(const QString& id, int kind, CMsgShowWin* win)
{
    if (m_host)
        m_host->onSessionShown(id, kind, win);
}
