/*
 * Supplies user avatars, composed group pictures and application icons. A request fills a CPhoto
 * at once, from a picture file, the cache of decoded pictures or a default picture, and leaves
 * downloading, composing and, if wished, decoding to a worker thread. Tasks are queued by kind and
 * id; the worker writes the new picture into the photo folder and posts a HeadImage notification
 * with it. A new user avatar also makes it recompose the group pictures that show that user.
 * m_mutex guards the defaults, the queue and the decode wishes, m_decodedMutex the decoded
 * pictures.
 */
#include "services/BusPhoto.h"

#include "foundation/FileUtil.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/SafeFileName.h"
#include "foundation/SafePath.h"
#include "foundation/StringUtil.h"
#include "foundation/ImageRead.h"
#include "model/App.h"
#include "model/Group.h"
#include "model/GroupMember.h"
#include "model/Photo.h"
#include "model/Session.h"
#include "model/User.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "network/http/HttpClient.h"
#include "services/BusUser.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

// The largest avatar or application icon taken, and the time its whole
// download may take.
constexpr qint64 kPictureLimit = 8LL * 1024 * 1024;
constexpr int kPictureSeconds = 60;

// The address as it may be logged: the values of the ticket, the device
// address and other token parameters are blanked.
std::wstring logSafeUrl(const std::wstring& url)
{
    QUrl parsed(QString::fromStdWString(url));
    if (!parsed.isValid())
        return L"(invalid address)";
    QUrlQuery query(parsed);
    QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
    for (auto& item : items) {
        const QString key = item.first.toLower();
        // Names are compared in lower case, "ticket" and "mac" as a whole, "token" and "password"
        // anywhere in the name: "Ticket=a1&accessToken=b2&s=0" becomes
        // "Ticket=***&accessToken=***&s=0".
        if (key == QLatin1String("ticket") || key == QLatin1String("mac") || key.contains(QLatin1String("token"))
            || key.contains(QLatin1String("password")))
            item.second = QStringLiteral("***");
    }
    query.setQueryItems(items);
    parsed.setQuery(query);
    parsed.setUserInfo(QString());
    return parsed.toString(QUrl::FullyEncoded).toStdWString();
}

bool isWebUrl(const std::wstring& url)
{
    // An address without a scheme gives an empty string here and so does not count as a web
    // address.
    const QString scheme = QUrl(QString::fromStdWString(url)).scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// The default pictures are the skin's few files, shown by every row without
// a picture of its own: each is decoded once.
QImage decodedDefaultPicture(const std::wstring& path)
{
    static std::mutex mutex;
    static std::unordered_map<std::wstring, QImage> decoded;
    // Held while decoding too, so two threads asking for the same picture do not both decode it.
    // Entries go by path alone: a file replaced under the same path keeps showing its earlier
    // picture until the program ends.
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = decoded.find(path);
    if (it != decoded.end())
        return it->second;
    const QImage image = readImageFile(QString::fromStdWString(path));
    // A failed read is not remembered, so the next call tries the file again.
    if (!image.isNull())
        decoded.emplace(path, image);
    return image;
}

bool fileExists(const std::wstring& path)
{
    return !path.empty() && QFileInfo(QString::fromStdWString(path)).isFile();
}

bool groupHeadsBanned()
{
    CDataCenter* store = dataCenter();
    // Without a store the ban counts as off.
    return store && store->localEnvironment().supportConfig().banGroupHead;
}

} // namespace

CBusPhoto::CBusPhoto()
    : CThread("velta-photo")
{
}

CBusPhoto::CBusPhoto(CBusinessObserverManager* bus)
    : CServiceBase(bus)
    , CThread("velta-photo")
{
}

CBusPhoto::~CBusPhoto()
{
    // Both steps come before the members are destroyed, because the worker and the warming task
    // use the queue, the mutexes and the decoded pictures.
    leaveBus();
    shutdown();
}

void CBusPhoto::setDefaultImages(const std::wstring& user, const std::wstring& group, const std::wstring& systemGroup,
    const std::wstring& app)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaults = Defaults{user, group, systemGroup, app};
}

