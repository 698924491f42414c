/*
 * Shows message HTML in a browser widget without scroll bars that takes the size of its text.
 * setHtmlText loads the HTML and refits the widget; clicked links go to openSafeLink.
 */
#include "ui/chat/ChatTextView.h"

#include "ui/kit/LinkOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <cmath>

CChatTextView::CChatTextView(QWidget* parent)
    : QTextBrowser(parent)
{
    // Otherwise QTextBrowser would try to load a clicked link as its own new page.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::NoContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &CChatTextView::onAnchorClicked);
}

void CChatTextView::setHtmlText(const QString& html)
{
    setHtml(html);
    fitToDocument();
}

void CChatTextView::fitToDocument()
{
    QTextDocument* doc = document();
    const int maxWidth = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 355;
    // Lifts the earlier wrap width, so that idealWidth() measures the text unwrapped.
    doc->setTextWidth(-1);
    const int ideal = static_cast<int>(std::ceil(doc->idealWidth()));
    const int width = qMax(1, qMin(ideal, maxWidth));
    doc->setTextWidth(width);
    const int height = static_cast<int>(std::ceil(doc->size().height()));
    const QSize wanted(width + 1, qMax(height, fontMetrics().height()));
    // The minimum is compared as well, so a widget that merely happens to have this size still
    // gets it fixed. An unchanged size emits nothing.
    if (size() != wanted || minimumSize() != wanted) {
        setFixedSize(wanted);
        emit sigResize();
    }
}

void CChatTextView::onAnchorClicked(const QUrl& url)
{
    openSafeLink(url.toString());
}
