#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A looping animation of two one-pixel frames, a tenth of a second each,
// written as spinner.gif into the folder; its path, empty when not written.
inline QString writeSpinner(const QTemporaryDir& folder)
{
    static const unsigned char kTwoFrames[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff,
        0xff, 0xff, 0x21, 0xff, 0x0b, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0, 0x21,
        0xf9, 4, 0, 10, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x21, 0xf9, 4, 0, 10, 0, 0,
        0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4c, 0x01, 0, 0x3b};
    const QString file = folder.filePath(QStringLiteral("spinner.gif"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char*>(kTwoFrames), sizeof kTwoFrames) != qint64(sizeof kTwoFrames))
        return QString();
    return file;
}
