/*
 * Joins the single-instance channel to the window on screen. Text from a later start is parsed,
 * routed by the kind of window and the command, and ends in a command call, a raise or nothing.
 * The window is held in a guarded pointer, so a deleted one reads as null and counts as no window.
 * Listen results can come before the log folder is known, in which case onListenErr keeps the text
 * and setUiLogDir replays it.
 */
#include "ui/shell/ZUApplication.h"

#include "foundation/Log.h"
#include "ui/shell/LoginWin.h"
#include "ui/shell/StartCommandTarget.h"
#include "ui/shell/StartRouting.h"

#include <QDir>

namespace {

const char kShowActive[] = "showActive";

TopWindowKind kindOf(QWidget* window)
{
    if (!window)
        return TopWindowKind::None;
    // Tested before the login window, so a window that takes start commands counts as the main one
    // whatever its class.
    if (dynamic_cast<IStartCommandTarget*>(window))
        return TopWindowKind::Main;
    if (qobject_cast<CLoginWin*>(window))
        return TopWindowKind::Login;
    return TopWindowKind::Other;
}

} // namespace

CZUApplication::CZUApplication(int& argc, char** argv)
    : CSingleApplication(argc, argv)
    , m_startParam(argc, argv)
{
    connect(this, &CSingleApplication::messageAvailable, this, &CZUApplication::dealSatartParam);
    connect(this, &CSingleApplication::listenErrString, this, &CZUApplication::onListenErr);
    // Comes after both connects, so that whatever it emits finds the slots in place.
    deliverListenResult();
}

CSingleApplication::HandOver CZUApplication::handOffToRunningInstance()
{
    if (!isRunning())
        return HandOver::NoInstance;
    const QString text = m_startParam.text();
    return sendMessage(text.isEmpty() ? QString::fromLatin1(kShowActive) : text);
}

void CZUApplication::dealSatartParam(const QString& text)
{
    const StartParam param(text);
    // The text may hold a password or a login token: only its shape is logged.
    writeLogQ(QStringLiteral("dealSatartParam"), param.describe());
    QWidget* top = m_topWindow;
    // The casts below are used without a null test: they rely on routeStartText choosing the main
    // window's route only for kind Main and the login command's route only for kind Login.
    switch (routeStartText(kindOf(top), param.command())) {
    case StartRoute::Ignore:
        return;
    case StartRoute::MainWindowCommand:
        dynamic_cast<IStartCommandTarget*>(top)->dealStartCommand(param);
        return;
    case StartRoute::LoginCommandRaise:
        // param is local to this call, so the pointer is good only until the function returns.
        qobject_cast<CLoginWin*>(top)->setStartParam(&param);
        activateTopWindow();
        return;
    case StartRoute::RaiseOnly:
        activateTopWindow();
        return;
    }
}

void CZUApplication::activateTopWindow()
{
    QWidget* window = m_topWindow;
    if (!window)
        return;
    // A hidden window needs only the show; the hide and show at the end are for one already
    // visible.
    if (window->isHidden()) {
        window->show();
        window->activateWindow();
        return;
    }
    if (!window->isActiveWindow()) {
        if (window->isMinimized()) {
            // A window minimized from the maximized state carries both flags, and showNormal()
            // would lose the maximized one.
            if (window->windowState() & Qt::WindowMaximized)
                window->showMaximized();
            else
                window->showNormal();
        }
        window->activateWindow();
        window->raise();
    }
    // Hiding and showing again puts the window above other programs' windows.
    window->hide();
    window->show();
    window->activateWindow();
}

void CZUApplication::setUiLogDir(const QString& logDir)
{
    m_uiLogDir = logDir;
    if (!m_pendingListenResult.isEmpty()) {
        const QString pending = m_pendingListenResult;
        // Emptied before the replay: with an empty logDir onListenErr stores the text again, and
        // clearing afterwards would lose it.
        m_pendingListenResult.clear();
        onListenErr(pending);
    }
}

void CZUApplication::onListenErr(const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_uiLogDir.isEmpty()) {
        // Only the latest result is kept; a second one before the folder is known replaces the
        // first.
        m_pendingListenResult = text;
        return;
    }
    CLevelLog log;
    log.setLogDir(QDir(m_uiLogDir).filePath(QStringLiteral("UI")).toStdWString());
    // Success is no error.
    log.write(text == QLatin1String(CSingleApplication::kListenSuccess) ? LogLevel::Info : LogLevel::Error,
              text.toStdWString());
}
