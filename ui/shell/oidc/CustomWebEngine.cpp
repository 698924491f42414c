/*
 * Catches the redirect at two levels: the page tests the navigations it is asked to accept, the
 * blocker the requests of the profile it is installed on. Either one stops a match and reports it
 * by a queued signal if it was for the main frame. The owner supplies the matchers, and an empty
 * one matches nothing. A pop-up's page takes over its opener's matcher and sends its signals
 * through the opener, so the owner connects to the first page only.
 */
#include "ui/shell/oidc/CustomWebEngine.h"

#include "foundation/Log.h"

#include <QMetaObject>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>

CustomWebEnginePage::CustomWebEnginePage(QWebEngineProfile* profile, UrlMatcher isRedirect, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_isRedirect(std::move(isRedirect))
{
}

bool CustomWebEnginePage::certificateError(const QWebEngineCertificateError& error)
{
    // The query and user info are cut off before logging, since a sign-in address can carry a code
    // or a token there.
    writeErrorLogQ(QStringLiteral("openidauth"),
        QStringLiteral("证书校验失败，页面不加载: %1 (%2)")
            .arg(error.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(), error.errorDescription()));
    const QUrl url = error.url();
    QMetaObject::invokeMethod(this, [this, url] { emit certificateRefused(url); }, Qt::QueuedConnection);
    return false;
}

bool CustomWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (m_isRedirect && m_isRedirect(url)) {
        // The code stays on this machine: the redirect host never sees it.
        writeLogQ(QStringLiteral("openid-code"), QStringLiteral("redirect kept in the browser"));
        // A match in a sub-frame is refused as well, but without a signal.
        if (isMainFrame)
            QMetaObject::invokeMethod(this, [this, url] { emit redirectReached(url); }, Qt::QueuedConnection);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

CustomWebEngineView::CustomWebEngineView(QWidget* parent)
    : QWebEngineView(parent)
{
}

QWebEngineView* CustomWebEngineView::createWindow(QWebEnginePage::WebWindowType type)
{
    const char* name = nullptr;
    if (type == QWebEnginePage::WebBrowserWindow)
        name = "WebBrowserWindow";
    else if (type == QWebEnginePage::WebDialog)
        name = "WebModalDialog";
    else
        return nullptr;
    auto* view = new CustomWebEngineView(window());
    view->setWindowFlags(Qt::Window);
    view->setObjectName(QLatin1String(name));
    // Closing the pop-up deletes it, and with it the page made below as its child.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The same rules as the login page: certificate errors refused, the
    // redirect kept here.
    auto* own = qobject_cast<CustomWebEnginePage*>(page());
    // The shared profile gives the pop-up the opener's cookies and request filter.
    auto* popupPage = new CustomWebEnginePage(page()->profile(), own ? own->redirectMatcher() : UrlMatcher(), view);
    if (own) {
        connect(popupPage, &CustomWebEnginePage::redirectReached, own, &CustomWebEnginePage::redirectReached);
        connect(popupPage, &CustomWebEnginePage::certificateRefused, own, &CustomWebEnginePage::certificateRefused);
    }
    view->setPage(popupPage);
    return view;
}

CRedirectHostBlocker::CRedirectHostBlocker(UrlMatcher toRedirectHost, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_toRedirectHost(std::move(toRedirectHost))
{
}

void CRedirectHostBlocker::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (!m_toRedirectHost || !m_toRedirectHost(url))
        return;
    info.block(true);
    writeLogQ(QStringLiteral("openid-code"), QStringLiteral("request to the redirect host blocked"));
    // The lambda holds a copy of the address, because info may not be used after this call
    // returns.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        QMetaObject::invokeMethod(this, [this, url] { emit redirectBlocked(url); }, Qt::QueuedConnection);
}