// Returns a copy, so callers can use the paths without holding m_mutex while setDefaultImages
// replaces them.
CBusPhoto::Defaults CBusPhoto::defaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaults;
}

void CBusPhoto::shutdown()
{
    // Raised first: a running download has this flag as its cancel token and the warming loop
    // tests it before each picture, so both can end early.
    m_cancelled.store(true);
    m_warming.shutdown();
    CThread::shutdown();
}

// Decodes ahead the default pictures and the avatars of up to "most" recent sessions, so that
// later requests find them in memory. With "most" at zero or below, just the defaults are decoded.
void CBusPhoto::warmRecentAvatars(int most)
{
    m_warming.schedule(0, [this, most] {
        // The pictures of rows without one of their own (not fetched yet, or
        // none) are decoded once per run.
        const Defaults pictures = defaults();
        for (const std::wstring* path : {&pictures.user, &pictures.group, &pictures.systemGroup}) {
            if (!path->empty())
                decodedDefaultPicture(*path);
        }
        CDataCenter* store = dataCenter();
        if (!store || most <= 0)
            return;
        std::list<CSession*> sessions;
        store->recentSessions().copySessions(sessions);
        std::vector<std::wstring> ids;
        // Two passes put pinned sessions first and keep the list's order within each group. With
        // most = 3 and sessions A, B (pinned), C, D (pinned), the ids are B, D, A.
        for (const bool pinned : {true, false}) {
            for (const CSession* session : sessions) {
                if ((session->top != 0) == pinned && static_cast<int>(ids.size()) < most)
                    ids.push_back(session->id);
            }
        }
        // The copied sessions are released here; from now on just their ids are used.
        for (CSession* session : sessions)
            deleteData(session);
        for (const std::wstring& id : ids) {
            if (m_cancelled.load())
                return;
            const std::wstring path = photoPath(id);
            QImage image;
            if (path.empty() || !fileExists(path) || findDecoded(path, image))
                continue;
            const FileStamp readFrom = stampOf(path);
            image = readImageFile(QString::fromStdWString(path));
            keepDecoded(path, image, readFrom);
        }
    });
}

// ---- paths --------------------------------------------------------------------

std::wstring CBusPhoto::photoFileName(const std::wstring& id)
{
    // Users, groups and application icons (by iconMd5) share one folder and this naming, so code
    // that reads a picture and code that writes it must both build the name here.
    return safeFileId(QString::fromStdWString(id)).toStdWString() + L".jpg";
}

// Empty while there is no store or no account folder, which callers take as having no place to
// save to. File names are appended directly, so photoDir has to end with a separator.
std::wstring CBusPhoto::accountPhotoDir()
{
    CDataCenter* store = dataCenter();
    if (!store)
        return std::wstring();
    const CLocalPaths paths = store->localEnvironment().paths();
    return paths.accountDir.empty() ? std::wstring() : paths.photoDir;
}

std::wstring CBusPhoto::photoPath(const std::wstring& id)
{
    if (id.empty())
        return std::wstring();
    const std::wstring folder = accountPhotoDir();
    if (!folder.empty())
        return folder + photoFileName(id);
    CDataCenter* store = dataCenter();
    if (!store)
        return std::wstring();
    // Before login (a remembered account's avatar): the id's own account folder.
    const std::wstring name = safeFileId(QString::fromStdWString(id)).toStdWString();
    // For an id whose file name form is "u1" this gives usersDir followed by "u1/photo/u1.jpg".
    return store->localEnvironment().paths().usersDir + name + L"/photo/" + name + L".jpg";
}

