#include "ui/kit/TextViewLinks.h"

#include "ui/kit/LinkOpener.h"

#include <QTextBrowser>

void setUpSafeTextView(QTextBrowser* view)
{
    view->setReadOnly(true);
    view->setOpenExternalLinks(false);
    view->setOpenLinks(false);
    QObject::connect(view, &QTextBrowser::anchorClicked, view,
                     [view](const QUrl& url) { openLinkOrTell(url.toString(), view); });
}
