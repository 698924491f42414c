/*
 * Asks the user for files and folders and tells them when a path is missing or cannot be opened.
 * The plain choosers each set up a QFileDialog on the stack and pass it to run(), which installs
 * the date proxy, blocks in exec() and returns the selection. saveFileAs() and the two functions
 * that report failures go through an IUserDialogs instead, using userDialogs() when the caller
 * gives none.
 */
#include "foundation/gui/FileDialogs.h"

#include "foundation/DesktopShell.h"
#include "foundation/SafeOpen.h"
#include "foundation/gui/UserDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>

namespace {

// The file list's modification column.
constexpr int kModifiedColumn = 3;

// The dialog's file list with the modification dates written in the
// program's locale (the default one) instead of the session's.
class CProgramDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kModifiedColumn) {
            // The date is asked of the file model itself, which knows only its own indexes, hence
            // mapToSource(). Another kind of source model or an invalid date falls through to the
            // text the source supplies.
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid()) {
                    return QLocale().toString(modified, QLocale::ShortFormat);
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QStringList run(QFileDialog& dialog)
{
    useProgramDates(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

bool checkFileExists(const QString& path, QWidget* parent, IUserDialogs* dialogs)
{
    // A folder passes too, since exists() does not tell files from folders.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        return true;
    }
    IUserDialogs& ask = dialogs ? *dialogs : userDialogs();
    ask.showMessage(QStringLiteral("提示:"), QStringLiteral("文件不存在或位置已被移动!"), parent, true, false, true,
                    QString(), QString());
    return false;
}

bool openFileOrTell(const QString& path, bool select, QWidget* parent, IUserDialogs* dialogs)
{
    // The check for runnable files can only widen select, never cancel it.
    if (openFile(path, select || fileMayRunCode(path))) {
        return true;
    }
    IUserDialogs& ask = dialogs ? *dialogs : userDialogs();
    ask.showMessage(QStringLiteral("提示："), QStringLiteral("无法打开：%1").arg(path), parent, true, false, true,
                    QString(), QString());
    return false;
}

QString saveFileAs(QWidget* parent, const QString& title, const QString& sourcePath, IUserDialogs* dialogs)
{
    IUserDialogs& ask = dialogs ? *dialogs : userDialogs();
    const QString suffix = QFileInfo(sourcePath).suffix();
    const QString dotSuffix = QLatin1Char('.') + suffix;
    // Only the file's own suffix is dropped from the proposal; a folder that
    // happens to contain the same text keeps its name.
    QString proposed = sourcePath;
    if (!suffix.isEmpty()) {
        // For "/a/photo.jpg" the proposal is "/a/photo", and "jpg" goes to the dialog separately.
        proposed.chop(dotSuffix.size());
    }

    QString answer = ask.getSaveFileName(parent, title, proposed, suffix);
    while (!answer.isEmpty()) {
        if (suffix.isEmpty() || answer.contains(dotSuffix)) {
            // The dialog itself has asked about a name the user typed in full.
            return answer;
        }
        // With the suffix "jpg" the answer "/a/x" becomes "/a/x.jpg". The dialog was not given
        // that full name, so replacing an existing file has to be confirmed here.
        const QString path = answer + dotSuffix;
        if (!QFileInfo::exists(path)) {
            return path;
        }
        if (ask.showMessage(QStringLiteral("确认另存为"), QStringLiteral("%1已存在。\n确认替换它吗？").arg(path), parent,
                            true, true, true, QStringLiteral("是"), QStringLiteral("否"))) {
            return path;
        }
        // A refusal asks again from the first proposal; the loop goes on until a name is accepted
        // or the answer is empty.
        answer = ask.getSaveFileName(parent, title, proposed, suffix);
    }
    return {};
}

void useProgramDates(QFileDialog& dialog)
{
    // The dialog is the proxy's parent, so the proxy is destroyed along with it.
    dialog.setProxyModel(new CProgramDates(&dialog));
}

QString askFileToOpen(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // value(0) of an empty list is an empty string, so a cancelled dialog needs no check of its
    // own.
    return run(dialog).value(0);
}

QStringList askFilesToOpen(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return run(dialog);
}

QString placedProposal(const QString& proposedPath)
{
    // A relative path would be resolved against the process's working directory, so only an
    // absolute one is passed through.
    if (!proposedPath.isEmpty() && !QFileInfo(proposedPath).isRelative())
        return proposedPath;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // writableLocation() may name a folder that does not exist.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // "a.txt" becomes that name inside the folder; with no name the folder alone is offered.
    return proposedPath.isEmpty() ? folder : QDir(folder).filePath(proposedPath);
}

QString askFileToSave(QWidget* parent, const QString& caption, const QString& proposedPath, const QString& filter)
{
    QFileDialog dialog(parent, caption, placedProposal(proposedPath), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which a save needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    return run(dialog).value(0);
}

QString askFolder(QWidget* parent, const QString& caption, const QString& folder, QFileDialog::Options options)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    // setOptions() replaces the whole set, so a caller passing other options must include
    // ShowDirsOnly to keep it.
    dialog.setOptions(options);
    return run(dialog).value(0);
}
