/*
 * Turns attachments into JSON objects and back, and fills a whole message from a server object.
 * Writing picks the keys by the attachment's kind field; reading picks the class to allocate by a
 * message type the caller passes in, since the attachment object does not hold it. messageFromJson
 * reads the outer object, then hands the nested one and its type number to attachFromJson. The
 * stored form is the written form with one value blanked.
 */
#include "model/AttachmentJson.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeUtil.h"

#include "model/JsonRead.h"
#include "model/Message.h"
#include "model/ModelContext.h"
#include "model/MsgAttach.h"
#include "model/SessionType.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

void put(QJsonObject& json, const char* key, const QJsonValue& value)
{
    json.insert(QLatin1String(key), value);
}

QJsonObject richLinkItemToJson(const RichLinkItem& item)
{
    QJsonObject json;
    put(json, "title", q(item.title));
    put(json, "desc", q(item.desc));
    put(json, "type", item.type);
    put(json, "url", q(item.url));
    put(json, "pubtime", item.pubtime);
    put(json, "thumburl", q(item.thumburl));
    put(json, "width", item.width);
    put(json, "height", item.height);
    return json;
}

RichLinkItem* richLinkItemFromJson(const QJsonObject& json)
{
    auto* item = new RichLinkItem();
    item->title = JsonRead::text(json, "title");
    item->desc = JsonRead::text(json, "desc");
    item->type = JsonRead::int32(json, "type");
    item->url = JsonRead::text(json, "url");
    // Written as a double but read as a 32-bit integer, as every client does.
    item->pubtime = JsonRead::int32(json, "pubtime");
    item->thumburl = JsonRead::text(json, "thumburl");
    item->width = JsonRead::int32(json, "width");
    item->height = JsonRead::int32(json, "height");
    return item;
}

// Image, audio and file lengths are written as doubles and read as 32-bit
// integers: a length that is not whole or passes 2147483647 reads as 0. The
// server's upload limit is 1 GiB, so real files never meet it.
double fileLengthFromJson(const QJsonObject& json)
{
    return JsonRead::int32(json, "length");
}

}  // namespace

QJsonObject attachToJson(const CMsgAttachBase& attach)
{
    QJsonObject json;
    // The kind field decides, not the class, so the casts below fail when the two disagree. The
    // keys are still written, with neutral values: a plain base attachment marked MsgImage gives
    // thumbw 0 and thumbh 0.
    switch (attach.kind) {
    case MsgPrompt:
    case MsgText:
        put(json, "txt", q(attach.text));
        break;
    case MsgImage: {
        const auto* img = dynamic_cast<const CMsgImg*>(&attach);
        put(json, "attachId", q(attach.attachId));
        put(json, "attachExt", q(attach.attachExt));
        put(json, "thumbw", img ? img->thumbw : 0);
        put(json, "thumbh", img ? img->thumbh : 0);
        put(json, "length", attach.length);
        break;
    }
    case MsgAudio: {
        const auto* audio = dynamic_cast<const CMsgAudio*>(&attach);
        put(json, "attachId", q(attach.attachId));
        put(json, "attachExt", q(attach.attachExt));
        put(json, "voicelength", audio ? audio->voicelength : 0);
        put(json, "length", attach.length);
        break;
    }
    case MsgPosition: {
        const auto* position = dynamic_cast<const CMsgPosition*>(&attach);
        put(json, "lo", position ? q(position->lo) : QString());
        put(json, "la", position ? q(position->la) : QString());
        put(json, "address", q(attach.text));
        break;
    }
    case MsgFile: {
        const auto* file = dynamic_cast<const CMsgFile*>(&attach);
        put(json, "attachId", q(attach.attachId));
        put(json, "attachExt", q(attach.attachExt));
        put(json, "title", q(attach.text));
        put(json, "length", attach.length);
        put(json, "md5", q(attach.md5));
        // Written as JSON booleans, not as the 0 or 1 held in the field: JsonRead::boolean takes
        // only the boolean true, so a written 1 would come back as 0.
        put(json, "isOnline", file && file->isOnline != 0);
        put(json, "isGroupFile", file && file->isGroupFile != 0);
        break;
    }
    case MsgRichLink: {
        const auto* link = dynamic_cast<const CMsgRichTextLink*>(&attach);
        QJsonArray items;
        if (link) {
            for (const RichLinkItem* item : link->items)
                items.append(richLinkItemToJson(*item));
        }
        // The size of the array, not a stored field: three links give 3, and a failed cast gives 0
        // with an empty array. Reading ignores it and goes by the array alone.
        put(json, "category", items.size());
        put(json, "items", items);
        break;
    }
    case MsgVideo: {
        const auto* video = dynamic_cast<const CMsgVideo*>(&attach);
        put(json, "attachId", q(attach.attachId));
        put(json, "attachExt", q(attach.attachExt));
        put(json, "videolength", video ? video->videolength : 0);
        put(json, "height", video ? video->height : 0);
        put(json, "width", video ? video->width : 0);
        put(json, "length", attach.length);
        break;
    }
    case MsgRecall: {
        const auto* recall = dynamic_cast<const CMsgTurnback*>(&attach);
        put(json, "id", recall ? q(recall->recallId) : QString());
        put(json, "text", recall ? q(recall->recallText) : QString());
        break;
    }
    case MsgRemoteControl: {
        const auto* remote = dynamic_cast<const CMsgRemoteControl*>(&attach);
        put(json, "action", remote ? remote->action : 0);
        put(json, "nnsid", remote ? q(remote->nnsid) : QString());
        // Keeps the password as it is; anything written to disk has to go through
        // attachToStoredJson instead.
        put(json, "nnspw", remote ? q(remote->nnspw) : QString());
        put(json, "desc", q(attach.text));
        break;
    }
    default:
        // Nudges, calls, burn receipts and unknown kinds carry no keys from
        // this client.
        break;
    }
    return json;
}

