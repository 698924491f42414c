/*
 * Drives the module table end to end: built-in defaults, lookup and update of entries, loading a
 * cached JSON file, and the reader that applies a JSON configuration to a table. Small helpers
 * build the JSON, write it to a temporary file and flatten an entry list into strings, so that one
 * comparison covers key, text, both flags and order. Tests of the reader take a copy of the
 * defaults, apply a configuration to it and inspect the result; a table held by the config object
 * changes only once such a copy is handed back with set(), or through loadCache() and
 * restoreDefaults().
 */
#include "foundation/ClientConfigReader.h"
#include "foundation/ModuleConfig.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

namespace {

// "key:text:visible:home" for every entry, in order.
QStringList describe(const CModuleItemList& list)
{
    QStringList out;
    // The flags are bools that arg() formats as integers, so a visible entry that is not home ends
    // in ":1:0".
    for (const CModuleItem& item : list)
        out << QStringLiteral("%1:%2:%3:%4").arg(qs(item.key), qs(item.text)).arg(item.visible).arg(item.home);
    return out;
}

// The type defaults to "text" because the reader skips items of other types; pass another type
// only to test that.
QJsonObject item(const QString& key, const QString& value, const QString& type = QStringLiteral("text"))
{
    return QJsonObject{{"type", type}, {"key", key}, {"value", value}};
}

QJsonObject configObject(const QString& md5, const QJsonArray& list)
{
    return QJsonObject{{"md5", md5}, {"list", list}};
}

// Each call reuses the same file name and truncates it, so a test can replace the cache between
// loads. The QFile closes when the function returns, which flushes the content before the caller
// opens the path. A failed open is reported with EXPECT because ASSERT needs a function returning
// void.
std::wstring writeModuleFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("sc.db"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path.toStdWString();
}

} // namespace

// The three lists hold 4, 5 and 8 entries, 17 together. Order matters as well as content, since
// other tests address entries by index, and Recent is the one entry with home set.
TEST(ModuleConfig, DefaultsAreTheSeventeenBuiltInEntries)
{
    const CModuleConfig config;
    ModuleConfigInfo info;
    config.get(info);
    EXPECT_EQ(qs(info.md5), "");
    EXPECT_TRUE(info.allowEditData);
    EXPECT_FALSE(info.banSendFile);
    EXPECT_EQ(describe(info.homeViewTab).join('|'),
              QString::fromUtf8("Recent:消息:1:1|AddressBook:通讯录:1:0|AppCenter:应用:1:0|CorpCircle:圈子:1:0"));
    EXPECT_EQ(describe(info.addbookMenu).join('|'),
              QString::fromUtf8("NewFriend:新的好友:1:0|CorpAddBook:通讯录:1:0|GroupList:群组:1:0|"
                                "FriendCorp:友好企业:1:0|CorpGroup:企业群:1:0"));
    EXPECT_EQ(describe(info.personalCard).join('|'),
              QString::fromUtf8("Mobile:手机:1:0|TelePhone:固话:1:0|Email:邮箱:1:0|Sex:性别:1:0|qq:QQ:1:0|"
                                "weiXin:微信:1:0|idNumber:身份证:1:0|Room:房间号:1:0"));
}

TEST(ModuleItemList, FindAndUpdateIgnoreLetterCase)
{
    ModuleConfigInfo info = CModuleConfig().get();
    CModuleItem found;
    ASSERT_TRUE(info.homeViewTab.find(L"RECENT", found));
    EXPECT_EQ(qs(found.key), "Recent");
    EXPECT_FALSE(info.homeViewTab.find(L"Missing", found));

    // update() matches "mobile" to the existing "Mobile" and replaces the whole entry, key
    // included, at its old position, so the size stays 8.
    CModuleItem mobile;
    mobile.key = L"mobile";
    mobile.text = L"Cell";
    mobile.visible = false;
    info.personalCard.update(mobile);
    EXPECT_EQ(info.personalCard.size(), 8) << "replaced in place";
    EXPECT_EQ(describe(info.personalCard).first(), "mobile:Cell:0:0") << "the key takes the new spelling";

    // No entry has this key, so update() appends it: the size goes from 8 to 9 and the new entry
    // sits at index 8.
    CModuleItem fresh;
    fresh.key = L"Fax";
    info.personalCard.update(fresh);
    EXPECT_EQ(info.personalCard.size(), 9);
    EXPECT_EQ(qs(info.personalCard.at(8).key), "Fax");
}

TEST(ModuleConfig, ReadersGetCopies)
{
    CModuleConfig config;
    ModuleConfigInfo copy = config.get();
    CModuleItem hidden = copy.homeViewTab.at(2);
    hidden.visible = false;
    copy.homeViewTab.update(hidden);
    EXPECT_TRUE(config.get().homeViewTab.at(2).visible) << "changing a copy leaves the table alone";

    config.set(copy);
    EXPECT_FALSE(config.get().homeViewTab.at(2).visible);
}

