// The UI notification contract: the table, the checked payload accessors,
// the check at post time, and a scan proving that every post written in the
// core's sources names a (module, sub code) of the table.
#include "network/UiNotifyTable.h"

#include "model/DataList.h"
#include "model/Group.h"
#include "model/Message.h"
#include "model/User.h"
#include "network/UIObserverManager.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

namespace {

// Enumerator names and values read from network/UiNotify.h itself.
std::map<QString, int> enumerators(const QString& ns)
{
    // The header is read from the source tree at run time, so that tree must be present where the
    // test runs. A function returning a map cannot use the ASSERT macros, so a failed open goes on
    // with empty text and ends in an empty map; the callers' size assertions stop there.
    QFile header(QStringLiteral(VELTA_SOURCE_DIR "/network/UiNotify.h"));
    EXPECT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    // The closing comment of the namespace marks the end of the slice, so its wording in the
    // header matters to this parser. Searching from begin skips closings of namespaces that come
    // earlier.
    const int begin = text.indexOf(QStringLiteral("namespace ") + ns + QStringLiteral(" {"));
    const int end = text.indexOf(QStringLiteral("} // namespace ") + ns, begin);
    std::map<QString, int> out;
    // Only entries with an explicit decimal value and a trailing comma match: "Tip = 18," gives
    // Tip and 18, while an entry without a written value is passed over.
    QRegularExpression entry(QStringLiteral("(\\w+)\\s*=\\s*(\\d+)\\s*,"));
    auto it = entry.globalMatch(text.mid(begin, end - begin));
    while (it.hasNext()) {
        const auto m = it.next();
        out[m.captured(1)] = m.captured(2).toInt();
    }
    return out;
}

} // namespace

TEST(UiNotifyTable, IsSortedWithOneRowPerPostAndConsistentPayloads)
{
    // Held by reference because the lookup below is compared by address; a copied table would hold
    // its rows elsewhere and fail.
    const std::vector<UiNotifyContract>& table = uiNotifyContracts();
    ASSERT_FALSE(table.empty());
    for (size_t i = 0; i < table.size(); ++i) {
        const UiNotifyContract& row = table[i];
        SCOPED_TRACE("module " + std::to_string(row.module) + " sub code " + std::to_string(row.subCode));
        if (i > 0) {
            const UiNotifyContract& before = table[i - 1];
            // The comparison is strict on the pair, so it rules out duplicates as well as
            // disorder: (18, 1) then (18, 2) passes, (18, 1) twice fails.
            EXPECT_TRUE(before.module < row.module || (before.module == row.module && before.subCode < row.subCode));
        }
        // Comparing two conditions checks both directions: a row without a payload names no class,
        // and a row with any other rule must name one. The next check ties the entry class to list
        // payloads in the same way.
        EXPECT_EQ(row.rule == UiPayloadRule::None, row.payload == KindUnset);
        EXPECT_EQ(row.payload == KindDataList, row.entries != KindUnset);
        EXPECT_TRUE(row.text && *row.text);
        EXPECT_TRUE(row.text2 && *row.text2);
        EXPECT_EQ(findUiNotifyContract(row.module, row.subCode), &row);
    }
    // Every module of the enumeration has at least one row.
    const std::map<QString, int> modules = enumerators(QStringLiteral("UiNotifyModule"));
    // Without this floor, a parse that found nothing would let the loop below pass without
    // checking a single module.
    ASSERT_GT(modules.size(), 55u);
    for (const auto& [name, code] : modules) {
        bool found = false;
        for (const UiNotifyContract& row : table)
            found = found || row.module == code;
        EXPECT_TRUE(found) << name.toStdString();
    }
}

TEST(UiNotifyTable, CheckedAccessorsGiveTheDeclaredClassOnly)
{
    CUser user;
    user.id = L"u1";
    CGroup group;
    EXPECT_EQ(uiPayload<CUser>(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, &user), &user);
    // Another class than the table names, another sub code, an unknown
    // module, no payload: null.
    EXPECT_EQ(uiPayload<CGroup>(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, &group), nullptr);
    // The requested class agrees with the table here, but the object itself is a group, so the
    // accessor must look at the object's real class before it casts.
    EXPECT_EQ(uiPayload<CUser>(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, &group), nullptr);
    EXPECT_EQ(uiPayload<CUser>(UiNotifyModule::UserChanged, UiNotifyResult::Failed, &user), nullptr);
    EXPECT_EQ(uiPayload<CUser>(36, UiNotifyResult::Succeeded, &user), nullptr);
    EXPECT_EQ(uiPayload<CUser>(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, nullptr), nullptr);

    CDataList page;
    CMessage message;
    message.id = L"m1";
    page.add(&message);
    page.add(&user); // a stray entry of another class is left out
    const std::vector<CMessage*> messages =
        uiPayloadEntries<CMessage>(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, &page);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front()->id, L"m1");
    // The page does hold a user, yet the result is empty: the row declares messages as the
    // entries, and the requested class is held against that row, not just against what the list
    // contains.
    EXPECT_TRUE(uiPayloadEntries<CUser>(UiNotifyModule::HistoryPage, UiNotifyResult::Succeeded, &page).empty());
    EXPECT_TRUE(uiPayloadEntries<CMessage>(UiNotifyModule::HistoryPage, UiNotifyResult::Failed, &page).empty());
}

