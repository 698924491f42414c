#pragma once

#include <QSize>
#include <QString>

// The pixel size of a picture file, read from its header once per path and
// then remembered: rows size their icon buttons from their skin pictures,
// and a list builds many rows. A file that cannot be read answers an empty
// size and is asked again next time.
QSize imageFileSize(const QString& path);
