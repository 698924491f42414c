#pragma once

#include "network/CThread.h"
#include "services/DelayedCall.h"
#include "services/PhotoTask.h"
#include "services/ServiceBase.h"

#include <QImage>
#include <QStringList>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

class CBusUser;
class CHttpClient;
class CHttpSession;
class CPhoto;

// Avatars, group head images and application icons. A request answers at
// once with the picture at hand (or a default picture); downloading and
// composing is the job of the service's worker, which reports each new
// picture as UI notification 38.
//
// Pictures live in the account's photo folder as "<id>.jpg" (users, groups)
// and "<icon md5>.jpg" (applications). An id that is not a plain id gets a
// safe name derived from it instead, so a name from the server never leads
// out of the folder.
class CBusPhoto : public CServiceBase, public CThread
{
public:
    // Side of a composed group head image.
    static constexpr int kGroupSide = 105;

    CBusPhoto();
    explicit CBusPhoto(CBusinessObserverManager* bus);
    ~CBusPhoto() override;

    // The pictures shown while an avatar is missing: user, group, system
    // group and application.
    void setDefaultImages(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
        const std::wstring& app);
    // Asked for a user that is not stored (sends "getUser").
    void setUserService(CBusUser* user) { m_user = user; }

    // Fills the record with the id, the picture to show now and its path,
    // and queues the work that may bring a newer one; kinds other than 0, 1
    // and 3 leave it untouched. Work for an id that is already queued or
    // under way is not queued again: every list row asks for its avatar.
    //
    // With decodeHere false (a list row, a button: whatever the finished
    // picture reaches later) a user's or group's picture file is not
    // decoded on the calling thread: a picture decoded lately is given at
    // once, anything else shows the default picture and the worker decodes
    // the file and reports it as a new picture.
    void requestPhoto(const std::wstring& id, int kind, CPhoto& photo, bool decodeHere = true);
    // Looks at a user's avatar again after the stored details changed (a
    // "getUser" reply, "modHead"): queued like a request, and a look under
    // way for that user, which may have read the old details, runs once more
    // when it ends.
    void refreshUserHead(const std::wstring& id);
    // Composes a group's picture again after the group's heads changed (a
    // member taken out, another one first): queued like a request.
    void refreshGroupHead(const std::wstring& id);

    // Decodes, on a worker of its own, the default user, group and system
    // group pictures and the avatar files of the first `most` conversations
    // of the recent list (pinned ones first, as the pane shows them) that
    // are not decoded yet, into the pictures kept decoded. Asked right after
    // a login is applied: the pane's first rows then find their pictures
    // decoded instead of decoding them while the main window draws its
    // first frame. Best effort; a row that comes first decodes its own.
    void warmRecentAvatars(int most);
    // Whether such decoding waits or is under way.
    bool isWarming() const { return m_warming.isPending() || m_warming.runningCount() > 0; }

    // Handles "modHead"; every push is taken (true).
    bool onRequest(const QJsonObject& push) override;
    void onModHead(const QJsonObject& push);

    // Stops the worker for good and cancels a download under way.
    void shutdown() override;

    // Fills the record from the file at path; when that does not decode,
    // from the default picture, whose path it then carries.
    static void loadPhoto(CPhoto& photo, const std::wstring& id, const std::wstring& defaultPath,
        const std::wstring& path);

    // The group head image of side x side made of up to four pictures (2, 3
    // or 4 tiles on a light grey ground); fewer than two paths give the
    // default group picture. A picture that does not decode leaves its tile
    // empty.
    static QImage composeGroupImage(const QStringList& paths, int side, const QString& defaultGroupPath);

    // The file of a user's or group's picture: in the account's photo
    // folder, or before an account is open in the id's own account folder.
    static std::wstring photoPath(const std::wstring& id);
    // The account photo folder; empty before an account is open.
    static std::wstring accountPhotoDir();
    // The file name part for an id (the id itself when it is a plain id).
    static std::wstring photoFileName(const std::wstring& id);

protected:
    void run() override;

private:
    struct Defaults
    {
        std::wstring user;
        std::wstring group;
        std::wstring systemGroup;
        std::wstring app;
    };
    Defaults defaults() const;
    // Queues the task unless it is queued already or under way; refresh
    // repeats a task under way once it ends.
    void pushTask(const std::wstring& id, int kind, bool refresh = false, bool decode = false);
    void runTask(const CPhotoTask& task);