// Reads in the calling thread and leaves the m_decoded cache alone. On return photo.path tells
// which file was used: it is defaultPath when the picture was missing or unreadable, and
// loadAndKeep and runTask rely on that.
void CBusPhoto::loadPhoto(CPhoto& photo, const std::wstring& id, const std::wstring& defaultPath,
    const std::wstring& path)
{
    photo.id = id;
    photo.path = path;
    QImage image;
    if (!path.empty() && path == defaultPath) {
        image = decodedDefaultPicture(path);
    } else if (!fileExists(path) || (image = readImageFile(QString::fromStdWString(path))).isNull()) {
        // Read by its suffix's format, or by its first bytes when misnamed
        // (readImageFile): Qt's reading would ask every image plug-in.
        photo.path = defaultPath;
        image = defaultPath.empty() ? QImage() : decodedDefaultPicture(defaultPath);
    }
    photo.image = QVariant::fromValue(image);
}

// ---- requests -----------------------------------------------------------------

void CBusPhoto::requestPhoto(const std::wstring& id, int kind, CPhoto& photo, bool decodeHere)
{
    // An unknown kind leaves the photo untouched and queues nothing. Icons take no decodeHere: one
    // at hand is read in the calling thread.
    switch (kind) {
    case PhotoUser:
        requestUserHead(id, photo, decodeHere);
        break;
    case PhotoGroup:
        requestGroupHead(id, photo, decodeHere);
        break;
    case PhotoApp:
        requestAppIcon(id, photo);
        break;
    default:
        break;
    }
}

// Queues a task and sees to it that a worker runs. The refresh and decode flags make a task
// already under way run once more; a plain request for that same task adds nothing.
void CBusPhoto::pushTask(const std::wstring& id, int kind, bool refresh, bool decode)
{
    {
        // The block ends before start() is called, so the new worker, whose first step takes this
        // mutex, is not held up by it.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::pair<int, std::wstring> key(kind, id);
        if (decode)
            m_decodeWished.insert(key);
        // m_queued mirrors the keys waiting in m_queue, and insert() reports false for one already
        // there: ten requests for one waiting avatar make one task.
        if (m_busy && m_current == key) {
            // The task under way may have taken the wishes before this one.
            m_again = m_again || refresh || decode;
        } else if (m_queued.insert(std::move(key)).second) {
            m_queue.emplace_back(id, kind);
        }
    }
    if (isShutDown())
        return;
    try {
        // Also when nothing was queued: a worker stopped earlier resumes the
        // queue it left.
        start();
    } catch (const std::exception& e) {
        // The task stays queued after a failed start, and the next pushTask tries to start the
        // worker again.
        writeErrorLogUtf8("头像", std::string("cannot start the avatar worker: ") + e.what());
    }
}

// Asks for another run even if this user's task is under way, since that run may have read the
// store before the change being announced.
void CBusPhoto::refreshUserHead(const std::wstring& id)
{
    if (!id.empty())
        pushTask(id, PhotoUser, true);
}

void CBusPhoto::refreshGroupHead(const std::wstring& id)
{
    if (!id.empty() && !groupHeadsBanned())
        pushTask(id, PhotoGroup, true);
}

