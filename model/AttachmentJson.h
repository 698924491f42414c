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
// Never null; the caller owns it. An unknown kind, and a text or prompt
// whose "txt" is no text to show (not a string; for a text, also empty),
// gives the unsupported attachment below.
CMsgAttachBase* attachFromJson(const QJsonObject& json, int msgType);

// The attachment of a message this client cannot show: kind 0 with the
// text "[暂不支持该信息类型]". The caller owns it.
CMsgAttachBase* unsupportedAttachment();

// Fills a newly constructed message (no attachment yet) from a chat message
// object of the server.
void messageFromJson(const QJsonObject& json, CMessage* message);

// The stored form of an attachment: as attachToJson, with the
// screen-sharing password blanked so that it never rests on disk.
QJsonObject attachToStoredJson(const CMsgAttachBase& attach);
