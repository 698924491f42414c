#pragma once

// Which business event a UI notification reports. The numbers are fixed;
// 36 and 51 are not used. network/UiNotifyTable.h tells, for each code, who
// posts it, what its texts carry and the class of its payload.
namespace UiNotifyModule {
enum Code : int {
    Login = 0,
    LoginLost = 1,
    UserChanged = 2,
    StructureLoaded = 3,
    FriendsLoaded = 4,
    GroupsLoaded = 5,
    GroupChanged = 6,
    SessionAdded = 7,
    SessionsChanged = 8,
    GroupMembersChanged = 9,
    // The same code as posted when a group's conversation left the recent
    // list (the text is the group id).
    SessionRemoved = 9,
    HistoryPage = 10,
    LastContactsLoaded = 11,
    MessageReceived = 12,
    MessageAcked = 13,
    MessageAdded = 14,
    GroupCreated = 15,
    GroupModified = 16,
    GroupSettingsChanged = 17,
    Tip = 18,
    GroupRemoved = 19,
    GroupQuit = 20,
    GroupFilesLoaded = 21,
    GroupFileTransferred = 22,
    MembersAdded = 23,
    MembersRemoved = 24,
    AdminsAdded = 25,
    AdminsRemoved = 26,
    GroupMemberSearch = 27,
    FriendRequest = 28,
    FriendRemoved = 29,
    FriendAccepted = 30,
    PresenceLoaded = 31,
    PresenceChanged = 32,
    PartnerCorpsLoaded = 33,
    PartnerUsersLoaded = 34,
    UserSearch = 35,
    UserLoaded = 37,
    // The same code as the result of pinning or unpinning a user's
    // conversation.
    UserPinned = 37,
    HeadImage = 38,
    Update = 39,
    QuickReplies = 40,
    GroupFileRemoved = 41,
    ClientConfig = 42,
    CircleCounters = 43,
    FileOffered = 44,
    FileAccepted = 45,
    FileCancelled = 46,
    FileGoesOffline = 47,
    AppListLoaded = 48,
    AppChanged = 49,
    AppUnread = 50,
    CloudDiskMounted = 52,
    CloudRightsLoaded = 53,
    CloudRightsAdded = 54,
    CloudRightsRemoved = 55,
    CloudSearch = 56,
    RemoteMessage = 57,
    RemoteRequested = 58,
    RemoteAccepted = 59,
    RemoteRefused = 60,
    RemoteCancelled = 61,
    RemoteEnded = 62,
    // The hits of a search of one conversation's stored messages.
    MessageSearch = 63,
    // 64 is not used.
    // The account's database could not be used as it was (set aside as
    // damaged, or not opened): told once, by whichever window is up.
    StoreNotice = 65,
};
} // namespace UiNotifyModule

// Whether the reported event succeeded. Started is posted only when a login
// attempt begins.
namespace UiNotifyResult {
enum Code : int {
    Failed = 0,
    Started = 1,
    Succeeded = 2,
};
} // namespace UiNotifyResult
