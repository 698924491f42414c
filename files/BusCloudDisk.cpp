/*
 * Runs the REST operations of the cloud disk on task threads and shows the disk as a location of
 * the desktop. A public call packs its query into a CloudTask, after checking the path if it has
 * one; runTask hands the task to its worker, which fetches the reply and posts the result to the
 * UI. The sign-in puts the token into the data centre, where cloudAccessToken reads it, and the
 * root path into this object, where accessToken reads it. m_mutex guards the root path, the
 * location's name and the location pointer, which callers and task threads share.
 */
#include "files/BusCloudDisk.h"

#include "files/CloudPaths.h"

#include "foundation/GlobalConfig.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "model/CloudData.h"
#include "model/CloudShareRole.h"
#include "model/DataList.h"
#include "model/EntityJson.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "platform/NetworkLocation.h"
#include "services/ServiceBase.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kLogTag = QStringLiteral("企业微盘");
const wchar_t kInvalidPath[] = L"路径无效";

// The signed-in account as the data centre and the machine-wide settings
// know it.
class CAccountCloudContext : public IRestContext
{
public:
    std::wstring appUrl() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->loginSettings().appUrl : std::wstring();
    }
    std::wstring ticket() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->ticket() : std::wstring();
    }
    std::wstring deviceId() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->localEnvironment().deviceInfo().deviceId : std::wstring();
    }
    std::wstring cloudHost() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->loginSettings().cifsServer.ip : std::wstring();
    }
    int cloudPort() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->loginSettings().cifsServer.httpPort : 0;
    }
    std::wstring cloudAccessToken() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->cloudDiskToken() : std::wstring();
    }
    std::wstring cloudScheme() const override
    {
        CDataCenter* data = dataCenter();
        return data ? data->localEnvironment().globalConfig().cloudDiskScheme() : std::wstring(L"http");
    }
};

const IRestContext* accountContext()
{
    // One object serves every CBusCloudDisk for the life of the process. It holds no values of its
    // own: each getter asks the data centre again, so a disk constructed before the login still
    // sees the address and ticket that the login brings.
    static const CAccountCloudContext context;
    return &context;
}

void postUi(int module, int result, const std::wstring& text, const std::wstring& text2,
    const CDataBase* payload = nullptr)
{
    CServiceBase::postUi(module, result, text, text2, payload);
}

} // namespace

CBusCloudDisk::CBusCloudDisk()
    : CHttpApi(accountContext())
    , m_tasks("velta-cloud")
{
}

CBusCloudDisk::~CBusCloudDisk()
{
    // The task threads work on this object. m_mutex and the two texts are declared after m_tasks
    // and so are destroyed before it; the threads have to end here, while those members still
    // exist.
    m_tasks.stop();
}

void CBusCloudDisk::setNetworkLocation(INetworkLocation* location)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_location = location;
}

// ---- paths and names ------------------------------------------------------------------

std::wstring CBusCloudDisk::toSharePath(const std::wstring& uncPath)
{
    return cloudSharePath(uncPath);
}

std::wstring CBusCloudDisk::shareRoleKey(int role)
{
    switch (role) {
    case 0:
        return L"pan_category_manager";
    case 1:
        return L"pan_category_member";
    case 2:
        return L"pan_category_observer";
    default:
        return std::wstring();
    }
}

std::wstring CBusCloudDisk::tokenDigits(const std::wstring& token)
{
    // Hexadecimal digits keep the share's name free of characters that a path or an address would
    // read as its own: the token "aB/" becomes "61422f".
    return QString::fromLatin1(QString::fromStdWString(token).toUtf8().toHex()).toStdWString();
}

std::wstring CBusCloudDisk::rootPathFor(const std::wstring& server, const std::wstring& token)
{
    return L"\\\\" + server + L"\\$TOKEN" + tokenDigits(token) + L"\\";
}

std::wstring CBusCloudDisk::shareAddressFor(const std::wstring& server, const std::wstring& token)
{
    const QString host = QString::fromStdWString(server);
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9.:-]+$"));
    // Letters, digits, dots, colons and hyphens pass; "disk/x" or "user@disk" ends here with the
    // empty text, which mountNetworkLocation reports as a failed mount.
    if (!hostChars.match(host).hasMatch())
        return std::wstring();
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/$TOKEN") + QString::fromStdWString(tokenDigits(token)));
    if (!url.isValid() || url.host().isEmpty())
        return std::wstring();
    return url.toString(QUrl::FullyEncoded).toStdWString();
}

// ---- operations -----------------------------------------------------------------------

