/*
 * A single-shot timer of zero interval drives a chain of small steps: each timeout runs buildPart,
 * which does one piece of work and arms the timer again. The steps go in a fixed order: create the
 * window, build it, warm it, then fill in the expected account. Both hold() and take() stop the
 * timer and the listening, and take() also finishes the build in one go.
 */
#include "ui/shell/MainWinAhead.h"

#include "network/controller/api/IWindowControls.h"
#include "ui/shell/ZUMainWin.h"

#include <QPointer>

CMainWinAhead::CMainWinAhead(QObject* parent) : QObject(parent)
{
    m_nextPart.setSingleShot(true);
    m_nextPart.setInterval(0);
    connect(&m_nextPart, &QTimer::timeout, this, [this] { buildPart(); });
}

CMainWinAhead::~CMainWinAhead()
{
    stopListening();
}

void CMainWinAhead::start()
{
    if (m_started)
        return;
    m_started = true;
    m_listening = true;
    // The handler is kept outside this object, hence the QPointer: a call after destruction does
    // nothing.
    windowControls().account().setExpectedAccountHandler([ahead = QPointer<CMainWinAhead>(this)] {
        if (ahead)
            ahead->expectedAccountChanged();
    });
    // One may be expected already (the login window's first account).
    expectedAccountChanged();
    m_nextPart.start();
}

void CMainWinAhead::stopListening()
{
    // hold(), take() and the destructor may all come here; the flag lets only the first clear the
    // handler.
    if (!m_listening)
        return;
    m_listening = false;
    windowControls().account().setExpectedAccountHandler(nullptr);
}

void CMainWinAhead::expectedAccountChanged()
{
    if (m_taken || m_held)
        return;
    std::wstring userId;
    std::vector<CSession> sessions;
    // No expected account becomes an empty id, so losing one counts as a change and drops its rows
    // too.
    if (!windowControls().account().expectedAccount(userId, sessions))
        userId.clear();
    // The same account opened again (a wrong password, then Return): its
    // rows stay.
    if (userId == m_expectedUserId)
        return;
    m_expectedUserId = userId;
    m_expectedSessions = std::move(sessions);
    // Only marked here, since the window may not be built or warmed yet; of several changes before
    // that step, the last one wins.
    m_expectedDue = true;
    if (!m_nextPart.isActive())
        m_nextPart.start();
}

bool CMainWinAhead::isPrefilled() const
{
    return m_warmed && !m_expectedDue && !isBuilding() && m_window && !m_window->prefilledAccount().empty();
}

void CMainWinAhead::buildPart()
{
    if (m_held)
        return;
    if (!m_window) {
        m_window = std::make_unique<CZUMainWin>(CZUMainWin::AheadOfLogin());
    } else if (!m_built) {
        // buildNextPart returns true while parts remain, so its first false ends this stage;
        // warming works the same way.
        m_built = !m_window->buildNextPart();
    } else if (!m_warmed) {
        m_warmed = !m_window->warmNextPart();
    } else if (m_expectedDue) {
        // Never another account's rows beside the new ones: the old go first.
        m_expectedDue = false;
        m_window->dropPrefill();
        m_window->prefillAccount(m_expectedUserId, std::move(m_expectedSessions));
        m_expectedSessions.clear();
    } else if (!m_window->prefillNextPart()) {
        // Idle until the expectation changes.
        return;
    }
    m_nextPart.start();
}

void CMainWinAhead::hold()
{
    m_held = true;
    stopListening();
    m_nextPart.stop();
}

std::unique_ptr<CZUMainWin> CMainWinAhead::take()
{
    if (!m_started || m_taken)
        return nullptr;
    m_taken = true;
    stopListening();
    // A timeout after the move below would find m_window null and create a second window.
    m_nextPart.stop();
    if (!m_window)
        m_window = std::make_unique<CZUMainWin>(CZUMainWin::AheadOfLogin());
    while (m_window->buildNextPart()) {
    }
    m_built = true;
    return std::move(m_window);
}
