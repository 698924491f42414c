#pragma once

#include <QByteArray>
#include <QtEndian>

// The bytes of an icon file (.ico) holding one picture, the given PNG. Its
// directory entry leaves width and height at 0, which icon readers take for
// 256 x 256 whatever the PNG holds.
inline QByteArray iconFileHolding(const QByteArray& png)
{
    QByteArray ico("\0\0\1\0\1\0", 6);
    QByteArray entry(16, '\0');
    qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
    qToLittleEndian<quint32>(quint32(6 + 16), entry.data() + 12);
    return ico + entry + png;
}
