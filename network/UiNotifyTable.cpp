/*
 * Holds the rules for what each UI notification may carry and checks posts against them.
 * buildTable collects the rows through small helpers and sorts them; uiNotifyContracts builds that
 * table on first use and hands out the same one afterwards. findUiNotifyContract relies on the
 * sort order for its binary search, and uiNotifyViolation turns the row it finds into a verdict on
 * a payload. The violation counter is separate: checking a post does not change it, so the caller
 * has to count a broken one itself.
 */
#include "network/UiNotifyTable.h"

#include "foundation/Log.h"
#include "model/DataBase.h"

#include <QString>

#include <algorithm>
#include <atomic>

namespace {

using M = UiNotifyModule::Code;
constexpr int kFailed = UiNotifyResult::Failed;
constexpr int kStarted = UiNotifyResult::Started;
constexpr int kOk = UiNotifyResult::Succeeded;
constexpr UiPayloadRule kNone = UiPayloadRule::None;
constexpr UiPayloadRule kRequired = UiPayloadRule::Required;
constexpr UiPayloadRule kOptional = UiPayloadRule::Optional;

// A post without a payload.
UiNotifyContract bare(M module, int subCode, const char* text, const char* text2)
{
    // Both kinds stay unset; uiNotifyViolation returns for rule None before it would read either.
    return {module, subCode, kNone, KindUnset, KindUnset, text, text2};
}

// A post with one entity.
UiNotifyContract with(M module, int subCode, UiPayloadRule rule, DataKind payload, const char* text,
    const char* text2)
{
    // The entry kind is unset because it is read only for list payloads. A row for a CDataList
    // belongs in listOf, otherwise its entries would be compared with KindUnset.
    return {module, subCode, rule, payload, KindUnset, text, text2};
}

// A post with a CDataList of entities.
UiNotifyContract listOf(M module, int subCode, DataKind entries, const char* text, const char* text2)
{
    // The list itself is required, even when there is nothing to report: an empty CDataList keeps
    // the contract, a null payload breaks it.
    return {module, subCode, kRequired, KindDataList, entries, text, text2};
}

// The failure of a request about one object: its id and the reason.
UiNotifyContract failed(M module, const char* text)
{
    // For example, GroupChanged gives the row (6, 0) with no payload, so a failure post that still
    // passes the group is reported as a violation.
    return bare(module, kFailed, text, "the reason to show");
}

// Gathers the rows in reading order, by topic, and sorts them at the end, so a new row may go into
// whichever block suits it. Each pair of module and sub code must appear once: the lookup returns
// a single row, and std::sort does not keep equal rows in their written order. The text pointers
// refer to string literals, which live as long as the process.
std::vector<UiNotifyContract> buildTable()
{
    std::vector<UiNotifyContract> t = {
        // ---- login ----
        bare(M::Login, kStarted, "empty", "empty"),
        with(M::Login, kOk, kOptional, KindUser, "empty", "empty"),
        failed(M::Login, "the title (\"登录失败\")"),
        failed(M::LoginLost, "the title (\"登录失败\")"),
        // ---- organisation, users, presence ----
        with(M::UserChanged, kOk, kRequired, KindUser, "the user id", "empty"),
        with(M::StructureLoaded, kOk, kRequired, KindDepartment, "the department id", "empty"),
        failed(M::StructureLoaded, "the department id"),
        listOf(M::FriendsLoaded, kOk, KindUser, "empty", "empty"),
        failed(M::FriendsLoaded, "empty"),
        listOf(M::PresenceLoaded, kOk, KindState, "empty", "empty"),
        with(M::PresenceChanged, kOk, kRequired, KindState, "the user id", "empty"),
        listOf(M::PartnerCorpsLoaded, kOk, KindEntrance, "empty", "empty"),
        failed(M::PartnerCorpsLoaded, "empty"),
        listOf(M::PartnerUsersLoaded, kOk, KindUser, "the partner organisation id, or empty", "empty"),
        failed(M::PartnerUsersLoaded, "the partner organisation id, or empty"),
        listOf(M::UserSearch, kOk, KindSession, "the search key", "empty"),
        failed(M::UserSearch, "the search key"),
        // 37: the result of pinning or unpinning a user's conversation.
        bare(M::UserLoaded, kOk, "the user id", "empty"),
        failed(M::UserLoaded, "the user id"),
        with(M::HeadImage, kOk, kRequired, KindPhoto, "the user, group or application id", "empty"),
        bare(M::ClientConfig, kOk, "empty", "empty"),
        // ---- friends ----
        with(M::FriendRequest, kOk, kRequired, KindHello, "the request id, or the requesting user id", "empty"),
        bare(M::FriendRemoved, kOk, "the user id", "empty"),
        failed(M::FriendRemoved, "the user id"),
        with(M::FriendAccepted, kOk, kRequired, KindHello, "the requesting user id", "empty"),
        with(M::FriendAccepted, kFailed, kOptional, KindHello, "the requesting user id", "the reason to show"),
        // ---- groups ----
        listOf(M::GroupsLoaded, kOk, KindGroup, "empty", "empty"),
        failed(M::GroupsLoaded, "empty"),
        with(M::GroupChanged, kOk, kRequired, KindGroup, "the group id", "empty"),
        failed(M::GroupChanged, "the group id"),
        // 9: members or administrators changed, or the group's conversation
        // left the recent list.
        with(M::GroupMembersChanged, kOk, kOptional, KindGroup, "the group id", "empty"),
        with(M::GroupCreated, kOk, kRequired, KindGroup, "the new group id", "empty"),
        bare(M::GroupCreated, kFailed, "\"创建群聊\"", "\"创建群聊失败，\" and the reason"),
    };
    // Requests about one group: the changed group on success (an empty
    // record after a removal), the group id and the reason on failure.
    for (M module : {M::GroupModified, M::GroupSettingsChanged, M::GroupRemoved, M::GroupQuit, M::MembersAdded,
             M::MembersRemoved, M::AdminsAdded, M::AdminsRemoved}) {
        // Eight modules give sixteen rows. GroupModified, for one, becomes (16, 2) with an
        // optional group and (16, 0) without a payload. As the group is optional, a success posted
        // with null also keeps the contract.
        t.push_back(with(module, kOk, kOptional, KindGroup, "the group id", "empty"));
        t.push_back(failed(module, "the group id"));
    }
    const std::vector<UiNotifyContract> rest = {
        listOf(M::GroupMemberSearch, kOk, KindGroupMember, "the group id", "the key"),
        failed(M::GroupMemberSearch, "the group id"),
        // ---- group shared files ----
        listOf(M::GroupFilesLoaded, kOk, KindCloudFile, "the group id", "empty"),
        bare(M::GroupFilesLoaded, kFailed, "the group id", "\"获取群文件列表失败，\" and the reason"),
        with(M::GroupFileTransferred, kOk, kRequired, KindPhoto, "the file id",
            "empty, or the finishing text of the download"),
        bare(M::GroupFileRemoved, kOk, "the file id", "empty"),
        failed(M::GroupFileRemoved, "the file id"),
        // ---- conversations and messages ----
        with(M::SessionAdded, kOk, kRequired, KindSession, "the conversation id",
            "empty, or \"open\" when the user opened it"),
        with(M::SessionsChanged, kOk, kOptional, KindSession, "the conversation id, or empty for the whole list",
            "empty, or the id of a burn-after-reading message that left the store"),
        listOf(M::HistoryPage, kOk, KindMessage, "the conversation id", "empty"),
        failed(M::HistoryPage, "the conversation id"),
        listOf(M::LastContactsLoaded, kOk, KindMessage, "the conversation id", "empty"),
        failed(M::LastContactsLoaded, "the conversation id"),
        with(M::MessageReceived, kOk, kRequired, KindMessage, "the message id", "empty"),
        with(M::MessageAcked, kOk, kRequired, KindMessage,
            "the local message id, or the recall request's id for a recall notice", "empty"),
        with(M::MessageAcked, kFailed, kRequired, KindMessage, "the local message id", "the reason to show"),
        with(M::MessageAdded, kOk, kRequired, KindMessage, "the message id, or the transfer id", "empty"),
        listOf(M::MessageSearch, kOk, KindMessage, "the conversation id", "the keyword"),
        failed(M::MessageSearch, "the conversation id"),
        with(M::QuickReplies, kOk, kOptional, KindQuickReply, "empty", "empty"),
        failed(M::QuickReplies, "empty"),
        // 18: a text to show; the second text is shown in a message box.
        bare(M::Tip, kOk, "a title, or a conversation id", "the text to show"),
        bare(M::Tip, kFailed, "a title, or empty", "the text to show"),
        bare(M::StoreNotice, kFailed, "the title", "the text to show"),
        // ---- work circle, applications, updates ----
        with(M::CircleCounters, kOk, kRequired, KindCircleMessage, "empty", "empty"),
        bare(M::Update, kOk, "empty", "empty"),
        listOf(M::AppListLoaded, kOk, KindApp, "empty", "empty"),
        bare(M::AppListLoaded, kFailed, "empty", "\"获取应用列表错误，\" and the reason"),
        with(M::AppChanged, kOk, kRequired, KindApp, "the application id", "empty"),
        bare(M::AppUnread, kOk, "the applications' total unread count in decimal", "empty"),
        // ---- online files ----
        with(M::FileOffered, kOk, kOptional, KindFileInfo, "the file id", "empty"),
        with(M::FileAccepted, kOk, kOptional, KindFileInfo, "the file id", "empty"),
        with(M::FileCancelled, kOk, kOptional, KindFileInfo, "the file id", "empty"),
        with(M::FileGoesOffline, kOk, kOptional, KindFileInfo, "the file id", "empty"),
        // ---- cloud disk ----
        bare(M::CloudDiskMounted, kOk, "empty", "empty"),
        failed(M::CloudDiskMounted, "empty"),
        with(M::CloudRightsLoaded, kOk, kOptional, KindCloudShareRole,
            "the role key, or \"001\" when the user may not manage the folder",
            "empty, or \"很抱歉，您无管理权限!\" with \"001\""),
        bare(M::CloudRightsLoaded, kFailed, "empty", "\"获取共享用户列表失败，\" and the reason"),
        bare(M::CloudRightsAdded, kOk, "empty", "empty"),
        failed(M::CloudRightsAdded, "empty"),
        bare(M::CloudRightsRemoved, kOk, "empty", "empty"),
        failed(M::CloudRightsRemoved, "empty"),
        listOf(M::CloudSearch, kOk, KindCloudData, "empty", "empty"),
        failed(M::CloudSearch, "empty"),
    };
    t.insert(t.end(), rest.begin(), rest.end());
    // ---- remote assistance: the peer's (or conversation's) id and, for
    // 57 and 62, the text to show ----
    for (M module : {M::RemoteMessage, M::RemoteRequested, M::RemoteAccepted, M::RemoteRefused, M::RemoteCancelled,
             M::RemoteEnded}) {
        // Success and failure both travel without a payload here, so a receiver has only the two
        // texts to work with. Six modules add twelve rows.
        t.push_back(bare(module, kOk, "the peer's id", "empty, or the text to show"));
        t.push_back(bare(module, kFailed, "the peer's id", "the text to show"));
    }
    // The order must match the comparison in findUiNotifyContract, or its binary search would miss
    // rows that exist. The failure of StructureLoaded, written after its success above, ends up
    // before it, since (3, 0) is less than (3, 2).
    std::sort(t.begin(), t.end(), [](const UiNotifyContract& a, const UiNotifyContract& b) {
        return a.module != b.module ? a.module < b.module : a.subCode < b.subCode;
    });
    return t;
}

// Atomic because posts are checked, and broken ones counted, on whichever thread calls notify.
std::atomic<int> g_violations{0};

} // namespace