// Identifies one version of a file by size, inode and modification time. The inode tells a file
// renamed into place from the one it replaced even if size and time agree. A missing file, a
// folder or an empty path returns before "exists" is set.
CBusPhoto::FileStamp CBusPhoto::stampOf(const std::wstring& path)
{
    FileStamp stamp;
    struct stat status;
    const QByteArray name = QFile::encodeName(QString::fromStdWString(path));
    if (name.isEmpty() || ::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<qint64>(status.st_size);
    stamp.inode = static_cast<qint64>(status.st_ino);
    // Whole seconds and the rest joined as nanoseconds: 5 s and 20 ns give 5000000020.
    stamp.modifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    return stamp;
}

bool CBusPhoto::findDecoded(const std::wstring& path, QImage& out)
{
    // Taken before the lock, so other threads do not wait for the disk access.
    const FileStamp now = stampOf(path);
    if (!now.exists)
        return false;
    std::lock_guard<std::mutex> lock(m_decodedMutex);
    for (auto it = m_decoded.begin(); it != m_decoded.end(); ++it) {
        if (it->path != path)
            continue;
        if (it->stamp != now) {
            // The file was replaced since.
            m_decodedBytes -= it->image.sizeInBytes();
            m_decoded.erase(it);
            return false;
        }
        out = it->image;
        // Moves the entry to the front without copying it. The list runs from most to least
        // recently used, and keepDecoded drops from the back.
        m_decoded.splice(m_decoded.begin(), m_decoded, it);
        return true;
    }
    return false;
}

void CBusPhoto::keepDecoded(const std::wstring& path, const QImage& image, const FileStamp& readFrom)
{
    // readFrom must have been taken before the file was read. If the file was replaced meanwhile
    // the stamps differ and the picture is dropped; otherwise old pixels would be kept as the new
    // file's.
    if (image.isNull() || !readFrom.exists || stampOf(path) != readFrom)
        return;
    std::lock_guard<std::mutex> lock(m_decodedMutex);
    // An earlier entry for the path goes first, so a path has one entry at most; findDecoded stops
    // at the first match.
    for (auto it = m_decoded.begin(); it != m_decoded.end(); ++it) {
        if (it->path == path) {
            m_decodedBytes -= it->image.sizeInBytes();
            m_decoded.erase(it);
            break;
        }
    }
    m_decoded.push_front(Decoded{path, readFrom, image});
    // m_decodedBytes has to stay the sum of the listed images' sizes, so whatever adds or removes
    // an entry must adjust it.
    m_decodedBytes += image.sizeInBytes();
    // Drops the least recently used pictures while there are too many or they take too much
    // memory. The byte limit alone leaves the newest in place, even one larger than the whole
    // limit.
    while (m_decoded.size() > static_cast<std::size_t>(kDecodedKept)
           || (m_decodedBytes > kDecodedBytes && m_decoded.size() > 1)) {
        m_decodedBytes -= m_decoded.back().image.sizeInBytes();
        m_decoded.pop_back();
    }
}

void CBusPhoto::loadAndKeep(CPhoto& photo, const std::wstring& id, const std::wstring& defaultPath,
    const std::wstring& path)
{
    const FileStamp readFrom = stampOf(path);
    loadPhoto(photo, id, defaultPath, path);
    // Kept just when the picture really came from path: after a failed read photo.path names the
    // default, and defaults have their own store in decodedDefaultPicture.
    if (photo.path == path && path != defaultPath)
        keepDecoded(path, qvariant_cast<QImage>(photo.image), readFrom);
}

// Returns false in one case: the file exists, is not in memory in its current version, and the
// caller does not want to decode it. True means the worker has nothing to decode, also when the
// default picture is the answer because there is no file.
bool CBusPhoto::loadKnownPhoto(CPhoto& photo, const std::wstring& id, const std::wstring& defaultPath,
    const std::wstring& path, bool decodeHere)
{
    QImage image;
    if (!path.empty() && path != defaultPath && findDecoded(path, image)) {
        photo.id = id;
        photo.path = path;
        photo.image = QVariant::fromValue(image);
        return true;
    }
    if (decodeHere || path.empty() || path == defaultPath || !fileExists(path)) {
        loadAndKeep(photo, id, defaultPath, path);
        return true;
    }
    // Left for the worker: the default picture until then.
    loadPhoto(photo, id, defaultPath, defaultPath);
    return false;
}

bool CBusPhoto::takeDecodeWish(int kind, const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Taking a wish removes it, so it is served once. One made while the task runs also sets
    // m_again under this mutex, and the repeated run finds it.
    return m_decodeWished.erase(std::make_pair(kind, id)) > 0;
}

void CBusPhoto::requestUserHead(const std::wstring& id, CPhoto& photo, bool decodeHere)
{
    const bool known = loadKnownPhoto(photo, id, defaults().user, photoPath(id), decodeHere);
    // Queued for a known picture too: the worker then checks whether the avatar has changed since
    // it was fetched.
    if (!id.empty())
        pushTask(id, PhotoUser, false, !known);
}

void CBusPhoto::requestGroupHead(const std::wstring& id, CPhoto& photo, bool decodeHere)
{
    const Defaults pictures = defaults();
    CGroup group;
    if (CDataCenter* store = dataCenter())
        store->getGroup(id, group);
    if (group.system) {
        // Giving the default as the path as well leads straight to the picture decoded once,
        // without a look at any file of the group's own.
        loadPhoto(photo, id, pictures.systemGroup, pictures.systemGroup);
        return;
    }
    if (groupHeadsBanned()) {
        loadPhoto(photo, id, pictures.group, pictures.group);
        return;
    }
    // The worker composes the picture again and reports it in any case.
    loadKnownPhoto(photo, id, pictures.group, photoPath(id), decodeHere);
    if (!id.empty())
        pushTask(id, PhotoGroup);
}

void CBusPhoto::requestAppIcon(const std::wstring& id, CPhoto& photo)
{
    const Defaults pictures = defaults();
    CApp app;
    CDataCenter* store = dataCenter();
    const std::wstring folder = accountPhotoDir();
    if (!store || !store->getApp(id, app) || app.iconMd5.empty() || folder.empty()) {
        loadPhoto(photo, id, pictures.app, pictures.app);
        return;
    }
    // Named after iconMd5 rather than the id: a changed icon gets a new name, so a file at hand is
    // current and needs no task.
    const std::wstring path = folder + photoFileName(app.iconMd5);
    if (fileExists(path)) {
        loadPhoto(photo, id, pictures.app, path);
        return;
    }
    loadPhoto(photo, id, pictures.app, pictures.app);
    pushTask(id, PhotoApp);
}

bool CBusPhoto::onRequest(const QJsonObject& push)
{
    if (actionFromName(push.value(QStringLiteral("type")).toString()) == ActionCode::modHead)
        onModHead(push);
    return true;
}

void CBusPhoto::onModHead(const QJsonObject& push)
{
    const QJsonValue data = push.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const std::wstring userId = data.toObject().value(QStringLiteral("userId")).toString().toStdWString();
    const std::wstring headImg = data.toObject().value(QStringLiteral("headImg")).toString().toStdWString();
    if (userId.empty())
        return;
    // Must come before the refresh, because downloadUserHead reads headImg from the store to
    // decide whether to download.
    if (CDataCenter* store = dataCenter())
        store->updateUserHeadImg(userId, headImg);
    refreshUserHead(userId);
}

// ---- the worker ---------------------------------------------------------------

void CBusPhoto::run()
{
    // The downloads of one run go over one kept connection (and TLS
    // session) instead of a connection each.
    CHttpSession session;
    // Clears m_session on every way out of run(), including the return on an empty queue; the
    // session is a local and the pointer would dangle. Declared after the session, it is destroyed
    // before it.
    struct SessionInUse
    {
        CHttpSession*& slot;
        ~SessionInUse() { slot = nullptr; }
    } inUse{m_session};
    m_session = &session;
    while (!stopRequested()) {
        CPhotoTask task;
        {
            // Ending one task and taking the next is a single locked step, so pushTask finds a key
            // either waiting in m_queued or under way in m_current, not in between.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
            m_again = false;
            if (m_queue.empty())
                return;
            task = m_queue.front();
            m_queue.pop_front();
            m_current = std::make_pair(task.kind, task.id);
            m_queued.erase(m_current);
            m_busy = true;
        }
        for (;;) {
            // Runs without m_mutex, which defaults() and takeDecodeWish() lock themselves; holding
            // it here would deadlock.
            runTask(task);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_again)
                break;
            m_again = false;
            if (stopRequested()) {
                // Left for the worker that resumes the queue.
                if (m_queued.insert(m_current).second)
                    m_queue.push_front(task);
                break;
            }
        }
    }
    // Reached when a stop was asked for. With m_busy down, a later request for the last task is
    // queued again instead of just setting m_again.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy = false;
    m_again = false;
}

