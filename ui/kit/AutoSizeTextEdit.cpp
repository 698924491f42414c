/*
 * Passes mouse and wheel input on to the widget around the text, and signals a resize only after
 * the text browser has handled it.
 */
#include "ui/kit/AutoSizeTextEdit.h"

#include "ui/kit/TextViewLinks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

CAutoSizeTextEdit::CAutoSizeTextEdit(QWidget* parent) : QTextBrowser(parent)
{
    setWidget(this);
    setUpSafeTextView(this);
    setAcceptRichText(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CAutoSizeTextEdit::setPeerText(const QString& text)
{
    setPlainText(text);
}

void CAutoSizeTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    emit sigResize();
}

void CAutoSizeTextEdit::mousePressEvent(QMouseEvent* event)
{
    QTextBrowser::mousePressEvent(event);
    // The base QWidget handler ignores the event, so Qt offers the press to the parent as well.
    QWidget::mousePressEvent(event);
}

void CAutoSizeTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QTextBrowser::mouseReleaseEvent(event);
    QWidget::mouseReleaseEvent(event);
}

void CAutoSizeTextEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextBrowser::mouseDoubleClickEvent(event);
    QWidget::mouseDoubleClickEvent(event);
}

void CAutoSizeTextEdit::wheelEvent(QWheelEvent* event)
{
    // Inside a parent the text doesn't scroll on the wheel, as the parent gets the event; a
    // parentless text scrolls itself.
    if (QWidget* parent = parentWidget()) {
        QApplication::sendEvent(parent, event);
        return;
    }
    QTextBrowser::wheelEvent(event);
}
