#pragma once

#include "ui/kit/CustomWidget.h"
#include "ui/kit/VBoxLayout.h"

#include <QTabWidget>

class CFileTransferPanel;
class CRemoteDesktopPanel;
class CVideoAcceptPanel;
class IUserDialogs;

// The side panel's tabs, closable. After each insertion or removal its style
// follows the tab count (one tab, or several with the current one in red)
// and tabCountChanged reports the count. Closing a tab first asks
// beforeTabRemove (connected directly, so the receiver can refuse).
class CRTCTabWidget : public QTabWidget, public CCustomWidget
{
    Q_OBJECT
public:
    explicit CRTCTabWidget(QWidget* parent = nullptr);

    // The style sheet the count selects.
    static QString styleSheetPath(int tabCount);

signals:
    void beforeTabRemove(int index, bool& accept);
    void tabCountChanged(int count);

public slots:
    void onTabCloseRequested(int index);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void countChanged();
};

// The narrow panel on the right of a chat window while something real-time
// goes on in the conversation: the file transfers, a remote-desktop request
// or session, an incoming video call, each in a closable tab. It shows
// itself while it has a tab. It holds no business state: the user's choices
// leave as signals, and the chat window drives the tabs.
class CRTCResultsPanel : public CVBoxLayout
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 250;

    explicit CRTCResultsPanel(QWidget* parent = nullptr);

    CRTCTabWidget* tabWidget() const { return m_tabs; }

    // Created on first use.
    CFileTransferPanel* fileTransferPanel();
    // The transfer tab's index, adding the tab "传送文件(0/0)" when missing.
    int showFileTransferTab();

    CRemoteDesktopPanel* remoteDesktopPanel();
    // -1 when a remote-desktop panel exists already (one request or session
    // per conversation); otherwise the new tab "远程桌面", made current.
    int showRemoteDesktopTab(bool outgoing);
    void setRemoteDesktopText(const QString& text);
    void setRemoteDesktopActive(bool active);
    void closeRemoteDesktopTab();
    bool hasRemoteDesktop() const { return m_remotePanel != nullptr; }

    CVideoAcceptPanel* videoAcceptPanel();
    int showVideoTab();

    // The confirmations of closing a tab (null: the installed dialogs).
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

signals:
    void showStateChanged(bool visible);
    void acceptRemote();
    void refuseRemote();
    void cancelRemote();

public slots:
    void onTabCountChanged(int count);
    void onLineFileCountTipChanged(const QString& caption, int rowCount);
    void onAcceptVideo();
    void onRefuseVideo();
    void beforeTabRemove(int index, bool& accept);
    void onAcceptRemote();
    void onRefuseRemote();
    void onCancelRemote();

private:
    bool ask(const QString& text);
    void removeTabOf(QWidget* panel);

    CRTCTabWidget* m_tabs = nullptr;
    CFileTransferPanel* m_transferPanel = nullptr;
    CVideoAcceptPanel* m_videoPanel = nullptr;
    CRemoteDesktopPanel* m_remotePanel = nullptr;
    IUserDialogs* m_dialogs = nullptr;
};
