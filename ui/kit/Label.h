#pragma once

#include "ui/kit/CustomWidget.h"

#include <QLabel>

class CMenu;

// A tooltip that shows the text exactly as written. Tooltips take markup
// whenever a text looks like it, so a name or message from another user that
// does is wrapped as escaped rich text; other texts are returned unchanged.
QString plainToolTip(const QString& text);
// Rich text cut at its end to fit `width` pixels in `font`, with an ellipsis:
// the markup and pictures of the part kept stay as they are. A text that
// fits comes back unchanged.
QString elideRichText(const QString& html, const QFont& font, int width);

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
    // While eliding, follow the label's own width: the text is elided again
    // whenever the label is resized or its font changes, the label asks its
    // layout for the whole text's width and can shrink down to an ellipsis.
    // Rich text (setRichText) is elided too, markup and pictures kept.
    void setElideToWidth(bool on);
    bool elideToWidth() const { return m_elideToWidth; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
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
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showText(const QString& text, bool rich);
    QString elidedText();
    QFont labelFont();
    // Shows the full text elided to the label's width (elide-to-width mode).
    void showElidedToWidth();
    int fullTextWidth() const;
    void onLinkActivated(const QString& link);

    bool m_autoFitWidth = true;
    bool m_autoWrap = false;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    QString m_fullText;
    bool m_fullTextRich = false;
    bool m_openLinks = true;
    bool m_elideToWidth = false;
    bool m_eliding = false;
};
