#pragma once

#include <QTextBrowser>

// Read-only rich text of a message: sizes itself to its document within its
// maximum width, opens only safe links (http, https, ftp) in the browser and
// reports size changes. Kept here until the widget kit offers its own.
class CChatTextView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit CChatTextView(QWidget* parent = nullptr);
    void setHtmlText(const QString& html);
    // Width and height from the document, wrapping at the maximum width.
    void fitToDocument();

signals:
    void sigResize();

private:
    void onAnchorClicked(const QUrl& url);
};
