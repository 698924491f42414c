/*
 * Swaps the tray picture between the product icon, the offline icon and a blinking avatar as bus
 * notifications arrive. notify() goes offline or refreshes at once on login news, but queues a
 * single refresh for a run of conversation changes. refresh() looks for the first unread
 * conversation and starts the timer, whose ticks run switchPro() to alternate the avatar with an
 * empty icon and to check the mouse. m_offline and the running timer together are the whole state,
 * and m_blinkId names the conversation being blinked for.
 */
#include "ui/shell/SystemTrayIcon.h"

#include "foundation/LocalEnvironment.h"
#include "foundation/gui/ImageHelpers.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/User.h"
#include "network/UiNotify.h"
#include "network/controller/api/IWindowControls.h"
#include "ui/kit/HeadWidgetManagerEx.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/SkinManager.h"

#include <QCursor>
#include <QIcon>
#include <QTimer>
#include <QWidget>

namespace
{
// Each picture stays for 500 ms, so a full blink takes one second. It is also the interval at
// which the mouse is checked.
constexpr int kBlinkMs = 500;

// A null picture gives a null icon, so isNull() on the result tells whether the picture could be
// read.
QIcon iconOf(const QPixmap& picture)
{
    return picture.isNull() ? QIcon() : QIcon(picture);
}
} // namespace

CSystemTrayIcon::CSystemTrayIcon(QObject* parent) : QSystemTrayIcon(parent), CUIObservable(true)
{
    // With a parent given, the timer belongs to the parent and not to the icon, so it can outlive
    // the icon; the destructor stops it.
    m_timer = new QTimer(parent ? parent : this);
    m_normal = iconOf(readPixmapFile(skinImageRoot() + QStringLiteral("/public/logo_desk.ico")));
    // The offline picture is read when the connection is first lost: the
    // icon is made on the main window's first show, logged in.
    connect(m_timer, &QTimer::timeout, this, &CSystemTrayIcon::switchPro);
    setShownIcon(&m_normal);
    updateToolTip();
}

CSystemTrayIcon::~CSystemTrayIcon()
{
    m_timer->stop();
    setShownIcon(&m_normal);
    m_cursorInside = isCursorInIcon();
}

QString CSystemTrayIcon::toolTipText(const QString& product, const QString& userName, bool autoLogin)
{
    // The product name is joined outside arg(), so a percent sign in it is never taken for a place
    // marker. The two-argument arg() fills both markers in one pass, so a user name containing
    // "%2" also stays as typed.
    return product
        + QStringLiteral("\n登录账号：%1\n自动登录：%2")
              .arg(userName, autoLogin ? QStringLiteral("是") : QStringLiteral("否"));
}

// Without a current user the name stays empty and automatic login reads as off.
void CSystemTrayIcon::updateToolTip()
{
    CSkinManager* skins = CSkinManager::instance();
    const QString product = skins ? skins->projectName() : QString();
    CUser user;
    QString name;
    bool autoLogin = false;
    IAccountControl& account = windowControls().account();
    if (account.getCurrentUser(user)) {
        name = QString::fromStdWString(user.name);
        if (CLocalEnvironment* env = account.localEnvironment()) {
            for (const CRememberedUser& remembered : env->globalConfig().users()) {
                // An empty id matches no remembered user. If several entries carry the same uid,
                // the last one decides.
                if (!user.id.empty() && remembered.uid == user.id)
                    autoLogin = remembered.autoLogin;
            }
        }
    }
    setToolTip(toolTipText(product, name, autoLogin));
}

// A null pointer shows an empty icon, which is the blank half of the blink. The caller keeps
// ownership; copies of a QIcon share its data.
void CSystemTrayIcon::setShownIcon(const QIcon* icon)
{
    setIcon(icon ? *icon : QIcon());
}

bool CSystemTrayIcon::isCursorInIcon() const
{
    // A probe, when set, replaces the geometry test entirely.
    if (m_probe)
        return m_probe();
    return geometry().contains(QCursor::pos());
}

CSystemTrayIcon::State CSystemTrayIcon::state() const
{
    if (m_offline)
        return State::Offline;
    return m_timer->isActive() ? State::Blinking : State::Normal;
}

