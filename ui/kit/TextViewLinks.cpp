#include "ui/kit/TextViewLinks.h"

#include "ui/kit/LinkOpener.h"

#include <QTextBrowser>

void setUpSafeTextView(QTextBrowser* view)
{
    view->setReadOnly(true);
    view->setOpenExternalLinks(false);
    view->setOpenLinks(false);
    QObject::connect(view, &QTextBrowser::anchorClicked, view,
                     [view](const QUrl& url) {
                         // A link within the text ("#...") is the view's own
                         // to handle; nothing opens outside for it.
                         if (url.isRelative() && url.path().isEmpty() && url.hasFragment())
                             return;
                         openLinkOrTell(url.toString(), view);
                     });
}
