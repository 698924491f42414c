/*
 * Wraps Qt's random UUIDs and MD5 hash; the std::string and std::wstring variants convert a
 * QString result, so they share its format.
 */
#include "foundation/IdUtil.h"

#include <QCryptographicHash>
#include <QUuid>

QString newUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::string newUuidUtf8()
{
    return newUuidString().toStdString();
}

std::wstring newUuidW()
{
    return newUuidString().toStdWString();
}

std::wstring newLocalId()
{
    // Upper-casing covers only the digits, so the "q" stays lower case.
    return (QLatin1Char('q') + QUuid::createUuid().toString(QUuid::Id128).toUpper()).toStdWString();
}

QString textMd5Q(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

std::wstring textMd5(const std::wstring& text)
{
    return textMd5Q(QString::fromStdWString(text)).toStdWString();
}
