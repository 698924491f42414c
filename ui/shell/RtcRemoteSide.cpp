/*
 * Wraps the results panel in a column of fixed width, passing calls in to it and its three
 * remote-desktop signals out. The column starts hidden and is shown when a tab opens or the panel
 * reports a change.
 */
#include "ui/shell/RtcRemoteSide.h"

#include "extras/windows/RTCResultsPanel.h"

#include <QVBoxLayout>

CRtcRemoteSide::CRtcRemoteSide(QWidget* parent) : CRemoteDesktopSide(parent)
{
    m_panel = new CRTCResultsPanel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    setFixedWidth(CRTCResultsPanel::PanelWidth);
    connect(m_panel, &CRTCResultsPanel::acceptRemote, this, &CRemoteDesktopSide::acceptRemote);
    connect(m_panel, &CRTCResultsPanel::refuseRemote, this, &CRemoteDesktopSide::refuseRemote);
    connect(m_panel, &CRTCResultsPanel::cancelRemote, this, &CRemoteDesktopSide::cancelRemote);
    // closeRemoteDesktopTab hides nothing itself; the column's disappearance rests on this
    // connection.
    connect(m_panel, &CRTCResultsPanel::showStateChanged, this, &QWidget::setVisible);
    hide();
}

int CRtcRemoteSide::showRemoteDesktopTab(bool outgoing)
{
    const int index = m_panel->showRemoteDesktopTab(outgoing);
    // An index of -1 counts as no tab opened: the column keeps its present visibility and the
    // caller gets the -1.
    if (index != -1)
        show();
    return index;
}

bool CRtcRemoteSide::hasRemoteDesktopTab() const
{
    return m_panel->hasRemoteDesktop();
}

void CRtcRemoteSide::setRemoteDesktopText(const QString& text)
{
    m_panel->setRemoteDesktopText(text);
}

void CRtcRemoteSide::setRemoteDesktopActive(bool running)
{
    m_panel->setRemoteDesktopActive(running);
}

void CRtcRemoteSide::closeRemoteDesktopTab()
{
    m_panel->closeRemoteDesktopTab();
}
