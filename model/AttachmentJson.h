#pragma once

#include <QJsonObject>

class CMessage;
class CMsgAttachBase;

// The JSON object of an attachment ("message" of a chat message object, and
// the message column of the local tables) for every attachment kind.
// Stateless; safe on any thread. The writer and the reader of some kinds
// differ on purpose: the other clients and the server read and write the
// same objects the same way.
QJsonObject attachToJson(const CMsgAttachBase& attach);

// A new attachment of the class msgType names, filled from the object.
// Never null; the caller owns it.
CMsgAttachBase* attachFromJson(const QJsonObject& json, int msgType);

// Fills a newly constructed message (no attachment yet) from a chat message
// object of the server.
void messageFromJson(const QJsonObject& json, CMessage* message);

// The stored form of an attachment: as attachToJson, with the
// screen-sharing password blanked so that it never rests on disk.
QJsonObject attachToStoredJson(const CMsgAttachBase& attach);