void CBusPhoto::runTask(const CPhotoTask& task)
{
    switch (task.kind) {
    case PhotoUser: {
        // True means a new picture was posted already. The wish is still taken off below, but the
        // file is not decoded and posted a second time.
        const bool reported = downloadUserHead(task.id);
        // A request left the decoding of the file at hand to the worker.
        if (takeDecodeWish(task.kind, task.id) && !reported) {
            const std::wstring path = photoPath(task.id);
            CPhoto photo;
            if (fileExists(path))
                loadAndKeep(photo, task.id, defaults().user, path);
            // An unreadable file leaves the default's path here, and nothing is posted: the
            // request has already handed out the default.
            if (!photo.path.empty() && photo.path == path)
                postUi(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, task.id, std::wstring(), &photo);
        }
        break;
    }
    case PhotoGroup:
        makeGroupHead(task.id);
        break;
    case PhotoApp:
        downloadAppIcon(task.id);
        break;
    default:
        break;
    }
}

// Returns the HTTP status, or kNoHandle when cancelled, without a scratch folder or when the
// picture could not be moved to path. Callers take 200 and 206 as success.
int CBusPhoto::download(const std::wstring& url, const std::wstring& loggedUrl, const std::wstring& path)
{
    if (m_cancelled.load())
        return CHttpClient::kNoHandle;
    // Fetched into a private folder of its own, then moved into the photo
    // folder found from the data root down: a link planted there (the
    // account's folder, photo/, or the picture's own name) is never
    // followed.
    const QString scratch = createTempDir();
    if (scratch.isEmpty())
        return CHttpClient::kNoHandle;
    const QString fetched = scratch + QStringLiteral("photo");
    CHttpClient client;
    client.setLoggedUrl(loggedUrl);
    client.setCancelToken(&m_cancelled);
    client.setSession(m_session);
    // A picture: a few MiB at most, within a minute.
    client.setDownloadLimit(kPictureLimit);
    client.setDownloadTimeoutSeconds(kPictureSeconds);
    qint64 offset = 0;
    int status = client.download(url, fetched.toStdWString(), offset);
    QString error;
    if ((status == 200 || status == 206) && !SafePath::moveInto(fetched, QString::fromStdWString(path), &error)) {
        writeErrorLog(L"头像", L"保存头像失败: " + error.toStdWString());
        // Turns a good transfer into a failure, so callers do not load or announce a picture that
        // never reached the photo folder.
        status = CHttpClient::kNoHandle;
    }
    QDir(scratch).removeRecursively();
    return status;
}

