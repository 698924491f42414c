#pragma once

// Whether this process has the GL stack a GLX window brings with software
// rendering: the vendor library, the driver, and the compiler the driver
// links.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

// The parts mapped now, by name, separated by spaces; empty when none is.
inline std::string glStackMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return "/proc/self/maps unreadable";
    const QByteArray text = maps.readAll();
    std::string found;
    for (const char* part : {"libGLX_mesa", "_dri.so", "libLLVM"}) {
        if (text.contains(part))
            found += std::string(found.empty() ? "" : " ") + part;
    }
    return found;
}