const std::vector<UiNotifyContract>& uiNotifyContracts()
{
    // The language guarantees that a local static is initialised once, even when several threads
    // make the first call together. The vector is const from then on, so it can be read without a
    // lock and the row pointers handed out by findUiNotifyContract stay valid.
    static const std::vector<UiNotifyContract> table = buildTable();
    return table;
}

const UiNotifyContract* findUiNotifyContract(int module, int subCode)
{
    const std::vector<UiNotifyContract>& table = uiNotifyContracts();
    // Finds the first row that is not less than the key, which is not necessarily a match. For (3,
    // 1) the rows (3, 0) and (3, 2) exist, so the search stops at (3, 2).
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(module, subCode),
        [](const UiNotifyContract& row, const std::pair<int, int>& key) {
            return row.module != key.first ? row.module < key.first : row.subCode < key.second;
        });
    // The end test has to come first, because a key past the last row, such as (66, 0), leaves
    // nothing to dereference. A neighbouring row, as with (3, 1) above, is turned into null by the
    // other two tests.
    if (it == table.end() || it->module != module || it->subCode != subCode)
        return nullptr;
    return &*it;
}

// Goes from the general to the particular: row, presence of a payload, its kind, then the entries
// of a list. The first mismatch ends the check, so a post with several faults yields one message.
// The texts are not checked, since the table only describes them.
std::string uiNotifyViolation(int module, int subCode, const CDataBase* payload)
{
    const UiNotifyContract* row = findUiNotifyContract(module, subCode);
    // Common start of every message; an unlisted post (1, 2) gives "module 1 sub code 2 is not in
    // the notification table".
    const std::string post = "module " + std::to_string(module) + " sub code " + std::to_string(subCode);
    if (!row)
        return post + " is not in the notification table";
    if (row->rule == UiPayloadRule::None) {
        if (payload)
            return post + " carries no payload, but one of kind " + std::to_string(payload->kind) + " was posted";
        return std::string();
    }
    // Only Required and Optional rows get this far, and null breaks just the first of them. Below
    // this block the payload can be dereferenced.
    if (!payload) {
        if (row->rule == UiPayloadRule::Required)
            return post + " needs a payload of kind " + std::to_string(row->payload);
        return std::string();
    }
    if (payload->kind != row->payload)
        return post + " carries kind " + std::to_string(row->payload) + ", not " + std::to_string(payload->kind);
    if (row->payload == KindDataList) {
        // The kind is a plain value in the object and does not prove its class, so the cast is
        // tested before the list members are used.
        const auto* list = dynamic_cast<const CDataList*>(payload);
        if (!list)
            return post + " carries a list, but the payload is not one";
        // Keeps other threads that lock the same mutex from changing the list during the walk. A
        // caller must not hold this mutex when posting the list, because std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(list->mutex);
        for (const CDataBase* entry : list->items) {
            // The null test guards the read of the kind, and a null entry is reported as kind -1.
            // One wrong entry condemns the whole list, while an empty list passes because the loop
            // body does not run.
            if (!entry || entry->kind != row->entries)
                return post + " lists kind " + std::to_string(row->entries) + ", not "
                    + std::to_string(entry ? entry->kind : -1);
        }
    }
    return std::string();
}

int uiNotifyViolations()
{
    return g_violations.load();
}

void countUiNotifyViolation()
{
    // A single atomic step, so two threads that count at the same moment both register; a separate
    // load and store could lose one.
    g_violations.fetch_add(1);
}
