#pragma once
// Where the end-to-end tests put what they keep for a person to look at
// (pictures, texts the windows showed).
#include <QDir>
#include <QString>

// e2e/<folder>/<name> in the build folder (folder empty: e2e/<name>); the
// folder is made.
inline QString e2eOutputPath(const QString& folder, const QString& name)
{
    QDir dir(QStringLiteral(VELTA_BINARY_DIR "/e2e"));
    if (!folder.isEmpty()) {
        dir.mkpath(folder);
        dir.cd(folder);
    } else {
        dir.mkpath(QStringLiteral("."));
    }
    return dir.filePath(name);
}
