#pragma once

#include "network/ActionCode.h"

#include <QJsonObject>
#include <QString>
#include <string>

// Readers of the small fields every reply and push carries, shared by the
// services that take them apart.

// The object's "type", as the action it names.
inline ActionCode actionOf(const QJsonObject& object)
{
    return actionFromName(object.value(QStringLiteral("type")).toString());
}

// The text under key; empty when the key is missing or holds no text.
inline std::wstring textOf(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toStdWString();
}
