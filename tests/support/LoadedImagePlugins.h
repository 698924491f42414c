/*
 * Scans the process's memory map for libraries below an imageformats folder.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The image-format plug-ins this process has loaded, by file name.
inline QStringList loadedFormatPlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map gives one explanatory entry, so it cannot pass for "none loaded".
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int at = line.indexOf("/imageformats/");
        // 14 is the length of "/imageformats/", which leaves just the file name.
        if (at >= 0)
            names << QString::fromLocal8Bit(line.mid(at + 14));
    }
    // One library is usually mapped in several pieces, each with its own line.
    names.removeDuplicates();
    return names;
}
