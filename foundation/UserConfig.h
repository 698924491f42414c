#pragma once

#include "foundation/SettingsWriter.h"

#include <QJsonObject>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A system-wide hot key: a toolkit key code and modifier bits (Shift
// 0x02000000, Ctrl 0x04000000, Alt 0x08000000).
struct CHotKey
{
    int key = 0;
    int modifierKey = 0;
};

constexpr int kCtrlShiftModifiers = 0x06000000;

// The settings of the logged-in account; the JSON key of each field in
// "config.txt" is the field's name.
struct CUserSettings
{
    std::wstring friendsMd5;                           // digest of the last friend synchronisation
    std::wstring groupsMd5;                            // digest of the last group synchronisation
    bool soundReminder = true;                         // a sound for incoming messages
    bool splitScreen = false;                          // conversations in separate windows
    std::wstring fileSavePath;                         // download folder; the desktop's download folder by default
    bool sendMsgHotKey = true;                         // Enter sends (else Ctrl+Enter)
    CHotKey screensHotKey{65, kCtrlShiftModifiers};    // Ctrl+Shift+A: screenshot
    CHotKey openMainPanelHotKey{81, kCtrlShiftModifiers}; // Ctrl+Shift+Q: show the main window
    bool ScreensHideWindows = false;                   // hide the chat window for a screenshot
    bool existNewFriend = false;                       // a friend request not yet looked at
    std::wstring IgnoreVersion;                        // a client version the user skips
    int InputBoxHeight = 0;                            // chat input box height in pixels
    std::wstring defaultFileSaves;                     // folder last chosen in a save dialog
    std::wstring DBVersion;                            // client version that last upgraded the account database

    // The settings as written to the file ("DBVersion" only when not empty).
    QJsonObject toJson() const;
    // Applies a file's object by the load rules: a flag present as JSON null
    // keeps its value, a missing or non-boolean flag reads as false; an empty
    // "fileSavePath" keeps its value; a hot key that is no object keeps its value.
    void applyJson(const QJsonObject& object);
};

// The per-account settings file, "config.txt" in the account folder. Worker
// threads (friend, group and login services) and windows both change it, so
// every access goes through one lock: readers take a copy, writers change a
// field under the lock and the file is written whole, atomically, right away.
class CUserConfig
{
public:
    // lock: the settings lock shared with the other settings records; a
    // record without one gets its own.
    explicit CUserConfig(std::shared_ptr<std::recursive_mutex> lock = nullptr);
    CUserConfig(const CUserConfig&) = delete;
    CUserConfig& operator=(const CUserConfig&) = delete;

    // Opens an account's file: starts from the defaults (never from the
    // previous account's values), sets the download folder to filesDir, then
    // applies the file when it holds a JSON object.
    void load(const std::wstring& path, const std::wstring& filesDir);

    // Writes every setting to the file. False (and logged) when no account is
    // open or the file cannot be written; the values stay in memory.
    bool save();

    CUserSettings settings() const;
    // Changes the settings under the lock and saves them; the result of the save.
    bool update(const std::function<void(CUserSettings&)>& change);

    std::wstring path() const;

private:
    // The file's text now, to be written once the lock is let go; false
    // (and logged) when no account is open.
    bool takeTextLocked(SettingsText& out);
    bool write(const SettingsText& due);

    std::shared_ptr<std::recursive_mutex> m_lock;
    CUserSettings m_settings;
    std::wstring m_path;
    CSettingsWriter m_writer;
};
