#include "ui/shell/MainWinAhead.h"

#include "ui/shell/ZUMainWin.h"

CMainWinAhead::CMainWinAhead(QObject* parent) : QObject(parent)
{
    m_nextPart.setSingleShot(true);
    m_nextPart.setInterval(0);
    connect(&m_nextPart, &QTimer::timeout, this, [this] { buildPart(); });
}

CMainWinAhead::~CMainWinAhead() = default;

void CMainWinAhead::start()
{
    if (m_started)
        return;
    m_started = true;
    m_nextPart.start();
}

void CMainWinAhead::buildPart()
{
    if (!m_window) {
        m_window = std::make_unique<CZUMainWin>(CZUMainWin::AheadOfLogin());
    } else if (!m_built) {
        m_built = !m_window->buildNextPart();
    } else if (!m_window->warmNextPart()) {
        m_warmed = true;
        return;
    }
    m_nextPart.start();
}

std::unique_ptr<CZUMainWin> CMainWinAhead::take()
{
    if (!m_started || m_taken)
        return nullptr;
    m_taken = true;
    m_nextPart.stop();
    if (!m_window)
        m_window = std::make_unique<CZUMainWin>(CZUMainWin::AheadOfLogin());
    while (m_window->buildNextPart()) {
    }
    m_built = true;
    return std::move(m_window);
}
