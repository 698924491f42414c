/*
 * Holds the client's settings and remembered accounts in memory under one mutex, reads them from a
 * JSON file and writes them back. Methods that save follow one path: change m_values and take the
 * complete text under the lock, then write it with the lock released. Passwords go to the secret
 * store instead of the file, and the store too is called outside the lock because it may wait.
 * load has to run before anything can be saved, since it sets the path. removeUser and clearUsers
 * change memory only, so the file follows at the next save.
 */
#include "foundation/GlobalConfig.h"

#include "foundation/ClientConfig.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/SecretStore.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace {

const QString kLogTag = QStringLiteral("global settings");

// The largest day limit of the log the settings may ask for (1 TiB).
constexpr int kMaxLogDayLimitMiB = 1024 * 1024;

// Files written before this version may name an old port; it is reset to 443.
const wchar_t* const kPortResetVersion = L"3.0.3.2";

using Guard = std::lock_guard<std::recursive_mutex>;

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

bool isPort(int value)
{
    return value > 0 && value <= 65535;
}

} // namespace

// A mutex passed in is shared with its owner, while null makes a private one. Because it is
// recursive, a thread that already holds it can still call the methods here.
CGlobalConfig::CGlobalConfig(std::shared_ptr<std::recursive_mutex> lock)
    : m_lock(lock ? std::move(lock) : std::make_shared<std::recursive_mutex>())
{
    m_values.host = kDefaultServerHost;
    m_values.port = kDefaultServerPort;
}

void CGlobalConfig::setSecretStore(std::shared_ptr<ISecretStore> store)
{
    Guard guard(*m_lock);
    m_secrets = std::move(store);
}

// Works on a copy of the pointer with the lock released, as the other store calls do, so it can
// reach a store in which another thread is still waiting. A caller that holds the shared mutex
// while using the store would defeat this.
void CGlobalConfig::stopWaitingForSecrets()
{
    if (const std::shared_ptr<ISecretStore> store = secretStore())
        store->stopWaiting();
}

// The returned shared_ptr keeps the store alive for the caller even if setSecretStore replaces it
// meanwhile.
std::shared_ptr<ISecretStore> CGlobalConfig::secretStore() const
{
    Guard guard(*m_lock);
    return m_secrets;
}

void CGlobalConfig::setAutoStartEntry(std::shared_ptr<IAutoStart> entry)
{
    Guard guard(*m_lock);
    m_autoStart = std::move(entry);
}

// Changes memory only. Call it before load, which overrides these values where the file names its
// own; called afterwards, it would replace what the file said.
void CGlobalConfig::setDefaults(const std::wstring& host, int port)
{
    Guard guard(*m_lock);
    m_values.host = host;
    m_values.port = port;
}

