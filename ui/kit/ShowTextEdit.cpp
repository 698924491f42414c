#include "ui/kit/ShowTextEdit.h"

#include "ui/kit/TextViewLinks.h"
#include "ui/kit/TextViewPictures.h"

#include <QApplication>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

CShowTextEdit::CShowTextEdit(QWidget* parent) : QTextBrowser(parent)
{
    setWidget(this);
    setUpSafeTextView(this);
    setAcceptRichText(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    // The view decides the width the text is laid out at: a resize alone
    // never lays it out again (a message row is resized often, its text
    // is fitted once).
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(kUnwrapped);
}

void CShowTextEdit::setPeerText(const QString& text)
{
    setPlainText(text);
}

void CShowTextEdit::setWrapWidth(int width)
{
    // Every change of the width lays the whole document out again.
    if (lineWrapColumnOrWidth() != width) {
        setLineWrapColumnOrWidth(width);
    }
}

void CShowTextEdit::fitToDocument()
{
    if (property("HasAdjustSize").toBool()) {
        return;
    }
    if (maximumWidth() != QWIDGETSIZE_MAX) {
        // Marked first: fixing the size resizes the view, which fits again.
        setProperty("HasAdjustSize", true);
        const int maxWidth = maximumWidth();
        QTextDocument* doc = document();
        // Laid out without wrapping, the widest line is the natural width
        // of the text. Sizes are rounded up, as a width short by a fraction
        // of a pixel wraps the last word.
        setWrapWidth(kUnwrapped);
        const int natural = static_cast<int>(std::ceil(doc->idealWidth()));
        int width = maxWidth;
        if (natural < maxWidth) {
            width = natural;
            setWrapWidth(natural);
        } else {
            QTextOption option = doc->defaultTextOption();
            if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                doc->setDefaultTextOption(option);
            }
            setWrapWidth(maxWidth - 1);
            if (m_hugWrappedText) {
                // As wide as the widest wrapped line: the same lines at a
                // narrower width, laid out again only when the text has
                // aligned paragraphs.
                width = qMin(maxWidth, static_cast<int>(std::ceil(doc->idealWidth())));
                if (doc->documentLayout()->property("contentHasAlignment").toBool()) {
                    setWrapWidth(width);
                }
            }
        }
        setFixedSize(width, static_cast<int>(std::ceil(doc->size().height())));
    }
    emit sigResize();
}

QSize CShowTextEdit::fittedSize(QTextDocument* document, int maxWidth, bool hugWrappedText)
{
    // The same steps as fitToDocument, on the document's own text width.
    document->setTextWidth(-1);
    const int natural = static_cast<int>(std::ceil(document->idealWidth()));
    if (natural < maxWidth) {
        // Laid out unwrapped, the text is as high as at its natural width.
        return QSize(natural, static_cast<int>(std::ceil(document->size().height())));
    }
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
    }
    document->setTextWidth(maxWidth - 1);
    int width = maxWidth;
    if (hugWrappedText) {
        width = qMin(maxWidth, static_cast<int>(std::ceil(document->idealWidth())));
    }
    return QSize(width, static_cast<int>(std::ceil(document->size().height())));
}

QVariant CShowTextEdit::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource) {
        const QVariant picture = builtInTextPicture(name);
        if (picture.isValid()) {
            return picture;
        }
    }
    return QTextBrowser::loadResource(type, name);
}

void CShowTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    if (maximumWidth() == QWIDGETSIZE_MAX) {
        // Never fitted: the text wraps at the view's width.
        setWrapWidth(viewport()->width());
    }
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
