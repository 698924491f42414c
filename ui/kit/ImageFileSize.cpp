#include "ui/kit/ImageFileSize.h"

#include <QHash>
#include <QImageReader>

QSize imageFileSize(const QString& path)
{
    // Used from the GUI thread only, as every widget is.
    static QHash<QString, QSize> known;
    const auto found = known.constFind(path);
    if (found != known.cend()) {
        return found.value();
    }
    QImageReader reader(path);
    QSize size = reader.size();
    if (!size.isValid()) {
        // Formats whose header does not give the size are decoded.
        size = reader.read().size();
    }
    if (size.isValid() && !size.isEmpty()) {
        known.insert(path, size);
        return size;
    }
    return QSize(0, 0);
}