// Runs in four steps: read and parse without the lock, take the values over under it, ask the
// secret store without it, then enter the passwords under it again. A missing or broken file is no
// error to the caller; the values held so far stay, apart from the account list, which is emptied.
void CGlobalConfig::load(const std::wstring& path)
{
    std::wstring content;
    const bool read = readTextFile(path, content);
    const QJsonObject object = read ? parseJsonObject(content) : QJsonObject();
    // A blank file passes silently; other text that gives an empty object is logged.
    if (read && object.isEmpty() && !text(content).trimmed().isEmpty())
        writeErrorLogQ(kLogTag, QStringLiteral("%1 holds no settings object; the defaults apply").arg(text(path)));

    QStringList needPassword;
    {
        Guard guard(*m_lock);
        // Emptied first so that loading again does not list the accounts twice. The path is kept
        // even when reading failed, so that a first start can create the file by saving.
        m_values.users.clear();
        m_path = path;

        const QString host = object.value(QLatin1String("host")).toString();
        if (!host.isEmpty())
            m_values.host = host.toStdWString();
        // A missing key, a text and a fraction all come out as 0 and quietly keep the present
        // port. A number such as 70000 is logged, and the port is kept as well.
        const int port = object.value(QLatin1String("port")).toInt(0);
        if (isPort(port))
            m_values.port = port;
        else if (port != 0)
            writeErrorLogQ(kLogTag, QStringLiteral("port %1 in %2 is no port; kept %3")
                                        .arg(port).arg(text(path)).arg(m_values.port));
        // A user-editable key: the CA bundle that signs the server's HTTPS certificate.
        const QJsonValue caFile = object.value(QLatin1String("caFile"));
        // Tests the type and not the content, so an empty string in the file clears the value,
        // while a missing key leaves it alone.
        if (caFile.isString())
            m_values.caFile = caFile.toString().toStdWString();
        // A user-editable key: the service that draws the map picture of a
        // position message; no such service is built in.
        const QJsonValue staticMap = object.value(QLatin1String("staticMapUrl"));
        if (staticMap.isString())
            m_values.staticMapUrl = staticMap.toString().trimmed().toStdWString();
        // A user-editable key: the scheme of the cloud disk's REST service.
        // Its servers speak http; a deployment that offers https says so here
        // (the certificate is then verified like any other).
        const QString cloudScheme = object.value(QLatin1String("cloudDiskScheme")).toString().trimmed().toLower();
        // Compared after trimming and lower-casing, so " HTTPS " is taken as "https".
        if (cloudScheme == QLatin1String("http") || cloudScheme == QLatin1String("https"))
            m_values.cloudDiskScheme = cloudScheme.toStdWString();
        else if (!cloudScheme.isEmpty())
            writeErrorLogQ(kLogTag, QStringLiteral("cloudDiskScheme \"%1\" is neither http nor https; kept %2")
                                        .arg(cloudScheme, text(m_values.cloudDiskScheme)));
        // User-editable keys: how large a day's log files may grow, and
        // whether standard error shows every log line or only errors.
        const QJsonValue logLimit = object.value(QLatin1String("logDayLimitMiB"));
        if (logLimit.isDouble() && logLimit.toDouble() >= 1 && logLimit.toDouble() <= kMaxLogDayLimitMiB)
            m_values.logDayLimitMiB = logLimit.toInt();
        else if (!logLimit.isUndefined())
            writeErrorLogQ(kLogTag, QStringLiteral("logDayLimitMiB in %1 is no number from 1 to %2; kept %3")
                                        .arg(text(path)).arg(kMaxLogDayLimitMiB).arg(m_values.logDayLimitMiB));
        const QJsonValue verbose = object.value(QLatin1String("logVerbose"));
        if (verbose.isBool())
            m_values.logVerbose = verbose.toBool();
        const QString version = object.value(QLatin1String("backVersion")).toString();
        if (!version.isEmpty())
            m_values.backVersion = version.toStdWString();

        const QJsonValue users = object.value(QLatin1String("users"));
        if (!users.isNull()) {
            for (const QJsonValue& element : users.toArray()) {
                const QJsonObject entry = element.toObject();
                CRememberedUser user;
                user.n = entry.value(QLatin1String("n")).toString().toStdWString();
                user.autoLogin = entry.value(QLatin1String("auto")).toBool(false);
                user.uid = entry.value(QLatin1String("uid")).toString().toStdWString();
                // An element that is no object ends up here too, with an empty name. Skipped
                // entries are also gone from the file after the next save, which writes only this
                // list.
                if (user.n.empty())
                    continue; // nothing to offer in the login window
                // The entry itself is still used; the next save writes an empty "p" over the old
                // password.
                if (!entry.value(QLatin1String("p")).toString().isEmpty())
                    writeLogQ(kLogTag, QStringLiteral("a password stored in the settings file is ignored; "
                                                      "passwords live in the secret store"));
                // Only names are collected here, because the store may wait and must not be asked
                // while the lock is held. Accounts without automatic login never cause a question
                // to it.
                if (user.autoLogin)
                    needPassword << text(user.n);
                m_values.users.push_back(user);
            }
        }
    }

    const std::shared_ptr<ISecretStore> store = secretStore();
    for (const QString& name : needPassword) {
        QString password;
        const ISecretStore::Result result =
            store ? store->readSecret(name, password) : ISecretStore::Result::Unavailable;
        if (result != ISecretStore::Result::Ok)
            writeLogQ(kLogTag, QStringLiteral("no remembered password for an account (%1); "
                                              "it does not log in automatically")
                                   .arg(QLatin1String(secretResultText(result))));
        // The list may have changed while the store was asked, so the account is looked up again
        // by name and passed over if its automatic login has been switched off since.
        Guard guard(*m_lock);
        for (CRememberedUser& user : m_values.users) {
            if (text(user.n) != name || !user.autoLogin)
                continue;
            // An empty password counts as none. Switching autoLogin off changes memory only, but
            // the next save records it, and later starts then no longer ask the store for this
            // account.
            if (result == ISecretStore::Result::Ok && !password.isEmpty())
                user.p = password.toStdWString();
            else
                user.autoLogin = false;
        }
    }
}