QJsonObject attachToStoredJson(const CMsgAttachBase& attach)
{
    QJsonObject json = attachToJson(attach);
    // Goes by the key, not the kind, so other attachments do not gain an empty nnspw. The key
    // itself stays: a remote control read back from the stored form has its action but an empty
    // password.
    if (json.contains(QLatin1String("nnspw")))
        json.insert(QLatin1String("nnspw"), QString());
    return json;
}

CMsgAttachBase* attachFromJson(const QJsonObject& json, int msgType)
{
    switch (msgType) {
    case MsgPrompt: {
        // The type is checked because JsonRead::text gives an empty string for a value that is no
        // text too. A prompt with an empty txt is therefore kept, while a text message with the
        // same object becomes the unsupported attachment.
        if (!json.value(QLatin1String("txt")).isString())
            return unsupportedAttachment();
        auto* prompt = new CMsgPrompt();
        prompt->text = JsonRead::text(json, "txt");
        return prompt;
    }
    case MsgText: {
        // A text that is no text (a number, an object, null, nothing) would
        // be an empty bubble: it is a message this client cannot show.
        std::wstring txt = JsonRead::text(json, "txt");
        // Tested before the allocation, so the early return leaves no object behind.
        if (txt.empty())
            return unsupportedAttachment();
        auto* text = new CMsgText();
        text->text = std::move(txt);
        return text;
    }
    case MsgImage: {
        auto* img = new CMsgImg();
        img->attachId = JsonRead::text(json, "attachId");
        img->attachExt = JsonRead::text(json, "attachExt");
        img->thumbw = JsonRead::int32(json, "thumbw");
        img->thumbh = JsonRead::int32(json, "thumbh");
        img->length = fileLengthFromJson(json);
        // A fixed label, since the object has no text for an image. attachToJson leaves it out as
        // well, so it is set anew at each read; audio and video work the same way.
        img->text = L"[图片]";
        return img;
    }
    case MsgAudio: {
        auto* audio = new CMsgAudio();
        audio->attachId = JsonRead::text(json, "attachId");
        audio->attachExt = JsonRead::text(json, "attachExt");
        audio->voicelength = JsonRead::int32(json, "voicelength");
        audio->length = fileLengthFromJson(json);
        audio->text = L"[语音]";
        return audio;
    }
    case MsgPosition: {
        auto* position = new CMsgPosition();
        position->lo = JsonRead::text(json, "lo");
        position->la = JsonRead::text(json, "la");
        position->text = JsonRead::text(json, "address");
        return position;
    }
    case MsgFile: {
        auto* file = new CMsgFile();
        file->attachId = JsonRead::text(json, "attachId");
        file->attachExt = JsonRead::text(json, "attachExt");
        file->text = JsonRead::text(json, "title");
        file->length = fileLengthFromJson(json);
        file->md5 = JsonRead::text(json, "md5");
        file->isOnline = JsonRead::boolean(json, "isOnline") ? 1 : 0;
        file->isGroupFile = JsonRead::boolean(json, "isGroupFile") ? 1 : 0;
        return file;
    }
    case MsgRichLink: {
        auto* link = new CMsgRichTextLink();
        const QJsonValue items = json.value(QLatin1String("items"));
        // A missing or non-array items value is no error: the link is returned with nothing added
        // to it.
        if (items.isArray()) {
            for (const QJsonValue& element : items.toArray()) {
                // An element that is not an object still becomes an item, read from an empty
                // object, so the items keep the array's count and positions: a link, a number and
                // a link give three items.
                RichLinkItem* item = richLinkItemFromJson(
                    element.isObject() ? element.toObject() : QJsonObject());
                link->items.push_back(item);
                // The first title that is not empty becomes the link's text: an empty title, then
                // News, then Sport give News.
                if (link->text.empty())
                    link->text = item->title;
            }
        }
        return link;
    }
    case MsgVideo: {
        auto* video = new CMsgVideo();
        video->attachId = JsonRead::text(json, "attachId");
        video->attachExt = JsonRead::text(json, "attachExt");
        video->videolength = JsonRead::int32(json, "videolength");
        video->width = JsonRead::int32(json, "width");
        video->height = JsonRead::int32(json, "height");
        // Skips the 32-bit step of fileLengthFromJson, through which a length of 3000000000 would
        // read as 0.
        video->length = JsonRead::number(json, "length");
        video->text = L"[视频]";
        return video;
    }
    case MsgShake: {
        auto* shake = new CMsgShake();
        shake->text = L"[抖动]";
        return shake;
    }
    case MsgRecall: {
        auto* recall = new CMsgTurnback();
        recall->recallId = JsonRead::text(json, "id");
        // The text key holds the recall's own words and goes to recallText; the attachment's text
        // gets the fixed label, which attachToJson does not write for a recall.
        recall->recallText = JsonRead::text(json, "text");
        recall->text = L"[消息撤回]";
        return recall;
    }
    case MsgTalk: {
        auto* talk = new CMsgVideoAudioTalk();
        talk->meetingId = JsonRead::text(json, "meetingId");
        talk->action = JsonRead::int32(json, "action");
        // Only the boolean true sets the flag; a number under type gives 0.
        talk->callFlag = JsonRead::boolean(json, "type") ? 1 : 0;
        return talk;
    }
    case MsgBurn: {
        auto* burn = new CMsgBurn();
        burn->attachId = JsonRead::text(json, "id");
        burn->text.clear();
        burn->keep = 0;
        return burn;
    }
    case MsgRemoteControl: {
        auto* remote = new CMsgRemoteControl();
        remote->action = JsonRead::int32(json, "action");
        remote->nnsid = JsonRead::text(json, "nnsid");
        remote->nnspw = JsonRead::text(json, "nnspw");
        remote->text = JsonRead::text(json, "desc");
        return remote;
    }
    default:
        return unsupportedAttachment();
    }
}

