#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One cached picture file: its bytes and when the file last changed.
struct CImageCacheEntry
{
    QString path;
    QByteArray bytes;
    int length = 0;
    QDateTime lastModified;
};
