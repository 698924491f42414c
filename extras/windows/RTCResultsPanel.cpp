/*
 * Shows the tabs of a chat window's side panel and turns the user's choices into signals. Pages
 * are created on first use and put in the tab widget. After each insertion or removal the tab
 * widget reloads its style and reports the count, and the panel shows or hides itself by that
 * count. Closing goes the other way: the tab widget asks beforeTabRemove, which may refuse, or
 * remove the page itself. The transfer and video pages outlive their tabs and are used again,
 * while the remote-desktop page is deleted with its tab.
 */
#include "extras/windows/RTCResultsPanel.h"

#include "extras/windows/RemoteDesktopPanel.h"
#include "files/windows/FileTransferPanel.h"
#include "foundation/gui/UserDialogs.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/WidgetHelpers.h"

#include <QPointer>

// ---- tabs -------------------------------------------------------------------------

CRTCTabWidget::CRTCTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    // The style sheets come from the resources registered here, so this precedes the first
    // loadStyleSheetFile.
    initRtcPanelResources();
    setWidget(this);
    setTabsClosable(true);
    // Every tab stays in sight in the narrow panel: long captions are cut.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    connect(this, &QTabWidget::tabCloseRequested, this, &CRTCTabWidget::onTabCloseRequested);
    loadStyleSheetFile(this, styleSheetPath(0));
}

QString CRTCTabWidget::styleSheetPath(int tabCount)
{
    // Counts 0 and 1 share the single-tab sheet; from 2 on the other one applies.
    return skinImageRoot()
        + (tabCount < 2 ? QStringLiteral("/qss/CBaseSessionWin/rtc_tabwidget_SingleTab.css")
                        : QStringLiteral("/qss/CBaseSessionWin/rtc_tabwidget_MultipleTab.css"));
}

void CRTCTabWidget::onTabCloseRequested(int index)
{
    bool accept = true;
    // The emission returns only after directly connected receivers have run, so accept already
    // holds their answer on the next line. With no receiver it stays true and the tab goes.
    emit beforeTabRemove(index, accept);
    if (accept)
        removeTab(index);
}

void CRTCTabWidget::tabInserted(int index)
{
    // Qt calls this once the tab is in place, so count() in countChanged already includes it;
    // tabRemoved likewise runs after the tab has gone.
    QTabWidget::tabInserted(index);
    countChanged();
}

void CRTCTabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    countChanged();
}

void CRTCTabWidget::countChanged()
{
    loadStyleSheetFile(this, styleSheetPath(count()));
    emit tabCountChanged(count());
}

// ---- the panel --------------------------------------------------------------------

CRTCResultsPanel::CRTCResultsPanel(QWidget* parent)
    : CVBoxLayout(parent)
{
    setFixedWidth(PanelWidth);
    m_tabs = new CRTCTabWidget(this);
    addWidget(m_tabs);
    connect(m_tabs, &CRTCTabWidget::tabCountChanged, this, &CRTCResultsPanel::onTabCountChanged);
    // The slot writes through a reference to a local variable of onTabCloseRequested, so it must
    // finish before the emission returns.
    connect(m_tabs, &CRTCTabWidget::beforeTabRemove, this, &CRTCResultsPanel::beforeTabRemove, Qt::DirectConnection);
    // Nothing real-time yet.
    hide();
}

CFileTransferPanel* CRTCResultsPanel::fileTransferPanel()
{
    if (!m_transferPanel) {
        m_transferPanel = new CFileTransferPanel(this);
        // Until it becomes a tab page the panel is a plain child of this widget, and would
        // otherwise appear over the tabs.
        m_transferPanel->hide();
        connect(m_transferPanel, &CFileTransferPanel::itemCountTipChanged, this,
            &CRTCResultsPanel::onLineFileCountTipChanged);
    }
    return m_transferPanel;
}

int CRTCResultsPanel::showFileTransferTab()
{
    CFileTransferPanel* panel = fileTransferPanel();
    const int existing = m_tabs->indexOf(panel);
    // A tab already there is returned as it is, without being made current.
    if (existing >= 0)
        return existing;
    const int index = m_tabs->addTab(panel, QStringLiteral("传送文件(0/0)"));
    m_tabs->setCurrentIndex(index);
    return index;
}

CRemoteDesktopPanel* CRTCResultsPanel::remoteDesktopPanel()
{
    if (!m_remotePanel) {
        m_remotePanel = new CRemoteDesktopPanel(this);
        connect(m_remotePanel, &CRemoteDesktopPanel::refuse, this, &CRTCResultsPanel::onRefuseRemote);
        connect(m_remotePanel, &CRemoteDesktopPanel::accept, this, &CRTCResultsPanel::onAcceptRemote);
        connect(m_remotePanel, &CRemoteDesktopPanel::cancel, this, &CRTCResultsPanel::onCancelRemote);
    }
    return m_remotePanel;
}

int CRTCResultsPanel::showRemoteDesktopTab(bool outgoing)
{
    // This check has to come before remoteDesktopPanel(), which creates the panel and would make
    // it true every time.
    if (m_remotePanel)
        return -1;
    CRemoteDesktopPanel* panel = remoteDesktopPanel();
    panel->setRequestMode(outgoing);
    const int index = m_tabs->addTab(panel, QStringLiteral("远程桌面"));
    m_tabs->setCurrentIndex(index);
    return index;
}