bool CBusPhoto::downloadUserHead(const std::wstring& id)
{
    CDataCenter* store = dataCenter();
    const std::wstring folder = accountPhotoDir();
    if (!store || folder.empty())
        return false;
    const std::wstring path = folder + photoFileName(id);
    const bool exists = fileExists(path);
    CUser user;
    if (!store->getUser(id, user)) {
        // The user's details bring the avatar request again.
        if (m_user)
            m_user->getUser(id, std::wstring());
        return false;
    }
    // headImg2 records the headImg for which the file was last fetched. With a file at hand, "a"
    // and "a" need nothing, while "b" and "a" download; an empty headImg keeps the file. Without a
    // file the download goes ahead whatever the values.
    if (exists && (user.headImg.empty() || user.headImg == user.headImg2))
        return false;

    const std::wstring url = store->resourceUrl(L"base/head.do", true) + L"&userId=" + percentEncode(id) + L"&s=0";
    const std::wstring logged = logSafeUrl(url);
    writeLog(L"下载个人头像", logged);
    const int status = download(url, logged, path);
    if (status != 200 && status != 206)
        return false;
    writeLog(L"头像地址", path);
    CPhoto photo;
    loadAndKeep(photo, id, defaults().user, path);
    // Recorded after the download, with the headImg read before it. If a push changed headImg
    // during the transfer, the two values still differ and the next run fetches again.
    store->updateUserHeadImg2(id, user.headImg);
    postUi(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, id, std::wstring(), &photo);
    // Group pictures are composed from the members' files, so this has to follow the saving of the
    // new one.
    refreshGroupHeadsOf(id);
    return true;
}

