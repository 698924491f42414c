// Composition of a group's head image from its members' pictures.
#include "services/BusPhoto.h"

#include "foundation/ImageRead.h"

#include <QPainter>

// With fewer than two paths the default picture is returned as read, not scaled to side. Otherwise
// the first four paths at most are drawn, in list order, on a square canvas of that side; later
// ones are ignored.
QImage CBusPhoto::composeGroupImage(const QStringList& paths, int side, const QString& defaultGroupPath)
{
    if (paths.size() < 2) {
        return readImageFile(defaultGroupPath);
    }
    QImage canvas(side, side, QImage::Format_ARGB32);
    canvas.fill(QColor(QStringLiteral("#ffdcdfdd")));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int n = std::min<int>(paths.size(), 4);
    // For side 100, h is 50 and q is 25: two tiles go to (0, 25) and (51, 25), centred vertically
    // with a one-pixel gap between them.
    const int h = side / 2;
    const int q = side / 4;
    // Top-left corners of the tiles, by number of tiles.
    QPoint corners[4];
    if (n == 2) {
        corners[0] = QPoint(0, q);
        corners[1] = QPoint(h + 1, q);
    } else if (n == 3) {
        corners[0] = QPoint(q, 0);
        corners[1] = QPoint(0, h + 1);
        corners[2] = QPoint(h + 1, h + 1);
    } else {
        corners[0] = QPoint(0, 0);
        corners[1] = QPoint(h + 1, 0);
        corners[2] = QPoint(0, h + 1);
        corners[3] = QPoint(h + 1, h + 1);
    }
    for (int k = 0; k < n; ++k) {
        const QImage tile = readImageFile(paths.at(k));
        if (tile.isNull())
            continue; // left as ground
        painter.drawImage(corners[k], tile.scaled(h, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Painting must end before the image is handed out.
    painter.end();
    return canvas;
}
