#pragma once

// Types that cross between the windows and the core: owning entity lists and
// the enumerations of the window-facing operations. The numbers of each
// enumeration are those of the wire and the store, so the core converts them
// with a plain cast at its edge.

#include <memory>
#include <vector>

// A list of entities that the receiver owns; every entry is freed with the
// list, whatever its class.
template <class T>
using EntityList = std::vector<std::unique_ptr<T>>;

// How a message is sent.
enum class SendMode : int {
    Normal = 0,
    BurnAfterReading = 1, // deleted on both sides once read
};

// Which way a history page runs from its key message.
enum class PageDirection : int {
    Newer = 0,
    Older = 1,
};

// Which picture of an entity is asked for.
enum class AvatarKind : int {
    User = 0,
    Group = 1,
    App = 3,
};

// Which part of an attachment is downloaded: for an image the thumbnail or
// the full picture; other attachments have only the full file.
enum class AttachmentPart : int {
    Full = 0,
    Thumbnail = 1,
};

// What an upload is for.
enum class UploadKind : int {
    Offline = 0,
    GroupShare = 1,
    Cloud = 2,
    Head = 3,
    Log = 4,
};

// Where the newer version the update check found stands.
enum class UpdatePackage : int {
    None = 0,     // no newer version known
    Fetching = 1, // a newer version: its package is being fetched and checked
    Ready = 2,    // its package is present and passed the signer check
    Refused = 3,  // its package failed the check and was deleted
};

// The state of one HTTP transfer.
enum class TransferStatus : int {
    Finished = 0, // finished with HTTP 200 or 206
    Failed = 1,   // failed or cancelled
    Running = 2,  // queued or running
    Unknown = 3,  // no such transfer
};

// The rights a person or department holds on a shared cloud-disk folder.
enum class ShareRole : int {
    FullControl = 0, // "完全控制"
    Change = 1,      // "更改"
    Read = 2,        // "读取"
};

// The personal settings of a group.
struct GroupSettings
{
    bool fixed = false;    // kept in the address book
    bool disturb = false;  // the wire value: true sends 1 (alerts on), false 0 (do not disturb)
    bool top = false;      // pinned in the recent list
    bool showName = false; // members' names shown in the chat
};
