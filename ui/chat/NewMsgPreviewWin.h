#pragma once

#include "network/UIObserverManager.h"
#include "ui/chat/BaseMessageBoxWin.h"

#include <QPoint>
#include <QRect>

#include <functional>

class CMsgPreViewItem;
class CSession;
class QTimer;

// What the pop-up needs of the main window and the desktop; the main window
// fills it, tests put in their own.
struct NewMsgPreviewHost
{
    // The tray icon's rectangle on screen (empty when unknown).
    std::function<QRect()> trayGeometry;
    // Whether the mouse rests on the tray icon.
    std::function<bool()> mouseOverTray;
    // The mouse position on screen (QCursor::pos when empty).
    std::function<QPoint()> cursorPos;
    // The usable area of the screen that holds a point (the primary screen's
    // available area when empty).
    std::function<QRect(const QPoint&)> screenArea;
    // Opens a conversation through the main window: split or embedded.
    std::function<void(const CSession& session, bool split)> showSession;
    std::function<bool(int kind)> isSplitScreen;
    // Centres a split conversation window on the main window.
    std::function<void(QWidget* window)> centerOnMain;
};

// The new-message pop-up: one row per conversation with unread messages
// and notifications on, placed just above the tray icon (below it when the
// icon sits at the top of its screen) and kept on that screen. A row click
// opens the conversation, "忽略全部" marks every conversation read; it
// closes itself when nothing is unread, after either, and when the mouse
// has left both the icon and the pop-up at a 300 ms check. The main window
// finds it by the accessible name "CNewMsgPreviewWin".
class CNewMsgPreviewWin : public CBaseMessageBoxWin, public CUIObservable
{
    Q_OBJECT

public:
    static constexpr int CheckIntervalMs = 300;
    // Room for a row's description between the avatar and the unread badge.
    static constexpr int DescriptionWidth = 134;

    explicit CNewMsgPreviewWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CNewMsgPreviewWin() override;

    void setHost(NewMsgPreviewHost host) { m_host = std::move(host); }
    void show() override;
    // With a conversation: its row is made or updated (null when the window
    // closed); without: the list is filled again.
    CMsgPreViewItem* updateSessionItem(const CSession* session, CMsgPreViewItem* row = nullptr);
    void placeAboveTray();
    QTimer* closeTimer() const { return m_closeTimer; }

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onClickItem(const QString& id) override;
    void onBtnIgnore() override;
    void onTimeOut();

private:
    QTimer* m_closeTimer = nullptr;
    NewMsgPreviewHost m_host;
};

// Where a pop-up of the given size goes: centred above the icon, its bottom
// on the icon's top; below the icon when that would leave the screen area's
// top; moved sideways to stay inside the area with a small gap to its edge,
// never above its top.
QPoint newMsgPreviewPosition(const QRect& icon, const QSize& size, const QRect& area);
