/*
 * Shows one web application in a Qt WebEngine view and adapts the engine's behaviour to the host
 * program. The constructor installs the page first and then configures that page's settings and
 * profile. A right click builds the engine's standard menu, copies the translatable entries into a
 * menu of the program's own and forwards clicks to the original actions. Requests for new windows
 * go to the factory the owner has set.
 */
#include "extras/windows/WebView.h"

#include "extras/windows/AppUrlPolicy.h"
#include "extras/windows/WebMenuTexts.h"
#include "foundation/Log.h"
#include "ui/kit/Menu.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

CWebEnginePage::CWebEnginePage(QObject* parent)
    : QWebEnginePage(parent)
{
}

void CWebEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
    int lineNumber, const QString& sourceID)
{
    // Both the text and the source address are shortened before the base class gets them, since
    // either can contain a full address.
    QWebEnginePage::javaScriptConsoleMessage(level, withAddressesCut(message), lineNumber, appUrlForLog(sourceID));
}

CWebView::CWebView(QWidget* parent)
    : QWebEngineView(parent)
    , m_menuTexts(webMenuTexts())
{
    // Registering the type lets appMenuAction carry a WebAction through queued connections and
    // signal spies.
    qRegisterMetaType<QWebEnginePage::WebAction>("QWebEnginePage::WebAction");
    // The settings and profile used below belong to the page, so the page must be replaced first;
    // otherwise the attributes would be set on the page being discarded.
    setPage(new CWebEnginePage(this));
    QWebEngineSettings* web = settings();
    for (QWebEngineSettings::WebAttribute on : {QWebEngineSettings::AutoLoadImages,
             QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::JavascriptCanOpenWindows,
             QWebEngineSettings::JavascriptCanAccessClipboard, QWebEngineSettings::LinksIncludedInFocusChain,
             QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::XSSAuditingEnabled,
             QWebEngineSettings::SpatialNavigationEnabled, QWebEngineSettings::HyperlinkAuditingEnabled,
             QWebEngineSettings::FullScreenSupportEnabled})
        web->setAttribute(on, true);
    // Only web applications are loaded here: a local page reaches neither
    // other files nor the network.
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    QWebEngineProfile* profile = page()->profile();
    // The page is made without a profile of its own and so uses the shared default one. A cache
    // path that is already set, for instance by an earlier view, is left alone.
    if (profile->cachePath().isEmpty()) {
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath(QStringLiteral("web"));
        QDir().mkpath(folder);
        profile->setCachePath(folder);
    }
}

void CWebView::loadUrl(const QUrl& url)
{
    // Keeps the address that was asked for, not the one a redirect ends at; reloadPage loads this
    // one again when it gets no new address.
    m_curUrl = url.toString();
    writeDebugLog(QStringLiteral("m_curUrl:::") + appUrlForLog(m_curUrl));
    load(url);
}

void CWebView::fillContextMenu(QMenu* standard, QMenu* menu)
{
    for (QAction* action : standard->actions()) {
        const auto shown = m_menuTexts.constFind(action->text());
        // The end check must stay ahead of shown.value(), which may not be read from an end
        // iterator.
        if (action->isSeparator() || !action->isVisible() || shown == m_menuTexts.constEnd())
            continue;
        // Our own entry, so the engine's shared action keeps its text and
        // icon for the next menu.
        QAction* entry = menu->addAction(shown.value());
        entry->setEnabled(action->isEnabled());
        // A click runs the engine's own action, so the standard menu has to outlive the menu
        // filled here.
        connect(entry, &QAction::triggered, action, &QAction::trigger);
        QString plain = shown.value();
        plain.remove(QLatin1Char('&'));
        if (plain == QStringLiteral("重新加载")) {
            // The comparison ignores the mnemonic mark, so "Reload" and "&Reload" both get this
            // second connection. It runs after the engine's action, and it emits nothing for a
            // view without an id.
            connect(entry, &QAction::triggered, this, [this] {
                const QString id = property("id").toString();
                if (!id.isEmpty())
                    emit appMenuAction(id, QWebEnginePage::Reload);
            });
        }
    }
}

void CWebView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* standard = page()->createStandardContextMenu();
    CMenu menu;
    fillContextMenu(standard, &menu);
    if (!menu.actions().isEmpty())
        menu.exec(event->globalPos());
    // The caller owns the standard menu. Deleting it is left until exec() has returned, because
    // the entries trigger its actions while the menu is open.
    delete standard;
}

QWebEngineView* CWebView::createWindow(QWebEnginePage::WebWindowType type)
{
    // Without a factory the null result tells the engine that no window is opened.
    return m_windowFactory ? m_windowFactory(type) : nullptr;
}
