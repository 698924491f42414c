#pragma once

#include <QJsonObject>
#include <QList>

#include <mutex>
#include <string>

// One entry of the server-configured module table: a navigation tab, an
// address-book menu entry or a profile field of the user card.
struct CModuleItem
{
    std::wstring key;  // identifier; compared without regard to letter case
    std::wstring text; // display name
    bool visible = true;
    bool home = false;
};

// An ordered list of entries, owned by value.
class CModuleItemList
{
public:
    // Copies the item over the entry with the same key (letter case ignored),
    // key included; appends a copy when there is none.
    void update(const CModuleItem& item);
    // Copies the first entry whose key matches (letter case ignored) into item.
    bool find(const std::wstring& key, CModuleItem& item) const;
    void copyFrom(const CModuleItemList& other);
    void clear();

    int size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const CModuleItem& at(int i) const { return m_items.at(i); }
    QList<CModuleItem>::const_iterator begin() const { return m_items.cbegin(); }
    QList<CModuleItem>::const_iterator end() const { return m_items.cend(); }

    void append(const CModuleItem& item) { m_items.append(item); }

private:
    QList<CModuleItem> m_items;
};

// One complete module table.
struct ModuleConfigInfo
{
    std::wstring md5;             // digest of the server configuration; "" for the defaults
    CModuleItemList homeViewTab;  // "HomeViewTab": the main window's navigation tabs
    CModuleItemList addbookMenu;  // "AddbookMenu": the address book's menu entries
    CModuleItemList personalCard; // "PersonalCard": the profile fields of a user card
    bool allowEditData = true;    // users may edit their own profile data
    bool banSendFile = false;     // sending files is barred
};

// The module table the server configures per organisation: the built-in
// defaults, replaced by the cached server configuration ("sc.db") at start-up
// and by the server's reply after each login. The business thread writes it
// and windows read it; both go through get/set under the table's own mutex,
// and readers always receive copies.
class CModuleConfig
{
public:
    CModuleConfig();
    CModuleConfig(const CModuleConfig&) = delete;
    CModuleConfig& operator=(const CModuleConfig&) = delete;

    void get(ModuleConfigInfo& info) const;
    ModuleConfigInfo get() const;
    void set(const ModuleConfigInfo& info);
    void restoreDefaults();

    // Applies the cached server configuration on top of the defaults. False
    // (and the table unchanged) when the file cannot be read or holds no
    // JSON object.
    bool loadCache(const std::wstring& path);

    // Copies the other table's current values without locking; only for
    // construction and loading, before other threads can see either object.
    void copyFrom(const CModuleConfig& other);

    // The built-in table; never changes after construction.
    const ModuleConfigInfo& defaults() const { return m_defaults; }

private:
    ModuleConfigInfo m_current;
    mutable std::mutex m_mutex;
    ModuleConfigInfo m_defaults;
};
