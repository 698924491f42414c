/*
 * Updates a configuration table from the server's JSON. clientConfigFromJson() walks the item list
 * and either sets a flag or hands the text to appEntriesFromText(). That splits it into records,
 * reads their fields with keyValueOf() and changes entries the table already has, never adding
 * one.
 */
#include "foundation/ClientConfigReader.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace {

// A flag item clears its flag only for the exact text "0".
bool flagOf(const QString& value)
{
    return value != QLatin1String("0");
}

} // namespace

void clientConfigFromJson(const QJsonObject& object, ModuleConfigInfo& info)
{
    // Unlike the listed items, a missing md5 is not skipped: it overwrites the old one with an
    // empty text.
    info.md5 = object.value(QLatin1String("md5")).toString().toStdWString();
    const QJsonArray list = object.value(QLatin1String("list")).toArray();
    for (const QJsonValue& element : list) {
        // An element that is no object becomes an empty one, whose empty type fails the check
        // below.
        const QJsonObject entry = element.toObject();
        const QString type = entry.value(QLatin1String("type")).toString();
        const QString key = entry.value(QLatin1String("key")).toString();
        // A value that is no JSON string reads as empty, so a numeric 0 sets a flag where "0"
        // clears it.
        const QString value = entry.value(QLatin1String("value")).toString();
        if (type.toUpper() != QLatin1String("TEXT"))
            continue;
        const QString upperKey = key.toUpper();
        if (upperKey == QLatin1String("ALLOWEDITDATA"))
            info.allowEditData = flagOf(value);
        else if (upperKey == QLatin1String("HOMEVIEWTAB"))
            appEntriesFromText(value.toStdWString(), info.homeViewTab);
        else if (upperKey == QLatin1String("ADDBOOKMENU"))
            appEntriesFromText(value.toStdWString(), info.addbookMenu);
        else if (upperKey == QLatin1String("PERSONALCARD"))
            appEntriesFromText(value.toStdWString(), info.personalCard);
        else if (upperKey == QLatin1String("BANSENDFILE"))
            info.banSendFile = flagOf(value);
    }
}

void appEntriesFromText(const std::wstring& text, CModuleItemList& list)
{
    const QStringList records = QString::fromStdWString(text).split(QLatin1Char('|'));
    for (const QString& record : records) {
        const QString id = keyValueOf(record, QStringLiteral("id"));
        CModuleItem entry;
        if (!list.find(id.toStdWString(), entry))
            continue;
        const QString name = keyValueOf(record, QStringLiteral("name"));
        if (!name.isEmpty())
            entry.text = name.toStdWString();
        // Both flags are rewritten for each matched record: leaving them out makes the entry
        // visible and not home, whereas a missing name keeps the old text.
        entry.visible = keyValueOf(record, QStringLiteral("visible")) != QLatin1String("false");
        entry.home = keyValueOf(record, QStringLiteral("home")) == QLatin1String("true");
        list.update(entry);
    }
}

QString keyValueOf(const QString& record, const QString& key)
{
    const QString marker = key + QLatin1Char(':');
    const int at = record.indexOf(marker);
    if (at < 0)
        return {};
    // For key "name" in "id:Recent,name:Chat,home:true" the marker is at 10, the rest starts at 15
    // and is cut at its comma to "Chat". A last field has no comma and runs to the end.
    QString value = record.mid(at + marker.size());
    const int comma = value.indexOf(QLatin1Char(','));
    if (comma >= 0)
        value.truncate(comma);
    return value.trimmed();
}