CMsgAttachBase* unsupportedAttachment()
{
    auto* plain = new CMsgAttachBase();
    // Set by hand because this is the bare base class. attachToJson has no case for this kind, so
    // writing such an attachment gives an empty object, with neither the label nor the content
    // that was received.
    plain->kind = MsgNone;
    plain->text = L"[暂不支持该信息类型]";
    return plain;
}

std::int64_t sentTime(const QJsonObject& json, std::int64_t now)
{
    const QJsonValue value = json.value(QLatin1String("time"));
    // The finite test comes before the cast at the end, because casting NaN or infinity to an
    // integer is undefined. A time sent as a string is refused here too.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return -1;
    const double t = std::trunc(value.toDouble());
    // Checked after truncation, so 0.9 becomes 0 and is refused while 1.9 passes as 1. With now at
    // 1000000 the limit is 87400000: that value passes and 87400001 does not. For a real clock
    // time the limit also keeps the cast below within 64 bits.
    if (!(t > 0) || t > static_cast<double>(now) + static_cast<double>(kMostSentTimeAheadMs))
        return -1;
    return static_cast<std::int64_t>(t);
}

void messageFromJson(const QJsonObject& json, CMessage* message)
{
    if (!message)
        return;
    const std::wstring userId = ModelContext::currentUserId();
    message->id = JsonRead::text(json, "id");
    // A time no message can have is taken as the time it came.
    const std::int64_t now = currentMSecs();
    const std::int64_t sent = sentTime(json, now);
    message->time = sent >= 0 ? sent : now;
    message->sourceId = JsonRead::text(json, "sourceId");
    message->sourceName = JsonRead::text(json, "sourceName");
    message->belong = sessionTypeFromName(JsonRead::text(json, "type"));
    // A kind word that names no kind (mangled on the way) on a message that
    // names its group is the group's: filed as a message of no kind it would
    // land in its sender's one-to-one table.
    if (message->belong == SessionUnset && !JsonRead::text(json, "groupId").empty())
        message->belong = SessionGroup;
    // Set for every message first; once belong is settled as a group, both values are replaced by
    // groupId and groupName, even when those are empty.
    message->targetId = JsonRead::text(json, "targetId");
    message->targetName = JsonRead::text(json, "targetName");
    // A decimal text on the wire; a JSON number is not understood (0).
    message->callback = JsonRead::decimalText(json, "callback");
    if (message->belong == SessionGroup) {
        message->targetId = JsonRead::text(json, "groupId");
        message->targetName = JsonRead::text(json, "groupName");
    }
    // Only the boolean true means read; 1 leaves the status alone.
    if (JsonRead::boolean(json, "read"))
        message->status = MessageRead;
    message->des = 1;
    if (JsonRead::text(json, "sourceId") == userId)
        message->des = 0;
    // The type number stands in the outer object, the fields in the nested one. attachFromJson
    // never returns null, so a message of unknown type still gets an attachment to show.
    message->setAttachment(
        attachFromJson(JsonRead::object(json, "message"), JsonRead::int32(json, "msgType")));
}
