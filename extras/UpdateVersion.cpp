/*
 * Carries an update from the server's answer to a checked installer. A login reply triggers the
 * request, onNewest records the answer under m_lock and starts the worker, and run fetches the
 * notes, reuses or downloads the file and has its signer checked. The worker works on copies taken
 * at its start and reports through setPackage, which ignores it once another version has been
 * named. Network, file and signer work is done without the lock, so windows can read the state
 * meanwhile.
 */
#include "extras/UpdateVersion.h"

#include "foundation/DeviceIdentity.h"
#include "foundation/LocalEnvironment.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "model/store/DataCenter.h"
#include "network/UiNotify.h"
#include "network/http/HttpClient.h"
#include "network/http/IZUHttpTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const wchar_t* const kTransferId = L"UpdateVersion";

QString textOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

CUpdateVersion::CUpdateVersion()
    : CThread("velta-update")
    , m_runningVersion(QString::fromStdWString(clientVersion()))
{
    setSettings(CUpdateSettings::load());
}

CUpdateVersion::CUpdateVersion(CBusinessObserverManager* bus)
    : CServiceBase(bus)
    , CThread("velta-update")
    , m_runningVersion(QString::fromStdWString(clientVersion()))
{
    setSettings(CUpdateSettings::load());
}

CUpdateVersion::~CUpdateVersion()
{
    leaveBus();
    // The worker must end here: run uses m_cancel and m_transfer, which are destroyed before the
    // CThread base.
    shutdown();
}

void CUpdateVersion::shutdown()
{
    // m_cancel stops the notes request and m_transfer.cancel the download. Both come before the
    // thread's own shutdown, so that it need not wait for the network. m_cancel is never reset.
    m_cancel = true;
    m_transfer.cancel();
    CThread::shutdown();
}

// Settings and verifier change together. This also replaces a verifier given to setVerifier, so
// that one has to be set afterwards.
void CUpdateVersion::setSettings(const CUpdateSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_settings = settings;
    m_verifier = std::make_shared<CPackageVerifier>(settings);
}

CUpdateSettings CUpdateVersion::settings() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settings;
}

void CUpdateVersion::setVerifier(std::shared_ptr<const IPackageVerifier> verifier)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_verifier = std::move(verifier);
}

void CUpdateVersion::setMirrorDraw(MirrorDraw draw)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_draw = std::move(draw);
}

void CUpdateVersion::setRunningVersion(const QString& version)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_runningVersion = version;
}

// The shared copy keeps the verifier alive while it runs without the lock, even if setSettings
// replaces it meanwhile.
std::shared_ptr<const IPackageVerifier> CUpdateVersion::verifier() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_verifier;
}

bool CUpdateVersion::onResponse(const QJsonObject& reply)
{
    switch (actionFromName(reply.value(QStringLiteral("type")).toString())) {
    case ActionCode::newest:
        onNewest(reply);
        break;
    case ActionCode::login:
        onLoginReply(reply);
        break;
    default:
        break;
    }
    return true;
}

// A pushed version takes the same path as a reply to the client's own request.
bool CUpdateVersion::onRequest(const QJsonObject& request)
{
    if (actionFromName(request.value(QStringLiteral("type")).toString()) == ActionCode::newest)
        onNewest(request);
    return true;
}

void CUpdateVersion::onLoginReply(const QJsonObject& reply)
{
    if (!checkReply(reply).empty() || !isAppliedLoginReply(reply))
        return;
    sendNewestRequest();
}

void CUpdateVersion::sendNewestRequest()
{
    // settings() returns a copy and has released m_lock before the request is sent.
    sendRequest(ActionCode::newest, QJsonObject{{QStringLiteral("deviceType"), settings().deviceType}});
}