TEST(ModuleConfig, CacheAppliesOnTopOfTheDefaults)
{
    QTemporaryDir dir;
    // The first record renames and hides AppCenter; having no home:true, it also leaves home at 0.
    // The second names an id that is not in the table and is dropped, because the reader changes
    // existing entries and does not create them.
    const QJsonObject object = configObject(
        "abc", {item("HomeViewTab", QString::fromUtf8("id:AppCenter,name:工作台,visible:false|id:Unknown,name:x")),
                item("banSendFile", "1")});
    CModuleConfig config;
    ASSERT_TRUE(config.loadCache(writeModuleFile(dir, QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n")));
    const ModuleConfigInfo info = config.get();
    EXPECT_EQ(qs(info.md5), "abc");
    EXPECT_TRUE(info.banSendFile);
    EXPECT_EQ(info.homeViewTab.size(), 4) << "an unknown id adds nothing";
    EXPECT_EQ(describe(info.homeViewTab).at(2), QString::fromUtf8("AppCenter:工作台:0:0"));

    // A second load starts from the defaults again: what the cache no longer
    // mentions returns to its default.
    const QJsonObject newer = configObject("def", {});
    ASSERT_TRUE(config.loadCache(writeModuleFile(dir, QJsonDocument(newer).toJson())));
    EXPECT_EQ(describe(config.get().homeViewTab).at(2), QString::fromUtf8("AppCenter:应用:1:0"));
    EXPECT_FALSE(config.get().banSendFile);

    config.set(CModuleConfig().get());
    config.restoreDefaults();
    EXPECT_EQ(qs(config.get().md5), "");
}

TEST(ModuleConfig, UnusableCacheLeavesTheTableAlone)
{
    QTemporaryDir dir;
    CModuleConfig config;
    // Both values differ from the defaults, so the checks below catch a failed load that resets
    // the table as well as one that applies part of the file.
    ModuleConfigInfo changed = config.get();
    changed.md5 = L"current";
    changed.allowEditData = false;
    config.set(changed);

    // "{}" parses as an object yet is refused, unlike the object with an md5 and an empty list
    // that the previous test loads. The last content is a lone UTF-8 byte order mark with no text
    // after it.
    const QByteArray contents[] = {"not json", "{}", "[1,2]", "", "\xEF\xBB\xBF"};
    for (const QByteArray& content : contents) {
        EXPECT_FALSE(config.loadCache(writeModuleFile(dir, content))) << content.constData();
        EXPECT_EQ(qs(config.get().md5), "current");
        EXPECT_FALSE(config.get().allowEditData);
    }
    EXPECT_FALSE(config.loadCache(L"/nonexistent/sc.db"));
    EXPECT_EQ(qs(config.get().md5), "current");
}

TEST(ModuleConfig, RestoreDefaultsShowsAHiddenTabAgain)
{
    CModuleConfig config;
    ModuleConfigInfo info = config.get();
    clientConfigFromJson(configObject("x", {item("HomeViewTab", "id:AppCenter,visible:false")}), info);
    config.set(info);
    ASSERT_FALSE(config.get().homeViewTab.at(2).visible);
    config.restoreDefaults();
    EXPECT_TRUE(config.get().homeViewTab.at(2).visible);
}

TEST(ModuleConfig, ConcurrentReadersAndWriterSeeWholeTables)
{
    CModuleConfig config;
    // The two states differ in two linked fields: the defaults pair an empty md5 with 4 tabs, this
    // one pairs "other" with 0. A read that mixed both states would break the pairing.
    ModuleConfigInfo other = config.get();
    other.md5 = L"other";
    other.homeViewTab.clear();
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            if (i % 2)
                config.set(other);
            else
                config.restoreDefaults();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const ModuleConfigInfo seen = config.get();
        const bool isDefault = seen.md5.empty();
        ASSERT_EQ(seen.homeViewTab.size(), isDefault ? 4 : 0);
    }
    // The writer uses config and other by reference, so it has to end before they go out of scope.
    writer.join();
}

// The reader of the server's client configuration.
TEST(ClientConfigReader, Flags)
{
    const struct {
        QJsonObject entry;
        bool allowEditData;
        bool banSendFile;
    } cases[] = {
        {item("aLLowEDITdata", "0", "TEXT"), false, false}, // type and key ignore letter case
        {item("allowEditData", "1"), true, false},
        {item("allowEditData", "0", "number"), true, false}, // only text items count
        {item("banSendFile", ""), true, true},               // anything but "0" sets
        {item("banSendFile", "0"), true, false},
        {item("banSendFile", "false"), true, true},
        {item("somethingElse", "0"), true, false},
    };
    for (const auto& c : cases) {
        // Every case starts from fresh defaults, allowEditData true and banSendFile false, so a
        // result equal to these means the item had no effect or set the same value.
        ModuleConfigInfo info = CModuleConfig().get();
        clientConfigFromJson(configObject("m", {c.entry}), info);
        EXPECT_EQ(info.allowEditData, c.allowEditData) << QJsonDocument(c.entry).toJson().constData();
        EXPECT_EQ(info.banSendFile, c.banSendFile) << QJsonDocument(c.entry).toJson().constData();
        EXPECT_EQ(qs(info.md5), "m");
    }
}

TEST(ClientConfigReader, LaterFlagItemWinsAndMd5IsAlwaysTaken)
{
    ModuleConfigInfo info = CModuleConfig().get();
    info.md5 = L"old";
    clientConfigFromJson(QJsonObject{{"list", QJsonArray{item("banSendFile", "1"), item("banSendFile", "0")}}}, info);
    EXPECT_FALSE(info.banSendFile);
    EXPECT_EQ(qs(info.md5), "") << "an object without md5 empties it";

    // A list that is not an array does not stop the md5 from being taken.
    clientConfigFromJson(QJsonObject{{"md5", "n"}, {"list", "not an array"}}, info);
    EXPECT_EQ(qs(info.md5), "n");
}

TEST(ClientConfigReader, EntryTexts)
{
    // The default Recent entry is "Recent:消息:1:1". A record with a matching id always rewrites
    // home, so leaving it out clears it, while a missing name or visible keeps the old value. Text
    // without a matching id leaves the entry untouched, home included.
    const struct {
        const char* text;
        const char* recent; // the Recent entry afterwards
    } cases[] = {
        {"id:recent,name:Chats,visible:true,home:true", "Recent:Chats:1:1"}, // id ignores letter case
        {"id:Recent", "Recent:消息:1:0"},                  // visible stays, home is cleared
        {"id:Recent,name:,visible:false", "Recent:消息:0:0"}, // an empty name keeps the text
        {"id:Recent,name:Talk  ,visible:TRUE", "Recent:Talk:1:0"}, // blanks trimmed; only "false" hides
        {"id:Recent,home:True", "Recent:消息:1:0"},         // only the exact "true" sets home
        {"id:Other,name:x|id:Recent,name:y", "Recent:y:1:0"},
        {"", "Recent:消息:1:1"},
        {"garbage||", "Recent:消息:1:1"},
    };
    for (const auto& c : cases) {
        CModuleItemList list = CModuleConfig().defaults().homeViewTab;
        appEntriesFromText(QString::fromUtf8(c.text).toStdWString(), list);
        // Whatever the text holds, entries are neither added nor removed.
        EXPECT_EQ(list.size(), 4) << c.text;
        EXPECT_EQ(describe(list).first(), QString::fromUtf8(c.recent)) << c.text;
    }
}

TEST(ClientConfigReader, TwoListItemsApplyInOrder)
{
    ModuleConfigInfo info = CModuleConfig().get();
    // The items apply one after the other to the same list, so Recent is first renamed to A and
    // then to B. CorpCircle is hidden but keeps its text, and the two tabs not mentioned stay as
    // they were.
    clientConfigFromJson(configObject("m", {item("HomeViewTab", "id:Recent,name:A"),
                                            item("homeviewtab", "id:Recent,name:B|id:CorpCircle,visible:false")}),
                         info);
    EXPECT_EQ(describe(info.homeViewTab).join('|'),
              QString::fromUtf8("Recent:B:1:0|AddressBook:通讯录:1:0|AppCenter:应用:1:0|CorpCircle:圈子:0:0"));
}

TEST(ClientConfigReader, PersonalCardAndAddbookMenu)
{
    ModuleConfigInfo info = CModuleConfig().get();
    clientConfigFromJson(configObject("m", {item("PersonalCard", "id:QQ,visible:false"),
                                            item("AddbookMenu", "id:corpgroup,name:Teams")}),
                         info);
    // The id "QQ" finds the entry "qq" without regard to case, and the table's spelling is kept.
    // This differs from calling update() with a newly spelled key, which takes over the new
    // spelling.
    EXPECT_EQ(describe(info.personalCard).at(4), "qq:QQ:0:0");
    EXPECT_EQ(describe(info.addbookMenu).at(4), "CorpGroup:Teams:1:0");
}

TEST(ClientConfigReader, KeyValueOf)
{
    // The value runs from the colon to the next comma or the end of the record, with outer blanks
    // trimmed. The key is matched anywhere in the text, so in "userid:u1,id:i1" the "id:" within
    // "userid:" is hit first and gives "u1". A missing key and an empty value both return an empty
    // string, so callers cannot tell them apart.
    const struct {
        const char* record;
        const char* key;
        const char* value;
    } cases[] = {
        {"id:Recent,name:x", "id", "Recent"},
        {"id:a,id:b", "id", "a"},                 // the first occurrence
        {"userid:u1,id:i1", "id", "u1"},          // found inside a longer key
        {"name: spaced out ,id:x", "name", "spaced out"},
        {"name:x", "id", ""},
        {"ID:x", "id", ""},                       // case-sensitive
        {"id:", "id", ""},
        {"id:last", "id", "last"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyValueOf(c.record, c.key), c.value) << c.record;
}
