/*
 * Sets the temporary path on every start, but deletes the folder only for a first instance.
 */
#include "ui/shell/TempFolderPolicy.h"

#include "foundation/FileUtil.h"

#include <QDir>

bool prepareTempFolder(const QString& tempDir, bool anotherInstanceRuns)
{
    setTempDirPath(tempDir.toStdWString());
    // The empty path needs its own test: QDir takes it as the current directory, which exists.
    if (anotherInstanceRuns || tempDir.isEmpty() || !QDir(tempDir).exists())
        return true;
    return removeDir(tempDir);
}