void CBusPhoto::downloadAppIcon(const std::wstring& id)
{
    CDataCenter* store = dataCenter();
    const std::wstring folder = accountPhotoDir();
    CApp app;
    if (!store || folder.empty() || !store->getApp(id, app) || app.iconMd5.empty())
        return;
    const std::wstring path = folder + photoFileName(app.iconMd5);
    if (fileExists(path))
        return;
    // The template is logged: the expanded address carries the ticket.
    const std::wstring logged = logSafeUrl(app.iconUrl);
    writeLog(L"下载应用图标", logged);
    // Icons come over the web only: a template naming another scheme is
    // refused before it is joined with the application server's address.
    const QString scheme = QUrl(QString::fromStdWString(app.iconUrl)).scheme();
    const std::wstring url = store->expandAppUrl(app.iconUrl, std::wstring());
    if ((!scheme.isEmpty() && !isWebUrl(app.iconUrl)) || !isWebUrl(url)) {
        writeErrorLog(L"下载应用图标", L"不是网页地址，不下载: " + logged);
        return;
    }
    const int status = download(url, logged, path);
    if (status != 200 && status != 206)
        return;
    CPhoto photo;
    // Icons are not put among the decoded pictures; requestAppIcon reads their file each time.
    loadPhoto(photo, id, defaults().app, path);
    postUi(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, id, std::wstring(), &photo);
}

void CBusPhoto::makeGroupHead(const std::wstring& id)
{
    CDataCenter* store = dataCenter();
    const std::wstring folder = accountPhotoDir();
    CGroup group;
    if (!store || folder.empty() || !store->getGroup(id, group))
        return;
    // A system group always shows its fixed picture; a composed one posted
    // for it would replace that picture in the windows.
    if (group.system)
        return;
    const Defaults pictures = defaults();
    QStringList paths;
    // Takes the first four heads at most. A member whose avatar file is missing is given the
    // default user picture, so the number of parts does not depend on what has been downloaded.
    for (const CGroupMember* head : group.heads) {
        if (paths.size() == 4)
            break;
        const std::wstring path = folder + photoFileName(head->id);
        paths.append(QString::fromStdWString(fileExists(path) ? path : pictures.user));
    }
    const QImage image = composeGroupImage(paths, kGroupSide, QString::fromStdWString(pictures.group));
    const std::wstring target = folder + photoFileName(id);
    // Written aside and renamed into place: windows read this file from
    // other threads and must never find half of it.
    const QByteArray bytes = encodeImageData(image, "jpeg", 60);
    QString error;
    // Empty data means the encoding failed; testing it first keeps an empty file from replacing
    // the group's picture.
    if (bytes.isEmpty() || !SafePath::replaceFile(QString::fromStdWString(target), bytes, &error)) {
        writeErrorLog(L"群头像", L"保存群头像失败 " + error.toStdWString());
        return;
    }
    CPhoto photo;
    // Read back from the file just written, so the decoded picture is kept with the new file's
    // stamp and takes the place of the earlier one.
    loadAndKeep(photo, id, pictures.group, target);
    postUi(UiNotifyModule::HeadImage, UiNotifyResult::Succeeded, id, std::wstring(), &photo);
}

void CBusPhoto::refreshGroupHeadsOf(const std::wstring& userId)
{
    if (groupHeadsBanned())
        return;
    CDataCenter* store = dataCenter();
    if (!store)
        return;
    std::list<CGroup*> groups;
    store->getGroups(groups, true);
    std::list<std::wstring> showing;
    for (CGroup* group : groups) {
        int seen = 0;
        for (const CGroupMember* head : group->heads) {
            // Looks at the first four heads, the same ones makeGroupHead draws; the two limits
            // must stay equal. A user in fifth place does not appear in the picture, so that group
            // is left out.
            if (seen++ == 4)
                break;
            if (head->id == userId) {
                showing.push_back(group->id);
                break;
            }
        }
        deleteData(group);
    }
    // Composed directly in the calling thread rather than queued. The group copies are already
    // released, and makeGroupHead reads each group from the store again.
    for (const std::wstring& groupId : showing)
        makeGroupHead(groupId);
}
