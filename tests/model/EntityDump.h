#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class CDataBase;
class CMsgAttachBase;

// Every field of an entity or attachment as a JSON object keyed by the
// field's name, so tests can compare whole entities and golden fixtures can
// state expected fields.
QJsonObject dumpEntity(const CDataBase& entity);
QJsonObject dumpAttach(const CMsgAttachBase& attach);

// Empty when every key of expected is in actual with an equal value
// (objects compared the same way, arrays element by element and of equal
// length); otherwise a description of the first difference.
QString subsetMismatch(const QJsonValue& expected, const QJsonValue& actual,
                       const QString& path = QStringLiteral("$"));

// Reads a UTF-8 JSON file as an object; an empty object when it is not one.
QJsonObject readJsonFile(const QString& path);
