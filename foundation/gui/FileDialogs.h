#pragma once

#include <QString>

class IUserDialogs;
class QWidget;

// True when the path exists; otherwise tells the user so and answers false.
bool checkFileExists(const QString& path, QWidget* parent, IUserDialogs* dialogs = nullptr);
// Asks where to save a copy of `sourcePath`, keeping its file type, and
// confirms before an existing file would be replaced. The chosen path, or
// the empty text when the user cancels.
QString saveFileAs(QWidget* parent, const QString& title, const QString& sourcePath,
                   IUserDialogs* dialogs = nullptr);
