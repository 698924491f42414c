#pragma once

#include "foundation/AutoStart.h"
#include "foundation/SettingsWriter.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>

class ISecretStore;

// An account the login window remembers.
struct CRememberedUser
{
    std::wstring n;        // login name as typed
    std::wstring p;        // password, in memory only; empty unless autoLogin
    std::wstring uid;      // user id the server returned for the name
    bool autoLogin = false; // remember the password and log in automatically ("auto")
};

// The machine-wide settings.
struct CGlobalConfigValues
{
    std::wstring backVersion;          // client version that last wrote the file
    std::wstring host;                 // messaging server
    int port = 443;
    std::wstring caFile;               // PEM bundle trusted for the server's HTTPS; empty = system store
    std::wstring staticMapUrl;         // the static-map picture service (scheme, host, path); empty = none
    std::wstring cloudDiskScheme = L"http"; // the cloud disk's REST service: "http" or "https"
    int logDayLimitMiB = 64;           // the most a day's log files grow to ("logDayLimitMiB")
    bool logVerbose = false;           // every log line on standard error too ("logVerbose")
    std::list<CRememberedUser> users;  // most recently added first
};

// The machine-wide settings file, "config.txt" in the data root: the server
// chosen in the login window, the version that last wrote the file and the
// remembered accounts. Also the start-with-the-session entry.
//
// Remembered passwords never reach the file: they live in the secret store
// under the login name, and the file keeps "p" with "". Without a secret
// store the name is remembered and the password is not.
//
// The login window and the settings pages (GUI thread) and the login service
// (its worker) both use the record, so every access goes through the settings
// lock and readers take copies. The lock is never held while the secret
// store is asked.
class CGlobalConfig
{
public:
    explicit CGlobalConfig(std::shared_ptr<std::recursive_mutex> lock = nullptr);
    CGlobalConfig(const CGlobalConfig&) = delete;
    CGlobalConfig& operator=(const CGlobalConfig&) = delete;

    // The store of remembered passwords; none means passwords are not remembered.
    void setSecretStore(std::shared_ptr<ISecretStore> store);
    // The application quits: a password change still waiting for the secret
    // store's answer gives up now, later ones at once.
    void stopWaitingForSecrets();
    // The autostart entry that isAutoStart/setAutoStart manage.
    void setAutoStartEntry(std::shared_ptr<IAutoStart> entry);

    // The built-in server, replaced by what the file holds.
    void setDefaults(const std::wstring& host, int port);

    // Reads the file at path (remembered accounts replaced, other values kept
    // when the file lacks them), then the passwords of the accounts that log
    // in automatically from the secret store.
    void load(const std::wstring& path);

    // Writes every value, atomically. False (and logged) when it fails.
    bool save();

    // Version migration at start-up; see the table in the implementation.
    // False only when a needed save failed.
    bool migrate(std::wstring loadedVersion);

    // Remembers an account at the front of the list (an older entry of the
    // name goes) and saves. The password is kept (in the secret store) only
    // with autoLogin; a password the store refuses is not remembered, and
    // the entry then does not log in automatically. A password the store
    // keeps already for the automatic login is not written again. The
    // result of the save.
    bool addUser(const std::wstring& name, const std::wstring& password, bool autoLogin);
    // Remembers the account at the front of the list as addUser does without
    // a password, but leaves the secret store alone (it may take long to
    // answer): for a login that waits for the server. The login service
    // settles the password once the server has accepted it.
    bool listUser(const std::wstring& name);
    // Forgets the first entry of the name and its stored password; the file
    // follows at the next save.
    void removeUser(const std::wstring& name);
    // Forgets every entry in memory (stored passwords stay).
    void clearUsers();
    // Sets the user id of every entry of the name and saves.
    bool setUserId(const std::wstring& name, const std::wstring& uid);
    // Sets the password of every entry of the name, ends its automatic login
    // (forgetting the stored password) and saves.
    bool setUserPassword(const std::wstring& name, const std::wstring& password);
    // The same in memory and in the file only, at once: the stored password
    // is left to setUserPassword, which may wait for the secret store.
    bool endAutoLogin(const std::wstring& name);
    // Sets the server and saves.
    bool setServer(const std::wstring& host, int port);

    // Whether a password can be remembered: a secret store is set and
    // reachable. Without one only the account name is remembered.
    bool canRememberPasswords() const;

    bool isAutoStart() const;
    // Writes or removes the autostart entry, then saves the file. True when
    // the entry is now in the asked state.
    bool setAutoStart(bool on);

    CGlobalConfigValues values() const;
    std::list<CRememberedUser> users() const;
    std::wstring host() const;
    int port() const;
    std::wstring caFile() const;
    std::wstring staticMapUrl() const;
    std::wstring cloudDiskScheme() const;
    std::wstring backVersion() const;
    std::wstring path() const;

private:
    // The file's text now, to be written once the lock is let go; false
    // (and logged) when the file was never loaded.
    bool takeTextLocked(SettingsText& out);
    bool write(const SettingsText& due);
    bool putFirst(const CRememberedUser& user);
    // Whether the account logs in automatically with this password, which
    // the secret store keeps already (read at the start or stored since):
    // storing it again would only have a keyring ask for its own password
    // at every automatic login.
    bool keepsPassword(const std::wstring& name, const std::wstring& password) const;
    bool setPasswordInRecord(const std::wstring& name, const std::wstring& password);
    bool storePassword(const std::wstring& name, const std::wstring& password);
    void forgetPassword(const std::wstring& name);
    std::shared_ptr<ISecretStore> secretStore() const;

    std::shared_ptr<std::recursive_mutex> m_lock;
    CGlobalConfigValues m_values;
    std::wstring m_path;
    CSettingsWriter m_writer;
    std::shared_ptr<ISecretStore> m_secrets;
    std::shared_ptr<IAutoStart> m_autoStart; // null: starting with the session is not available
};
