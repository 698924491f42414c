#pragma once

#include <QJsonObject>

#include <cstdint>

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

// How far ahead of the local clock a server's time may be (clocks differ)
// before it counts as no time at all.
constexpr std::int64_t kMostSentTimeAheadMs = 24LL * 3600 * 1000;

// The "time" of a chat message object (milliseconds since the epoch, a
// fraction truncated toward zero), or -1 when it holds none a message can
// have: absent, not a finite JSON number, not after the epoch, or more than
// kMostSentTimeAheadMs ahead of now (the local clock, milliseconds).
std::int64_t sentTime(const QJsonObject& json, std::int64_t now);

// Fills a newly constructed message (no attachment yet) from a chat message
// object of the server. A message without a sent time (above) gets the
// local clock's time: when it came.
void messageFromJson(const QJsonObject& json, CMessage* message);

// The stored form of an attachment: as attachToJson, with the
// screen-sharing password blanked so that it never rests on disk.
QJsonObject attachToStoredJson(const CMsgAttachBase& attach);
