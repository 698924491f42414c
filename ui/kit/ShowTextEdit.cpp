#include "ui/kit/ShowTextEdit.h"

#include "ui/kit/TextViewLinks.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

CShowTextEdit::CShowTextEdit(QWidget* parent) : QTextBrowser(parent)
{
    setWidget(this);
    setUpSafeTextView(this);
    setAcceptRichText(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
}

void CShowTextEdit::setPeerText(const QString& text)
{
    setPlainText(text);
}

void CShowTextEdit::fitToDocument()
{
    if (property("HasAdjustSize").toBool()) {
        return;
    }
    if (maximumWidth() != QWIDGETSIZE_MAX) {
        QTextDocument* doc = document();
        const int maxWidth = maximumWidth();
        // The natural width of the text, unwrapped, decides the branch: the
        // width the view last laid the document out at may be narrower than
        // the text. Sizes are rounded up, as a width cut by a fraction of a
        // pixel wraps the last word (or letter) of the line.
        std::unique_ptr<QTextDocument> probe(doc->clone());
        probe->setTextWidth(-1);
        const int docWidth = static_cast<int>(std::ceil(probe->size().width()));
        if (docWidth < maxWidth) {
            setMinimumWidth(10);
            doc->adjustSize();
            const int w = static_cast<int>(std::ceil(doc->size().width()));
            doc->setTextWidth(w);
            const int h = static_cast<int>(std::ceil(doc->size().height()));
            setMinimumWidth(w);
            setMaximumWidth(w);
            setMinimumHeight(h);
            setMaximumHeight(h);
            doc->setTextWidth(w);
        } else {
            setMinimumWidth(maxWidth);
            setMaximumWidth(maxWidth);
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            doc->setTextWidth(maxWidth - 1);
            const int h = static_cast<int>(std::ceil(doc->size().height()));
            setMinimumHeight(h);
            setMaximumHeight(h);
            doc->setTextWidth(maxWidth - 1);
        }
        setProperty("HasAdjustSize", true);
    }
    emit sigResize();
}

void CShowTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    fitToDocument();
}

void CShowTextEdit::paintEvent(QPaintEvent* event)
{
    if (document()->size().height() > maximumHeight()) {
        fitToDocument();
    }
    QTextBrowser::paintEvent(event);
}

void CShowTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    QTextBrowser::mouseMoveEvent(event);
    if (document()->size().height() > maximumHeight()) {
        emit sigResize();
    }
}

void CShowTextEdit::wheelEvent(QWheelEvent* event)
{
    if (QWidget* parent = parentWidget()) {
        QApplication::sendEvent(parent, event);
        return;
    }
    QTextBrowser::wheelEvent(event);
}