void CUpdateVersion::onNewest(const QJsonObject& object)
{
    const QJsonValue dataValue = object.value(QStringLiteral("data"));
    // Without data the former result stands. Data that is present but names no version clears it,
    // because an empty version is never newer.
    if (dataValue.isUndefined() || dataValue.isNull())
        return;
    const QJsonObject data = dataValue.toObject();
    const QString newest = textOf(data, "newest");
    // The version becomes a file name: anything that is not a plain dotted
    // version is refused as a whole.
    if (!newest.isEmpty() && !isVersionText(newest)) {
        writeErrorLogQ(QStringLiteral("检查更新"), QStringLiteral("the server's version is no version text; ignored"));
        return;
    }
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Notes belong to the version they were fetched for: another
        // version starts without any until its own arrive.
        if (newest != m_newestVersion)
            m_releaseNotes.clear();
        // Has to be taken before m_newestVersion is overwritten. For the same version Ready stays
        // Ready, while None and Refused go back to Fetching, which is how a failed package gets
        // another try.
        const bool sameVersion = newest == m_newestVersion;
        m_newestVersion = newest;
        m_downloadAddress = textOf(data, "url");
        m_found = isNewerVersion(newest, m_runningVersion);
        found = m_found;
        // A version being fetched or ready stays so while the worker looks
        // at it again; any other is fetched (and checked) anew.
        if (!m_found)
            m_package = Package::None;
        else if (!sameVersion || (m_package != Package::Ready && m_package != Package::Fetching))
            m_package = Package::Fetching;
        if (m_package != Package::Refused)
            m_refusal.clear();
    }
    // The lock is already released here, as run takes it first thing.
    if (!found || isShutDown())
        return;
    try {
        start();
    } catch (const std::exception& e) {
        // A failure to start is logged and not passed on to the code that delivered the message.
        writeErrorLogQ(QStringLiteral("检查更新"), QString::fromUtf8(e.what()));
    }
}

// The three texts are filled in even when the result is false, so callers must test it first. The
// path says where the installer belongs, not that it is there.
bool CUpdateVersion::newestInfo(std::wstring& version, std::wstring& notes, std::wstring& installerPath) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    version = m_newestVersion.toStdWString();
    notes = m_releaseNotes.toStdWString();
    installerPath = m_newestVersion.isEmpty() ? std::wstring() : installerPathFor(m_newestVersion).toStdWString();
    return m_found && m_package == Package::Ready;
}

CUpdateVersion::Package CUpdateVersion::packageState(QString* refusal) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Holds text only for a refused package; for the other states it is set to empty.
    if (refusal)
        *refusal = m_refusal;
    return m_found ? m_package : Package::None;
}

void CUpdateVersion::setPackage(const QString& version, Package state, const QString& refusal)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // If the worker is still busy with 3.2.0 when an answer names 3.3.0, its late result for 3.2.0
    // must not mark 3.3.0 as ready.
    if (version != m_newestVersion)
        return;
    m_package = state;
    m_refusal = refusal;
}

// Reads no file state kept by this class, so a window can repeat the check just before use. A
// missing verifier refuses the package, and the verifier's own text is replaced by the fixed one.
QString CUpdateVersion::verifyPackageSigner(const QString& installerPath) const
{
    const std::shared_ptr<const IPackageVerifier> check = verifier();
    if (!check)
        return QString::fromUtf8(kPackageTamperedText);
    const QString result = check->verify(installerPath);
    return result.isEmpty() ? QString() : QString::fromUtf8(kPackageTamperedText);
}

QString CUpdateVersion::installerPathFor(const QString& version)
{
    CDataCenter* data = dataCenter();
    // The version is tested again because it becomes part of a path; digits and dots cannot lead
    // out of the folder.
    if (!data || !isVersionText(version))
        return QString();
    const std::wstring dir = data->localEnvironment().paths().updateDir;
    if (dir.empty())
        return QString();
    // No separator is added, so updateDir has to end with one: "/x/update/" and "3.2.0" give
    // "/x/update/3.2.0.exe".
    return QString::fromStdWString(dir) + version + QStringLiteral(".exe");
}

// Every failure gives an empty text. Notes are optional, so run goes on to the package without
// them.
QString CUpdateVersion::fetchNotes(const QString& version, const QString& deviceType)
{
    CDataCenter* data = dataCenter();
    if (!data)
        return QString();
    const std::wstring url = data->serverUrl(L"client/description.do", false) + L"?type="
        + percentEncode(deviceType.toStdWString()) + L"&version=" + percentEncode(version.toStdWString());
    CHttpClient client;
    client.setCancelToken(&m_cancel);
    std::wstring reply;
    if (client.get(url, reply) != 0)
        return QString();
    // A reply that is no JSON object parses to an empty one and counts as no notes.
    const QJsonObject object = QJsonDocument::fromJson(QString::fromStdWString(reply).toUtf8()).object();
    if (object.isEmpty())
        return QString();
    return textOf(object, "description");
}

