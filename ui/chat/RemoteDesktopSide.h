#pragma once

#include <QWidget>

class CLabel;
class CPushButton;

// The remote-desktop part of a one-to-one chat window's real-time side: at
// most one remote-desktop tab, waiting (a cancel button for the person's own
// request, accept and refuse for a peer's) or running (cancel only). Its
// buttons are reported by the signals; after a refusal or a cancellation the
// side removes the tab itself, once the handlers have run. The application
// may put the extensions' side panel behind this (chatHooks()); without one
// the chat window uses CRemoteDesktopBar.
class CRemoteDesktopSide : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Opens the tab for an own request (outgoing) or a peer's; -1 when a
    // remote-desktop tab is already shown, else its index.
    virtual int showRemoteDesktopTab(bool outgoing) = 0;
    virtual bool hasRemoteDesktopTab() const = 0;
    virtual void setRemoteDesktopText(const QString& text) = 0;
    // With true the running look: accept and refuse hidden, cancel shown.
    virtual void setRemoteDesktopActive(bool running) = 0;
    virtual void closeRemoteDesktopTab() = 0;

signals:
    void acceptRemote();
    void refuseRemote();
    void cancelRemote();
};

// The chat window's own remote-desktop column: a title, the status text and
// the accept, refuse and cancel buttons; hidden while there is no tab.
class CRemoteDesktopBar : public CRemoteDesktopSide
{
    Q_OBJECT

public:
    explicit CRemoteDesktopBar(QWidget* parent = nullptr);

    int showRemoteDesktopTab(bool outgoing) override;
    bool hasRemoteDesktopTab() const override { return m_open; }
    void setRemoteDesktopText(const QString& text) override;
    void setRemoteDesktopActive(bool running) override;
    void closeRemoteDesktopTab() override;

    QString text() const;
    CPushButton* acceptButton() const { return m_accept; }
    CPushButton* refuseButton() const { return m_refuse; }
    CPushButton* cancelButton() const { return m_cancel; }

private:
    CLabel* m_text = nullptr;
    CPushButton* m_accept = nullptr;
    CPushButton* m_refuse = nullptr;
    CPushButton* m_cancel = nullptr;
    bool m_open = false;
};
