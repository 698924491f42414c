#pragma once

#include "ui/chat/RemoteDesktopSide.h"

class CRTCResultsPanel;

// The chat window's remote-desktop side made of the extensions' real-time
// panel: the panel's remote-desktop tab, its buttons' signals, and the
// panel's own showing and hiding as it gains and loses tabs.
class CRtcRemoteSide : public CRemoteDesktopSide
{
    Q_OBJECT

public:
    explicit CRtcRemoteSide(QWidget* parent = nullptr);

    int showRemoteDesktopTab(bool outgoing) override;
    bool hasRemoteDesktopTab() const override;
    void setRemoteDesktopText(const QString& text) override;
    void setRemoteDesktopActive(bool running) override;
    void closeRemoteDesktopTab() override;

    CRTCResultsPanel* panel() const { return m_panel; }

private:
    CRTCResultsPanel* m_panel = nullptr;
};
