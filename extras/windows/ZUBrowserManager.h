#pragma once

#include "extras/windows/BrowserAppInfo.h"
#include "extras/windows/WebBrowserPane.h"
#include "ui/kit/Widget.h"

#include <QPointer>
#include <QWindow>

#include <string>

class CBrowserChannel;
class CBrowserStartPage;
class CDefaultBrowserWin;
class CVBoxLayout;
class QVBoxLayout;
class QWindow;

// The content area of the application centre: decides where an application
// opens (the in-process browser, or the system browser with a notice), and
// embeds the window of a browser program that announces itself on the
// user's browser channel.
class CZUBrowserManager : public CWidget
{
    Q_OBJECT

public:
    // Listens on channelName; empty: the user's default channel.
    explicit CZUBrowserManager(QWidget* parent = nullptr, const QString& channelName = QString());
    ~CZUBrowserManager() override;

    // False when the application could not be opened; the start page then
    // says why.
    bool openApp(const BrowserAppInfo& info, bool inDefaultBrowser);
    bool reloadApp(const QString& id, const QString& url);
    // Shows the start page, with a line under its picture when given.
    void showStartPage(const QString& message = QString());
    void setDefaultDownloadPath(const std::wstring& folder);

    // One announcement of a browser program (its UTF-8 JSON text); true
    // when it was meant for this host.
    bool handleAnnouncement(const QByteArray& text);
    void embedBrowserWindow(const QString& title);

    QString browserName() const { return m_browserName; }
    // The in-process browser once an application opened in it (null before,
    // and when the web view plug-in is missing).
    IWebBrowserPane* webBrowser() const { return m_webBrowser; }
    CBrowserStartPage* startPage() const { return m_startPage; }
    CVBoxLayout* contentBox() const { return m_contentBox; }
    CBrowserChannel* channel() const { return m_channel; }
    QWidget* browserContainer() const { return m_browserContainer; }
    QWindow* browserWindow() const { return m_foreignWindow; }
    BrowserAppInfo currentApp() const { return m_appInfo; }
    CDefaultBrowserWin* notice(const QString& id) const;

signals:
    void openAppByDefalutBrowser(const QString& id);
    void appMenuAction(const QString& id, WebPageAction action);

private:
    QString m_browserName = QStringLiteral("ZUBrowser");
    CVBoxLayout* m_contentBox = nullptr;
    CBrowserStartPage* m_startPage = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_browserContainer;
    QPointer<QWindow> m_foreignWindow;
    quintptr m_browserWindow = 0;
    BrowserAppInfo m_appInfo;
    // Makes the in-process browser at its first use; false when it cannot be had.
    bool ensureWebBrowser();

    // Its widget is a child of the content box and owns the pane.
    IWebBrowserPane* m_webBrowser = nullptr;
    QString m_downloadFolder;
    CBrowserChannel* m_channel = nullptr;
};
