#pragma once

#include "ui/chat/MsgShowWinHost.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class CBoxLayout;
class CBoxLayoutWinHost;
class CMsgShowWin;

// Owns every conversation window of the process: one per conversation id,
// created on first show, embedded in the main window's conversation pane or
// split out as a window of its own. A window is never destroyed while the
// main window lives; closing a split window puts it back, hidden, into the
// pane. GUI thread only.
class CMsgShowWinManager : public QObject
{
    Q_OBJECT

public:
    // Makes the window of a conversation: (id, kind) -> a new window without
    // a parent. Null means the window cannot be made.
    using WinFactory = std::function<CMsgShowWin*(const QString& id, int kind)>;

    explicit CMsgShowWinManager(QObject* parent = nullptr);
    ~CMsgShowWinManager() override;

    // The process-wide manager: start-up makes it, shutdown deletes it.
    static CMsgShowWinManager* instance();
    static void setInstance(CMsgShowWinManager* manager);

    // The main window's side. The host is not owned; null forgets it.
    void setHost(IMsgShowWinHost* host);
    IMsgShowWinHost* host() const { return m_host; }
    // Shortcuts that put kit containers behind a host of the manager's own.
    void setSessionContainer(CBoxLayout* container);
    void setAssistantContainer(CBoxLayout* container);

    // How chat windows (kind 0-2) and the work assistant (kind 3) are made:
    // CSessionWin and CWorkAssistantWin unless a test puts others in.
    void setSessionWinFactory(WinFactory factory) { m_sessionFactory = std::move(factory); }
    void setAssistantWinFactory(WinFactory factory) { m_assistantFactory = std::move(factory); }

    // Opens or raises the window of a conversation; the window, or null when
    // none could be made (no pane) or the call was ignored.
    CMsgShowWin* showWin(const QString& id, int kind, bool split);
    CMsgShowWin* createSessionWin(const QString& id, int kind, bool split);
    CMsgShowWin* createWorkAssistantWin(const QString& id);

    CMsgShowWin* findWin(const QString& id) const;
    void hideWin(const QString& id);
    bool isWinSplit(const QString& id) const;
    bool isWinShownEmbedded(const QString& id) const;
    CMsgShowWin* currentEmbeddedWin() const;
    CMsgShowWin* focusedSessionWin() const;
    bool setWinSplit(CMsgShowWin* win, bool split);
    // The pane the window belongs to; -1 when it has none.
    int containerOf(CMsgShowWin* win) const;
    void setWinBelong(CMsgShowWin* win, int kind);
    void updateWinGeometry();
    // Forgets every window and the host (the main window is going); split
    // windows, which have no parent, are deleted.
    void reset();
    bool isBusy() const { return m_busy; }
    QList<CMsgShowWin*> windows() const;

    // The Esc key in a window: an embedded one closes the main window.
    void closeMainWindow();
    bool isMainWindowActive() const;

public slots:
    void onSessionWinClose(const QString& id);

signals:
    void splitStateChange(const QString& id, bool split);

private:
    // Moves the window to lie wholly on the screen at that point, when it can.
    static void keepOnScreen(QWidget* win, const QPoint& on);
    void forget(QObject* win);
    void sessionShown(const QString& id, int kind, CMsgShowWin* win);

    bool m_busy = false;
    QMutex m_mutex;
    IMsgShowWinHost* m_host = nullptr;
    std::unique_ptr<CBoxLayoutWinHost> m_ownHost;
    QList<QPointer<CMsgShowWin>> m_windows;
    QHash<const QObject*, int> m_containers;
    WinFactory m_sessionFactory;
    WinFactory m_assistantFactory;
};