void CRTCResultsPanel::setRemoteDesktopText(const QString& text)
{
    if (m_remotePanel)
        m_remotePanel->setStatusText(text);
}

void CRTCResultsPanel::setRemoteDesktopActive(bool active)
{
    // Only true has an effect: the running look ends when the tab is closed.
    if (m_remotePanel && active)
        m_remotePanel->setActive();
}

void CRTCResultsPanel::closeRemoteDesktopTab()
{
    if (!m_remotePanel)
        return;
    CRemoteDesktopPanel* panel = m_remotePanel;
    // The member is cleared first because removing the tab emits signals at once, and their
    // receivers should already find hasRemoteDesktop() false.
    m_remotePanel = nullptr;
    removeTabOf(panel);
    // Deletion waits for the event loop, since this may run inside a signal of the panel itself,
    // as when its cancel button is clicked.
    panel->deleteLater();
}

CVideoAcceptPanel* CRTCResultsPanel::videoAcceptPanel()
{
    if (!m_videoPanel) {
        m_videoPanel = new CVideoAcceptPanel(this);
        m_videoPanel->hide();
        connect(m_videoPanel, &CVideoAcceptPanel::refuse, this, &CRTCResultsPanel::onRefuseVideo);
        connect(m_videoPanel, &CVideoAcceptPanel::accept, this, &CRTCResultsPanel::onAcceptVideo);
    }
    return m_videoPanel;
}

int CRTCResultsPanel::showVideoTab()
{
    CVideoAcceptPanel* panel = videoAcceptPanel();
    const int existing = m_tabs->indexOf(panel);
    if (existing >= 0)
        return existing;
    const int index = m_tabs->addTab(panel, QStringLiteral("视频"));
    m_tabs->setCurrentIndex(index);
    return index;
}

void CRTCResultsPanel::removeTabOf(QWidget* panel)
{
    // A null panel, or one without a tab, gives -1 and nothing happens, so callers need not check
    // first. QTabWidget::removeTab does not delete the page.
    const int index = panel ? m_tabs->indexOf(panel) : -1;
    if (index >= 0)
        m_tabs->removeTab(index);
}

void CRTCResultsPanel::onTabCountChanged(int count)
{
    // isHidden() tells this widget's own state even while the chat window is not on screen, which
    // isVisible() would not. Going from 1 tab to 2 therefore emits nothing; going from 0 to 1, or
    // 1 to 0, emits showStateChanged.
    const bool wasVisible = !isHidden();
    const bool visible = count > 0;
    setVisible(visible);
    if (visible != wasVisible)
        emit showStateChanged(visible);
}

void CRTCResultsPanel::onLineFileCountTipChanged(const QString& caption, int rowCount)
{
    if (!m_transferPanel)
        return;
    if (rowCount > 0) {
        // Only the first row opens the tab. With 3 rows and no tab, the caption is dropped and no
        // tab comes back.
        if (rowCount == 1 && m_tabs->indexOf(m_transferPanel) < 0)
            showFileTransferTab();
        const int index = m_tabs->indexOf(m_transferPanel);
        if (index >= 0)
            m_tabs->setTabText(index, caption);
        return;
    }
    removeTabOf(m_transferPanel);
}

bool CRTCResultsPanel::ask(const QString& text)
{
    IUserDialogs& dialogs = m_dialogs ? *m_dialogs : userDialogs();
    return dialogs.showMessage(QStringLiteral("提示"), text, this, true, true, true, QString(), QString());
}

void CRTCResultsPanel::beforeTabRemove(int index, bool& accept)
{
    QWidget* page = m_tabs->QTabWidget::widget(index);
    if (!page)
        return;
    // On OK the tab of the panel is removed here, by its page: cancelling
    // may remove tabs itself, after which the index names another tab.
    if (page == m_transferPanel) {
        accept = false;
        if (!ask(QStringLiteral("将会终止当前窗口所有文件的传送，确定继续？")))
            return;
        // Cancelling may bring the row count to 0 and so remove the tab through
        // onLineFileCountTipChanged; removeTabOf then finds nothing to do.
        emit m_transferPanel->cancelTransfer(QString());
        removeTabOf(m_transferPanel);
    } else if (page == m_remotePanel) {
        accept = false;
        // The question waits for the user; meanwhile the request may have
        // ended (its panel closed, perhaps deleted) or been followed by a
        // new one.
        const QPointer<QWidget> asked(page);
        // The null test is needed beside the comparison: with the asked panel deleted and no new
        // one made, both pointers are null and would compare equal.
        if (!ask(QStringLiteral("如果关闭窗口，将会中止远程桌面。是否关闭窗口？")) || !asked || asked != m_remotePanel)
            return;
        emit cancelRemote();
        closeRemoteDesktopTab();
    }
}

void CRTCResultsPanel::onAcceptVideo()
{
    // Only the tab goes; the panel is kept, and showVideoTab adds it again for the next call.
    removeTabOf(m_videoPanel);
}

void CRTCResultsPanel::onRefuseVideo()
{
    removeTabOf(m_videoPanel);
}

void CRTCResultsPanel::onAcceptRemote()
{
    emit acceptRemote();
}

void CRTCResultsPanel::onRefuseRemote()
{
    // Receivers hear of the choice while the panel still exists. If one of them closes the tab
    // itself, the call below returns early.
    emit refuseRemote();
    closeRemoteDesktopTab();
}

void CRTCResultsPanel::onCancelRemote()
{
    emit cancelRemote();
    closeRemoteDesktopTab();
}