    void requestUserHead(const std::wstring& id, CPhoto& photo, bool decodeHere);
    void requestGroupHead(const std::wstring& id, CPhoto& photo, bool decodeHere);
    // Fills the photo from the file when its decoded picture is at hand (or
    // decodeHere allows decoding it now); otherwise with the default picture,
    // and false.
    bool loadKnownPhoto(CPhoto& photo, const std::wstring& id, const std::wstring& defaultPath,
        const std::wstring& path, bool decodeHere);
    // loadPhoto, and the picture kept among the ones decoded lately.
    void loadAndKeep(CPhoto& photo, const std::wstring& id, const std::wstring& defaultPath,
        const std::wstring& path);
    // Takes the wish that the worker decode the id's picture and report it.
    bool takeDecodeWish(int kind, const std::wstring& id);
    void requestAppIcon(const std::wstring& id, CPhoto& photo);

    // True when a new picture was fetched and reported.
    bool downloadUserHead(const std::wstring& id);
    void downloadAppIcon(const std::wstring& id);
    void makeGroupHead(const std::wstring& id);
    void refreshGroupHeadsOf(const std::wstring& userId);
    // A download with the service's cancellable client, whose log lines name
    // loggedUrl; the HTTP status or a client error code.
    int download(const std::wstring& url, const std::wstring& loggedUrl, const std::wstring& path);

    mutable std::mutex m_mutex; // queue, task under way and default pictures
    Defaults m_defaults;
    std::list<CPhotoTask> m_queue;
    // The (kind, id) of every queued task, and of the one under way.
    std::set<std::pair<int, std::wstring>> m_queued;
    bool m_busy = false;
    std::pair<int, std::wstring> m_current;
    bool m_again = false;
    // The (kind, id) whose file a request left for the worker to decode.
    std::set<std::pair<int, std::wstring>> m_decodeWished;
    CBusUser* m_user = nullptr;
    // The avatar downloads of one run of the worker share a connection.
    CHttpSession* m_session = nullptr;

    // Pictures decoded lately, by file, with the file's stamp as it was
    // before it was read: a row that asks again (scrolled back, another row
    // of the same person) gets its picture at once. Bounded, whatever the
    // number of rows.
    struct FileStamp
    {
        bool exists = false;
        qint64 size = 0;
        qint64 inode = 0; // a picture is renamed into place: a new file
        qint64 modifiedNs = 0;
        bool operator==(const FileStamp& other) const
        {
            return exists == other.exists && size == other.size && inode == other.inode
                && modifiedNs == other.modifiedNs;
        }
        bool operator!=(const FileStamp& other) const { return !(*this == other); }
    };
    static FileStamp stampOf(const std::wstring& path);
    struct Decoded
    {
        std::wstring path;
        FileStamp stamp;
        QImage image;
    };
    static constexpr int kDecodedKept = 64;
    static constexpr qint64 kDecodedBytes = 8LL * 1024 * 1024;
    bool findDecoded(const std::wstring& path, QImage& out);
    // readFrom: the file's stamp taken before it was read. A file replaced
    // meanwhile is not kept: what was read is not what it holds now.
    void keepDecoded(const std::wstring& path, const QImage& image, const FileStamp& readFrom);
    std::mutex m_decodedMutex;
    std::list<Decoded> m_decoded; // most recent first
    qint64 m_decodedBytes = 0;

    CDelayedCall m_warming{"velta-avatars"};

    // Set for good by shutdown(). Every download watches it as its cancel
    // token: the client clears its own cancel flag when a transfer begins,
    // so a cancel sent to the client just before that would be lost.
    std::atomic<bool> m_cancelled{false};
};
