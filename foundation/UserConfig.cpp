/*
 * Converts an account's settings to and from JSON and guards the copy in memory with a lock that
 * other settings records may share. To save, the text is taken from m_settings under the lock and
 * written after the lock is let go, so slow disk work holds nobody up. Loading reads and parses
 * the file first and takes the lock only to swap the values in. Until load() has set a path,
 * saving is refused.
 */
#include "foundation/UserConfig.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <QJsonValue>
#include <QString>

namespace {

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

std::wstring stringOf(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toStdWString();
}

// A flag is kept only for JSON null; a missing key or another type reads as false.
void readFlag(const QJsonObject& object, const char* key, bool& flag)
{
    // A missing key gives an undefined value, for which isNull() is false, so it reaches the
    // assignment and reads as false.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isNull())
        flag = value.toBool(false);
}

void readHotKey(const QJsonObject& object, const char* key, CHotKey& hotKey)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isObject())
        return;
    const QJsonObject keys = value.toObject();
    // A part that is missing or no number becomes 0: an object holding only "key" loses the
    // default modifiers.
    hotKey.key = keys.value(QLatin1String("key")).toInt(0);
    hotKey.modifierKey = keys.value(QLatin1String("modifierKey")).toInt(0);
}

QJsonObject hotKeyJson(const CHotKey& hotKey)
{
    QJsonObject object;
    object.insert(QLatin1String("key"), hotKey.key);
    object.insert(QLatin1String("modifierKey"), hotKey.modifierKey);
    return object;
}

} // namespace

QJsonObject CUserSettings::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("friendsMd5"), text(friendsMd5));
    object.insert(QLatin1String("groupsMd5"), text(groupsMd5));
    object.insert(QLatin1String("soundReminder"), soundReminder);
    object.insert(QLatin1String("splitScreen"), splitScreen);
    object.insert(QLatin1String("fileSavePath"), text(fileSavePath));
    object.insert(QLatin1String("sendMsgHotKey"), sendMsgHotKey);
    object.insert(QLatin1String("screensHotKey"), hotKeyJson(screensHotKey));
    object.insert(QLatin1String("openMainPanelHotKey"), hotKeyJson(openMainPanelHotKey));
    object.insert(QLatin1String("ScreensHideWindows"), ScreensHideWindows);
    object.insert(QLatin1String("existNewFriend"), existNewFriend);
    object.insert(QLatin1String("IgnoreVersion"), text(IgnoreVersion));
    object.insert(QLatin1String("InputBoxHeight"), InputBoxHeight);
    object.insert(QLatin1String("defaultFileSaves"), text(defaultFileSaves));
    // Leaving the key out loses nothing, since applyJson() reads a missing "DBVersion" as empty
    // text.
    if (!DBVersion.empty())
        object.insert(QLatin1String("DBVersion"), text(DBVersion));
    return object;
}

void CUserSettings::applyJson(const QJsonObject& object)
{
    // This is no merge: a digest missing from the object is emptied, whatever the field held
    // before.
    friendsMd5 = stringOf(object, "friendsMd5");
    groupsMd5 = stringOf(object, "groupsMd5");
    readFlag(object, "soundReminder", soundReminder);
    readFlag(object, "splitScreen", splitScreen);
    readFlag(object, "sendMsgHotKey", sendMsgHotKey);
    readFlag(object, "ScreensHideWindows", ScreensHideWindows);
    readFlag(object, "existNewFriend", existNewFriend);
    const std::wstring savePath = stringOf(object, "fileSavePath");
    if (!savePath.empty())
        fileSavePath = savePath;
    // Only an explicit null keeps the old value; a missing key passes this test and empties the
    // field.
    if (!object.value(QLatin1String("IgnoreVersion")).isNull())
        IgnoreVersion = stringOf(object, "IgnoreVersion");
    if (!object.value(QLatin1String("DBVersion")).isNull())
        DBVersion = stringOf(object, "DBVersion");
    InputBoxHeight = object.value(QLatin1String("InputBoxHeight")).toInt(0);
    defaultFileSaves = stringOf(object, "defaultFileSaves");
    readHotKey(object, "screensHotKey", screensHotKey);
    readHotKey(object, "openMainPanelHotKey", openMainPanelHotKey);
}

// m_lock is never null after this, so the methods dereference it unchecked.
CUserConfig::CUserConfig(std::shared_ptr<std::recursive_mutex> lock)
    : m_lock(lock ? std::move(lock) : std::make_shared<std::recursive_mutex>())
{
}

void CUserConfig::load(const std::wstring& path, const std::wstring& filesDir)
{
    std::wstring content;
    const bool read = readTextFile(path, content);
    const QJsonObject object = read ? parseJsonObject(content) : QJsonObject();
    // A blank file is not worth a log entry; text that yields no members is.
    if (read && object.isEmpty() && !QString::fromStdWString(content).trimmed().isEmpty())
        writeErrorLogQ(QStringLiteral("user settings"),
                       QStringLiteral("%1 holds no settings object; the defaults apply").arg(text(path)));

    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    m_path = path;
    // The order matters: the reset drops the previous account's values, and filesDir must be in
    // place before applyJson(), which keeps it when the file names no folder.
    m_settings = CUserSettings();
    m_settings.fileSavePath = filesDir;
    if (!object.isEmpty())
        m_settings.applyJson(object);
}

bool CUserConfig::save()
{
    SettingsText due;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

// The caller holds m_lock. Path and text are taken together, so a load() before the write cannot
// pair one account's settings with another's file.
bool CUserConfig::takeTextLocked(SettingsText& out)
{
    if (m_path.empty()) {
        writeErrorLogQ(QStringLiteral("user settings"), QStringLiteral("not saved: no account is open"));
        return false;
    }
    out = m_writer.take(m_path, jsonToWString(m_settings.toJson()));
    return true;
}

bool CUserConfig::write(const SettingsText& due)
{
    if (!m_writer.write(due)) {
        // The path comes from the snapshot, because m_path may have changed since and is not to be
        // read without the lock.
        writeErrorLogQ(QStringLiteral("user settings"), QStringLiteral("cannot write %1").arg(text(due.path)));
        return false;
    }
    return true;
}

CUserSettings CUserConfig::settings() const
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_settings;
}

bool CUserConfig::update(const std::function<void(CUserSettings&)>& change)
{
    SettingsText due;
    {
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        // The lock is recursive, so the callback may call settings() or path(). It holds up other
        // users of the lock while it runs, and its changes stay in memory even if the save fails.
        change(m_settings);
        if (!takeTextLocked(due))
            return false;
    }
    return write(due);
}

std::wstring CUserConfig::path() const
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_path;
}
