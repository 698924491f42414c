#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// The processes of the machine, except the one given, whose environment
// holds the entry ("NAME=value"), as "pid name". A program started with a
// marker entry leaves it to everything it starts: what is found besides the
// program itself are its helpers.
inline QStringList processesCarrying(const QByteArray& entry, qint64 except)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        if (pid.toLongLong(&number) == except || !number)
            continue;
        QFile environment(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(entry))
            continue;
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        comm.open(QIODevice::ReadOnly);
        found << pid + QLatin1Char(' ') + QString::fromUtf8(comm.readAll()).trimmed();
    }
    return found;
}

// The NUL-separated arguments of a running process as others can read them.
inline QByteArray processCommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
