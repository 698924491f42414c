#pragma once

#include <QHash>
#include <QRect>
#include <QString>

// The texts the web views show in a page's context menu, keyed by the
// engine's own English text. Entries without a text here are not shown.
const QHash<QString, QString>& webMenuTexts();

// Where the download panel stands with that many open rows, on a screen
// whose available area is the given one: 300 wide, 150 per row, 40 px off
// the bottom-right corner; with no row, a 1 x 1 speck at the far corner.
QRect downloadPanelGeometry(int openRows, const QRect& available);
