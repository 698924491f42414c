#pragma once

#include "ui/kit/CustomWidget.h"

#include <QTextBrowser>

// The read-only text of a chat bubble. It fits itself once to its text (as
// narrow as the text allows, or its maximum width with the text wrapped,
// and exactly as high as the text), then asks its row to re-measure. Links
// open only for http, https and ftp; peer text is set as plain text. Built-in
// pictures (faces) are decoded once for all views.
class CShowTextEdit : public QTextBrowser, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CShowTextEdit(QWidget* parent = nullptr);

    void fitToDocument();
    // A wrapped text then takes the width of its widest line rather than
    // the whole maximum width (a bubble hugs its text).
    void setHugWrappedText(bool on) { m_hugWrappedText = on; }
    // The size fitToDocument gives a view of this document, for a document
    // shown without a view (laid out as the view lays it out; the document
    // keeps that layout).
    static QSize fittedSize(QTextDocument* document, int maxWidth, bool hugWrappedText);
    // Shows a peer's text literally (no markup is interpreted).
    void setPeerText(const QString& text);

signals:
    void sigResize();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text is laid out at a width the view sets (never the widget's
    // own): this one for "no wrapping".
    static constexpr int kUnwrapped = QWIDGETSIZE_MAX;
    void setWrapWidth(int width);

    bool m_hugWrappedText = false;
};