std::wstring CBusCloudDisk::accessToken(bool refresh)
{
    // A refresh only starts the sign-in; the root path of the last one stays readable until the
    // new token has arrived. CloudDiskMounted tells when to ask again without refresh.
    if (refresh) {
        auto* task = new CloudTask;
        task->kind = SignIn;
        start(task);
        return std::wstring();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rootPath;
}

void CBusCloudDisk::listAuthorization(const std::wstring& path, int role)
{
    const std::wstring shared = toSharePath(path);
    // The root gives "/", so an empty text can only be a refused path. The failure is posted from
    // the caller's thread and no task starts.
    if (shared.empty()) {
        postUi(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Failed, std::wstring(),
            std::wstring(L"获取共享用户列表失败，") + kInvalidPath);
        return;
    }
    auto* task = new CloudTask;
    task->kind = ListRights;
    // Kept beside the query because the reply is posted with it: the receiver of CloudRightsLoaded
    // learns from it which role was asked for.
    task->roleKey = shareRoleKey(role);
    task->params = {{L"path", shared}, {L"roleId", task->roleKey}};
    start(task);
}

void CBusCloudDisk::addAuthorization(const std::wstring& path, const std::wstring& userIds,
    const std::wstring& departmentIds, int role)
{
    const std::wstring shared = toSharePath(path);
    if (shared.empty()) {
        postUi(UiNotifyModule::CloudRightsAdded, UiNotifyResult::Failed, std::wstring(), kInvalidPath);
        return;
    }
    auto* task = new CloudTask;
    task->kind = AddRights;
    task->params = {{L"path", shared}, {L"userIds", userIds}, {L"departmentIds", departmentIds},
        {L"roleId", shareRoleKey(role)}};
    start(task);
}

void CBusCloudDisk::deleteAuthorization(const std::wstring& ids)
{
    auto* task = new CloudTask;
    task->kind = DeleteRights;
    task->params = {{L"ids", ids}};
    start(task);
}

void CBusCloudDisk::search(const std::wstring& path, const std::wstring& keyword, int page)
{
    const std::wstring shared = toSharePath(path);
    if (shared.empty()) {
        postUi(UiNotifyModule::CloudSearch, UiNotifyResult::Failed, std::wstring(), kInvalidPath);
        return;
    }
    auto* task = new CloudTask;
    task->kind = Search;
    // start counts hits, not pages: page 2 begins at 2 * 20 = 40, and a negative page is read as
    // page 0.
    task->params = {{L"path", shared}, {L"search", keyword}, {L"content", L"true"},
        {L"start", std::to_wstring(std::max(page, 0) * kPageSize)}};
    start(task);
}

void CBusCloudDisk::stop()
{
    m_tasks.stop();
}

// ---- task threads ---------------------------------------------------------------------

void CBusCloudDisk::start(CloudTask* task)
{
    // The task travels through run as a bare pointer; runTask takes ownership of it, so nothing
    // here touches it again.
    m_tasks.run(&CBusCloudDisk::runTask, this, task);
}

void CBusCloudDisk::runTask(void* self, void* task)
{
    // Owned from the first line, so the task is freed whichever kind it has, an unknown one
    // included. The worker gets a reference that is valid only until this method returns.
    std::unique_ptr<CloudTask> owned(static_cast<CloudTask*>(task));
    auto* disk = static_cast<CBusCloudDisk*>(self);
    switch (owned->kind) {
    case SignIn:
        disk->signIn();
        break;
    case ListRights:
        disk->doListAuthorization(*owned);
        break;
    case AddRights:
        disk->doAddAuthorization(*owned);
        break;
    case DeleteRights:
        disk->doDeleteAuthorization(*owned);
        break;
    case Search:
        disk->doSearch(*owned);
        break;
    default:
        break;
    }
}

int CBusCloudDisk::fetch(const std::wstring& url, QJsonObject& reply) const
{
    std::wstring text;
    const int code = request(url, text);
    // Text that is no JSON object parses to an empty object, so reply is overwritten even after a
    // failed transfer. The callers pass code and reply on together, to checkData or replyError.
    reply = QJsonDocument::fromJson(QString::fromStdWString(text).toUtf8()).object();
    return code;
}

void CBusCloudDisk::signIn()
{
    const IRestContext* context = accountContext();
    // This and the other early ends of the sign-in write to the log only; CloudDiskMounted is
    // posted by mountNetworkLocation, thus not before a token is there.
    if (context->cloudHost().empty()) {
        writeLogQ(kLogTag, QStringLiteral("no cloud disk server in the login reply; no sign-in"));
        return;
    }
    const std::wstring ticket = context->ticket();
    QJsonObject reply;
    const int code = fetch(ticketUrlPath(L"api/v2/auth/sign_in"), reply);
    // A logout (or the next login) came while the server answered: nothing
    // of this sign-in is kept and no location is made for a login that ended.
    if (context->ticket() != ticket) {
        writeLogQ(kLogTag, QStringLiteral("the login ended before the cloud disk answered its sign-in"));
        return;
    }
    std::wstring error = checkData(code, reply);
    const QString token = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("accessToken")).toString();
    if (error.empty() && token.isEmpty())
        error = L"服务器返回缺少DATA数据!";
    if (!error.empty()) {
        writeErrorLogQ(QStringLiteral("获取TOKEN失败"), QString::fromStdWString(error));
        return;
    }
    // Stored before the mount, so that cloudAccessToken already answers the new token when
    // CloudDiskMounted goes out.
    if (CDataCenter* data = dataCenter())
        data->setCloudDiskToken(token.toStdWString());
    mountNetworkLocation(token.toStdWString());
}

