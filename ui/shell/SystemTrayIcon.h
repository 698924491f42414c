#pragma once

#include "network/UIObserverManager.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include <functional>
#include <string>

class QTimer;

// The notification-area icon of a logged-in user: the product picture, the
// offline picture once the login is lost, or the blinking avatar of the
// first conversation with unread messages whose notifications are on. While
// it blinks it reports the mouse entering or leaving it.
class CSystemTrayIcon : public QSystemTrayIcon, public CUIObservable
{
    Q_OBJECT

public:
    enum class State
    {
        Normal,
        Blinking,
        Offline,
    };

    // Tells whether the mouse is over the icon; the default compares the
    // cursor with the icon's geometry.
    using CursorProbe = std::function<bool()>;

    explicit CSystemTrayIcon(QObject* parent = nullptr);
    ~CSystemTrayIcon() override;

    // Blinks for the first conversation with unread messages (its avatar),
    // or shows the product picture; while it blinks for the same
    // conversation, nothing changes.
    void refresh();
    // refresh() once, when the event loop turns again.
    void refreshSoon();
    void setOffline();
    bool isCursorInIcon() const;
    State state() const;

    void setCursorProbe(CursorProbe probe) { m_probe = std::move(probe); }
    QTimer* blinkTimer() const { return m_timer; }
    // "name\n登录账号：user\n自动登录：是/否"
    static QString toolTipText(const QString& product, const QString& userName, bool autoLogin);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

signals:
    void mouseInOrOut(bool inside);

public slots:
    void switchPro();

private:
    void setShownIcon(const QIcon* icon);
    void updateToolTip();

    bool m_cursorInside = false;
    bool m_blinkPhase = false;
    bool m_offline = false;
    bool m_refreshDue = false;
    std::wstring m_blinkId;
    QTimer* m_timer = nullptr;
    // Made once per picture: Qt's pixmap cache files an icon's picture
    // under the icon, so a new icon each blink would leave a copy behind
    // every second for as long as it blinks.
    QIcon m_normal;
    QIcon m_offlinePicture;
    QIcon m_blink;
    CursorProbe m_probe;
};