void CUpdateVersion::run()
{
    QString version;
    QString address;
    QString deviceType;
    {
        // One copy of the answer for the whole run; a later answer changes the members but not
        // this run's version, address or file name.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_found)
            return;
        version = m_newestVersion;
        address = m_downloadAddress;
        deviceType = m_settings.deviceType;
    }

    const QString notes = fetchNotes(version, deviceType);
    // The request above may have ended because of shutdown, in which case no download may begin.
    if (stopRequested())
        return;
    if (!notes.isEmpty()) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Another version may have been named during the request, and these notes would then
        // describe the wrong one.
        if (m_newestVersion == version)
            m_releaseNotes = notes;
    }

    const QString installerPath = installerPathFor(version);
    // Without a data center or an update folder there is nowhere to store the file.
    if (installerPath.isEmpty()) {
        setPackage(version, Package::None);
        return;
    }
    // The file name contains only the version, so a package fetched in an earlier run is found
    // again and saves the download.
    if (QFileInfo(installerPath).isFile()) {
        // A file left by an earlier run is trusted only after the check; a
        // failing one is fetched again.
        if (verifyPackageSigner(installerPath).isEmpty()) {
            setPackage(version, Package::Ready);
            postUi(UiNotifyModule::Update, UiNotifyResult::Succeeded, std::wstring(), std::wstring());
            return;
        }
        writeErrorLogQ(QStringLiteral("检查更新"), QStringLiteral("the package present fails the signer check; fetched again"));
        QFile::remove(installerPath);
        // No longer the package that was checked: nothing is offered until
        // the one fetched now has passed.
        setPackage(version, Package::Fetching);
    }
    downloadPackage(version, address, installerPath, deviceType);
}

QString CUpdateVersion::packageUrl(const QString& version, const QString& address, const QString& deviceType) const
{
    CDataCenter* data = dataCenter();
    if (!data)
        return QString();
    // The parameters are appended with "&", so the address from resourceUrl must already carry a
    // query.
    const QString fallback = QString::fromStdWString(data->resourceUrl(L"client/download.do", true)) + QStringLiteral("&type=")
        + percentEncodeQ(deviceType) + QStringLiteral("&version=") + percentEncodeQ(version);
    // Copied so that the draw runs without m_lock and may use this object's locking methods.
    MirrorDraw draw;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        draw = m_draw;
    }
    return packageAddress(address, fallback, draw);
}

void CUpdateVersion::downloadPackage(const QString& version, const QString& address, const QString& installerPath,
    const QString& deviceType)
{
    const QString url = packageUrl(version, address, deviceType);
    if (url.isEmpty()) {
        setPackage(version, Package::None);
        return;
    }
    // The log redacts the ticket of the address.
    writeLogQ(QStringLiteral("下载更新包"), url);

    // Blocks the worker until the transfer ends or shutdown cancels it.
    const int status = m_transfer.downloadImage(nullptr, kTransferId, url.toStdWString(), installerPath.toStdWString());
    if (!isTransferSuccess(status)) {
        // Nothing to offer; the next login tries again.
        setPackage(version, Package::None);
        return;
    }

    // A completed transfer says nothing about the signer, so the file just written gets the same
    // check as one found on disk.
    const QString error = verifyPackageSigner(installerPath);
    if (!error.isEmpty()) {
        // A package that fails is not kept, and never offered: the next
        // check fetches it again.
        QFile::remove(installerPath);
        setPackage(version, Package::Refused, error);
        postUi(UiNotifyModule::Tip, UiNotifyResult::Succeeded, L"更新错误", error.toStdWString());
        return;
    }
    // Set before the notification, so that a window reacting to it with newestInfo already sees
    // Ready.
    setPackage(version, Package::Ready);
    postUi(UiNotifyModule::Update, UiNotifyResult::Succeeded, std::wstring(), std::wstring());
}
