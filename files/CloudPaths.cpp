/*
 * Turns a cloud disk path into its share-relative part by matching the token folder and keeping
 * what follows it.
 */
#include "files/CloudPaths.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

std::wstring cloudSharePath(const std::wstring& diskPath)
{
    QString path = QString::fromStdWString(diskPath);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Group 3 is what follows "$TOKEN": for "\\srv\$TOKEN12\docs\a.txt" it is "12/docs/a.txt".
    static const QRegularExpression pattern(QStringLiteral("(//(.+)/\\$TOKEN(.+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return std::wstring();
    const QString rest = match.captured(3);
    // In that example the slash is at index 2, giving "/docs/a.txt"; "\\srv\$TOKEN12" has no slash
    // after the digits and gives an empty result.
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::wstring();
    const QString shared = rest.mid(slash);
    // A ".." step could lead out of the folder the caller means.
    if (shared.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::wstring();
    return shared.toStdWString();
}
