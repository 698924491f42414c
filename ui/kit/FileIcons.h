#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>

// The skin's own file-type picture for a file name or a bare extension
// ("unknow.png" for anything not in the table).
QString fileIconName(const QString& fileName);
// The skin picture's path; the "unknow.png" path when the picture is missing.
QString fileIconPath(const QString& fileName);
void loadFileIcon(const QString& fileName, QImage* out);

// The desktop's icon for a file's type: the file's own icon for a file
// without suffix or an existing ".exe"; otherwise the icon theme's icon of
// the type the extension names, cached per suffix. Null results are not
// cached, so the next call asks again.
QIcon fileTypeIcon(const QString& path);

// Where the icon of a suffix comes from (the icon theme by default); tests
// install a counting source. An empty function restores the default.
using FileTypeIconSource = std::function<QIcon(const QString& suffix)>;
void setFileTypeIconSource(FileTypeIconSource source);
