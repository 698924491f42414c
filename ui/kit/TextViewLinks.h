#pragma once

class QTextBrowser;

// Sets a read-only text view up the kit's way: links are never followed
// inside the view and open outside only for http, https and ftp.
void setUpSafeTextView(QTextBrowser* view);
