#pragma once

#include "ui/kit/CustomWidget.h"

#include <QTextBrowser>

// The read-only message text of the history view: it reports every resize
// and lets mouse clicks reach the row below it. Links open only for http,
// https and ftp.
class CAutoSizeTextEdit : public QTextBrowser, public CCustomWidget
{
    Q_OBJECT

public:
    explicit CAutoSizeTextEdit(QWidget* parent = nullptr);

    // Shows a peer's text literally (no markup is interpreted).
    void setPeerText(const QString& text);

signals:
    void sigResize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
