#pragma once

#include <QString>
#include <string>

// The action names of the wire protocol: the "type" of every envelope. The
// numbers are fixed by the protocol; 19 has no name and None (86) is what a
// name look-up answers when it finds nothing.
enum class ActionCode : int {
    encryptKey = 0,
    newest = 1,
    listServer = 2,
    ping = 3,
    login = 4,
    logout = 5,
    unbing = 6,
    status = 7,
    setting = 8,
    password = 9,
    pushCode = 10,
    quickReply = 11,
    setQuickReply = 12,
    unread = 13,
    listMessage = 14,
    ackMessage = 15,
    getMessage = 16,
    ready = 17,
    read = 18,
    unnamed19 = 19,
    setUnread = 20,
    message = 21,
    file = 22,
    offlineFile = 23,
    removeMessage = 24,
    listUser = 25,
    listOnline = 26,
    unsubscribe = 27,
    listEntrance = 28,
    searchUser = 29,
    getOrganMd5 = 30,
    getUserMd5 = 31,
    getUser = 32,
    setUser = 33,
    modUser = 34,
    modHead = 35,
    modDepartment = 36,
    listLastContact = 37,
    removeLastContact = 38,
    listFreqContact = 39,
    listGroup = 40,
    createGroup = 41,
    queryGroup = 42,
    listGroupFile = 43,
    modGroup = 44,
    setGroup = 45,
    removeGroup = 46,
    quitGroup = 47,
    addGroupMember = 48,
    removeGroupMember = 49,
    addGroupAdmin = 50,
    removeGroupAdmin = 51,
    searchGroupUser = 52,
    acceptGroup = 53,
    refuseGroup = 54,
    listFriend = 55,
    addFriend = 56,
    acceptFriend = 57,
    refuseFriend = 58,
    removeFriend = 59,
    socialCorp = 60,
    socialUser = 61,
    ownCorp = 62,
    cloudFolder = 63,
    listCloudFolder = 64,
    listCloudFile = 65,
    pushCloudFile = 66,
    media = 67,
    inviteMedia = 68,
    acceptMedia = 69,
    refuseMedia = 70,
    closeMedia = 71,
    P2P = 72,
    acceptP2P = 73,
    refuseP2P = 74,
    closeP2P = 75,
    ICEURI = 76,
    ICE = 77,
    suggestion = 78,
    clientConfig = 79,
    circle = 80,
    circleNews = 81,
    circleMyNews = 82,
    circleMyMessage = 83,
    heartbeat = 84,
    kick = 85,
    None = 86,
};

constexpr int kActionCodeCount = 86;

// The envelope's "action" word.
enum class EnvelopeAction : int {
    request = 0,
    response = 1,
    other = 2,
};

// The reply codes the client knows. TimeOut ("7788") is made by the client
// itself for a request that stays unanswered.
enum class ResultCode : int {
    Success = 0,  // "0000"
    Code0001 = 1, // "0001"
    Code0111 = 2, // "0111"
    Code0012 = 3, // "0012"
    Code0401 = 4, // "0401": the group no longer exists
    Code0402 = 5, // "0402": as 0401
    Code9403 = 6, // "9403"
    Code9404 = 7, // "9404"
    Code9405 = 8, // "9405"
    Unused9 = 9,
    Unused10 = 10,
    Unused11 = 11,
    TimeOut = 12, // "7788"
    Unknown = 13,
};

// The name of a code; empty for 19 and for anything outside 0 to 85.
std::wstring actionName(int code);
std::wstring actionName(ActionCode code);
QString actionNameQ(ActionCode code);

// The code whose name equals the text regardless of case; None when there is
// none (the empty text included).
ActionCode actionFromName(const std::wstring& name);
ActionCode actionFromName(const QString& name);

// "request" or "response"; empty for anything else.
std::wstring actionWord(int action);
std::wstring actionWord(EnvelopeAction action);
QString actionWordQ(EnvelopeAction action);

// request for "request", response for "response" (any case), other otherwise.
EnvelopeAction actionWordCode(const std::wstring& word);
EnvelopeAction actionWordCode(const QString& word);

// The four-digit text of a result code; empty for 9 to 11, 13 and others.
std::wstring resultCodeText(int value);
std::wstring resultCodeText(ResultCode value);
QString resultCodeTextQ(ResultCode value);

// The first of 0 to 8 and 12 whose text equals the given one regardless of
// case; Unknown when none does.
ResultCode resultCodeFromText(const std::wstring& text);
ResultCode resultCodeFromText(const QString& text);
