#pragma once

#include "ui/kit/CustomWidget.h"

#include <QTextBrowser>

// The read-only text of a chat bubble. It fits itself once to its text (as
// narrow as the text allows, or its maximum width with the text wrapped,
// and exactly as high as the text), then asks its row to re-measure. Links
// open only for http, https and ftp; peer text is set as plain text.
class CShowTextEdit : public QTextBrowser, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CShowTextEdit(QWidget* parent = nullptr);

    void fitToDocument();
    // Shows a peer's text literally (no markup is interpreted).
    void setPeerText(const QString& text);

signals:
    void sigResize();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