TEST(UiNotifyTable, PostsAreCheckedWhenQueued)
{
    CUser user;
    CGroup group;
    CDataList users;
    users.add(&user);
    CDataList mixed;
    mixed.add(&user);
    mixed.add(&group);
    struct Case
    {
        int module;
        int subCode;
        const CDataBase* payload;
        bool keeps;
    };
    const Case cases[] = {
        {UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, &user, true},
        {UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, nullptr, false},  // required payload missing
        {UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, &group, false},   // wrong class
        {UiNotifyModule::Tip, UiNotifyResult::Failed, nullptr, true},
        {UiNotifyModule::Tip, UiNotifyResult::Failed, &user, false},               // no payload allowed
        {UiNotifyModule::Tip, UiNotifyResult::Started, nullptr, false},            // sub code not in the table
        {36, UiNotifyResult::Succeeded, nullptr, false},                           // unused module
        {UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded, &users, true},
        {UiNotifyModule::FriendsLoaded, UiNotifyResult::Succeeded, &mixed, false}, // a stray entry
        {UiNotifyModule::SessionsChanged, UiNotifyResult::Succeeded, nullptr, true}, // optional payload
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("module " + std::to_string(c.module) + " sub code " + std::to_string(c.subCode));
        // An empty result means the post keeps the contract, so emptiness is compared with the
        // expected flag.
        EXPECT_EQ(uiNotifyViolation(c.module, c.subCode, c.payload).empty(), c.keeps);
    }

    CUIObserverManager manager;
    // The counter does not belong to this manager and may already have been raised by other posts,
    // so only the difference from this value is checked.
    const int before = uiNotifyViolations();
    manager.notify(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, L"u1", L"", &user);
    EXPECT_EQ(uiNotifyViolations(), before);
    manager.notify(UiNotifyModule::UserChanged, UiNotifyResult::Succeeded, L"u1", L"", &group);
    // The count is read straight after the call, with no delivery in between, which pins the check
    // to the posting itself.
    EXPECT_EQ(uiNotifyViolations(), before + 1);
    // A broken post is still delivered.
    EXPECT_EQ(manager.pendingCount(), 2);
}

// Every notify/post call written in the core's sources names a module of the
// enumeration, and each sub code it may pass has a row in the table.
TEST(UiNotifyTable, EveryPostInTheCoreSourcesIsInTheTable)
{
    const std::map<QString, int> modules = enumerators(QStringLiteral("UiNotifyModule"));
    const std::map<QString, int> results = enumerators(QStringLiteral("UiNotifyResult"));
    // An exact count, so a new result constant or a failed parse stops the test before the scan.
    ASSERT_EQ(results.size(), 3u);
    // A post: the module constant followed by the sub-code argument (a
    // constant, or a choice between constants).
    const QRegularExpression post(QStringLiteral(
        "(?:notify|post|postUi)\\s*\\(\\s*UiNotifyModule::(\\w+)\\s*,\\s*([^,]*?UiNotifyResult::[^,]*)"));
    // Applied to the second capture of the post pattern, since one call may name several results:
    // "ok ? UiNotifyResult::Succeeded : UiNotifyResult::Failed" yields both names, and each needs
    // its own row.
    const QRegularExpression result(QStringLiteral("UiNotifyResult::(\\w+)"));
    int posts = 0;
    // A set reports the same module and sub code once per file, however often that file posts it.
    std::set<QString> missing;
    for (const char* folder : {"foundation", "platform", "model", "network", "services", "files", "extras"}) {
        QDirIterator it(QStringLiteral(VELTA_SOURCE_DIR "/") + QLatin1String(folder),
            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/windows/")))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = post.globalMatch(text);
            while (matches.hasNext()) {
                const auto m = matches.next();
                ++posts;
                const auto module = modules.find(m.captured(1));
                // An unknown name has no number to look up in the table, so it is recorded and its
                // sub codes are skipped.
                if (module == modules.end()) {
                    missing.insert(path + QStringLiteral(": unknown module ") + m.captured(1));
                    continue;
                }
                auto subCodes = result.globalMatch(m.captured(2));
                while (subCodes.hasNext()) {
                    const QString name = subCodes.next().captured(1);
                    const auto code = results.find(name);
                    // The order of the two conditions matters: code may be dereferenced only once
                    // it is known not to be the end iterator.
                    if (code == results.end() || !findUiNotifyContract(module->second, code->second))
                        missing.insert(path + QStringLiteral(": ") + m.captured(1) + QStringLiteral(" ") + name);
                }
            }
        }
    }
    // Guards against a scan that passes because the folders or the pattern matched next to
    // nothing.
    EXPECT_GT(posts, 20);
    for (const QString& entry : missing)
        ADD_FAILURE() << entry.toStdString();
}