void CSystemTrayIcon::refresh()
{
    // Cleared before anything else, so a direct call also cancels a queued one: the queued lambda
    // finds the flag down and does nothing.
    m_refreshDue = false;
    auto* window = qobject_cast<QWidget*>(parent());
    // While the parent carries this property, the icon, its timer and the tooltip keep what they
    // had.
    if (window && window->property("isBanMainWinMode").toBool())
        return;
    EntityList<CSession> sessions;
    windowControls().chat().getSessions(sessions);
    const CSession* blinking = nullptr;
    for (const auto& session : sessions) {
        // A non-zero disturb means that notifications are on for the conversation. The order of
        // the list decides which unread one wins.
        if (session && session->unread > 0 && session->disturb) {
            blinking = session.get();
            break;
        }
    }
    // Already blinking for that conversation: a burst of its messages
    // leaves the icon, its picture and its rhythm as they are.
    if (blinking && !m_offline && m_timer->isActive() && m_blinkId == blinking->id) {
        updateToolTip();
        return;
    }
    m_offline = false;
    m_timer->stop();
    m_blinkId.clear();
    setShownIcon(&m_normal);
    // Only a mouse outside is recorded here. If it already rests on the icon while m_cursorInside
    // is false, the first tick sees the difference and reports it as entering.
    if (!isCursorInIcon())
        m_cursorInside = false;
    if (blinking) {
        CPhoto photo;
        loadHeadPhoto(QString::fromStdWString(blinking->id), blinking->belong, &photo);
        const QImage image = qvariant_cast<QImage>(photo.image);
        // A conversation without a usable avatar blinks with the product picture.
        m_blink = image.isNull() ? m_normal : iconOf(QPixmap::fromImage(image));
        m_blinkId = blinking->id;
        m_blinkPhase = false;
        // The product picture set above stays for the first 500 ms. The first tick finds the phase
        // false and shows the avatar, the second shows the empty icon, the third the avatar again.
        m_timer->start(kBlinkMs);
    }
    updateToolTip();
}

void CSystemTrayIcon::refreshSoon()
{
    // Ten changes in one run queue one refresh: the first raises the flag and the other nine
    // return here.
    if (m_refreshDue)
        return;
    m_refreshDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshDue)
                refresh();
        },
        Qt::QueuedConnection);
}

void CSystemTrayIcon::setOffline()
{
    if (m_offline)
        return;
    m_offline = true;
    m_timer->stop();
    m_blinkId.clear();
    // Read once and kept; if reading failed, the icon is still null and the next loss of the login
    // tries again.
    if (m_offlinePicture.isNull())
        m_offlinePicture = iconOf(readPixmapFile(skinImageRoot() + QStringLiteral("/public/trayicon_offline.ico")));
    setShownIcon(&m_offlinePicture);
    if (!isCursorInIcon())
        m_cursorInside = false;
}

// The mouse position is polled on each tick and compared with the last one, so the signal fires
// only on a change. A visit that begins and ends between two ticks goes unreported.
void CSystemTrayIcon::switchPro()
{
    setShownIcon(m_blinkPhase ? nullptr : &m_blink);
    m_blinkPhase = !m_blinkPhase;
    const bool inside = isCursorInIcon();
    if (inside != m_cursorInside) {
        m_cursorInside = inside;
        emit mouseInOrOut(inside);
    }
}

// Login results other than success, failure and start leave the icon alone.
void CSystemTrayIcon::notify(int module, int subCode, const std::wstring& text, const std::wstring&, CDataBase*)
{
    const bool succeeded = subCode == UiNotifyResult::Succeeded;
    if (module == UiNotifyModule::Login) {
        if (succeeded)
            refresh();
        else if (subCode == UiNotifyResult::Failed || subCode == UiNotifyResult::Started)
            setOffline();
    } else if ((module == UiNotifyModule::SessionAdded || module == UiNotifyModule::SessionsChanged
                   || module == UiNotifyModule::SessionRemoved)
               && succeeded) {
        // Every message of a burst changes its conversation: the icon is
        // settled once the bus has delivered the whole run. A conversation
        // taken out of the list takes what it held unread with it.
        refreshSoon();
    } else if (module == UiNotifyModule::HeadImage && succeeded && !m_blinkId.empty() && text == m_blinkId) {
        // A new picture of the conversation it blinks for.
        m_blinkId.clear();
        // With the id cleared and the timer stopped, refresh() cannot take its early return for
        // the same conversation, which would keep the old avatar.
        m_timer->stop();
        refreshSoon();
    }
}
