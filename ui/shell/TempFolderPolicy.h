#pragma once

#include <QString>

// Makes tempDir the process's temporary folder and, in a first instance only,
// removes what earlier runs left in it. A later start (whether it hands off
// or runs beside the first) leaves the folder alone: the running client may
// still use the files in it (pasted pictures, screenshots, uploads waiting).
// False when a first instance could not clear the folder.
bool prepareTempFolder(const QString& tempDir, bool anotherInstanceRuns);
