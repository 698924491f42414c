#pragma once
// The embedded browser of the single-sign-on login: a page that refuses every
// certificate error and hands the redirect address to its owner instead of
// loading it, a view whose pop-up windows stay with the login page, and a
// request filter that keeps every request away from the redirect host.

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>

// Says whether an address is the redirect (or goes to its host at all).
using UrlMatcher = std::function<bool(const QUrl&)>;

class CustomWebEnginePage : public QWebEnginePage
{
    Q_OBJECT

public:
    CustomWebEnginePage(QWebEngineProfile* profile, UrlMatcher isRedirect, QObject* parent = nullptr);

    const UrlMatcher& redirectMatcher() const { return m_isRedirect; }

signals:
    // The browser was about to go to the redirect address; it did not.
    // Delivered after the navigation was refused (queued).
    void redirectReached(const QUrl& url);
    void certificateRefused(const QUrl& url);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    UrlMatcher m_isRedirect;
};

class CustomWebEngineView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit CustomWebEngineView(QWidget* parent = nullptr);

protected:
    // A browser window or a dialog gets a view of its own that belongs to
    // this view's window (so it goes when the login page goes) and is not
    // shown; tabs are refused.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
};

// Blocks every request to the redirect host, whatever made it (a script, a
// picture, a form), so nothing the provider's pages do reaches that host.
class CRedirectHostBlocker : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    CRedirectHostBlocker(UrlMatcher toRedirectHost, QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    // A main-frame request for the redirect address was blocked (queued).
    void redirectBlocked(const QUrl& url);

private:
    UrlMatcher m_toRedirectHost;
};
