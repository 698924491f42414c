#pragma once

#include <QHash>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QMenu;

// The page of every web view.
class CWebEnginePage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit CWebEnginePage(QObject* parent = nullptr);

protected:
    // The engine's console lines go out with every address cut to its
    // scheme and host: an application's address carries the ticket.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
        const QString& sourceID) override;
};

// One web application's view: Chinese context-menu texts, a reload entry
// that asks for a fresh address, and new windows opened through the owner.
class CWebView : public QWebEngineView
{
    Q_OBJECT

public:
    // Makes the view for a window the page asks for; null opens nothing.
    using WindowFactory = std::function<CWebView*(QWebEnginePage::WebWindowType)>;

    explicit CWebView(QWidget* parent = nullptr);

    void loadUrl(const QUrl& url);
    QString currentUrl() const { return m_curUrl; }
    void setWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }

    // Puts the standard menu's entries into menu with their shown texts;
    // entries without one are left out, and none keeps its icon.
    void fillContextMenu(QMenu* standard, QMenu* menu);

signals:
    void appMenuAction(const QString& id, QWebEnginePage::WebAction action);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private:
    QString m_curUrl;
    QHash<QString, QString> m_menuTexts;
    WindowFactory m_windowFactory;
};