void CBusCloudDisk::mountNetworkLocation(const std::wstring& token)
{
    const std::wstring server = accountContext()->cloudHost();
    const std::wstring root = rootPathFor(server, token);
    INetworkLocation* chosen = nullptr;
    {
        // The lock covers the members alone and is released before the desktop is called.
        // std::mutex is not recursive and this method takes it in three places, so the scopes must
        // not overlap.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rootPath = root;
        chosen = m_location;
    }
    INetworkLocation& location = chosen ? *chosen : networkLocation();
    // The share's name carries the token: the log gets the path up to it.
    writeLogQ(QStringLiteral("企业微盘路径"), QString::fromStdWString(L"\\\\" + server + L"\\$TOKEN"));

    CDataCenter* data = dataCenter();
    const QString name = data ? QString::fromStdWString(data->cloudDiskName()) : QString();
    const std::wstring address = shareAddressFor(server, token);
    bool made = false;
    if (address.empty()) {
        writeErrorLogQ(kLogTag, QStringLiteral("the cloud disk server is no host name or address"));
    } else {
        QString previous;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            previous = QString::fromStdWString(m_locationName);
        }
        // The location of an earlier sign-in of this process (another user's
        // name) goes first; any other location of the desktop stays.
        if (!previous.isEmpty() && previous != name)
            location.remove(previous);
        // applicationDirPath needs the application object; without one the location is made with
        // an empty icon path.
        const QString icon = QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath() + QStringLiteral("/Imgs/cloudIcon.png")
            : QString();
        made = location.create(name, QString::fromStdWString(address), icon);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Remembers only a location that was made: after a failed create the next sign-in finds no
        // previous name and removes nothing.
        m_locationName = made ? name.toStdWString() : std::wstring();
    }
    if (!made)
        writeErrorLogQ(kLogTag, QStringLiteral("the cloud disk could not be made a network location"));
    // Posted on success and failure alike, also when the server gave no address; the reason is in
    // the log, the texts stay empty.
    postUi(UiNotifyModule::CloudDiskMounted, made ? UiNotifyResult::Succeeded : UiNotifyResult::Failed,
        std::wstring(), std::wstring());
}

void CBusCloudDisk::doListAuthorization(const CloudTask& task)
{
    QJsonObject reply;
    const int code = fetch(accessTokenUrl(L"base/authorize.do?action=list", task.params), reply);
    const std::wstring error = checkData(code, reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Failed, std::wstring(),
            L"获取共享用户列表失败，" + error);
        return;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    const QJsonValue right = data.value(QStringLiteral("right"));
    // Only an explicit false stops here: a missing "right" passes, and so does a value that is no
    // boolean, since toBool then answers its default true. The refusal is posted as Succeeded,
    // with "001" where the role key would be and no member list.
    if (!right.isUndefined() && !right.toBool(true)) {
        postUi(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, L"001", L"很抱歉，您无管理权限!");
        return;
    }
    CCloudShareRole role;
    shareMembersFromJson(data, &role);
    postUi(UiNotifyModule::CloudRightsLoaded, UiNotifyResult::Succeeded, task.roleKey, std::wstring(), &role);
}

void CBusCloudDisk::doAddAuthorization(const CloudTask& task)
{
    QJsonObject reply;
    const int code = fetch(accessTokenUrl(L"base/authorize.do?action=add", task.params), reply);
    const std::wstring error = replyError(code, reply);
    postUi(UiNotifyModule::CloudRightsAdded, error.empty() ? UiNotifyResult::Succeeded : UiNotifyResult::Failed,
        std::wstring(), error);
}

void CBusCloudDisk::doDeleteAuthorization(const CloudTask& task)
{
    QJsonObject reply;
    const int code = fetch(accessTokenUrl(L"base/authorize.do?action=del", task.params), reply);
    const std::wstring error = replyError(code, reply);
    postUi(UiNotifyModule::CloudRightsRemoved, error.empty() ? UiNotifyResult::Succeeded : UiNotifyResult::Failed,
        std::wstring(), error);
}

void CBusCloudDisk::doSearch(const CloudTask& task)
{
    QJsonObject reply;
    const int code = fetch(accessTokenUrl(L"base/search.do", task.params), reply);
    const std::wstring error = replyError(code, reply);
    if (!error.empty()) {
        postUi(UiNotifyModule::CloudSearch, UiNotifyResult::Failed, std::wstring(), error);
        return;
    }
    CDataList hits;
    // A missing or mistyped step on the way to data.file gives an empty array, so such a reply
    // ends as a search without hits, not as a failure.
    const QJsonArray files =
        reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("file")).toArray();
    for (const QJsonValue& element : files) {
        CCloudData hit;
        shareFolderFromJson(element.toObject(), &hit);
        hits.add(&hit);
    }
    postUi(UiNotifyModule::CloudSearch, UiNotifyResult::Succeeded, std::wstring(), std::wstring(), &hits);
}
