#include "ui/chat/MsgShowWin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

CMsgShowWin::CMsgShowWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    // Activation reaches the window only through the application-wide filter
    // when it is embedded (the main window is what gets activated then).
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CMsgShowWin::~CMsgShowWin()
{
    emit going(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void CMsgShowWin::updateViewGeometry()
{
    if (!m_sessionView)
        return;
    if (QWidget* parent = m_sessionView->parentWidget()) {
        parent->updateGeometry();
        parent->adjustSize();
    }
}

QString CMsgShowWin::getIdProperty(const QObject* object)
{
    return object ? object->property("id").toString() : QString();
}

void CMsgShowWin::setIdProperty(QObject* object, const QString& id)
{
    if (object)
        object->setProperty("id", id);
}

void CMsgShowWin::setSplit(bool split)
{
    m_split = split;
}

bool CMsgShowWin::isActiveAndVisible() const
{
    return isActiveWindow() && isVisible();
}

bool CMsgShowWin::eventFilter(QObject* watched, QEvent* event)
{
    // A button's tip shows when the pointer rests on it, also while the
    // window that holds the conversation (the main window, or this window
    // split out) is not the active one: a desktop without a window manager
    // activates no window when a dialog closes, and the pointer alone
    // activates none either. Set on whichever window holds this one now.
    if (watched == this && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    if (event->type() == QEvent::WindowActivate && watched == this && isVisible())
        onActivated();
    return CFrame::eventFilter(watched, event);
}