bool CGlobalConfig::save()
{
    SettingsText due;
    {
        Guard guard(*m_lock);
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

// Call this with the lock released, so that a slow disk does not hold up readers of the settings.
bool CGlobalConfig::write(const SettingsText& due)
{
    if (!m_writer.write(due)) {
        writeErrorLogQ(kLogTag, QStringLiteral("cannot write %1").arg(text(due.path)));
        return false;
    }
    return true;
}

// The caller holds m_lock, so the text shows one consistent state. False, with out untouched, when
// no path is set.
bool CGlobalConfig::takeTextLocked(SettingsText& out)
{
    if (m_path.empty()) {
        writeErrorLogQ(kLogTag, QStringLiteral("not saved: the settings file was never loaded"));
        return false;
    }
    QJsonArray users;
    for (const CRememberedUser& user : m_values.users) {
        QJsonObject entry;
        entry.insert(QLatin1String("n"), text(user.n));
        entry.insert(QLatin1String("p"), QString()); // the password lives in the secret store
        entry.insert(QLatin1String("auto"), user.autoLogin);
        entry.insert(QLatin1String("uid"), text(user.uid));
        users.append(entry);
    }
    // Built from nothing and not from the file's old content, so a key that is not inserted below
    // disappears from the file at the first save.
    QJsonObject object;
    object.insert(QLatin1String("host"), text(m_values.host));
    object.insert(QLatin1String("port"), m_values.port);
    if (!m_values.caFile.empty())
        object.insert(QLatin1String("caFile"), text(m_values.caFile));
    if (!m_values.staticMapUrl.empty())
        object.insert(QLatin1String("staticMapUrl"), text(m_values.staticMapUrl));
    if (m_values.cloudDiskScheme != L"http")
        object.insert(QLatin1String("cloudDiskScheme"), text(m_values.cloudDiskScheme));
    // Compared with a freshly built value set, so the default is stated in one place and a limit
    // equal to it is left out of the file.
    if (m_values.logDayLimitMiB != CGlobalConfigValues().logDayLimitMiB)
        object.insert(QLatin1String("logDayLimitMiB"), m_values.logDayLimitMiB);
    if (m_values.logVerbose)
        object.insert(QLatin1String("logVerbose"), true);
    object.insert(QLatin1String("backVersion"), text(m_values.backVersion));
    object.insert(QLatin1String("users"), users);
    out = m_writer.take(m_path, jsonToWString(object));
    return true;
}

// Version migration, with the version the file was last written by:
//   none                     nothing changes, nothing is written;
//   older than 3.0.3.2       port := 443, backVersion := running version, saved;
//   3.0.3.2 or newer         backVersion := running version, saved.
bool CGlobalConfig::migrate(std::wstring loadedVersion)
{
    // The version is a parameter because m_values.backVersion is overwritten below.
    if (loadedVersion.empty())
        return true;
    SettingsText due;
    {
        Guard guard(*m_lock);
        if (isNewerVersion(kPortResetVersion, loadedVersion))
            m_values.port = 443;
        m_values.backVersion = clientVersion();
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

bool CGlobalConfig::canRememberPasswords() const
{
    const std::shared_ptr<ISecretStore> store = secretStore();
    return store && store->isAvailable();
}

// False means only that the password was not kept; addUser then still lists the account, without
// automatic login.
bool CGlobalConfig::storePassword(const std::wstring& name, const std::wstring& password)
{
    const std::shared_ptr<ISecretStore> store = secretStore();
    const ISecretStore::Result result = store ? store->writeSecret(text(name), text(password))
                                              : ISecretStore::Result::Unavailable;
    if (result == ISecretStore::Result::Ok)
        return true;
    writeErrorLogQ(kLogTag, QStringLiteral("the password is not remembered (%1); the account is")
                                .arg(QLatin1String(secretResultText(result))));
    return false;
}

void CGlobalConfig::forgetPassword(const std::wstring& name)
{
    const std::shared_ptr<ISecretStore> store = secretStore();
    if (!store)
        return;
    const ISecretStore::Result result = store->deleteSecret(text(name));
    // Without a secret service nothing can have been kept there.
    if (result != ISecretStore::Result::Ok && result != ISecretStore::Result::Unavailable)
        writeErrorLogQ(kLogTag, QStringLiteral("a remembered password could not be removed (%1)")
                                    .arg(QLatin1String(secretResultText(result))));
}

bool CGlobalConfig::addUser(const std::wstring& name, const std::wstring& password, bool autoLogin)
{
    CRememberedUser user;
    user.n = name;
    user.autoLogin = autoLogin;
    // The order matters: a password already kept is not written to the store again. If automatic
    // login is off, the password is empty or storing fails, the other branch also deletes an older
    // password, so none stays behind for an account that no longer uses it.
    if (autoLogin && !password.empty() && (keepsPassword(name, password) || storePassword(name, password))) {
        user.p = password;
    } else {
        user.autoLogin = false;
        forgetPassword(name);
    }
    // The new record replaces the old one whole, so the uid has to be set again with setUserId.
    return putFirst(user);
}

// An entry with autoLogin set gets its p only after the store has delivered or accepted that
// password, so a match shows that it was kept. Without the autoLogin test, a password set by
// setUserPassword, which lives in memory only, would match as well.
bool CGlobalConfig::keepsPassword(const std::wstring& name, const std::wstring& password) const
{
    Guard guard(*m_lock);
    return std::any_of(m_values.users.begin(), m_values.users.end(),
        [&](const CRememberedUser& u) { return u.n == name && u.autoLogin && u.p == password; });
}

// Leaves the secret store alone. A record already listed under the name is replaced, and its p and
// uid are not carried over.
bool CGlobalConfig::listUser(const std::wstring& name)
{
    CRememberedUser user;
    user.n = name;
    return putFirst(user);
}

// Moves an account to the front: with A, B, C listed, putting B first gives B, A, C. When no path
// is set the result is false, but the list in memory has changed all the same.
bool CGlobalConfig::putFirst(const CRememberedUser& user)
{
    SettingsText due;
    {
        Guard guard(*m_lock);
        const auto old = std::find_if(m_values.users.begin(), m_values.users.end(),
                                      [&](const CRememberedUser& u) { return u.n == user.n; });
        if (old != m_values.users.end())
            m_values.users.erase(old);
        m_values.users.push_front(user);
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

void CGlobalConfig::removeUser(const std::wstring& name)
{
    bool remaining = false;
    {
        Guard guard(*m_lock);
        const auto old = std::find_if(m_values.users.begin(), m_values.users.end(),
                                      [&](const CRememberedUser& u) { return u.n == name; });
        // An unknown name ends here, before the secret store is touched.
        if (old == m_values.users.end())
            return;
        m_values.users.erase(old);
        // A loaded file may list a name twice, and only the first entry was erased. If another one
        // still logs in automatically, it needs the stored password, so that must not be deleted.
        remaining = std::any_of(m_values.users.begin(), m_values.users.end(),
                                [&](const CRememberedUser& u) { return u.n == name && u.autoLogin; });
    }
    if (!remaining)
        forgetPassword(name);
}

void CGlobalConfig::clearUsers()
{
    Guard guard(*m_lock);
    m_values.users.clear();
}

// The result tells whether the file was written, not whether the name was found; with an unknown
// name the unchanged settings are written.
bool CGlobalConfig::setUserId(const std::wstring& name, const std::wstring& uid)
{
    SettingsText due;
    {
        Guard guard(*m_lock);
        for (CRememberedUser& user : m_values.users) {
            if (user.n == name)
                user.uid = uid;
        }
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

// The password is held in memory for this run only: the file gets an empty "p", and the store's
// copy is deleted if the name is listed.
bool CGlobalConfig::setUserPassword(const std::wstring& name, const std::wstring& password)
{
    bool known = false;
    {
        Guard guard(*m_lock);
        for (const CRememberedUser& user : m_values.users)
            known = known || user.n == name;
    }
    // Without automatic login nothing is kept in the secret store.
    if (known)
        forgetPassword(name);
    return setPasswordInRecord(name, password);
}

// Empties the password in the record but does not delete the one in the store; load does not read
// it while autoLogin is off.
bool CGlobalConfig::endAutoLogin(const std::wstring& name)
{
    return setPasswordInRecord(name, std::wstring());
}

bool CGlobalConfig::setPasswordInRecord(const std::wstring& name, const std::wstring& password)
{
    SettingsText due;
    {
        Guard guard(*m_lock);
        for (CRememberedUser& user : m_values.users) {
            if (user.n == name) {
                user.p = password;
                // Goes together with the new p: keepsPassword takes an entry with autoLogin set as
                // proof that the store has its password.
                user.autoLogin = false;
            }
        }
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

bool CGlobalConfig::setServer(const std::wstring& host, int port)
{
    SettingsText due;
    {
        Guard guard(*m_lock);
        m_values.host = host;
        m_values.port = port;
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

bool CGlobalConfig::isAutoStart() const
{
    Guard guard(*m_lock);
    // Asked under the lock, so the entry cannot be replaced during the call. Without an entry the
    // answer is false.
    return m_autoStart && m_autoStart->isEnabled();
}

// The result is that of the session entry alone. The switch itself is not part of the settings
// file, and a failed write is logged but does not turn success into failure.
bool CGlobalConfig::setAutoStart(bool on)
{
    bool done = false;
    SettingsText due;
    bool taken = false;
    {
        Guard guard(*m_lock);
        if (m_autoStart)
            done = m_autoStart->setEnabled(on);
        else
            writeErrorLogQ(kLogTag, QStringLiteral("starting with the session is not available here"));
        taken = takeTextLocked(due);
    }
    if (taken)
        write(due);
    return done;
}

// Take this copy when several values must belong together: host() followed by port() may fall on
// either side of a setServer call.
CGlobalConfigValues CGlobalConfig::values() const
{
    Guard guard(*m_lock);
    return m_values;
}

// A copy, so the caller can walk it without the lock; changes to it do not reach the settings.
std::list<CRememberedUser> CGlobalConfig::users() const
{
    Guard guard(*m_lock);
    return m_values.users;
}

std::wstring CGlobalConfig::host() const
{
    Guard guard(*m_lock);
    return m_values.host;
}

std::wstring CGlobalConfig::staticMapUrl() const
{
    Guard guard(*m_lock);
    return m_values.staticMapUrl;
}

std::wstring CGlobalConfig::cloudDiskScheme() const
{
    Guard guard(*m_lock);
    return m_values.cloudDiskScheme;
}

std::wstring CGlobalConfig::caFile() const
{
    Guard guard(*m_lock);
    return m_values.caFile;
}

int CGlobalConfig::port() const
{
    Guard guard(*m_lock);
    return m_values.port;
}

// Once migrate has gone past its empty-version check this is the running version, so read the
// file's version before calling it.
std::wstring CGlobalConfig::backVersion() const
{
    Guard guard(*m_lock);
    return m_values.backVersion;
}

// Empty until load has run, and while it is empty nothing can be saved.
std::wstring CGlobalConfig::path() const
{
    Guard guard(*m_lock);
    return m_path;
}
