#pragma once

#include <QString>
#include <QUrl>

// Links in peer text open only for the schemes our link maker produces:
// http, https and ftp. Everything else (file:, javascript:, custom handlers)
// is refused.
bool isSafeLinkScheme(const QUrl& url);
// Opens a safe link in the desktop's browser; false when refused or when
// nothing can take it. A browser that then fails is told through
// tellDesktopFailure.
bool openSafeLink(const QString& link);

class QWidget;

// A link the user clicked: opened as openSafeLink does, or, when it cannot
// be, the user is told why in a box near the widget. True when opened.
bool openLinkOrTell(const QString& link, QWidget* near);
