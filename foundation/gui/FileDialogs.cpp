#include "foundation/gui/FileDialogs.h"

#include "foundation/gui/UserDialogs.h"

#include <QFileInfo>

bool checkFileExists(const QString& path, QWidget* parent, IUserDialogs* dialogs)
{
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        return true;
    }
    IUserDialogs& ask = dialogs ? *dialogs : userDialogs();
    ask.showMessage(QStringLiteral("提示:"), QStringLiteral("文件不存在或位置已被移动!"), parent, true, false, true,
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
        proposed.chop(dotSuffix.size());
    }

    QString answer = ask.getSaveFileName(parent, title, proposed, suffix);
    while (!answer.isEmpty()) {
        if (suffix.isEmpty() || answer.contains(dotSuffix)) {
            // The dialog itself has asked about a name the user typed in full.
            return answer;
        }
        const QString path = answer + dotSuffix;
        if (!QFileInfo::exists(path)) {
            return path;
        }
        if (ask.showMessage(QStringLiteral("确认另存为"), QStringLiteral("%1已存在。\n确认替换它吗？").arg(path), parent,
                            true, true, true, QStringLiteral("是"), QStringLiteral("否"))) {
            return path;
        }
        answer = ask.getSaveFileName(parent, title, proposed, suffix);
    }
    return {};
}
