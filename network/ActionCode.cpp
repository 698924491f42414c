/*
 * Translates the protocol's numeric codes to the words used on the wire and back, for actions, for
 * the request or response word and for results. Actions and results are looked up in two tables
 * indexed by code, and the reverse direction searches the same tables, so each text is written
 * once. The std::wstring, QString and enum overloads only convert and hand on to one shared
 * lookup. Unknown input does not raise an error: a code without a text gives an empty string, and
 * an unknown text gives None, other or Unknown.
 */
#include "network/ActionCode.h"

#include <array>

namespace {

// Index = code. Code 19 has no name on the wire.
const std::array<const char*, kActionCodeCount> kActionNames = {
    "encryptKey", "newest", "listServer", "ping", "login", "logout", "unbing", "status", "setting",
    "password", "pushCode", "quickReply", "setQuickReply", "unread", "listMessage", "ackMessage",
    "getMessage", "ready", "read", "", "setUnread", "message", "file", "offlineFile",
    "removeMessage", "listUser", "listOnline", "unsubscribe", "listEntrance", "searchUser",
    "getOrganMd5", "getUserMd5", "getUser", "setUser", "modUser", "modHead", "modDepartment",
    "listLastContact", "removeLastContact", "listFreqContact", "listGroup", "createGroup",
    "queryGroup", "listGroupFile", "modGroup", "setGroup", "removeGroup", "quitGroup",
    "addGroupMember", "removeGroupMember", "addGroupAdmin", "removeGroupAdmin", "searchGroupUser",
    "acceptGroup", "refuseGroup", "listFriend", "addFriend", "acceptFriend", "refuseFriend",
    "removeFriend", "socialCorp", "socialUser", "ownCorp", "cloudFolder", "listCloudFolder",
    "listCloudFile", "pushCloudFile", "media", "inviteMedia", "acceptMedia", "refuseMedia",
    "closeMedia", "P2P", "acceptP2P", "refuseP2P", "closeP2P", "ICEURI", "ICE", "suggestion",
    "clientConfig", "circle", "circleNews", "circleMyNews", "circleMyMessage", "heartbeat", "kick",
};

// Index = ResultCode value; 9 to 11 and 13 have no text.
const std::array<const char*, 14> kResultTexts = {
    "0000", "0001", "0111", "0012", "0401", "0402", "9403", "9404", "9405", "", "", "", "7788", "",
};

// The pointer refers to a string literal, so it stays valid and nobody frees it. Code 19 gives the
// same empty text as a code out of range.
const char* actionNameAscii(int code)
{
    if (code < 0 || code >= kActionCodeCount)
        return "";
    return kActionNames[static_cast<size_t>(code)];
}

const char* resultTextAscii(int value)
{
    if (value < 0 || value >= static_cast<int>(kResultTexts.size()))
        return "";
    return kResultTexts[static_cast<size_t>(value)];
}

} // namespace

std::wstring actionName(int code)
{
    return QString::fromLatin1(actionNameAscii(code)).toStdWString();
}

std::wstring actionName(ActionCode code)
{
    return actionName(static_cast<int>(code));
}

QString actionNameQ(ActionCode code)
{
    return QString::fromLatin1(actionNameAscii(static_cast<int>(code)));
}

// Compares whole names without regard to case: "PING" gives code 3, and "ICE" does not match
// "ICEURI". The lowest matching code wins, so two names must not differ in case alone.
ActionCode actionFromName(const QString& name)
{
    if (name.isEmpty())
        return ActionCode::None;
    for (int code = 0; code < kActionCodeCount; ++code) {
        // This is read without a null check, so kActionNames needs a full kActionCodeCount
        // entries: std::array fills missing ones with null pointers.
        const char* candidate = kActionNames[static_cast<size_t>(code)];
        if (*candidate != '\0' && name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return static_cast<ActionCode>(code);
    }
    return ActionCode::None;
}

ActionCode actionFromName(const std::wstring& name)
{
    return actionFromName(QString::fromStdWString(name));
}

std::wstring actionWord(int action)
{
    switch (action) {
    case 0: return L"request";
    case 1: return L"response";
    default: return std::wstring();
    }
}

std::wstring actionWord(EnvelopeAction action)
{
    // The cast works only while request is 0 and response is 1 in EnvelopeAction, as the switch
    // above expects.
    return actionWord(static_cast<int>(action));
}

QString actionWordQ(EnvelopeAction action)
{
    return QString::fromStdWString(actionWord(action));
}

// The reverse of actionWord, ignoring case. An empty or unknown word becomes other, which
// actionWord does not turn back into the original text.
EnvelopeAction actionWordCode(const QString& word)
{
    if (word.compare(QLatin1String("request"), Qt::CaseInsensitive) == 0)
        return EnvelopeAction::request;
    if (word.compare(QLatin1String("response"), Qt::CaseInsensitive) == 0)
        return EnvelopeAction::response;
    return EnvelopeAction::other;
}

EnvelopeAction actionWordCode(const std::wstring& word)
{
    return actionWordCode(QString::fromStdWString(word));
}

std::wstring resultCodeText(int value)
{
    return QString::fromLatin1(resultTextAscii(value)).toStdWString();
}

std::wstring resultCodeText(ResultCode value)
{
    return resultCodeText(static_cast<int>(value));
}

QString resultCodeTextQ(ResultCode value)
{
    return QString::fromLatin1(resultTextAscii(static_cast<int>(value)));
}

ResultCode resultCodeFromText(const QString& text)
{
    // Values 9, 10, 11 and 13 are left out because their text is empty; with 9 in the list, an
    // empty input would come back as 9 instead of Unknown. "9403" is found at 6 and "7788" at 12.
    // A value that is given a text in kResultTexts must be added here too, or it is never
    // recognised.
    static const int kSearchOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
    for (int value : kSearchOrder) {
        if (text.compare(QLatin1String(resultTextAscii(value)), Qt::CaseInsensitive) == 0)
            return static_cast<ResultCode>(value);
    }
    return ResultCode::Unknown;
}

ResultCode resultCodeFromText(const std::wstring& text)
{
    return resultCodeFromText(QString::fromStdWString(text));
}
