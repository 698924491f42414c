#pragma once

#include "foundation/ModuleConfig.h"

#include <QJsonObject>
#include <QString>
#include <string>

// Reader of the client configuration that the server sends after each login
// and that the cache file "sc.db" keeps: {"md5": …, "list": [{"type": "text",
// "key": …, "value": …}, …]}. It updates a table that already holds values:
// what the object does not mention keeps its value, and entries the table
// does not know are ignored. None of these fails.

// Applies the object to the table: "md5" always; then each "text" item of
// "list" in order ("allowEditData", "HomeViewTab", "AddbookMenu",
// "PersonalCard", "banSendFile"; type and key compared without letter case).
void clientConfigFromJson(const QJsonObject& object, ModuleConfigInfo& info);

// Applies an entry text ("id:Recent,name:消息,visible:true,home:true|…") to the
// list: only entries whose key equals a record's id (letter case ignored)
// change; a non-empty name becomes the text; visible unless "false"; home
// only when "true".
void appEntriesFromText(const std::wstring& text, CModuleItemList& list);

// The value of the first "key:" in the record (case-sensitive), up to the next
// ",", without surrounding white space; "" when the record lacks it.
QString keyValueOf(const QString& record, const QString& key);
