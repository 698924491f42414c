#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class IUserDialogs;
class QWidget;

// True when the path exists; otherwise tells the user so and answers false.
bool checkFileExists(const QString& path, QWidget* parent, IUserDialogs* dialogs = nullptr);
// Opens a local file the way every window opens one: a document with its
// program, anything that could run code (a program, a script, a launcher)
// only shown selected in its folder; with `select` always the latter. When
// the desktop refuses at once (nothing can open it), the user is told
// "无法打开：<path>" and the answer is false; a program that fails later is
// told by the desktop shell's watcher.
bool openFileOrTell(const QString& path, bool select, QWidget* parent, IUserDialogs* dialogs = nullptr);
// Asks where to save a copy of `sourcePath`, keeping its file type, and
// confirms before an existing file would be replaced. The chosen path, or
// the empty text when the user cancels.
QString saveFileAs(QWidget* parent, const QString& title, const QString& sourcePath,
                   IUserDialogs* dialogs = nullptr);

// The program's file dialogs. Where the desktop offers no dialog of its own,
// the toolkit's dialog is shown, which writes the modification dates in the
// session's locale (English under the C locale) while every other text of it
// is the program's Chinese: these dialogs write the dates in the program's
// locale too. Each answers the chosen path(s), or empty when cancelled.
QString askFileToOpen(QWidget* parent, const QString& caption, const QString& folder,
                      const QString& filter = QString());
QStringList askFilesToOpen(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter = QString());
// Where a save dialog opens: `proposedPath` as it is when it names a folder;
// a bare name (or nothing) in the user's download folder, or their home
// without one, never in the folder the program was started from.
QString placedProposal(const QString& proposedPath);
// `proposedPath` is the folder and name offered (placed as above); the dialog
// confirms a name that exists.
QString askFileToSave(QWidget* parent, const QString& caption, const QString& proposedPath,
                      const QString& filter = QString());
QString askFolder(QWidget* parent, const QString& caption, const QString& folder,
                  QFileDialog::Options options = QFileDialog::ShowDirsOnly);
// Gives a dialog made elsewhere the program's dates (nothing for the
// desktop's own dialog).
void useProgramDates(QFileDialog& dialog);
