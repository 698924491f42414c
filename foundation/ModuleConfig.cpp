/*
 * Keeps a table of tabs, menu entries and profile fields twice: built-in defaults filled in by the
 * constructor, and current values that callers read or replace as a whole. Whole tables pass
 * through copyInfo. A cached configuration is built up in a local table and handed to set() last,
 * so a reader using get() sees the old table or the new one, not a mix.
 */
#include "foundation/ModuleConfig.h"

#include "foundation/ClientConfigReader.h"
#include "foundation/FileUtil.h"
#include "foundation/StringUtil.h"

#include <QString>

namespace {

bool sameKey(const std::wstring& a, const std::wstring& b)
{
    return QString::fromStdWString(a).compare(QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

CModuleItem item(const wchar_t* key, const char* text, bool home = false)
{
    CModuleItem entry;
    entry.key = key;
    entry.text = QString::fromUtf8(text).toStdWString();
    entry.home = home;
    return entry;
}

void copyInfo(const ModuleConfigInfo& from, ModuleConfigInfo& to)
{
    // Fields are copied one by one: one added to ModuleConfigInfo but not here would be silently
    // lost in get, set and restoreDefaults.
    to.md5 = from.md5;
    to.homeViewTab.copyFrom(from.homeViewTab);
    to.addbookMenu.copyFrom(from.addbookMenu);
    to.personalCard.copyFrom(from.personalCard);
    to.allowEditData = from.allowEditData;
    to.banSendFile = from.banSendFile;
}

} // namespace

void CModuleItemList::update(const CModuleItem& entry)
{
    for (CModuleItem& existing : m_items) {
        if (sameKey(existing.key, entry.key)) {
            // Overwriting in place keeps the entry's position: in a list of Recent and
            // AddressBook, an update keyed "recent" replaces the first entry and the size stays
            // two.
            existing = entry;
            return;
        }
    }
    m_items.append(entry);
}

bool CModuleItemList::find(const std::wstring& key, CModuleItem& entry) const
{
    for (const CModuleItem& existing : m_items) {
        if (sameKey(existing.key, key)) {
            entry = existing;
            return true;
        }
    }
    return false;
}

void CModuleItemList::copyFrom(const CModuleItemList& other)
{
    if (&other != this)
        m_items = other.m_items;
}

void CModuleItemList::clear()
{
    m_items.clear();
}

CModuleConfig::CModuleConfig()
{
    m_defaults.homeViewTab.append(item(L"Recent", "消息", true));
    m_defaults.homeViewTab.append(item(L"AddressBook", "通讯录"));
    m_defaults.homeViewTab.append(item(L"AppCenter", "应用"));
    m_defaults.homeViewTab.append(item(L"CorpCircle", "圈子"));
    m_defaults.addbookMenu.append(item(L"NewFriend", "新的好友"));
    m_defaults.addbookMenu.append(item(L"CorpAddBook", "通讯录"));
    m_defaults.addbookMenu.append(item(L"GroupList", "群组"));
    m_defaults.addbookMenu.append(item(L"FriendCorp", "友好企业"));
    m_defaults.addbookMenu.append(item(L"CorpGroup", "企业群"));
    m_defaults.personalCard.append(item(L"Mobile", "手机"));
    m_defaults.personalCard.append(item(L"TelePhone", "固话"));
    m_defaults.personalCard.append(item(L"Email", "邮箱"));
    m_defaults.personalCard.append(item(L"Sex", "性别"));
    m_defaults.personalCard.append(item(L"qq", "QQ"));
    m_defaults.personalCard.append(item(L"weiXin", "微信"));
    m_defaults.personalCard.append(item(L"idNumber", "身份证"));
    m_defaults.personalCard.append(item(L"Room", "房间号"));
    copyInfo(m_defaults, m_current);
}

void CModuleConfig::get(ModuleConfigInfo& info) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    copyInfo(m_current, info);
}

ModuleConfigInfo CModuleConfig::get() const
{
    // No lock is taken here because get(info) takes it, and std::mutex must not be locked twice by
    // one thread.
    ModuleConfigInfo info;
    get(info);
    return info;
}

void CModuleConfig::set(const ModuleConfigInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    copyInfo(info, m_current);
}

void CModuleConfig::restoreDefaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The md5 and both flags go back as well, not just the lists.
    copyInfo(m_defaults, m_current);
}

bool CModuleConfig::loadCache(const std::wstring& path)
{
    std::wstring text;
    if (!readTextFile(path, text))
        return false;
    const QJsonObject object = parseJsonObject(text);
    // A valid but empty object {} counts as a failure too, and the current table stays.
    if (object.isEmpty())
        return false;
    ModuleConfigInfo info;
    // Starts from the defaults rather than m_current, so values of an earlier configuration do not
    // carry over.
    copyInfo(m_defaults, info);
    clientConfigFromJson(object, info);
    set(info);
    return true;
}

void CModuleConfig::copyFrom(const CModuleConfig& other)
{
    if (&other != this)
        copyInfo(other.m_current, m_current);
}
