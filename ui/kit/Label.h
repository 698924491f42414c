#pragma once

#include "ui/kit/CustomWidget.h"

#include <QLabel>

class CMenu;

// A tooltip that shows the text exactly as written. Tooltips take markup
// whenever a text looks like it, so a name or message from another user that
// does is wrapped as escaped rich text; other texts are returned unchanged.
QString plainToolTip(const QString& text);

// The text label of every window: fits its width to the text up to its
// maximum, wraps there on request, elides while keeping the full text, turns
// web addresses into links and reports clicks.
//
// Text is shown as plain text: names and messages come from other users, so
// markup in them is never interpreted. Only web addresses become links, and
// only http, https and ftp links open, in the desktop's browser. A caller that
// means rich text says so with setRichText and escapes what peers wrote.
class CLabel : public QLabel, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit CLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setText(const QString& text);
    void setRichText(const QString& html);
    void setAutoFitWidth(bool on) { m_autoFitWidth = on; }
    bool autoFitWidth() const { return m_autoFitWidth; }
    void setAutoWrap(bool on) { m_autoWrap = on; }
    bool autoWrap() const { return m_autoWrap; }
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    // The text last given, before eliding and linking.
    QString fullText() const { return m_fullText; }

    // Whether web addresses become links that open; on by default.
    void setOpenExternalLinks(bool open) { m_openLinks = open; }
    bool openExternalLinks() const { return m_openLinks; }

    // The metrics of the text as the label's style draws it.
    QFontMetrics labelFontMetrics();
    // The copy menu the label shows on a right click (the caller owns it).
    CMenu* createContextMenu();

signals:
    void clicked(int button);
    void clicked(bool checked = false);
    void sigResize();

public slots:
    void copy(bool checked = false);
    void selectAll();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showText(const QString& text, bool rich);
    QString elidedText();
    void onLinkActivated(const QString& link);

    bool m_autoFitWidth = true;
    bool m_autoWrap = false;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    QString m_fullText;
    bool m_fullTextRich = false;
    bool m_openLinks = true;
};
