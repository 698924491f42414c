/*
 * Converts the record to and from a JSON object, reading over the defaults and writing all seven
 * fields. The action travels as a name rather than a number, and both directions use the same
 * table, so a new action needs an entry there.
 */
#include "extras/windows/BrowserAppInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

const QHash<QString, int>& BrowserAppInfo::actionNames()
{
    static const QHash<QString, int> names{
        {QStringLiteral("Invalid"), Invalid},
        {QStringLiteral("BroserStarted"), BroserStarted},
        {QStringLiteral("LoadUrl"), LoadUrl},
    };
    return names;
}

BrowserAppInfo BrowserAppInfo::fromJson(const QByteArray& utf8)
{
    BrowserAppInfo info;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // A parse error and a valid non-object such as an array end alike: the caller gets the default
    // record, whose action is LoadUrl, not Invalid.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return info;
    const QJsonObject object = document.object();
    const auto take = [&object](const char* key, QString& field) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A number or null under a known key counts as absent, so the field keeps its default.
        if (value.isString())
            field = value.toString();
    };
    take("id", info.id);
    take("url", info.url);
    take("icon", info.icon);
    take("appName", info.appName);
    take("mainWinTitle", info.mainWinTitle);
    take("browserTitile", info.browserTitile);
    const QJsonValue action = object.value(QLatin1String("action"));
    // A missing action keeps LoadUrl, while an unknown name gives Invalid.
    if (action.isString())
        info.action = actionNames().value(action.toString(), Invalid);
    return info;
}

QByteArray BrowserAppInfo::toJson() const
{
    // key() searches the table by value. A number without an entry, such as 7, is written as
    // Invalid and so reads back as 0.
    const QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("url"), url},
        {QStringLiteral("icon"), icon}, {QStringLiteral("appName"), appName},
        {QStringLiteral("mainWinTitle"), mainWinTitle}, {QStringLiteral("browserTitile"), browserTitile},
        {QStringLiteral("action"), actionNames().key(action, QStringLiteral("Invalid"))}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
